// Whole files written safely: a new file, a regular file replaced with its
// mode, a symbolic link's target, a FIFO and a descriptor's name written in
// place; a read-only file, a folder, a full device and a file size limit
// refused with the system's reason, the file as it was and no temporary
// file left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/atomic_file.h"
#include "tests/platform/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// Asked for by every write in these tests. For a file that did not exist it comes out as 0666 &
// ~022 = 0644; the existing files in the first table have 0604 and 0600, so a replacement that
// took the new-file mode would show.
constexpr mode_t kNewMode = 0666;
constexpr mode_t kTestUmask = 022;
constexpr char kOld[] = "the file as it was\n";

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with expected text instead of stopping the test.
std::string Content(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of its statement, so the text is on file before chmod.
// The mode is set last because the umask would trim a mode given at creation, and a 0444 file
// could not be opened for writing afterwards.
void Put(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Uses lstat, so a symbolic link is described itself and not its target; the check that a link
// stays a link depends on that.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The target is stored as given: a relative one is resolved from the link's own folder, and it
// need not exist.
void Link(const std::string& target, const std::string& at) {
  EXPECT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// A set, because directory iteration has no fixed order. Links count under their own names, even
// when they point nowhere.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The cases' tables reach the folder through the fixture, so it is open.
class AtomicFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A writable array, since mkdtemp puts the chosen name in place of the X's.
    char tmpl[] = "/tmp/tlrx-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The umask belongs to the whole process: it is fixed here so that expected modes do not
    // depend on the caller's shell, and TearDown puts the old one back.
    oldUmask_ = umask(kTestUmask);
  }
  void TearDown() override {
    umask(oldUmask_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string At(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  mode_t oldUmask_ = 0;
};

// ---------------------------------------------------------------------------
// What is written, and where
// ---------------------------------------------------------------------------
struct WrittenCase {
  const char* what;
  std::function<std::string(AtomicFileTest&)> make;   // the path to write to
  const char* file;                                   // the file that gets the data
  mode_t mode;                                        // its mode afterwards
  std::set<std::string> names;                        // everything in the folder afterwards
};

TEST_F(AtomicFileTest, EachKindOfFileGetsTheWholeDataWhereItBelongs) {
  const std::string data(100000, 'x');
  const std::vector<WrittenCase> cases = {
      {"a new file",
       [](AtomicFileTest& t) { return t.At("new.png"); },
       "new.png",
       kNewMode & ~kTestUmask,
       {"new.png"}},
      {"a regular file, replaced with its mode",
       [](AtomicFileTest& t) {
         Put(t.At("old.png"), kOld, 0604);
         return t.At("old.png");
       },
       "old.png",
       0604,
       {"old.png"}},
      {"a link through a relative link: its target",
       [](AtomicFileTest& t) {
         Put(t.At("real.ini"), kOld, 0600);
         Link("real.ini", t.At("middle"));
         // An absolute link to a relative one: TLRX.INI leads to middle, which leads to real.ini
         // in the same folder.
         Link(t.At("middle"), t.At("TLRX.INI"));
         return t.At("TLRX.INI");
       },
       "real.ini",
       0600,
       {"real.ini", "middle", "TLRX.INI"}},
      {"a link to no file yet: the file it names",
       [](AtomicFileTest& t) {
         Link("later.ini", t.At("TLRX.INI"));
         return t.At("TLRX.INI");
       },
       "later.ini",
       kNewMode & ~kTestUmask,
       {"later.ini", "TLRX.INI"}},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty folder for each case, so that the names compared at the end are its own alone.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = c.make(*this);
    const bool existed = fs::exists(At(c.file));
    // Zero stands for no file before. A replacement made while the old file still exists cannot
    // share its inode number, so a changed number proves a new file.
    const ino_t before = existed ? Stat(At(c.file)).st_ino : 0;
    std::string why;
    ASSERT_TRUE(platform_files::WriteWholeFile(path, data, kNewMode, &why)) << why;
    EXPECT_EQ(Content(At(c.file)), data);
    const struct stat st = Stat(At(c.file));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (existed) {
      EXPECT_NE(st.st_ino, before);   // replaced, never half-written in place
    }
    EXPECT_EQ(Names(dir_), c.names);
    if (path != At(c.file)) {
      EXPECT_TRUE(S_ISLNK(Stat(path).st_mode));   // the link stays
    }
  }
}

TEST_F(AtomicFileTest, AFifoIsWrittenWhereItIs) {
  const std::string fifo = At("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string data(200000, 'y');   // more than a pipe holds
  std::string got;
  // Opening a FIFO blocks until the other end is opened too, and 200000 bytes do not fit in the
  // pipe at once, so the reading has to go on in another thread.
  std::thread reader([&] {
    std::ifstream f(fifo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    got = s.str();
  });
  std::string why;
  const bool ok = platform_files::WriteWholeFile(fifo, data, kNewMode, &why);
  // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
  // still joinable ends the process. It also makes got complete before it is compared.
  reader.join();
  ASSERT_TRUE(ok) << why;
  EXPECT_EQ(got, data);
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  EXPECT_EQ(Names(dir_), std::set<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, ADescriptorsNameIsWrittenInPlace) {
  // What /dev/stdout is when the output goes to a file: that same file,
  // which the shell holds open, so it keeps its inode.
  Put(At("out.png"), std::string(5000, 'o'), 0644);
  // Reading access is enough, as the descriptor only supplies a name; the write goes through that
  // name.
  const int fd = open(At("out.png").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const ino_t before = Stat(At("out.png")).st_ino;
  std::string why;
  const bool ok = platform_files::WriteWholeFile("/proc/self/fd/" + std::to_string(fd), "short",
                                                 kNewMode, &why);
  close(fd);
  ASSERT_TRUE(ok) << why;
  // Without the cut, 4995 of the old 5000 bytes would still follow the five new ones.
  EXPECT_EQ(Content(At("out.png")), "short");   // cut to the new length
  EXPECT_EQ(Stat(At("out.png")).st_ino, before);
}

// ---------------------------------------------------------------------------
// What is refused, and why
// ---------------------------------------------------------------------------
struct RefusedCase {
  const char* what;
  std::function<std::string(AtomicFileTest&)> make;   // the path to write to
  // Compared as a whole, so the explanation in brackets is part of what is checked.
  std::string why;
};

TEST_F(AtomicFileTest, RefusedWritesSayWhyAndLeaveTheFileAsItWas) {
  const std::vector<RefusedCase> cases = {
      {"a file its owner may not write",
       [](AtomicFileTest& t) {
         Put(t.At("TLRX.INI"), kOld, 0444);
         return t.At("TLRX.INI");
       },
       "Permission denied (the file is read-only)"},
      {"a link to a file its owner may not write",
       [](AtomicFileTest& t) {
         Put(t.At("real.ini"), kOld, 0444);
         Link("real.ini", t.At("TLRX.INI"));
         return t.At("TLRX.INI");
       },
       "Permission denied (the file is read-only)"},
      {"a folder",
       [](AtomicFileTest& t) {
         fs::create_directory(t.At("d"));
         return t.At("d");
       },
       "Is a directory"},
      {"a folder that is not there", [](AtomicFileTest& t) { return t.At("none/out.png"); },
       "No such file or directory (no new file can be made in " + At("none") + ")"},
      {"a full device", [](AtomicFileTest&) { return std::string("/dev/full"); },
       "No space left on device"},
      {"a link that loops",
       [](AtomicFileTest& t) {
         // The link names itself, so following it never reaches a file.
         Link("loop", t.At("loop"));
         return t.At("loop");
       },
       "Too many levels of symbolic links"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = c.make(*this);
    // Taken after make, so the case's own files are in it and only something the write adds or
    // removes makes a difference.
    const std::set<std::string> names = Names(dir_);
    std::error_code ec;
    // Follows links, so a link to a read-only file has its target's content compared. The error
    // code keeps the looping link from throwing; it counts as not regular.
    const bool regular = fs::is_regular_file(path, ec);
    // Only regular files are read: /dev/full gives zeros without end.
    const std::string content = regular ? Content(path) : "";
    std::string why;
    EXPECT_FALSE(platform_files::WriteWholeFile(path, "new data\n", kNewMode, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(Names(dir_), names);
    if (regular) {
      EXPECT_EQ(Content(path), content);
    }
  }
}

TEST_F(AtomicFileTest, AWriteCutShortLeavesTheOldFileAndNoTemporaryFile) {
  constexpr rlim_t kLimit = 4096;
  Put(At("old.png"), kOld, 0644);
  std::string why;
  bool ok = true;
  {
    // Lives only to the end of this block, so the checks below run after it is gone.
    const tlrx_test::FileSizeLimit limit(kLimit);
    // Three times the limit, 12288 bytes against 4096, so the write fails with part of the data
    // possibly written already.
    ok = platform_files::WriteWholeFile(At("old.png"), std::string(3 * kLimit, 'z'), kNewMode,
                                        &why);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(Content(At("old.png")), kOld);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"old.png"});
}

}   // namespace
