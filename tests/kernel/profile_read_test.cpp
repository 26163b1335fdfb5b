// Reading profile files: GetPrivateProfileInt and GetPrivateProfileString
// on real files, with the values an operator's editor or a damaged file
// may hold.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "tests/kernel/windir.h"

namespace {

using namespace std::string_view_literals;

// A bare file name: Put writes it below the test's own Windows directory, and the profile calls,
// given the same name, look for it there.
constexpr const char kIni[] = "TLRX.INI";
constexpr const char kSection[] = "Brenmark Tellurix";
// No file here sets Port to 2, so a result of 2 can only be the default and never a value that was
// read.
constexpr int kDefault = 2;

struct IntCase {
  const char* name;
  // A view and not a C string, so that a row can hold a NUL in the middle; such a literal needs
  // the sv suffix, or its length would stop at that NUL.
  std::string_view file;   // content of TLRX.INI; no data at all: no file
  const char* key;
  // Negative results are listed as the unsigned pattern the call returns: -3 is 4294967293 in 32
  // bits.
  UINT expected;
};

// A number counts as soon as one digit is read: "0x10" gives 0 because reading stops at the x,
// while "abc", "-" and "- 4" have no digit in place and give the default. A header that isn't
// recognised leaves the section before it open, so in the last row Port still belongs to [Other].
const IntCase kIntCases[] = {
    {"no file", {}, "Port", kDefault},
    {"no key", "[Brenmark Tellurix]\nShowButtons=1\n", "Port", kDefault},
    {"plain", "[Brenmark Tellurix]\nPort=5\n", "Port", 5},
    {"negative", "[Brenmark Tellurix]\nPort=-3\n", "Port", static_cast<UINT>(-3)},
    {"plus sign", "[Brenmark Tellurix]\nPort=+7\n", "Port", 7},
    {"leading digits", "[Brenmark Tellurix]\nPort=12abc\n", "Port", 12},
    {"hex is its leading zero", "[Brenmark Tellurix]\nPort=0x10\n", "Port", 0},
    {"no digits", "[Brenmark Tellurix]\nPort=abc\n", "Port", kDefault},
    {"empty value", "[Brenmark Tellurix]\nPort=\n", "Port", kDefault},
    {"sign alone", "[Brenmark Tellurix]\nPort=-\n", "Port", kDefault},
    {"sign then blank", "[Brenmark Tellurix]\nPort=- 4\n", "Port", kDefault},
    {"blanks around", "[Brenmark Tellurix]\n  Port  =   42  \n", "Port", 42},
    {"int max", "[Brenmark Tellurix]\nPort=2147483647\n", "Port", INT_MAX},
    {"int min", "[Brenmark Tellurix]\nPort=-2147483648\n", "Port", static_cast<UINT>(INT_MIN)},
    {"huge clamps high", "[Brenmark Tellurix]\nPort=99999999999999999999999\n", "Port", INT_MAX},
    {"huge clamps low", "[Brenmark Tellurix]\nPort=-99999999999999999999999\n", "Port",
     static_cast<UINT>(INT_MIN)},
    {"section case", "[brenmark TELLURIX]\nport=9\n", "Port", 9},
    {"key case", "[Brenmark Tellurix]\nPORT=8\n", "port", 8},
    {"key only in other section", "[Other]\nPort=5\n[Brenmark Tellurix]\nX=1\n", "Port", kDefault},
    {"commented out", "[Brenmark Tellurix]\n;Port=5\n", "Port", kDefault},
    {"crlf", "[Brenmark Tellurix]\r\nPort=6\r\n", "Port", 6},
    {"no final newline", "[Brenmark Tellurix]\nPort=4", "Port", 4},
    {"first of two keys", "[Brenmark Tellurix]\nPort=3\nPort=4\n", "Port", 3},
    {"entry before any section", "Port=5\n[Brenmark Tellurix]\n", "Port", kDefault},
    {"header without bracket", "[Brenmark Tellurix\nPort=5\n", "Port", kDefault},
    {"NUL inside", "[Brenmark Tellurix]\nPort=1\0\n"sv, "Port", 1},
    // A UTF-8 byte-order mark is taken at the start of a file only.
    {"byte-order mark", "\xEF\xBB\xBF[Brenmark Tellurix]\nPort=3\n", "Port", 3},
    {"byte-order mark, crlf", "\xEF\xBB\xBF[Brenmark Tellurix]\r\nPort=7\r\n", "Port", 7},
    {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[Brenmark Tellurix]\nPort=3\n", "Port", 3},
    {"byte-order mark inside", "[Other]\n\xEF\xBB\xBF[Brenmark Tellurix]\nPort=3\n", "Port",
     kDefault},
};

// The "no file" row holds only if no TLRX.INI from another row is left in the directory.
class ProfileIntTest : public TempWindowsDir, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ProfileIntTest, ReadsLeadingDigitsOrDefault) {
  const IntCase& c = GetParam();
  // Tests for null data, not for length: a row with "" would still create an empty file, which is
  // a different case from no file.
  if (c.file.data() != nullptr) Put(kIni, std::string(c.file));
  EXPECT_EQ(GetPrivateProfileInt(kSection, c.key, kDefault, kIni), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileIntTest, ::testing::ValuesIn(kIntCases),
                         [](const ::testing::TestParamInfo<IntCase>& p) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and wants them unique, so row names with blanks or hyphens can't be
                           // used as they stand.
                           return CaseName(p.param.name);
                         });

using ProfileReadTest = TempWindowsDir;

TEST_F(ProfileReadTest, NegativeDefaultComesBackAsItsUintPattern) {
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(kSection, "Port", -1, kIni)), -1);
}

TEST_F(ProfileReadTest, FileNamesThatAreNotBareNamesAreNeverOpened) {
  // A file the reader must not reach: one directory above the Windows directory.
  std::filesystem::create_directories(dir_);
  {
    // The path climbs out through dir_, so dir_ must exist first; the inner block closes the
    // stream, which puts the text on disk before the reads below.
    std::ofstream f(dir_ + "/../outside.ini");
    f << "[Brenmark Tellurix]\nPort=7\n";
  }
  Put("inside.ini", "[Brenmark Tellurix]\nPort=7\n");
  // Shows that this section and key are readable under a bare name, so a default for
  // "../outside.ini", which also holds 7, means the name was refused.
  ASSERT_EQ(GetPrivateProfileInt(kSection, "Port", kDefault, "inside.ini"), 7u);
  for (const char* bad :
       {"../outside.ini", "sub/inside.ini", "/etc/passwd", "..", ".", "", "a\\b.ini"}) {
    EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", kDefault, bad), static_cast<UINT>(kDefault))
        << bad;
    EXPECT_FALSE(WritePrivateProfileString(kSection, "Port", "1", bad)) << bad;
  }
  EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", kDefault, nullptr), static_cast<UINT>(kDefault));
}

TEST_F(ProfileReadTest, StringIsCutToTheBufferAndAlwaysTerminated) {
  Put(kIni, "[ports]\nCOM2=/dev/ttyUSB0\nQuoted=\"  a b  \"\n");
  // Room for four characters and the NUL; the returned count leaves out the NUL.
  char small[5];
  EXPECT_EQ(GetPrivateProfileString("ports", "COM2", "", small, sizeof small, kIni), 4);
  EXPECT_STREQ(small, "/dev");
  char big[64];
  EXPECT_EQ(GetPrivateProfileString("PORTS", "com2", "", big, sizeof big, kIni), 12);
  EXPECT_STREQ(big, "/dev/ttyUSB0");
  // The enclosing quotes go but the blanks inside them stay: 2 + 3 + 2 = 7 characters.
  EXPECT_EQ(GetPrivateProfileString("ports", "Quoted", "", big, sizeof big, kIni), 7);
  EXPECT_STREQ(big, "  a b  ");
  EXPECT_EQ(GetPrivateProfileString("ports", "COM9", "none", big, sizeof big, kIni), 4);
  EXPECT_STREQ(big, "none");
  EXPECT_EQ(GetPrivateProfileString("ports", "COM9", nullptr, big, sizeof big, kIni), 0);
  EXPECT_STREQ(big, "");
  // Filled with 'x' so that the check sees the terminator being written even when nothing else
  // fits.
  char one[1] = {'x'};
  EXPECT_EQ(GetPrivateProfileString("ports", "COM2", "", one, sizeof one, kIni), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(ProfileReadTest, NullKeyListsKeysAndNullSectionListsSections) {
  Put(kIni, "[A]\nx=1\ny=2\n[B]\nz=3\n");
  char buf[64];
  const int keys = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, kIni);
  // Each name ends in a NUL and the list in one more, which the count omits: "x", "y" and their
  // NULs make 4, so 5 bytes are compared.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(keys) + 1), std::string("x\0y\0\0", 5));
  const int sections = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, kIni);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(sections) + 1), std::string("A\0B\0\0", 5));
  // The full list needs 5 bytes. With 4, two are kept back for the closing NULs, so the count is 2
  // and "y" is dropped.
  char cut[4];
  EXPECT_EQ(GetPrivateProfileString("a", nullptr, "", cut, sizeof cut, kIni), 2);
  EXPECT_EQ(std::string(cut, 4), std::string("x\0\0\0", 4));
}

TEST_F(ProfileReadTest, FileLargerThanTheLimitIsNeitherReadNorRewritten) {
  std::string huge = "[Brenmark Tellurix]\nPort=5\n";
  // The limit's worth of filler comes on top of the 27 bytes above, so the file is over it. Port=5
  // stands at the very start, so a reader that merely cut the file short would return 5.
  huge.append(kMaxProfileFileBytes, ';');
  Put(kIni, huge);
  EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", kDefault, kIni), static_cast<UINT>(kDefault));
  EXPECT_FALSE(WritePrivateProfileString(kSection, "Port", "3", kIni));
  EXPECT_EQ(Get(kIni), huge);
}

TEST_F(ProfileReadTest, DirectoryInPlaceOfTheFileGivesDefaults) {
  // The path exists but can't be read as a file, so a check for existence alone would not be
  // enough.
  std::filesystem::create_directories(Path(kIni));
  EXPECT_EQ(GetPrivateProfileInt(kSection, "Port", kDefault, kIni), static_cast<UINT>(kDefault));
  EXPECT_FALSE(WritePrivateProfileString(kSection, "Port", "3", kIni));
}

}   // namespace
