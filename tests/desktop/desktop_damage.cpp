// desktop_damage: resizes the program's window on a real X server the way a
// hand does, reads back every rectangle the server reports drawn into it
// (DAMAGE) at once, and fails when one of them holds a black area where the
// settled picture before and the settled picture after are both white
// (damage_check.h says why thin black strokes are allowed).
//
//   desktop_damage WINDOW [--out DIR]
//
// WINDOW is the program's own top-level X window (not a window manager's
// frame around it). The resizes, each from the size the window has when
// the tool starts, W x H:
//   drag smaller  30 size requests one display frame apart, to 4/5 and back
//   drag larger   the same to 6/5 (as far as the screen allows) and back
//   steps         single requests: to 4/5, back, to 6/5, back
// Every read-back happens with the server grabbed, so nothing draws between
// the report and the read, and before the next size request, so a drawing
// is never read at a size it was not made for.
//
// Prints a line per resize and a total; on failure each failing read-back
// (the request it followed, its rectangle, its first bad pixel) and, with
// --out, PNGs of the first few and of the pictures before and after.
// Exit status 0 when every resize passes, 1 when one fails or nothing was
// drawn at all, 2 on bad arguments or no usable display.
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/damage_check.h"

namespace {

using Clock = std::chrono::steady_clock;
using desktop::Picture;

constexpr auto kFrame = std::chrono::microseconds(
    16667);                          // a drag's requests, as a pointer moves them
constexpr int kDragRequests = 30;    // half of them out, half back
constexpr int kQuietMs = 250;        // nothing drawn this long: the picture has settled
constexpr int kSettleMaxMs = 5000;   // a picture still changing then never settles
constexpr int kSmallerNum = 4, kSmallerDen = 5;
constexpr int kLargerNum = 6, kLargerDen = 5;
constexpr int kMinSide = 100;                // smaller windows lose the panel's layout
constexpr std::size_t kReportedGrabs = 10;   // failing read-backs listed in full
constexpr std::size_t kMostAncestors = 16;   // a window manager's frames, nested
constexpr int kUsage = 2;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

// One resize: the sizes requested, in order, and whether they come a
// display frame apart (a drag) or each after the picture settled.
struct Resize {
  std::string name;
  std::vector<Size> requests;
  bool drag = false;
};

struct X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_window_t win = XCB_NONE;
  int screenW = 0, screenH = 0;
  std::uint8_t damageEvent = 0;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Reads the window, takes its DAMAGE reports and drives its size.
class Window {
 public:
  explicit Window(X& x) : x_(x) {}

  // Read-backs from now on go to `check` (none: only read, to settle),
  // labelled with the request they follow.
  void Record(desktop::ResizeCheck* check) { check_ = check; }
  void Step(const std::string& step) { step_ = step; }
  long DamageSeen() const { return damageSeen_; }

  // Asks for a new size; while recording, what was drawn before is read
  // first, in the same grab, so no drawing is read at a size it was not
  // made for.
  void Request(Size s) {
    if (check_ != nullptr) {
      Grab();
      ReadGrabbed();
    }
    const std::uint32_t v[] = {static_cast<std::uint32_t>(s.w), static_cast<std::uint32_t>(s.h)};
    xcb_configure_window(x_.c, x_.win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
    if (check_ != nullptr) Ungrab();
    xcb_flush(x_.c);
  }

  // Takes reports and reads back what they name until `until`.
  void PumpUntil(Clock::time_point until) {
    for (;;) {
      TakeEvents();
      if (!pending_.empty()) ReadPending();
      const Clock::time_point now = Clock::now();
      if (now >= until || xcb_connection_has_error(x_.c) != 0) return;
      Wait(until - now);
    }
  }

  // Lets the program draw until nothing is drawn for kQuietMs; false when
  // it still draws after kSettleMaxMs.
  bool Settle() {
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(kSettleMaxMs);
    Clock::time_point quiet_from = Clock::now();
    while (Clock::now() - quiet_from < std::chrono::milliseconds(kQuietMs)) {
      if (Clock::now() > give_up || xcb_connection_has_error(x_.c) != 0) return false;
      const long seen = damageSeen_;
      TakeEvents();
      if (!pending_.empty()) ReadPending();
      if (damageSeen_ != seen) {
        quiet_from = Clock::now();
        continue;
      }
      Wait(std::chrono::milliseconds(kQuietMs) - (Clock::now() - quiet_from));
    }
    return true;
  }

  // The whole window as it is on the screen now (its visible part).
  Picture Whole() {
    Grab();
    const Rect visible = Visible();
    Picture p = visible.w > 0 ? Read(visible) : Picture{};
    Ungrab();
    pending_.clear();   // drawn before this picture: nothing left to judge
    return p;
  }

  Size Current() {
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(x_.c, xcb_get_geometry(x_.c, x_.win), nullptr), &std::free);
    return g ? Size{g->width, g->height} : Size{};
  }
  // Where the window's top left is on the screen.
  bool Origin(int& rx, int& ry) {
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(
            x_.c, xcb_translate_coordinates(x_.c, x_.win, x_.root, 0, 0), nullptr),
        &std::free);
    if (!t) return false;
    rx = t->dst_x;
    ry = t->dst_y;
    return true;
  }

 private:
  void Wait(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    pollfd pfd{xcb_get_file_descriptor(x_.c), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(std::max<long long>(ms, 0)));
  }

  // Moves the reports already received into pending_; drops other events
  // (errors included: a read of a window that shrank meanwhile).
  void TakeEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_.c)) Take(e);
  }
  void TakeQueued() {
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(x_.c)) Take(e);
  }
  void Take(xcb_generic_event_t* e) {
    if ((e->response_type & 0x7f) == x_.damageEvent) {
      const xcb_rectangle_t& a = reinterpret_cast<xcb_damage_notify_event_t*>(e)->area;
      const Rect r{a.x, a.y, a.width, a.height};
      ++damageSeen_;
      if (std::find(pending_.begin(), pending_.end(), r) == pending_.end()) pending_.push_back(r);
    }
    std::free(e);
  }

  // With the server grabbed, every report of a drawing made before the grab
  // is in: a round trip brings them ahead of its reply.
  void Grab() {
    xcb_grab_server(x_.c);
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(x_.c, xcb_get_input_focus(x_.c), nullptr), &std::free);
    TakeQueued();
  }
  void Ungrab() {
    xcb_ungrab_server(x_.c);
    xcb_flush(x_.c);
  }

  // The part of the window on the screen, in window pixels: within each
  // window it lies in, and within the screen. (A window manager may make
  // its frame smaller before the window inside it; what of the window then
  // sticks out is not shown, and a read there gets the root's pixels.)
  Rect Visible() {
    if (chain_.empty()) chain_ = Chain();
    std::vector<xcb_get_geometry_cookie_t> asked;
    for (xcb_window_t w : chain_) asked.push_back(xcb_get_geometry(x_.c, w));
    Rect vis{};
    int offX = 0, offY = 0;   // the window's origin inside the one being looked at
    bool ok = !asked.empty();
    for (std::size_t i = 0; i < asked.size(); ++i) {
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x_.c, asked[i], nullptr),
                                        &std::free);
      if (!g) {
        ok = false;
        continue;   // every reply is taken all the same
      }
      const Rect inside{-offX, -offY, g->width, g->height};
      vis = i == 0 ? inside : Intersect(vis, inside);
      offX += g->x + g->border_width;
      offY += g->y + g->border_width;
    }
    if (!ok) return {};
    return Intersect(vis, {-offX, -offY, x_.screenW, x_.screenH});
  }

  // The window and each window it lies in, up to a child of the root.
  std::vector<xcb_window_t> Chain() {
    std::vector<xcb_window_t> chain{x_.win};
    for (std::size_t depth = 0; depth < kMostAncestors; ++depth) {
      Reply<xcb_query_tree_reply_t> t(
          xcb_query_tree_reply(x_.c, xcb_query_tree(x_.c, chain.back()), nullptr), &std::free);
      if (!t || t->parent == x_.root || t->parent == XCB_NONE) break;
      chain.push_back(t->parent);
    }
    return chain;
  }

  Picture Read(const Rect& r) {
    Reply<xcb_get_image_reply_t> img(
        xcb_get_image_reply(
            x_.c,
            xcb_get_image(x_.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_.win, static_cast<std::int16_t>(r.x),
                          static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.w),
                          static_cast<std::uint16_t>(r.h), ~0u),
            nullptr),
        &std::free);
    const std::size_t n = static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
    if (!img || static_cast<std::size_t>(xcb_get_image_data_length(img.get())) < n * 4) return {};
    Picture p{r.x, r.y, r.w, r.h, std::vector<std::uint32_t>(n)};
    std::memcpy(p.pixels.data(), xcb_get_image_data(img.get()), n * 4);
    return p;
  }

  // Reads every reported rectangle, clipped to what of the window is on
  // the screen now, in one grab.
  void ReadPending() {
    if (check_ == nullptr) {   // settling: only that something was drawn counts
      pending_.clear();
      return;
    }
    Grab();
    ReadGrabbed();
    Ungrab();
  }
  void ReadGrabbed() {
    const Rect visible = Visible();
    std::vector<Rect> rects;
    rects.swap(pending_);
    for (const Rect& r : rects) {
      const Rect c = Intersect(r, visible);
      if (c.w <= 0) continue;
      Picture p = Read(c);
      if (check_ != nullptr && p.width > 0)
        check_->Add(
            step_ + ", window " + std::to_string(visible.w) + "x" + std::to_string(visible.h),
            std::move(p));
    }
  }

  X& x_;
  desktop::ResizeCheck* check_ = nullptr;
  std::string step_;
  std::vector<Rect> pending_;
  std::vector<xcb_window_t> chain_;   // the window, then the windows it lies in
  long damageSeen_ = 0;
};

// Writes a picture as a PNG (white where it has no pixels); false on failure.
bool WritePng(const Picture& p, const std::string& path) {
  if (p.width <= 0 || p.height <= 0) return false;
  QImage img(p.width, p.height, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (p.pixels.size() == static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height)) {
    for (int py = 0; py < p.height; ++py) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(py));
      for (int px = 0; px < p.width; ++px) row[px] = 0xFF000000u | p.At(p.x + px, p.y + py);
    }
  }
  return img.save(QString::fromStdString(path), "PNG");
}

std::string SizeText(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// The sizes of a drag from `from` to `to` and back, kDragRequests in all,
// the last one `from` again.
std::vector<Size> DragSizes(Size from, Size to) {
  constexpr int half = kDragRequests / 2;
  std::vector<Size> out;
  for (int k = 1; k <= kDragRequests; ++k) {
    const int part = k <= half ? k : kDragRequests - k;
    out.push_back({from.w + (to.w - from.w) * part / half, from.h + (to.h - from.h) * part / half});
  }
  return out;
}

std::vector<Resize> Plan(Size start, Size screenRoom) {
  const Size smaller{std::max(kMinSide, start.w * kSmallerNum / kSmallerDen),
                     std::max(kMinSide, start.h * kSmallerNum / kSmallerDen)};
  const Size larger{std::min(screenRoom.w, start.w * kLargerNum / kLargerDen),
                    std::min(screenRoom.h, start.h * kLargerNum / kLargerDen)};
  return {
      {"drag smaller", DragSizes(start, smaller), true},
      {"drag larger", DragSizes(start, larger), true},
      {"step to smaller", {smaller}, false},
      {"step back", {start}, false},
      {"step to larger", {larger}, false},
      {"step back", {start}, false},
  };
}

struct Totals {
  long grabs = 0, pixels = 0, bad = 0;
  bool failed = false;
};

void ReportFailure(const Resize& r, const std::vector<desktop::Grab>& failed, const Picture& before,
                   const Picture& after, const std::string& out, int index) {
  long bad = 0;
  for (const desktop::Grab& g : failed) bad += static_cast<long>(g.black.size());
  std::printf(
      "FAIL %s: %zu read-backs with %ld pixels of black areas where before and after are white\n",
      r.name.c_str(), failed.size(), bad);
  for (std::size_t i = 0; i < failed.size() && i < kReportedGrabs; ++i) {
    const desktop::Grab& g = failed[i];
    std::printf("  after %s: rect %d,%d %dx%d, %zu black, first at (%d,%d)\n", g.step.c_str(),
                g.picture.x, g.picture.y, g.picture.width, g.picture.height, g.black.size(),
                g.black[0].x, g.black[0].y);
  }
  if (out.empty()) return;
  const std::string stem = out + "/resize" + std::to_string(index);
  WritePng(before, stem + "-before.png");
  WritePng(after, stem + "-after.png");
  int written = 0;
  for (const desktop::Grab& g : failed) {
    if (g.picture.pixels.empty()) continue;
    const std::string path = stem + "-fail" + std::to_string(++written) + ".png";
    if (WritePng(g.picture, path))
      std::printf("  the read-back of rect %d,%d %dx%d after %s is in %s\n", g.picture.x,
                  g.picture.y, g.picture.width, g.picture.height, g.step.c_str(), path.c_str());
  }
}

// Runs one resize; false when the window could not be read or settled.
bool RunResize(Window& w, const Resize& r, int index, const std::string& out, Totals& t) {
  const Size start = w.Current();
  Picture before = w.Whole();
  if (before.width == 0) {
    std::printf("FAIL %s: the window cannot be read\n", r.name.c_str());
    return false;
  }
  desktop::ResizeCheck check(before);
  w.Record(&check);
  Clock::time_point next = Clock::now();
  for (std::size_t k = 0; k < r.requests.size(); ++k) {
    w.Step(r.name + " request " + std::to_string(k + 1) + "/" + std::to_string(r.requests.size()) +
           " (" + SizeText(r.requests[k]) + ")");
    w.Request(r.requests[k]);
    next += kFrame;
    if (r.drag && k + 1 < r.requests.size()) w.PumpUntil(next);
  }
  const bool settledAfter = w.Settle();
  w.Record(nullptr);
  const Picture after = w.Whole();
  if (!settledAfter || after.width == 0) {
    std::printf("FAIL %s: the picture after it does not settle\n", r.name.c_str());
    return false;
  }
  const std::vector<desktop::Grab> failed = check.Judge(after);
  long bad = 0;
  for (const desktop::Grab& g : failed) bad += static_cast<long>(g.black.size());
  std::printf(
      "%s: %s -> %s in %zu requests; %ld damage rectangles read, %ld pixels white before and after "
      "checked, %ld in black areas, %ld in thin black strokes (allowed)\n",
      r.name.c_str(), SizeText(start).c_str(), SizeText(Size{after.width, after.height}).c_str(),
      r.requests.size(), check.Grabs(), check.PixelsChecked(), bad, check.StrokePixels());
  t.grabs += check.Grabs();
  t.pixels += check.PixelsChecked();
  t.bad += bad;
  if (!failed.empty()) {
    t.failed = true;
    ReportFailure(r, failed, check.Before(), after, out, index);
  }
  std::fflush(stdout);
  return true;
}

bool Connect(X& x, xcb_window_t win) {
  x.c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x.c) != 0) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
  x.root = screen->root;
  x.screenW = screen->width_in_pixels;
  x.screenH = screen->height_in_pixels;
  x.win = win;
  if (screen->root_depth != 24) return false;   // pixels read as 0x00RRGGBB
  Reply<xcb_damage_query_version_reply_t> dv(
      xcb_damage_query_version_reply(x.c, xcb_damage_query_version(x.c, 1, 1), nullptr),
      &std::free);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x.c, &xcb_damage_id);
  if (!dv || ext == nullptr || ext->present == 0) return false;
  x.damageEvent = static_cast<std::uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
  // Every drawing, one report each, into the window or any window inside it.
  const xcb_damage_damage_t damage = xcb_generate_id(x.c);
  xcb_void_cookie_t made = xcb_damage_create_checked(x.c, damage, win,
                                                     XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  Reply<xcb_generic_error_t> err(xcb_request_check(x.c, made), &std::free);
  return !err;
}

int Run(xcb_window_t win, const std::string& out) {
  X x;
  if (!Connect(x, win)) {
    std::fprintf(stderr, "desktop_damage: no 24-bit X display with DAMAGE, or no window %u\n", win);
    return kUsage;
  }
  Window w(x);
  const Size start = w.Current();
  int rx = 0, ry = 0;
  if (start.w <= 0 || !w.Origin(rx, ry) || !w.Settle()) {
    std::fprintf(stderr, "desktop_damage: the window %u cannot be read or does not settle\n", win);
    return 1;
  }
  const std::vector<Resize> plan = Plan(start,
                                        {x.screenW - std::max(rx, 0), x.screenH - std::max(ry, 0)});
  Totals t;
  bool ran = true;
  for (std::size_t i = 0; i < plan.size() && ran; ++i)
    ran = RunResize(w, plan[i], static_cast<int>(i), out, t);
  xcb_disconnect(x.c);
  std::printf(
      "desktop_damage: %ld damage rectangles read, %ld pixels checked, %ld in black areas where "
      "before "
      "and after are white\n",
      t.grabs, t.pixels, t.bad);
  if (!ran || t.failed) return 1;
  if (t.grabs == 0 || t.pixels == 0) {
    std::printf("FAIL: the resizes drew nothing that could be checked\n");
    return 1;
  }
  return 0;
}

}   // namespace

int main(int argc, char** argv) {
  std::string out;
  if (argc == 4 && std::strcmp(argv[2], "--out") == 0) out = argv[3];
  char* end = nullptr;
  const unsigned long win = argc >= 2 ? std::strtoul(argv[1], &end, 0) : 0;
  if ((argc != 2 && out.empty()) || win == 0 || win > 0xFFFFFFFFul || end == nullptr ||
      *end != '\0') {
    std::fprintf(stderr, "usage: desktop_damage WINDOW [--out DIR]\n");
    return kUsage;
  }
  return Run(static_cast<xcb_window_t>(win), out);
}
