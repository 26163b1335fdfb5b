// Whole files that are replaced, or written in place, and never lost
// (see atomic_file.h).
//
// Sections: what the path names, writing, the three ways, the operation.
#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform_files {
namespace {

// The kernel's own limit on the links in one path.
constexpr int kMaxLinkHops = 40;
// Where the names of open descriptors live: /dev/stdout is a link into it,
// and the file behind such a name is someone's open descriptor, not ours
// to replace.
constexpr char kDescriptorNames[] = "/proc/";
constexpr char kTemporarySuffix[] = ".XXXXXX";   // mkstemp's pattern
constexpr mode_t kModeBits = 07777;
constexpr mode_t kUsualUmask = 022;   // when the system does not tell it

struct Failure {
  int error = 0;
  std::string note;   // said in parentheses after the system's reason
};

std::string describe(const Failure& f) {
  std::string s = std::strerror(f.error);
  if (!f.note.empty()) s += " (" + f.note + ")";
  return s;
}

// ---------------------------------------------------------------------------
// What the path names
// ---------------------------------------------------------------------------
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Target {
  std::string path;          // the link's final target, or the path as given
  bool descriptor = false;   // a descriptor's name: written where it is
};

// Follows symbolic links one hop at a time, so that a link into /proc is
// seen before the kernel turns it into the descriptor's file.
bool resolve(const std::string& path, Target* t, Failure* f) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (at.rfind(kDescriptorNames, 0) == 0) {
      t->path = path;
      t->descriptor = true;
      return true;
    }
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      t->path = at;   // what lstat cannot see is left to the writing to say
      return true;
    }
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = readlink(at.c_str(), buf.data(), PATH_MAX);
    if (n < 0) {
      f->error = errno;
      return false;
    }
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    at = link.front() == '/' ? link : folderOf(at) + "/" + link;
  }
  f->error = ELOOP;
  return false;
}

// The umask without changing it, which umask() cannot do without a window
// in which another thread's new files would get the wrong mode.
mode_t currentUmask() {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return kUsualUmask;
  char line[256];
  unsigned mask = kUsualUmask;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  }
  std::fclose(status);
  return static_cast<mode_t>(mask) & 0777;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
// All of data from the descriptor's position, or at `offset` when it is not
// negative.
bool writeAll(int fd, std::string_view data, off_t offset, Failure* f) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = offset < 0 ? write(fd, data.data() + done, data.size() - done)
                                 : pwrite(fd, data.data() + done, data.size() - done,
                                          offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->error = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Closes fd; a failed close is the write's failure when nothing failed
// before it (NFS says a full disk only there).
bool closeChecked(int fd, bool ok, Failure* f) {
  if (close(fd) != 0 && ok) {
    f->error = errno;
    return false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The three ways
// ---------------------------------------------------------------------------
// A regular file we may write, rewritten where it is. The new length is
// taken on the disk before any byte changes, so running out of room fails
// with the file as it was.
bool rewriteInPlace(int fd, std::string_view data, Failure* f) {
  bool ok = true;
  if (!data.empty()) {
    const int err = posix_fallocate(fd, 0, static_cast<off_t>(data.size()));
    if (err != 0) {
      f->error = err;
      ok = false;
    }
  }
  ok = ok && writeAll(fd, data, 0, f);
  if (ok && ftruncate(fd, static_cast<off_t>(data.size())) != 0) {
    f->error = errno;
    ok = false;
  }
  if (ok && fsync(fd) != 0) {
    f->error = errno;
    ok = false;
  }
  return closeChecked(fd, ok, f);
}

// A FIFO, a device or a descriptor's name: opened as it is and written.
bool writeInPlace(const std::string& path, std::string_view data, Failure* f) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    f->error = errno;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    f->error = errno;
    return closeChecked(fd, false, f);
  }
  if (S_ISREG(st.st_mode)) return rewriteInPlace(fd, data, f);   // /dev/stdout into a file
  return closeChecked(fd, writeAll(fd, data, -1, f), f);
}

// A new file beside the target, renamed over it. `old` is the file there
// now (null for none), whose mode and owner the new one takes. A folder
// that takes no new file leaves an existing file we may write to be
// rewritten in place.
bool replace(const std::string& target, const struct stat* old, std::string_view data,
             mode_t newMode, Failure* f) {
  std::string name = target + kTemporarySuffix;
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM)) return writeInPlace(target, data, f);
    f->error = errno;
    f->note = "no new file can be made in " + folderOf(target);
    return false;
  }
  // The owner and group are kept where the system lets us; otherwise the
  // new file is the writer's, as an editor's save makes it. The mode comes
  // after, as a change of owner clears the set-id bits.
  [[maybe_unused]] const bool ownerKept = old != nullptr &&
                                          fchown(fd, old->st_uid, old->st_gid) == 0;
  const mode_t mode = old != nullptr ? (old->st_mode & kModeBits) : (newMode & ~currentUmask());
  bool ok = true;
  if (fchmod(fd, mode) != 0) {
    f->error = errno;
    ok = false;
  }
  ok = ok && writeAll(fd, data, -1, f);
  if (ok && fsync(fd) != 0) {
    f->error = errno;
    ok = false;
  }
  ok = closeChecked(fd, ok, f);
  if (ok && rename(name.c_str(), target.c_str()) != 0) {
    f->error = errno;
    ok = false;
  }
  if (!ok) unlink(name.c_str());
  return ok;
}

}   // namespace

// ---------------------------------------------------------------------------
// The operation
// ---------------------------------------------------------------------------
bool WriteWholeFile(const std::string& path, std::string_view data, mode_t newMode,
                    std::string* why) {
  Failure f;
  Target t;
  bool ok = false;
  struct stat st {};
  if (path.empty()) {
    f.error = ENOENT;
  } else if (!resolve(path, &t, &f)) {
    // f says why
  } else if (t.descriptor) {
    ok = writeInPlace(t.path, data, &f);
  } else if (stat(t.path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      ok = replace(t.path, nullptr, data, newMode, &f);
    } else {
      f.error = errno;
    }
  } else if (S_ISDIR(st.st_mode)) {
    f.error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    ok = writeInPlace(t.path, data, &f);
  } else if ((st.st_mode & S_IWUSR) == 0) {
    // Read-only by its owner's choice, which root would override.
    f.error = EACCES;
    f.note = "the file is read-only";
  } else if (access(t.path.c_str(), W_OK) != 0) {
    f.error = errno;
  } else {
    ok = replace(t.path, &st, data, newMode, &f);
  }
  if (!ok && why != nullptr) *why = describe(f);
  return ok;
}

}   // namespace platform_files
