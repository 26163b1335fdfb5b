// Why a serial port did not open, and who else uses it, in words a user can
// act on. OpenComm keeps its error codes (the system shows only
// "Connection failed."); these functions add the one diagnostic line that
// names the port, its device and the reason with the fix, and tell the
// link-status strip.
//
// Platform-internal: never included outside platform/, except by tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/serial/device_users.h"

// The reasons an open can fail, each with its own words (comm_explain.cpp).
enum class CommOpenFault {
  BadName,        // not a name COM1..COM99
  NotAbsolute,    // the [ports] line is not an absolute path
  Missing,        // no such file or folder
  Denied,         // the user may not open it
  Busy,           // open exclusively by another program (EBUSY)
  Locked,         // locked by another program (flock)
  NoDevice,       // the node is there, no device answers behind it
  NotTerminal,    // not a character device, or not a terminal
  Refused,        // the device refused raw mode
  SameDevice,     // the device is open already under another port name
  NoSuchHost,     // a network port's host name is not known
  LookupForNow,   // a network port's host could not be looked up for now
  ServerClosed,   // a network port's server closed the connection at once
  NotRfc2217,     // an rfc2217: port's server does not speak the protocol
  Other,          // anything else: the system's own words
};

// The reason for an errno that open() gave.
CommOpenFault comm_open_fault_of(int err);
// The diagnostic line for a port that did not open (without the program
// prefix); path may be "" (a bad name), err is the errno where one applies.
std::string comm_open_failure_text(const char* name, const std::string& path, CommOpenFault fault,
                                   int err);
// What happened when a network line never became ready
// (comm_net_not_ready_reason's errno), without advice: "the server closed
// the connection at once", "the server does not speak RFC 2217: ...".
std::string comm_net_not_ready_words(int err);
// Writes that line on standard error and shows it in the status strip.
void comm_explain_open_failure(const char* name, const std::string& path, CommOpenFault fault,
                               int err);
// The warning that other programs have the device open without a lock
// (they would take part of what the host sends): one line on standard
// error and in the status strip; nothing for no users. The look itself is
// comm_other_users.h's.
void comm_say_other_users(const std::string& name, const std::string& path,
                          const std::vector<DeviceUser>& users);
