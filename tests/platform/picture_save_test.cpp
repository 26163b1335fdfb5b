// Save picture... where the picture cannot be written: a full device, and a
// file replaced on a disk that runs out of room, each chosen in the real
// Save dialog (which asks, and is told yes, before a file is replaced).
// The user reads the reason in a message box, pressed here through its own
// widgets as a user would, standard error says the same line, and the file
// that was there is left as it was. A save that works shows no box.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 40;
constexpr RECT kArea{0, 0, kWidth, kHeight};
constexpr rlim_t kRoomLeft = 512;   // bytes a file may grow to: far less than the picture
constexpr char kOldPicture[] = "an earlier picture the user chose to replace\n";

// Once a message box shows, reads it and presses its OK from the event loop
// that runs while the box is up, finding it among the top-level widgets.
class BoxPresser : public QObject {
 public:
  BoxPresser() { qApp->installEventFilter(this); }
  ~BoxPresser() override { qApp->removeEventFilter(this); }
  BoxPresser(const BoxPresser&) = delete;
  BoxPresser& operator=(const BoxPresser&) = delete;

  std::vector<std::string> texts;   // of the boxes pressed, in order

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
      QMetaObject::invokeMethod(
          this, [this] { press(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void press() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      texts.push_back(box->text().toStdString());
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      ASSERT_NE(ok, nullptr);
      ok->click();
      EXPECT_FALSE(box->isVisible());   // the press answered it
    }
  }
};

std::string Content(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class PictureSaveTest : public PlatformTest {};

TEST_F(PictureSaveTest, AFailedSaveSaysWhyInABoxAndOnStandardErrorAndKeepsTheOldFile) {
  const std::string folder = ::testing::TempDir() + "picture_save_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string replaced = folder + "/replaced.png";
  // The Save dialog adds ".png" to a name without one, so the full device
  // is reached through a link of that name (beside the folder, which is to
  // hold the replaced file alone).
  const std::string full = folder + "_full.png";
  std::filesystem::remove(full);
  std::filesystem::create_symlink("/dev/full", full);
  struct Case {
    const char* what;
    std::string path;
    bool limited;       // the disk runs out of room
    std::string told;   // the box's text and the line; "" for no box
  };
  const std::vector<Case> cases = {
      {"a full device", full, false,
       "The picture was not saved: " + full + ": No space left on device"},
      {"a file replaced on a disk that runs out of room", replaced, true,
       "The picture was not saved: " + replaced + ": File too large"},
      {"a file replaced on a disk with room", replaced, false, ""},
  };
  HWND h = MakeWindow(kWidth, kHeight);
  Paint(h, [](HDC hdc) {
    for (int x = 0; x < kWidth; ++x)
      FillBox(hdc, x, 0, x + 1, kHeight, RGB(x % 256, x, 255 - x % 256));
  });
  SetPictureMenu(kTestClass, &kArea, &kArea);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(replaced, std::ios::binary | std::ios::trunc) << kOldPicture;
    TakeDiagnostics();
    BoxPresser presser;
    AnswerNextPictureMenu(kPictureMenuSave);
    AnswerNextSaveDialog(c.path);
    {
      std::optional<FileSizeLimit> limit;
      if (c.limited) limit.emplace(kRoomLeft);
      RightClick(h, kWidth / 2, kHeight / 2);
      PumpMessages();
    }
    EXPECT_EQ(PictureMenusShown(), 1 + static_cast<int>(&c - cases.data()));
    const std::vector<std::string> said = TakeDiagnostics();
    if (c.told.empty()) {
      EXPECT_TRUE(presser.texts.empty());
      EXPECT_TRUE(said.empty());
      int w = 0, ht = 0;
      std::vector<unsigned> px;
      ASSERT_TRUE(ReadPicture(replaced, &w, &ht, &px));
      EXPECT_EQ(w, kWidth);
      EXPECT_EQ(ht, kHeight);
    } else {
      EXPECT_EQ(presser.texts, std::vector<std::string>{c.told});
      EXPECT_EQ(said, std::vector<std::string>{c.told});
      const std::string now = Content(replaced);
      EXPECT_TRUE(now == kOldPicture) << "the file now holds " << now.size() << " other bytes";
    }
    // Nothing left beside the file, and no box left up.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"replaced.png"});
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible());
    }
  }
  SetPictureMenu(nullptr, nullptr, nullptr);
  std::filesystem::remove_all(folder);
  std::filesystem::remove(full);
}

}   // namespace
}   // namespace tlrx_test
