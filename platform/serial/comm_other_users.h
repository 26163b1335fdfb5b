// After a port opens: which other programs have its device open. Looking
// through /proc means every descriptor of every process, which on a busy
// machine takes a good part of a second; the program's window must be up
// before that. So OpenComm returns at once and the look runs from the
// event loop kOtherUsersLookDelayMs later, on the main thread, then says
// what it found (comm_say_other_users), if the port is still open on the
// same device.
//
// Platform-internal: never included outside platform/, except by tests.
#pragma once

#include <sys/types.h>

#include <string>

// Long enough for the main window to show and paint first.
inline constexpr int kOtherUsersLookDelayMs = 250;

// Plans the look for port `id` (at once, without a Qt application). The
// strip's warning is cleared meanwhile.
void comm_look_for_other_users(int id, const std::string& name, const std::string& path,
                               dev_t device);
// Drops the planned look of port `id`: the port is closing.
void comm_end_look(int id);
// True while a planned look has not run (for tests).
bool comm_looking_for_other_users();
