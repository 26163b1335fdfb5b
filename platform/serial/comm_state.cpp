// The one way a port changes state: the move is checked against the table
// of moves (comm_internal.h), then made, then told to the status strip.
#include <array>
#include <cassert>
#include <string>

#include "platform/base/diagnostics.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"

namespace {

struct NameRow {
  PortState state;
  const char* name;
};
constexpr NameRow kStateNames[] = {
    {PortState::Closed, "Closed"},
    {PortState::Live, "Live"},
    {PortState::Resting, "Resting"},
    {PortState::Deferred, "Deferred"},
    {PortState::WaitingForDevice, "WaitingForDevice"},
    {PortState::Reconnecting, "Reconnecting"},
    {PortState::GoneForGood, "GoneForGood"},
};
static_assert(std::size(kStateNames) == kPortStates);

// Each refused move is said once: a loop that keeps trying it would
// otherwise fill standard error.
std::array<std::array<bool, kPortStates>, kPortStates> g_refusalSaid{};

int indexOf(PortState s) { return static_cast<int>(s); }

void refuse(const CommPort& p, PortState to) {
  bool& said = g_refusalSaid[indexOf(p.state)][indexOf(to)];
  if (!said) {
    said = true;
    platform_diagnose("internal error: COM" + std::to_string(p.number) + " cannot go from " +
                      comm_state_name(p.state) + " to " + comm_state_name(to) + "; it stays " +
                      comm_state_name(p.state));
  }
  assert(false && "a port's move that is not in kPortMoves");
}

}   // namespace

const char* comm_state_name(PortState s) {
  for (const NameRow& r : kStateNames) {
    if (r.state == s) return r.name;
  }
  return "?";
}

bool comm_move_allowed(PortState from, PortState to) {
  for (const PortMove& m : kPortMoves) {
    if (m.from == from && m.to == to) return true;
  }
  return false;
}

bool comm_set_state(CommPort* p, PortState to) {
  if (!comm_move_allowed(p->state, to)) {
    refuse(*p, to);
    return false;
  }
  const PortState from = p->state;
  p->state = to;
  link_status_port_moved(*p, from);
  return true;
}

PortState comm_port_state(int id) {
  const CommPort* p = comm_port(id);
  return p != nullptr ? p->state : PortState::Closed;
}
