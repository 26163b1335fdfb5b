// What the status strip knows of the link beside the followed port's
// state (which it reads, never keeps), and the line it shows of both.
//
// Sections: state / text / reports.
#include "platform/serial/link_status.h"

#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base/reset.h"
#include "platform/serial/comm_internal.h"

namespace {

// ===========================================================================
// State
// ===========================================================================
struct Link {
  int number = 0;          // the port followed; 0 before any open
  std::string path;        // its device, "" when unknown
  std::string settings;    // "38400 8N1 XON/XOFF", "" until applied
  std::string reason;      // why the last open failed
  std::string lastError;   // "12:03:04 framing"
  // Belongs to no port number: it is whatever link_status_set_warning last stored, until an open,
  // a failed open or a close clears it.
  std::string warning;
  // Zero is a real value here, a call under way or due with no failure yet, so only a negative
  // count turns the calling words off.
  int retryFailed = -1;   // a network port's failed tries to call its server, -1 none
  int retryNextMs = 0;    // the wait before the next try, 0 while one is under way
};

Link g_link;
bool g_resetHookAdded = false;
// Told of every change of the text; the state observers of the state's
// changes only. Kept across a reset: they are registered once.
std::vector<LinkObserver> g_textObservers;
std::vector<LinkStateObserver> g_stateObservers;

// Tells no observer, and leaves g_observed and the observer lists alone, so the next refresh still
// compares with the state last told.
void forget() { g_link = Link{}; }

// The followed port's link state: derived, never kept.
LinkState current() { return link_state_of(comm_state_of_number(g_link.number)); }

void addResetHook() {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forget);
    g_resetHookAdded = true;
  }
}

// ===========================================================================
// Text
// ===========================================================================
constexpr char kSeparator[] = "   ";
constexpr char kArrow[] = " \u2192 ";   // →

struct StateRow {
  LinkState state;
  const char* words;
};
constexpr StateRow kStateWords[] = {
    {LinkState::NotConnected, "not connected"},
    {LinkState::Connected, "connected"},
    {LinkState::Waiting, "device gone, waiting for it to come back"},
    {LinkState::Gone, "device gone for good: Disconnect, then Connect"},
};

// What the strip shows of each of the port's states.
struct LinkRow {
  PortState port;
  LinkState link;
};
constexpr LinkRow kLinkOfPort[] = {
    {PortState::Closed, LinkState::NotConnected},
    {PortState::Live, LinkState::Connected},
    {PortState::Resting, LinkState::Connected},
    {PortState::Deferred, LinkState::Connected},
    {PortState::WaitingForDevice, LinkState::Waiting},
    {PortState::Reconnecting, LinkState::Waiting},
    {PortState::GoneForGood, LinkState::Gone},
};

struct ErrorRow {
  UINT bit;
  const char* words;
};
// The order here is the order of the words when one report carries several bits.
constexpr ErrorRow kErrorWords[] = {
    {CE_RXOVER, "receive queue overflow"}, {CE_OVERRUN, "overrun"}, {CE_RXPARITY, "parity error"},
    {CE_FRAME, "framing error"},           {CE_BREAK, "break"},     {CE_IOE, "device gone"},
};

struct FlowRow {
  bool (*has)(const DCB&);
  const char* words;
};
// Flow control in either direction is enough for a row to be named; with both rows true the strip
// reads "XON/XOFF+RTS/CTS".
constexpr FlowRow kFlowWords[] = {
    {[](const DCB& d) { return d.fOutX || d.fInX; }, "XON/XOFF"},
    {[](const DCB& d) { return d.fOutxCtsFlow || d.fRtsflow; }, "RTS/CTS"},
};

constexpr char kParityLetters[] = "NOEMS";   // none, odd, even, mark, space

// The calling words replace the table's only while the link is Waiting and a retry count is set.
// With retryFailed 1 and retryNextMs 1500 the result is "server gone, calling it again in 1.5 s (1
// try failed)"; a local port waiting for its device keeps the count at -1 and gets the table's
// words.
std::string stateWords(const Link& l, LinkState state) {
  if (state == LinkState::Waiting && l.retryFailed >= 0) {
    std::string t = l.retryNextMs > 0
                        ? "server gone, calling it again in " + link_status_seconds(l.retryNextMs)
                        : std::string("server gone, calling it now");
    if (l.retryFailed > 0) {
      t += " (" + std::to_string(l.retryFailed) + (l.retryFailed == 1 ? " try" : " tries") +
           " failed)";
    }
    return t;
  }
  for (const StateRow& r : kStateWords) {
    if (r.state == state) return r.words;
  }
  return "";
}

std::string settingsText(const DCB& d) {
  std::string t = std::to_string(comm_baud_rate(d.BaudRate)) + " " + std::to_string(d.ByteSize);
  // The sizeof counts the terminating zero, so the bound is 5: Parity 0 to 4 picks a letter and
  // anything above shows '?' instead of reading past the string.
  t += d.Parity < sizeof kParityLetters - 1 ? kParityLetters[d.Parity] : '?';
  t += d.StopBits == ONESTOPBIT ? "1" : d.StopBits == ONE5STOPBITS ? "1.5" : "2";
  std::string flow;
  for (const FlowRow& r : kFlowWords) {
    if (r.has(d)) flow += std::string(flow.empty() ? "" : "+") + r.words;
  }
  return t + " " + (flow.empty() ? std::string("no flow control") : flow);
}

LinkState g_observed = LinkState::NotConnected;   // the state the observer last heard

// Every report that changes g_link ends here. State observers are called first and only when the
// derived state differs from the last one told; text observers are called each time, even if the
// text came out the same. g_observed is set before the calls, so a refresh made from inside an
// observer does not announce the same change again.
void refresh() {
  const LinkState state = current();
  if (state != g_observed) {
    g_observed = state;
    // A copy: an observer may remove itself.
    const std::vector<LinkStateObserver> observers = g_stateObservers;
    for (LinkStateObserver o : observers) o(state);
  }
  for (LinkObserver o : g_textObservers) o();
}

template <typename Fn>
void addOnce(std::vector<Fn>* list, Fn fn) {
  // A null or already listed function is ignored, so registering twice does not bring two calls.
  if (fn != nullptr && std::find(list->begin(), list->end(), fn) == list->end())
    list->push_back(fn);
}

bool follows(int number) { return number == g_link.number; }

}   // namespace

// ===========================================================================
// Reports
// ===========================================================================
LinkState link_state_of(PortState state) {
  for (const LinkRow& r : kLinkOfPort) {
    if (r.port == state) return r.link;
  }
  return LinkState::NotConnected;
}

// comm_set_state calls this after storing the new state, so port.state is where the port went and
// `from` is where it was.
void link_status_port_moved(const CommPort& port, PortState from) {
  addResetHook();
  if (from == PortState::Closed) {   // opened: followed afresh
    g_link = Link{};
    g_link.number = port.number;
    g_link.path = port.path;
    refresh();
    return;
  }
  // A live port's rests change nothing shown.
  if (!follows(port.number) || link_state_of(from) == link_state_of(port.state)) return;
  // Ends the calling words on any visible move. A port entering Reconnecting passes here first,
  // and the count is set afterwards by link_status_retrying, which accepts it only in that state.
  g_link.retryFailed = -1;
  // The path, settings and last error outlive the close; link_status_text hides the settings while
  // not connected but still shows the last error.
  if (port.state == PortState::Closed) {
    g_link.reason.clear();
    g_link.warning.clear();
  }
  refresh();
}

// Follows the port that failed to open, dropping all that was known of the one followed before.
void link_status_open_failed(const char* name, const std::string& path, const std::string& reason) {
  addResetHook();
  g_link = Link{};
  g_link.number = comm_port_number(name);
  g_link.path = path;
  // The reason without the "COM2 (/dev/...): " the strip shows already.
  const std::size_t colon = reason.find(": ");
  // Cuts at the first ": " only, so a later one stays in the reason: "COM2 (/dev/x): cannot open:
  // busy" becomes "cannot open: busy".
  g_link.reason = colon == std::string::npos ? reason : reason.substr(colon + 2);
  refresh();
}

void link_status_settings(int number, const DCB& dcb) {
  if (!follows(number)) return;
  g_link.settings = settingsText(dcb);
  refresh();
}

// comm_net_reconnect reports through this twice per try: with the wait when one is scheduled, and
// with nextMs 0 when it begins.
void link_status_retrying(int number, int failed, int nextMs) {
  if (!follows(number) || comm_state_of_number(number) != PortState::Reconnecting) return;
  g_link.retryFailed = failed;
  g_link.retryNextMs = nextMs;
  refresh();
}

void link_status_line_error(int number, UINT bits) {
  if (!follows(number) || bits == 0) return;
  std::string words;
  for (const ErrorRow& r : kErrorWords) {
    if ((bits & r.bit) != 0) words += std::string(words.empty() ? "" : ", ") + r.words;
  }
  // Bits that no row names leave the previous error and its time standing.
  if (words.empty()) return;
  g_link.lastError = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString() + " " +
                     words;
  refresh();
}

void link_status_set_warning(const std::string& warning) {
  g_link.warning = warning;
  refresh();
}

void link_status_add_observer(LinkObserver observer) { addOnce(&g_textObservers, observer); }

void link_status_add_state_observer(LinkStateObserver observer) {
  addOnce(&g_stateObservers, observer);
}

// A refresh walks its own copy of the list, so an observer removed during one may still be called
// in that round.
void link_status_remove_state_observer(LinkStateObserver observer) {
  g_stateObservers.erase(std::remove(g_stateObservers.begin(), g_stateObservers.end(), observer),
                         g_stateObservers.end());
}

std::string link_status_seconds(int ms) {
  // Rounds to the nearest tenth, a negative wait counting as 0: 1250 ms gives 13 tenths, "1.3 s";
  // 2000 ms gives 20, shown as "2 s" without the decimal.
  const int tenths = (std::max(ms, 0) + 50) / 100;
  char text[32];
  if (tenths % 10 == 0) {
    std::snprintf(text, sizeof text, "%d s", tenths / 10);
  } else {
    std::snprintf(text, sizeof text, "%d.%d s", tenths / 10, tenths % 10);
  }
  return text;
}

LinkState link_status_state() { return current(); }

// Built anew from g_link and the port's present state at each call, so observers need only ask
// again. The port part is left out while no port is followed (number 0).
std::string link_status_text() {
  std::string t;
  if (g_link.number > 0) {
    t = "COM" + std::to_string(g_link.number);
    if (!g_link.path.empty()) t += kArrow + g_link.path;
    t += kSeparator;
  }
  const LinkState state = current();
  t += stateWords(g_link, state);
  if (state == LinkState::NotConnected && !g_link.reason.empty()) t += ": " + g_link.reason;
  if (state != LinkState::NotConnected && !g_link.settings.empty()) {
    t += kSeparator + g_link.settings;
  }
  if (!g_link.lastError.empty()) t += std::string(kSeparator) + "last error: " + g_link.lastError;
  if (!g_link.warning.empty()) t += std::string(kSeparator) + "warning: " + g_link.warning;
  return t;
}
