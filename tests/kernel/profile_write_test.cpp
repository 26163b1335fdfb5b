// Writing profile files: the one line concerned changes, every other byte of
// the file stays as it was, and names are written exactly as given.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel.h"
#include "tests/kernel/windir.h"

namespace {

// A bare name without a folder: the profile functions must resolve it below TLRX_WINDIR, which is
// where the fixture's Put and Get look as well.
constexpr const char kIni[] = "TLRX.INI";
constexpr const char kSection[] = "Brenmark Tellurix";

// Contents are whole files, compared byte for byte. Null and "" mean different things: a null
// value removes the key, while "" leaves the line "Port=".
struct WriteCase {
  const char* name;
  const char* before;   // null: no file
  const char* section;
  const char* key;     // null: delete the section
  const char* value;   // null: delete the key
  const char* after;
};

// A file an operator has edited by hand: comments, blank lines, another
// program's section, odd spacing.
constexpr const char kEdited[] =
    "; settings of the remote display\n"
    "\n"
    "[Other Program]\n"
    "Port=9\n"
    "\n"
    "[Brenmark Tellurix]\n"
    "; chosen in Port Settings\n"
    "Port = 1\n"
    "ShowButtons=0\n"
    "\n"
    "[Last]\n"
    "x=y\n";

// A replaced line is rewritten without spacing, so "Port = 1" becomes "Port=2", but it keeps the
// file's spelling of the key: SHOWBUTTONS updates ShowButtons. A new key goes right after the
// section's last entry, ahead of the blank line, or after the header when there are no entries. A
// new section is set off by one blank line; "[A]\nx=1" first gets its missing newline. A replaced
// last line gains no newline, and deleting a section also takes the blank line after its entries.
const WriteCase kWriteCases[] = {
    {"new file", nullptr, kSection, "Port", "3", "[Brenmark Tellurix]\nPort=3\n"},
    {"replace keeps everything else", kEdited, kSection, "Port", "2",
     "; settings of the remote display\n\n[Other Program]\nPort=9\n\n[Brenmark Tellurix]\n"
     "; chosen in Port Settings\nPort=2\nShowButtons=0\n\n[Last]\nx=y\n"},
    {"replace matches without case", kEdited, "brenmark tellurix", "SHOWBUTTONS", "1",
     "; settings of the remote display\n\n[Other Program]\nPort=9\n\n[Brenmark Tellurix]\n"
     "; chosen in Port Settings\nPort = 1\nShowButtons=1\n\n[Last]\nx=y\n"},
    {"new key after the section's last entry", kEdited, kSection, "Extra", "5",
     "; settings of the remote display\n\n[Other Program]\nPort=9\n\n[Brenmark Tellurix]\n"
     "; chosen in Port Settings\nPort = 1\nShowButtons=0\nExtra=5\n\n[Last]\nx=y\n"},
    {"new section at the end after a blank line", "[Other Program]\nPort=9\n", kSection, "Port",
     "2", "[Other Program]\nPort=9\n\n[Brenmark Tellurix]\nPort=2\n"},
    {"new section after a file without final newline", "[A]\nx=1", kSection, "Port", "2",
     "[A]\nx=1\n\n[Brenmark Tellurix]\nPort=2\n"},
    {"new key in a section with no entries", "[Brenmark Tellurix]\n\n[B]\n", kSection, "Port", "2",
     "[Brenmark Tellurix]\nPort=2\n\n[B]\n"},
    {"new key after a header without newline", "[Brenmark Tellurix]", kSection, "Port", "2",
     "[Brenmark Tellurix]\nPort=2\n"},
    {"crlf file stays crlf", "[Brenmark Tellurix]\r\nPort=1\r\n\r\n[B]\r\ny=2\r\n", kSection,
     "ShowButtons", "1", "[Brenmark Tellurix]\r\nPort=1\r\nShowButtons=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"crlf replace", "[Brenmark Tellurix]\r\nPort=1\r\n", kSection, "Port", "4",
     "[Brenmark Tellurix]\r\nPort=4\r\n"},
    {"replace last line without newline", "[Brenmark Tellurix]\nPort=1", kSection, "Port", "4",
     "[Brenmark Tellurix]\nPort=4"},
    {"empty value", "[Brenmark Tellurix]\nPort=1\n", kSection, "Port", "",
     "[Brenmark Tellurix]\nPort=\n"},
    {"null value deletes the key", kEdited, kSection, "Port", nullptr,
     "; settings of the remote display\n\n[Other Program]\nPort=9\n\n[Brenmark Tellurix]\n"
     "; chosen in Port Settings\nShowButtons=0\n\n[Last]\nx=y\n"},
    {"null key deletes the section", kEdited, "Other Program", nullptr, nullptr,
     "; settings of the remote display\n\n[Brenmark Tellurix]\n"
     "; chosen in Port Settings\nPort = 1\nShowButtons=0\n\n[Last]\nx=y\n"},
    {"deleting what is not there changes nothing", kEdited, "Nowhere", "Port", nullptr, kEdited},
};

// TempWindowsDir already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProfileWriteTest : public TempWindowsDir, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyTheLineConcerned) {
  const WriteCase& c = GetParam();
  // With no file the folder is missing too, since Put is what creates it, so the first case also
  // covers making the directory.
  if (c.before != nullptr) Put(kIni, c.before);
  EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, kIni));
  EXPECT_EQ(Get(kIni), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& p) {
                           // Googletest needs unique names made of letters, digits and
                           // underscores, so two descriptions must not differ in punctuation
                           // alone.
                           return CaseName(p.param.name);
                         });

using ProfileWriteSingleTest = TempWindowsDir;

TEST_F(ProfileWriteSingleTest, CreatesTheWindowsDirectoryAndReadsBackWhatItWrote) {
  ASSERT_FALSE(std::filesystem::exists(dir_));
  char text[31];
  wsprintf(text, "%d", 7);
  ASSERT_TRUE(WritePrivateProfileString(kSection, "Port", text, kIni));
  EXPECT_TRUE(std::filesystem::is_directory(dir_));
  // The default of 2 differs from the written 7, so a read that does not find the key cannot pass.
  EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", 2, kIni), 7u);
  wsprintf(text, "%d", 1);
  ASSERT_TRUE(WritePrivateProfileString(kSection, "ShowButtons", text, kIni));
  EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", 2, kIni), 7u);
  EXPECT_EQ(GetPrivateProfileInt(kSection, "ShowButtons", 0, kIni), 1u);
  EXPECT_EQ(Get(kIni), "[Brenmark Tellurix]\nPort=7\nShowButtons=1\n");
}

// The marks go with the write; what is read back is what was written, the
// next time as the first (the fuzzer found a second mark left in).
TEST_F(ProfileWriteSingleTest, AFileWithByteOrderMarksReadsBackWhatWasWritten) {
  for (const char* marks : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    // The old value -9 is neither the new 7 nor the default 2, so a line left unreplaced behind
    // the marks would show.
    Put(kIni, std::string(marks) + "[Brenmark Tellurix]\nPort=-9\n");
    ASSERT_TRUE(WritePrivateProfileString(kSection, "Port", "7", kIni));
    EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", 2, kIni), 7u);
    EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", 2, kIni), 7u) << "a second read";
    EXPECT_EQ(Get(kIni), "[Brenmark Tellurix]\nPort=7\n");
  }
}

TEST_F(ProfileWriteSingleTest, SectionNameWithSpaceIsWrittenLiterally) {
  ASSERT_TRUE(WritePrivateProfileString(kSection, "Port", "2", kIni));
  const std::string content = Get(kIni);
  EXPECT_NE(content.find("[Brenmark Tellurix]"), std::string::npos) << content;
  // Catches percent-encoding, which would turn the space into %20.
  EXPECT_EQ(content.find('%'), std::string::npos) << content;
}

TEST_F(ProfileWriteSingleTest, LineBreaksAndSeparatorsInNamesOrValuesAreRefused) {
  Put(kIni, kEdited);
  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each row would change how the file parses if it were written: "Po=rt" with value 1 would read
  // back as key Po with value "rt=1", "[Port" would look like a header, ";Port" like a comment,
  // and a line break would start a line of its own. The empty key is refused, unlike a null key,
  // which deletes the section.
  const Bad bad[] = {
      {kSection, "Port", "1\n[Injected]\nx=1"},
      {kSection, "Port", "1\r"},
      {kSection, "Po\nrt", "1"},
      {kSection, "Po=rt", "1"},
      {kSection, "[Port", "1"},
      {kSection, ";Port", "1"},
      {kSection, "", "1"},
      {"Sec]tion", "Port", "1"},
      {"Sec\ntion", "Port", "1"},
      {"", "Port", "1"},
      {nullptr, "Port", "1"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(WritePrivateProfileString(b.section, b.key, b.value, kIni))
        << (b.key ? b.key : "(null)");
  }
  EXPECT_EQ(Get(kIni), kEdited);
}

TEST_F(ProfileWriteSingleTest, NoTemporaryFileIsLeftBehind) {
  Put(kIni, kEdited);
  ASSERT_TRUE(WritePrivateProfileString(kSection, "Port", "3", kIni));
  int files = 0;
  // The iterator also yields names that start with a dot, so a hidden temporary file would be
  // counted.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileWriteSingleTest, ALinkedFileIsWrittenThroughTheLinkWithItsMode) {
  // The settings kept elsewhere, say in a folder under version control.
  const std::string real = root_ + "/real/TLRX.INI";
  std::filesystem::create_directories(root_ + "/real");
  std::ofstream(real, std::ios::binary) << kEdited;
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  std::filesystem::create_directories(dir_);
  ASSERT_EQ(symlink(real.c_str(), Path(kIni).c_str()), 0);

  ASSERT_TRUE(WritePrivateProfileString(kSection, "ShowButtons", "1", kIni));
  struct stat st {};
  // lstat looks at the link itself, while stat below follows it to the file. Renaming a new file
  // over the link would leave a regular file here and the old text in the real one.
  ASSERT_EQ(lstat(Path(kIni).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));   // still the link
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(GetPrivateProfileInt(kSection, "ShowButtons", 0, kIni), 1u);
  std::ifstream f(real, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), Get(kIni));
  // Without this check a write that did nothing would pass the comparison above, since both reads
  // would give the old text.
  EXPECT_NE(ss.str(), kEdited);
}

}   // namespace
