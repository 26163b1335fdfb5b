// Profile (INI) files: GetPrivateProfileInt, GetPrivateProfileString and
// WritePrivateProfileString on files in the Windows directory.
//
// A file is read whole into memory (it is bounded by kMaxProfileFileBytes),
// split into lines that keep their own line endings, and every line is
// classified as a section header, an entry or anything else. A write edits
// the one line concerned (or inserts one) and puts every other line back
// byte for byte, so comments, blank lines and unknown lines survive.
//
// A file that cannot be read, is too large, or cannot be written is said
// so in one diagnostic line naming it and the reason; a reading problem
// once until it changes (every lookup reads the file again).
//
// Sections: the Windows directory, diagnostics, file access, line model,
// lookup, the three operations.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/atomic_file.h"
#include "platform/base/diagnostics.h"
#include "platform/base/reset.h"
#include "platform/kernel.h"
#include "platform/kernel/profile.h"

namespace {

// ---------------------------------------------------------------------------
// The Windows directory
// ---------------------------------------------------------------------------
constexpr const char kWinDirVariable[] = "TLRX_WINDIR";
constexpr const char kDefaultWinDir[] = "/.config/tellurix";   // under the home directory
constexpr mode_t kNewDirMode = 0755;
constexpr mode_t kNewFileMode = 0644;

std::string windowsDirectory() {
  const char* env = std::getenv(kWinDirVariable);
  if (env != nullptr && env[0] != '\0') return env;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + kDefaultWinDir;
}

// The profile file name never becomes an arbitrary path: one bare name.
bool isBareName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const std::string_view n(name);
  return n.find('/') == std::string_view::npos && n.find('\\') == std::string_view::npos &&
         n.find("..") == std::string_view::npos && n != ".";
}

// Creates the directory and its parents; true when it exists afterwards.
bool makeDirectories(const std::string& dir) {
  std::string partial;
  std::size_t pos = 0;
  while (pos <= dir.size()) {
    const std::size_t slash = dir.find('/', pos);
    const std::size_t end = slash == std::string::npos ? dir.size() : slash;
    partial = dir.substr(0, end);
    if (!partial.empty() && mkdir(partial.c_str(), kNewDirMode) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------
std::map<std::string, std::string> g_readProblems;   // path -> what was said about it
bool g_resetHookAdded = false;

void forgetReadProblems() { g_readProblems.clear(); }

std::string fileTitle(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? path : path.substr(slash + 1)) + " (" + path + ")";
}

constexpr unsigned kMiB = 1u << 20;
constexpr char kNotRead[] = ", so it is not read and every setting in it is ignored; shorten it";

std::string largerThanLimit(unsigned long long bytes) {
  return "larger than " + std::to_string(kMaxProfileFileBytes / kMiB) + " MiB (" +
         std::to_string(bytes) + " bytes)";
}

std::string systemWords(int err) { return std::strerror(err); }

// Says once what keeps the file from being read, until that changes.
void readProblem(const std::string& path, const std::string& why) {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forgetReadProblems);
    g_resetHookAdded = true;
  }
  std::string& said = g_readProblems[path];
  if (said == why) return;
  said = why;
  platform_diagnose(fileTitle(path) + ": " + why);
}

void readFine(const std::string& path) { g_readProblems.erase(path); }

void writeProblem(const std::string& path, const std::string& why) {
  platform_diagnose(fileTitle(path) + ": cannot be written: " + why + "; the setting is not saved");
}

// ---------------------------------------------------------------------------
// File access
// ---------------------------------------------------------------------------
enum class LoadResult { Ok, Missing, Refused };

// A missing file is an empty one; a file too large or unreadable is refused
// (and *why says why).
LoadResult loadFileQuietly(const std::string& path, std::string* content, std::string* why) {
  content->clear();
  // Non-blocking, so a FIFO or device under the file's name cannot hold the
  // program up before fstat shows it is not a file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return LoadResult::Missing;
    *why = "cannot be read: " + systemWords(errno);
    return LoadResult::Refused;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *why = "is not a regular file, so it is not read";
    return LoadResult::Refused;
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxProfileFileBytes) {
    close(fd);
    *why = "is " + largerThanLimit(static_cast<unsigned long long>(st.st_size)) + kNotRead;
    return LoadResult::Refused;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = "cannot be read: " + systemWords(errno);
      close(fd);
      return LoadResult::Refused;
    }
    if (n == 0) break;
    content->append(buf, static_cast<std::size_t>(n));
    if (content->size() > kMaxProfileFileBytes) {   // grew while we read it
      close(fd);
      *why = "is " + largerThanLimit(content->size()) + kNotRead;
      return LoadResult::Refused;
    }
  }
  close(fd);
  // Editors on other systems start a UTF-8 file with a byte-order mark; it
  // is no part of the first line, so the first section header stands. Every
  // mark at the start goes: the file is written back without them, and one
  // left in would be a mark the next read takes away, so that the same file
  // read twice would hold another first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t marks = 0;
  while (std::string_view(*content).substr(marks).starts_with(kByteOrderMark))
    marks += kByteOrderMark.size();
  content->erase(0, marks);
  return LoadResult::Ok;
}

LoadResult loadFile(const std::string& path, std::string* content) {
  std::string why;
  const LoadResult r = loadFileQuietly(path, content, &why);
  if (r == LoadResult::Refused) {
    readProblem(path, why);
  } else {
    readFine(path);
  }
  return r;
}

// Written beside the file and renamed over it, so a reader never sees half
// a file; a symbolic link's target is written, with its permissions. A file
// its owner may not write is left alone; a writable file in a folder that
// takes no new file is rewritten in place. On failure *why says why.
bool storeFile(const std::string& dir, const std::string& path, const std::string& content,
               std::string* why) {
  if (!makeDirectories(dir)) {
    *why = systemWords(errno) + " (the folder " + dir + " cannot be made)";
    return false;
  }
  return platform_files::WriteWholeFile(path, content, kNewFileMode, why);
}

// ---------------------------------------------------------------------------
// Line model
// ---------------------------------------------------------------------------
enum class Kind { Other, Section, Entry };

struct Line {
  std::string_view text;   // the whole line with its ending
  Kind kind = Kind::Other;
  std::string_view name;    // section or key name, blanks removed
  std::string_view value;   // entry value, blanks removed
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Names and values reach callers as C strings: a NUL byte in the file ends
// the name or value it is in, so the length a call gives is the string's.
std::string_view cutAtNul(std::string_view s) { return trim(s.substr(0, s.find('\0'))); }

Line classify(std::string_view text) {
  Line line;
  line.text = text;
  const std::string_view body = trim(text);
  if (body.empty() || body.front() == ';') return line;
  if (body.front() == '[') {
    const std::size_t close = body.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Kind::Section;
    line.name = cutAtNul(body.substr(1, close - 1));
    return line;
  }
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos || cutAtNul(body.substr(0, eq)).empty()) return line;
  line.kind = Kind::Entry;
  line.name = cutAtNul(body.substr(0, eq));
  line.value = cutAtNul(body.substr(eq + 1));
  return line;
}

std::vector<Line> splitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t nl = content.find('\n', pos);
    const std::size_t end = nl == std::string::npos ? content.size() : nl + 1;
    lines.push_back(classify(std::string_view(content).substr(pos, end - pos)));
    pos = end;
  }
  return lines;
}

// The file's own line ending, for lines we add: that of its first line.
std::string_view lineEnding(const std::string& content) {
  const std::size_t nl = content.find('\n');
  if (nl != std::string::npos && nl > 0 && content[nl - 1] == '\r') return "\r\n";
  return "\n";
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------
// Index of the first header of the section, or npos.
std::size_t findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section && sameName(lines[i].name, section)) return i;
  }
  return std::string::npos;
}

// One past the last line of the section that starts at header.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
  return i;
}

std::size_t findKey(const std::vector<Line>& lines, std::size_t header, std::string_view key) {
  const std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines[i].kind == Kind::Entry && sameName(lines[i].name, key)) return i;
  }
  return std::string::npos;
}

std::string profilePath(const char* fileName) { return windowsDirectory() + "/" + fileName; }

// The value of the key, or false when the file, section or key is missing.
bool lookUp(const char* section, const char* key, const char* fileName, std::string* value) {
  if (section == nullptr || key == nullptr || !isBareName(fileName)) return false;
  std::string content;
  if (loadFile(profilePath(fileName), &content) != LoadResult::Ok) return false;
  const std::vector<Line> lines = splitLines(content);
  const std::size_t header = findSection(lines, section);
  if (header == std::string::npos) return false;
  const std::size_t at = findKey(lines, header, key);
  if (at == std::string::npos) return false;
  std::string_view v = lines[at].value;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  value->assign(v);
  return true;
}

// Names (keys of a section, or sections) each followed by a NUL, then a NUL.
int copyNameList(const std::vector<std::string_view>& names, char* out, int outSize) {
  std::string list;
  for (const std::string_view n : names) {
    if (n.empty()) continue;   // "[]": an empty name would end the list early
    list.append(n);
    list.push_back('\0');
  }
  list.push_back('\0');
  if (outSize < 2) {
    out[0] = '\0';
    return 0;
  }
  if (list.size() > static_cast<std::size_t>(outSize)) {
    std::memcpy(out, list.data(), static_cast<std::size_t>(outSize) - 2);
    out[outSize - 2] = '\0';
    out[outSize - 1] = '\0';
    return outSize - 2;
  }
  std::memcpy(out, list.data(), list.size());
  return static_cast<int>(list.size()) - 1;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool validSection(const char* s) {
  return s != nullptr && !trim(s).empty() && !hasLineBreak(s) && std::strchr(s, ']') == nullptr;
}

bool validKey(const char* k) {
  if (k == nullptr) return true;   // deletes the section
  const std::string_view t = trim(k);
  return !t.empty() && !hasLineBreak(k) && std::strchr(k, '=') == nullptr && t.front() != '[' &&
         t.front() != ';';
}

}   // namespace

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
  std::string value;
  if (!lookUp(section, key, fileName, &value)) return static_cast<UINT>(defaultValue);
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  if (i >= value.size() || value[i] < '0' || value[i] > '9') {
    return static_cast<UINT>(defaultValue);
  }
  // Accumulate the magnitude, held just past the int range so clamping is exact.
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  const long long v = negative ? -magnitude : magnitude;
  const int clamped = v > INT_MAX ? INT_MAX : static_cast<int>(v);
  return static_cast<UINT>(clamped);
}

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* out, int outSize, const char* fileName) {
  if (out == nullptr || outSize <= 0) return 0;
  std::string value;
  if (section == nullptr || key == nullptr) {
    std::vector<std::string_view> names;
    std::string content;
    if (isBareName(fileName) && loadFile(profilePath(fileName), &content) == LoadResult::Ok) {
      const std::vector<Line> lines = splitLines(content);
      if (section == nullptr) {
        for (const Line& l : lines) {
          if (l.kind == Kind::Section) names.push_back(l.name);
        }
      } else if (const std::size_t h = findSection(lines, section); h != std::string::npos) {
        const std::size_t end = sectionEnd(lines, h);
        for (std::size_t i = h + 1; i < end; ++i) {
          if (lines[i].kind == Kind::Entry) names.push_back(lines[i].name);
        }
      }
    }
    return copyNameList(names, out, outSize);
  }
  if (!lookUp(section, key, fileName, &value)) value = defaultValue != nullptr ? defaultValue : "";
  const std::size_t n = value.size() < static_cast<std::size_t>(outSize - 1)
                            ? value.size()
                            : static_cast<std::size_t>(outSize - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (!isBareName(fileName) || !validSection(section) || !validKey(key)) return FALSE;
  if (value != nullptr && hasLineBreak(value)) return FALSE;
  const std::string dir = windowsDirectory();
  const std::string path = dir + "/" + fileName;
  std::string content;
  std::string why;
  if (loadFileQuietly(path, &content, &why) == LoadResult::Refused) {
    writeProblem(path, "it " + why);
    return FALSE;
  }

  const std::vector<Line> lines = splitLines(content);
  const std::string eol(lineEnding(content));
  const std::size_t header = findSection(lines, section);

  // The new file is the old lines, with one range [cutFrom, cutTo) replaced by `insert`.
  std::size_t cutFrom = lines.size();
  std::size_t cutTo = lines.size();
  std::string insert;
  if (key == nullptr) {
    if (header == std::string::npos) return TRUE;   // nothing to delete
    cutFrom = header;
    cutTo = sectionEnd(lines, header);
  } else if (header == std::string::npos) {
    if (value == nullptr) return TRUE;
    if (!content.empty() && content.back() != '\n') insert += eol;
    if (!lines.empty() && !trim(lines.back().text).empty()) insert += eol;
    insert += "[" + std::string(section) + "]" + eol + key + "=" + value + eol;
  } else if (const std::size_t at = findKey(lines, header, key); at != std::string::npos) {
    cutFrom = at;
    cutTo = at + 1;
    if (value != nullptr) {
      const std::string_view old = lines[at].text;
      const bool hadEnding = !old.empty() && old.back() == '\n';
      const bool crlf = old.size() >= 2 && old[old.size() - 2] == '\r';
      insert = std::string(lines[at].name) + "=" + value +
               (hadEnding ? (crlf ? "\r\n" : "\n") : "");
    }
  } else {
    if (value == nullptr) return TRUE;
    // After the section's last entry (or its header), so trailing blank
    // lines and comments stay where they are.
    std::size_t after = header;
    const std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (lines[i].kind == Kind::Entry) after = i;
    }
    cutFrom = cutTo = after + 1;
    if (lines[after].text.empty() || lines[after].text.back() != '\n') insert += eol;
    insert += std::string(key) + "=" + value + eol;
  }

  std::string result;
  result.reserve(content.size() + insert.size());
  for (std::size_t i = 0; i < cutFrom; ++i) result.append(lines[i].text);
  result += insert;
  for (std::size_t i = cutTo; i < lines.size(); ++i) result.append(lines[i].text);
  if (result.size() > kMaxProfileFileBytes) {
    writeProblem(path, "it would become " + largerThanLimit(result.size()));
    return FALSE;
  }
  if (!storeFile(dir, path, result, &why)) {
    writeProblem(path, why);
    return FALSE;
  }
  return TRUE;
}

std::string platform_profile_path(const char* fileName) {
  return profilePath(fileName != nullptr ? fileName : "");
}
