// The picture menu of the program: a right click inside the LCD opens it,
// "Copy picture" puts exactly the LCD's pixels on the clipboard, "Save
// picture..." writes them as a PNG; the window keeps receiving while the
// menu is up, nothing reaches the host, the display list does not change,
// and a right click elsewhere opens nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/app/extras.h"
#include "tty/tty.h"
#include "windraw/screen.h"

namespace tty_test {
namespace {

constexpr char kPicture[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr char kMore[] = "$20 $40 $40 $6a $40 $40 $6a\r";

class PictureMenu : public AppTest {
 protected:
  void StartWithPicture() {
    SetUpProgramExtras();
    Start();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(host_.Write(kPicture));
    ASSERT_TRUE(PumpUntil([] { return CollectedText() == kPicture; }));
  }
  std::vector<unsigned> LcdPixels() const {
    std::vector<unsigned> px;
    for (int y = lcdBoarderRect.top; y < lcdBoarderRect.bottom; ++y)
      for (int x = lcdBoarderRect.left; x < lcdBoarderRect.right; ++x) px.push_back(Pixel(x, y));
    return px;
  }
  POINT Middle() const {
    return POINT{static_cast<std::int16_t>((lcdBoarderRect.left + lcdBoarderRect.right) / 2),
                 static_cast<std::int16_t>((lcdBoarderRect.top + lcdBoarderRect.bottom) / 2)};
  }
};

TEST_F(PictureMenu, CopyPutsTheLcdOnTheClipboardAndSendsNothing) {
  StartWithPicture();
  const std::uint32_t write = fposwrite, read = fposread;
  const std::vector<unsigned> before = LcdPixels();
  long black = 0;
  for (unsigned p : before) black += p == 0;
  ASSERT_GT(black, 100);   // the line is there to be copied

  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuCopy);
  const POINT m = Middle();
  tlrx_test::RightClick(hWnd_, m.x, m.y);
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::PictureMenusShown(), 1);

  int w = 0, h = 0;
  std::vector<unsigned> clip;
  ASSERT_TRUE(tlrx_test::ClipboardPicture(&w, &h, &clip));
  EXPECT_EQ(w, lcdBoarderRect.right - lcdBoarderRect.left);
  EXPECT_EQ(h, lcdBoarderRect.bottom - lcdBoarderRect.top);
  EXPECT_EQ(clip, before);
  EXPECT_EQ(fposwrite, write);
  EXPECT_EQ(fposread, read);
  EXPECT_EQ(ReadHost(1, 300), "");   // the host hears nothing
}

TEST_F(PictureMenu, TheMenuKeyOpensItAtTheLcdsMiddleAndSendsNothing) {
  StartWithPicture();
  const std::vector<unsigned> before = LcdPixels();
  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuCopy);
  tlrx_test::TypeQtKey(tlrx_test::QtKeyOf(VK_APPS), 0, "");
  EXPECT_EQ(tlrx_test::PictureMenusShown(), 1);
  int w = 0, h = 0;
  std::vector<unsigned> clip;
  ASSERT_TRUE(tlrx_test::ClipboardPicture(&w, &h, &clip));
  EXPECT_EQ(w, lcdBoarderRect.right - lcdBoarderRect.left);
  EXPECT_EQ(h, lcdBoarderRect.bottom - lcdBoarderRect.top);
  EXPECT_EQ(clip, before);
  EXPECT_EQ(ReadHost(1, 300), "");   // the host hears nothing
  EXPECT_TRUE(Connected());
}

TEST_F(PictureMenu, WindowReceivesWhileTheMenuIsUp) {
  StartWithPicture();
  const std::vector<unsigned> before = LcdPixels();
  // The click waits in the queue and the host's next line on the port; the
  // menu opens first, and its modal loop reads and paints the line before
  // the menu is answered, so the copy shows it.
  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuCopy);
  const POINT m = Middle();
  tlrx_test::RightClick(hWnd_, m.x, m.y);
  ASSERT_TRUE(host_.Write(kMore));
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::PictureMenusShown(), 1);
  EXPECT_EQ(CollectedText(), std::string(kPicture) + kMore);
  int w = 0, h = 0;
  std::vector<unsigned> clip;
  ASSERT_TRUE(tlrx_test::ClipboardPicture(&w, &h, &clip));
  EXPECT_NE(clip, before);
  EXPECT_EQ(clip, LcdPixels());
}

TEST_F(PictureMenu, SaveWritesAPngAndCancelWritesNothing) {
  StartWithPicture();
  const std::string path = windir_ + "/picture.png";
  const POINT m = Middle();

  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuSave);
  tlrx_test::AnswerNextSaveDialog("");   // cancelled
  tlrx_test::RightClick(hWnd_, m.x, m.y);
  tlrx_test::PumpMessages();
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);

  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuSave);
  tlrx_test::AnswerNextSaveDialog(path);
  tlrx_test::RightClick(hWnd_, m.x, m.y);
  tlrx_test::PumpMessages();
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[24] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
  // The IHDR chunk: width and height, big-endian, of the LCD area.
  const int w = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  const int h = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  EXPECT_EQ(w, lcdBoarderRect.right - lcdBoarderRect.left);
  EXPECT_EQ(h, lcdBoarderRect.bottom - lcdBoarderRect.top);
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
}

TEST_F(PictureMenu, RightClickOutsideTheLcdOpensNothing) {
  WriteTlrxIni("[Brenmark Tellurix]\r\nShowButtons=1\r\n");   // room outside the LCD
  StartWithPicture();
  RECT client{};
  GetClientRect(hWnd_, &client);
  ASSERT_LT(lcdBoarderRect.right + 4, client.right);
  ASSERT_LT(lcdBoarderRect.bottom + 4, client.bottom);
  tlrx_test::AnswerNextPictureMenu(tlrx_test::kPictureMenuCopy);
  tlrx_test::RightClick(hWnd_, lcdBoarderRect.right + 2, lcdBoarderRect.top + 2);
  tlrx_test::RightClick(hWnd_, lcdBoarderRect.left + 2, lcdBoarderRect.bottom + 2);
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::PictureMenusShown(), 0);
  int w = 0, h = 0;
  std::vector<unsigned> clip;
  EXPECT_FALSE(tlrx_test::ClipboardPicture(&w, &h, &clip));
}

// The LCD's 5-pixel margin is not the LCD: a right click there opens no
// menu, while one on the LCD's own first or last pixels does. Each click
// is counted by itself.
TEST_F(PictureMenu, OnlyTheLcdItselfOpensTheMenuNotItsMargin) {
  StartWithPicture();
  ASSERT_EQ(lcdRect.left - lcdBoarderRect.left, 5);
  ASSERT_EQ(lcdBoarderRect.bottom - lcdRect.bottom, 5);
  const int midX = (lcdRect.left + lcdRect.right) / 2, midY = (lcdRect.top + lcdRect.bottom) / 2;
  struct ClickRow {
    const char* where;
    int x, y;
    bool opens;
  };
  const ClickRow clicks[] = {
      {"margin, left", lcdBoarderRect.left, midY, false},
      {"margin, next to the left edge", lcdRect.left - 1, midY, false},
      {"margin, top", midX, lcdRect.top - 1, false},
      {"margin, right", lcdRect.right, midY, false},
      {"margin, bottom", midX, lcdRect.bottom, false},
      {"margin, bottom right", lcdBoarderRect.right - 1, lcdBoarderRect.bottom - 1, false},
      {"LCD, top left", lcdRect.left, lcdRect.top, true},
      {"LCD, bottom right", lcdRect.right - 1, lcdRect.bottom - 1, true},
      {"LCD, middle", midX, midY, true},
  };
  for (const ClickRow& c : clicks) {
    SCOPED_TRACE(c.where);
    const int before = tlrx_test::PictureMenusShown();
    tlrx_test::RightClick(hWnd_, c.x, c.y);   // a menu with no answer is dismissed
    tlrx_test::PumpMessages();
    EXPECT_EQ(tlrx_test::PictureMenusShown() - before, c.opens ? 1 : 0);
  }
}

}   // namespace
}   // namespace tty_test
