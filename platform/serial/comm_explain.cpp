// The words for a serial port that did not open, and for one that other
// programs share. One row per reason: what happened, and what the user can
// do about it.
#include "platform/serial/comm_explain.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/diagnostics.h"
#include "platform/kernel.h"
#include "platform/kernel/profile.h"
#include "platform/port_override.h"
#include "platform/serial/device_users.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net.h"
#include "platform/serial/net/comm_net_connect.h"

namespace {

// Turns the errno of a failed open into a reason, and the reason into one line of text. The caller
// gets the reason from comm_open_fault_of or names it itself; comm_open_failure_text then finds
// that reason's function in kFaultTable and puts the port and path in front. Those functions
// gather their facts (the [ports] section, groups, file type, device users) when the message is
// built, so they describe the system slightly after the failure. The finished line goes both to
// the diagnostics and to the link status, as does the separate warning about programs sharing a
// port.
constexpr char kPortsFile[] = "WIN.INI";
constexpr char kPortsSection[] = "ports";
constexpr char kAdapterFolder[] = "/dev/serial/by-id/";
constexpr int kKeyListBytes = 4096;
constexpr int kPathBytes = 4096;

// ---------------------------------------------------------------------------
// Facts the messages name
// ---------------------------------------------------------------------------
// The ports [ports] maps to a path: "COM1, COM3", or "" for none.
std::string mappedPorts() {
  char keys[kKeyListBytes];
  // A null key asks for the names of all keys in the section, packed one after another with a NUL
  // after each, instead of one value.
  const int len = GetPrivateProfileString(kPortsSection, nullptr, "", keys, sizeof keys,
                                          kPortsFile);
  std::string list;
  for (int i = 0; i < len;) {
    const char* key = keys + i;
    char value[kPathBytes];
    // A key with an empty value maps nothing, so it is left out of the list.
    if (GetPrivateProfileString(kPortsSection, key, "", value, sizeof value, kPortsFile) > 0) {
      if (!list.empty()) list += ", ";
      list += key;
    }
    // Steps over the name and its NUL: with "COM1" and "COM3" stored, i goes 0, 5, 10, and the
    // loop ends once it reaches len.
    i += static_cast<int>(std::strlen(key)) + 1;
  }
  return list;
}

// True when the command line chose the device of port `name` ("COM2"):
// then WIN.INI had no say, and the advice is about --port.
bool chosenByOption(const char* name) {
  constexpr char kPrefix[] = "COM";
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const int number = std::atoi(name + sizeof kPrefix - 1);
  return !PortDeviceForRun(number).empty();
}

// Falls back to the number when the group database has no entry for the id, so the message still
// names something.
std::string groupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

// Looks up the effective user, the one the permission check applies to. Without a passwd entry it
// yields "$USER", which the shell fills in when the suggested command is pasted.
std::string userName() {
  const passwd* pw = getpwuid(geteuid());
  return pw != nullptr ? pw->pw_name : "$USER";
}

// True when the group lists the user, though this process may not have it.
bool groupListsUser(gid_t gid) {
  const group* g = getgrgid(gid);
  const passwd* pw = getpwuid(geteuid());
  if (g == nullptr || pw == nullptr) return false;
  // The primary group stands in the passwd entry and is often missing from the group's member
  // list, so it is compared separately.
  if (pw->pw_gid == gid) return true;
  for (char** m = g->gr_mem; m != nullptr && *m != nullptr; ++m) {
    if (std::strcmp(*m, pw->pw_name) == 0) return true;
  }
  return false;
}

// Asks what this process holds, where groupListsUser asks what the databases say. The two differ
// after a user was added to a group but has not logged in again.
bool processHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  // A size of 0 only returns the number of supplementary groups, which sizes the vector for the
  // second call.
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = getgroups(n, groups.data());
  // The second call can fail with -1, so got is checked before it is used as an offset from
  // begin().
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// "minicom (pid 12)", or a sentence saying /proc does not tell.
std::string usersOf(const std::string& path) {
  // stat follows symbolic links, so a by-id link leads to the device itself. Users are looked up
  // by device number, not by path, which also finds those who opened it under another name.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    const std::string users = device_users_text(device_users(st.st_rdev));
    if (!users.empty()) return "by " + users;
  }
  return "by another program (/proc does not say which: it may be another user's)";
}

// Words for the NotTerminal reason. That a character device is no terminal is taken from the fault
// that led here; this function only looks at the file type.
std::string whatItIs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "cannot be examined";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode)) return "a character device that is not a terminal";
  return "not a device";
}

// ---------------------------------------------------------------------------
// One function per reason: what happened; what to do
// ---------------------------------------------------------------------------
std::string badName(const char*, const std::string&, int) {
  return "not a port name: ports are COM1 to COM99";
}

std::string notAbsolute(const char* name, const std::string&, int) {
  return "the [ports] line of WIN.INI (" + platform_profile_path(kPortsFile) +
         ") is not an absolute path: write it as " + name + "=/dev/... (for instance " + name +
         "=" + kAdapterFolder + "...), or " + name + "=tcp:HOST:PORT or " + name +
         "=rfc2217:HOST:PORT for a network port";
}

std::string missing(const char* name, const std::string&, int) {
  if (chosenByOption(name)) {
    return std::string("no such device; plug the adapter in, or give --port its path (ls ") +
           kAdapterFolder + " lists USB adapters)";
  }
  const std::string mapped = mappedPorts();
  std::string text = "no such device; [ports] of WIN.INI (" + platform_profile_path(kPortsFile) +
                     ") maps " + (mapped.empty() ? std::string("no port") : mapped);
  return text + "; plug the adapter in, or map " + name + " to it there (ls " + kAdapterFolder +
         " lists USB adapters)";
}

std::string denied(const char*, const std::string& path, int) {
  struct stat st {};
  // stat needs search permission on the folders but none on the node itself, so its failure here
  // points at the path and not at the device's own mode.
  if (stat(path.c_str(), &st) != 0) {
    return "permission denied; a folder on the way may not be searchable";
  }
  const std::string group = groupName(st.st_gid);
  // Listed in the database but absent from the process means the membership is newer than the
  // session. Adding the user again would change nothing; only a new login picks the group up.
  if (groupListsUser(st.st_gid) && !processHasGroup(st.st_gid)) {
    return "permission denied; you are in the group \"" + group +
           "\" that owns the device, but this session started before: log out and in again";
  }
  return "permission denied; the device belongs to the group \"" + group +
         "\": add yourself to it (sudo usermod -aG " + group + " " + userName() +
         ") and log in again";
}

std::string busy(const char*, const std::string& path, int) {
  return "busy: it is open exclusively " + usersOf(path) + "; close that program first";
}

std::string locked(const char*, const std::string& path, int) {
  return "held " + usersOf(path) + ", which locked it; close that program first";
}

// The errno text is included because ENXIO, ENODEV and EIO all lead to this reason. The last words
// point at whichever setting chose the device, --port or WIN.INI.
std::string noDevice(const char* name, const std::string&, int err) {
  return std::string("no device answers behind it (") + std::strerror(err) +
         "): a serial node without hardware, or an adapter being reset; check the cable and the " +
         (chosenByOption(name) ? "--port device" : "[ports] line");
}

std::string notTerminal(const char* name, const std::string& path, int) {
  if (chosenByOption(name)) {
    return "not a terminal device (" + whatItIs(path) + "); give --port a serial device (ls " +
           kAdapterFolder + " lists USB adapters)";
  }
  return "not a terminal device (" + whatItIs(path) + "); map " + name +
         " to a serial device in [ports] of WIN.INI (" + platform_profile_path(kPortsFile) + ")";
}

std::string refused(const char*, const std::string&, int err) {
  return std::string("the device refused the line settings (") + std::strerror(err) + ")";
}

std::string sameDevice(const char*, const std::string&, int) {
  return "this device is open already under another port name";
}

// The host of a network port's path ("tcp:lab-pc:3001"), or the path.
std::string hostOf(const std::string& path) {
  NetAddress a;
  const std::size_t colon = path.find(':');
  // Only the part after the first colon is an address: "tcp:lab-pc:3001" hands "lab-pc:3001" to
  // the parser. If there is no colon or parsing fails, the message shows the whole path instead.
  if (colon != std::string::npos && comm_net_parse_address(path.c_str() + colon + 1, &a)) {
    return a.host;
  }
  return path;
}

std::string noSuchHost(const char*, const std::string& path, int) {
  return "cannot find the host " + hostOf(path) + "; check its name";
}

std::string lookupForNow(const char*, const std::string& path, int) {
  return "cannot look the host " + hostOf(path) + " up for now (" + gai_strerror(EAI_AGAIN) +
         "); check the network and its name server, then Connect again";
}

std::string serverClosed(const char*, const std::string&, int err) {
  return comm_net_not_ready_words(err) +
         "; a server whose serial device cannot be opened does that (ser2net does): check the "
         "device at the server";
}

// The same address as a raw TCP port: "tcp:lab-pc:3002".
std::string rawFormOf(const std::string& path) {
  const std::size_t colon = path.find(':');
  // Swaps the scheme and keeps the rest: in "rfc2217:lab-pc:3002" the colon is at 7, so substr(8)
  // gives "lab-pc:3002" and the result is "tcp:lab-pc:3002".
  return "tcp:" + (colon == std::string::npos ? path : path.substr(colon + 1));
}

std::string notRfc2217(const char*, const std::string& path, int err) {
  return comm_net_not_ready_words(err) +
         "; give the port the server's RFC 2217 port (ser2net: an accepter telnet(rfc2217),...), "
         "or, if this is a raw TCP port, write it as " +
         rawFormOf(path);
}

std::string other(const char*, const std::string&, int err) {
  return std::string("cannot open it: ") + std::strerror(err);
}

// All message functions share this signature so that the table can hold them; each leaves the
// parameters it does not need unnamed.
struct FaultRow {
  CommOpenFault fault;
  std::string (*text)(const char* name, const std::string& path, int err);
};

// Searched by value, so the order of rows is free. A new CommOpenFault needs a row here, or its
// message becomes the plain errno text of other().
constexpr FaultRow kFaultTable[] = {
    {CommOpenFault::BadName, badName},
    {CommOpenFault::NotAbsolute, notAbsolute},
    {CommOpenFault::Missing, missing},
    {CommOpenFault::Denied, denied},
    {CommOpenFault::Busy, busy},
    {CommOpenFault::Locked, locked},
    {CommOpenFault::NoDevice, noDevice},
    {CommOpenFault::NotTerminal, notTerminal},
    {CommOpenFault::Refused, refused},
    {CommOpenFault::SameDevice, sameDevice},
    {CommOpenFault::NoSuchHost, noSuchHost},
    {CommOpenFault::LookupForNow, lookupForNow},
    {CommOpenFault::ServerClosed, serverClosed},
    {CommOpenFault::NotRfc2217, notRfc2217},
    {CommOpenFault::Other, other},
};

struct ErrnoRow {
  int err;
  CommOpenFault fault;
};

// The first matching row wins. BadName, NotAbsolute, Refused and SameDevice have no errno here, so
// a caller must pass those reasons itself.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, CommOpenFault::Missing},
    {ENOTDIR, CommOpenFault::Missing},
    {EACCES, CommOpenFault::Denied},
    {EPERM, CommOpenFault::Denied},
    {EROFS, CommOpenFault::Denied},
    {EBUSY, CommOpenFault::Busy},
    {EWOULDBLOCK, CommOpenFault::Locked},
    {ENXIO, CommOpenFault::NoDevice},
    {ENODEV, CommOpenFault::NoDevice},
    {EIO, CommOpenFault::NoDevice},
    {ENOTTY, CommOpenFault::NotTerminal},
    {EISDIR, CommOpenFault::NotTerminal},
    {kNetErrNoSuchHost, CommOpenFault::NoSuchHost},
    {kNetErrLookupForNow, CommOpenFault::LookupForNow},
    {kNetErrClosed, CommOpenFault::ServerClosed},
    {kNetErrRefused, CommOpenFault::NotRfc2217},
    {kNetErrNoAnswer, CommOpenFault::NotRfc2217},
    {kNetErrNoAgreement, CommOpenFault::NotRfc2217},
};

// What happened, by comm_net_not_ready_reason's errno; `waited` rows end
// with the wait.
struct NotReadyRow {
  int err;
  const char* words;
  bool waited;
};
// The two rows marked true end in "within " and are complete only once the time is appended; the
// flag and the wording must change together.
constexpr NotReadyRow kNotReadyWords[] = {
    {kNetErrClosed, "the server closed the connection at once", false},
    {kNetErrRefused, "the server does not speak RFC 2217: it refused the COM-PORT-OPTION", false},
    {kNetErrNoAnswer, "the server does not speak RFC 2217: it answered nothing in Telnet within ",
     true},
    {kNetErrNoAgreement,
     "the server does not speak RFC 2217: it did not take up the COM-PORT-OPTION within ", true},
};

}   // namespace

std::string comm_net_not_ready_words(int err) {
  for (const NotReadyRow& r : kNotReadyWords) {
    if (r.err != err) continue;
    // The division drops any fraction: a count of 2500 would read "2 s". An errno without a row
    // gets the system's own text below.
    return std::string(r.words) +
           (r.waited ? std::to_string(kNetOpenWait.count() / 1000) + " s" : std::string());
  }
  return std::strerror(err);
}

CommOpenFault comm_open_fault_of(int err) {
  for (const ErrnoRow& r : kErrnoTable) {
    if (r.err == err) return r.fault;
  }
  return CommOpenFault::Other;
}

// Builds for example "COM2 (/dev/ttyUSB0): busy: ...". An empty path leaves out the parentheses,
// and a null name becomes "(no name)" so the message functions get a usable string.
std::string comm_open_failure_text(const char* name, const std::string& path, CommOpenFault fault,
                                   int err) {
  const char* port = name != nullptr ? name : "(no name)";
  std::string text = port;
  if (!path.empty()) text += " (" + path + ")";
  for (const FaultRow& r : kFaultTable) {
    if (r.fault == fault) return text + ": " + r.text(port, path, err);
  }
  // Reached only for a fault value without a row in kFaultTable.
  return text + ": " + other(port, path, err);
}

// The text is built once and passed to both places, so the diagnostic line and the status strip
// cannot disagree about the reason.
void comm_explain_open_failure(const char* name, const std::string& path, CommOpenFault fault,
                               int err) {
  const std::string text = comm_open_failure_text(name, path, fault, err);
  platform_diagnose(text);
  link_status_open_failed(name, path, text);
}

void comm_say_other_users(const std::string& name, const std::string& path,
                          const std::vector<DeviceUser>& users) {
  // With no users it returns before touching the status strip, so a warning set earlier is not
  // cleared here.
  if (users.empty()) return;
  const std::string who = device_users_text(users);
  platform_diagnose(name + " (" + path + "): warning: also open in " + who +
                    ", without a lock; it takes part of what the host sends: close it");
  // The strip gets the short form, without port, path or advice.
  link_status_set_warning("also open in " + who);
}
