// The state of the serial link as the status strip shows it (see
// status_strip.h): the serial port's files report every change here, and
// the strip, when there is one, is redrawn from it at once.
//
// The strip follows one port: the one last opened or tried. Reports about
// any other port number are ignored. Its LinkState is not kept here: it is
// the followed port's PortState as link_state_of says (comm_internal.h has
// the port's states and their moves); what is kept is what no state says
// (the path, the settings, why an open failed, the last line error, the
// warning, a network port's tries).
//
// Platform-internal: never included outside platform/, except by tests.
#pragma once

#include <string>

#include "platform/types.h"

struct CommPort;
enum class PortState : unsigned char;

enum class LinkState {
  NotConnected,   // never opened, closed, or the open failed
  Connected,      // open, device present
  Waiting,        // open, device gone: watching for it to come back
  Gone,           // open, device gone for good (a pseudo-terminal's own node)
};

// The link state a port's state shows as.
LinkState link_state_of(PortState state);

// Reports from the serial port (number: the n of COMn).
// The port moved from `from` to its state now (comm_set_state): a port
// that opened is followed from now on, afresh; any other move of the
// followed port that changes its LinkState redraws the strip.
void link_status_port_moved(const CommPort& port, PortState from);
void link_status_open_failed(const char* name, const std::string& path, const std::string& reason);
void link_status_settings(int number, const DCB& dcb);
// A network port whose server went is calling it again: `failed` tries
// so far, the next in nextMs (0: one is under way). Until the port is
// back, the strip says so in place of "waiting for it to come back".
void link_status_retrying(int number, int failed, int nextMs);
// A wait as the strip and the diagnostics say it: "0.5 s", "8 s".
std::string link_status_seconds(int ms);
// Line-error bits (CE_...) the driver reported; shown with the time.
void link_status_line_error(int number, UINT bits);
// A warning about the current port ("" clears it).
void link_status_set_warning(const std::string& warning);

LinkState link_status_state();
// The strip's text as it would show now (also without a strip).
std::string link_status_text();

// Observers, each added once however often it is added, and kept by
// ResetPlatform. A text observer is called after every report that may
// change link_status_text (the strip redraws from it); a state observer
// with the new state at every change of it (benchmarks time the port's
// return with it).
using LinkObserver = void (*)();
using LinkStateObserver = void (*)(LinkState state);
void link_status_add_observer(LinkObserver observer);
void link_status_add_state_observer(LinkStateObserver observer);
void link_status_remove_state_observer(LinkStateObserver observer);
