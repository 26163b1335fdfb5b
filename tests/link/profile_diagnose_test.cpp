// A WIN.INI or TLRX.INI that cannot be read, is too large, or cannot be
// written is named in one diagnostic line with the reason; a file that
// cannot be read is named once, until what is wrong with it changes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/testing/testing.h"
#include "tests/kernel/windir.h"

namespace {

class ProfileDiagnoseTest : public TempWindowsDir {
 protected:
  void SetUp() override {
    TempWindowsDir::SetUp();
    tlrx_test::ResetPlatform();   // nothing said about any file yet
  }
  void TearDown() override {
    tlrx_test::ResetPlatform();
    TempWindowsDir::TearDown();
  }
  // A file just over the limit whose first line is a valid [ports] mapping.
  std::string Huge() const {
    std::string s = "[ports]\nCOM2=/dev/ttyUSB0\n";
    s.resize(kMaxProfileFileBytes + 1, ';');
    return s;
  }
  std::string ReadPort(const char* file) const {
    char out[64];
    GetPrivateProfileString("ports", "COM2", "(none)", out, sizeof out, file);
    return out;
  }
};

struct ReadCase {
  const char* what;
  const char* file;
  std::function<void(ProfileDiagnoseTest&)> makeIt;
  const char* reason;   // what the line says after "<file> (<path>): "
};

}   // namespace

// The table needs the fixture's members, so the fixture's test builds it.
TEST_F(ProfileDiagnoseTest, FilesThatCannotBeReadAreNamedOnceWithTheReason) {
  const std::string tooLarge = "is larger than 1 MiB (" + std::to_string(kMaxProfileFileBytes + 1) +
                               " bytes), so it is not read and every setting in it is ignored; "
                               "shorten it";
  const std::vector<ReadCase> cases = {
      {"too large", "WIN.INI", [this](ProfileDiagnoseTest&) { Put("WIN.INI", Huge()); },
       tooLarge.c_str()},
      {"a folder", "TLRX.INI",
       [this](ProfileDiagnoseTest&) { std::filesystem::create_directories(Path("TLRX.INI")); },
       "is not a regular file, so it is not read"},
      {"a FIFO (reading it must not wait)", "TLRX.INI",
       [this](ProfileDiagnoseTest&) {
         std::filesystem::create_directories(dir_);
         ASSERT_EQ(mkfifo(Path("TLRX.INI").c_str(), 0600), 0);
       },
       "is not a regular file, so it is not read"},
      {"a file whose reading fails", "WIN.INI",
       [this](ProfileDiagnoseTest&) {
         std::filesystem::create_directories(dir_);
         // Memory at address 0 is never mapped: reading it fails with EIO.
         std::filesystem::create_symlink("/proc/self/mem", Path("WIN.INI"));
       },
       "cannot be read: Input/output error"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(Path(c.file), ec);
    ReadPort(c.file);   // a missing file is fine: what was said is forgotten
    c.makeIt(*this);
    tlrx_test::TakeDiagnostics();
    EXPECT_EQ(ReadPort(c.file), "(none)");
    EXPECT_EQ(ReadPort(c.file), "(none)");   // read again: said once only
    const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(c.file) + " (" + Path(c.file) + "): " + c.reason);
    std::filesystem::remove_all(Path(c.file), ec);
  }
}

TEST_F(ProfileDiagnoseTest, AFileIsNamedAgainWhenItGoesWrongAgain) {
  Put("WIN.INI", Huge());
  EXPECT_EQ(ReadPort("WIN.INI"), "(none)");
  EXPECT_EQ(tlrx_test::TakeDiagnostics().size(), 1u);
  Put("WIN.INI", "[ports]\nCOM2=/dev/ttyUSB0\n");   // the user shortens it
  EXPECT_EQ(ReadPort("WIN.INI"), "/dev/ttyUSB0");
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty());
  Put("WIN.INI", Huge());
  EXPECT_EQ(ReadPort("WIN.INI"), "(none)");
  EXPECT_EQ(tlrx_test::TakeDiagnostics().size(), 1u);
}

TEST_F(ProfileDiagnoseTest, WritesThatFailSayWhyAndThatNothingWasSaved) {
  // A file too large to rewrite.
  Put("TLRX.INI", Huge());
  tlrx_test::TakeDiagnostics();
  EXPECT_FALSE(WritePrivateProfileString("Brenmark Tellurix", "Port", "3", "TLRX.INI"));
  std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TLRX.INI (" + Path("TLRX.INI") +
                          "): cannot be written: it is larger than "
                          "1 MiB (" +
                          std::to_string(kMaxProfileFileBytes + 1) +
                          " bytes), so it is not read and every setting in it is ignored; shorten "
                          "it; the setting is not saved");

  // A write that would make the file too large.
  std::string nearly = "[Brenmark Tellurix]\nPort=2\n";
  nearly.resize(kMaxProfileFileBytes - 4, ';');
  nearly += "\n";
  Put("TLRX.INI", nearly);
  EXPECT_FALSE(WritePrivateProfileString("Brenmark Tellurix", "ShowButtons", "1", "TLRX.INI"));
  lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("TLRX.INI (" + Path("TLRX.INI") +
                               "): cannot be written: it would become larger than 1 MiB (",
                           0),
            0u)
      << lines[0];

  // A Windows directory that cannot be made: a file stands where a folder must go.
  std::filesystem::remove_all(root_ + "/sub");
  std::ofstream(root_ + "/sub") << "in the way\n";
  EXPECT_FALSE(WritePrivateProfileString("Brenmark Tellurix", "Port", "3", "TLRX.INI"));
  lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TLRX.INI (" + Path("TLRX.INI") +
                          "): cannot be written: Not a directory "
                          "(the folder " +
                          dir_ + " cannot be made); the setting is not saved");
}

TEST_F(ProfileDiagnoseTest, AFileItsOwnerMayNotWriteIsLeftAloneAndSaidSo) {
  // Read-only by its owner's choice: kept so even for root, who could
  // write it anyway.
  const std::string before = "[Brenmark Tellurix]\nPort=2\n";
  Put("TLRX.INI", before);
  ASSERT_EQ(chmod(Path("TLRX.INI").c_str(), 0444), 0);
  tlrx_test::TakeDiagnostics();
  EXPECT_FALSE(WritePrivateProfileString("Brenmark Tellurix", "Port", "3", "TLRX.INI"));
  const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TLRX.INI (" + Path("TLRX.INI") +
                          "): cannot be written: Permission denied "
                          "(the file is read-only); the setting is not saved");
  EXPECT_EQ(Get("TLRX.INI"), before);
  struct stat st {};
  ASSERT_EQ(stat(Path("TLRX.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
}
