// Putting surface pixels straight into a top-level's X window (the xcb
// platform only; elsewhere it declines). A build without libxcb takes
// present_none.cpp in its place.
//
// Qt's flush of a backing store that lives in shared memory first makes a
// round trip to the X server whenever the area was flushed before and may
// still be read, so that it is not overwritten under the server's eyes. At
// the line rate that round trip came once a display frame and woke three
// threads of two processes. A plain PutImage of the few kilobytes a frame
// changes costs one write to the socket and no answer.
//
// Better still, a top-level's surface can live in memory shared with the X
// server (MIT-SHM): a showing of any size is then one ShmPutImage from the
// surface itself, with nothing copied on our side and no answer awaited. The
// server reads the pixels when it takes the request, which is before the
// next frame's drawing in practice; if it were later, it would show pixels
// newer than asked, which the next showing puts again anyway.
//
// A resize makes a new surface. A fresh segment's pages come from the
// kernel one at a time as they are first written, each zeroed, which at
// full HD was three fifths of a resize's time on our side; a drag of the
// window's edge makes a surface every few frames. So the segment a resize
// lets go of is kept a moment, and the next surface that fits takes it.
#include "platform/x11/present_x11.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kDepth = 24;
// Bytes a PutImage carries at most, whatever the server allows: larger
// areas go in bands.
constexpr std::size_t kMaxPutBytes = 256 * 1024;
// Larger showings are left to Qt's shared memory: through the socket they
// would fill its buffer and wait for the server to read.
constexpr std::size_t kMaxSocketBytes = 64 * 1024;

// A top-level's window put into, looked at once; with several top-levels
// their showings come in turns.
struct WindowTarget {
  xcb_window_t window = 0;
  bool looked = false;   // its answers taken
  bool usable = false;   // a depth-24 TrueColor window taking 0x00RRGGBB words
};
// Windows looked at, at most this many; beyond it the oldest is looked at
// again when next put into.
constexpr std::size_t kMostTargets = 64;

std::vector<WindowTarget> g_targets;
// One context for every window: all are of one depth on one screen.
xcb_gcontext_t g_gc = 0;
std::size_t g_maxPutBytes = 0;      // what one PutImage of ours carries at most
std::vector<std::uint8_t> g_rows;   // the rows of one band, contiguous

// The application's connection, looked up once per application: the
// lookup goes through a cast and an interface search at every call, a
// tenth of a showing's own time.
// A surface's memory shared with the X server.
struct SharedSegment {
  const void* data;
  std::size_t room;   // bytes
  xcb_shm_seg_t seg;
  xcb_connection_t* attachedTo;
  // The server's answer to the attach is looked at when the segment is
  // first put from, not when it is made: by then it has come with the
  // events that followed, and a resize does not wait for the server.
  xcb_void_cookie_t attach;
  bool answered = false;
  bool refused = false;   // the server could not take it: put through the socket
};
std::vector<SharedSegment> g_segments;   // one a top-level window, at most a few

// The segment last let go of, still attached, for the next surface that
// fits; given back once no new surface has come for a while, which in a
// drag is far longer than between its steps.
void* g_spare = nullptr;
constexpr int kSpareKeptMs = 500;
// A new segment has room for a surface a quarter larger, so that the next
// steps of a drag that widens the window fit it too; pages never written
// take no memory. A spare more than half as large again as the surface is
// not taken: the surface would hold memory it never uses.
constexpr std::size_t kRoomPart = 4;         // room beyond the surface: a quarter of it
constexpr std::size_t kMostUnusedPart = 2;   // a spare is taken with at most half unused
QTimer* g_spareTimer = nullptr;              // a child of the application

// Counted for the tests.
int g_segmentsMade = 0;
int g_putsMade = 0;   // calls that put something

int g_flushesHeld = 0;
bool g_flushPending = false;

const QCoreApplication* g_connectionOf = nullptr;
xcb_connection_t* g_connection = nullptr;

xcb_connection_t* connection() {
  if (qApp != g_connectionOf) {
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                                : nullptr;
    g_connection = x11 != nullptr ? x11->connection() : nullptr;
    g_connectionOf = qApp;
  }
  return g_connection;
}

// Whether pixels of this depth and visual store a surface pixel as it is:
// depth 24, 32 bits a pixel, least significant byte first, red, green,
// blue masks of 0xff0000, 0xff00, 0xff. From the connection's setup, with
// no round trip to the server.
bool takesSurfacePixels(xcb_connection_t* c, std::uint8_t depth, xcb_visualid_t visual) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || depth != kDepth) return false;
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == kDepth) bpp32 = f.data->bits_per_pixel == 32;
  if (!bpp32) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d)) {
      if (d.data->depth != kDepth) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
               v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
      }
    }
  return false;
}

// Whether the window takes surface pixels as they are: its depth and
// visual, both questions out before either answer is awaited.
bool takesSurfaceWords(xcb_connection_t* c, xcb_window_t window) {
  const xcb_get_window_attributes_cookie_t attrsAsked = xcb_get_window_attributes(c, window);
  const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, window);
  xcb_get_window_attributes_reply_t* attrs = xcb_get_window_attributes_reply(c, attrsAsked,
                                                                             nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
  const bool ok = attrs != nullptr && geometry != nullptr &&
                  takesSurfacePixels(c, geometry->depth, attrs->visual);
  std::free(attrs);
  std::free(geometry);
  return ok;
}

std::vector<WindowTarget>::iterator findTarget(xcb_window_t window) {
  return std::find_if(g_targets.begin(), g_targets.end(),
                      [window](const WindowTarget& t) { return t.window == window; });
}

// A new entry for the window, the oldest making room.
std::vector<WindowTarget>::iterator addTarget(xcb_window_t window) {
  if (g_targets.size() >= kMostTargets) g_targets.erase(g_targets.begin());
  WindowTarget t;
  t.window = window;
  g_targets.push_back(t);
  return g_targets.end() - 1;
}

// The cached target for this window, looked at on its first use; null
// when it does not take surface pixels as they are.
WindowTarget* targetFor(xcb_connection_t* c, xcb_window_t window) {
  auto it = findTarget(window);
  if (it == g_targets.end()) it = addTarget(window);
  if (!it->looked) {
    it->looked = true;
    it->usable = takesSurfaceWords(c, window);
    if (it->usable && g_gc == 0) {
      g_maxPutBytes = std::min(
          kMaxPutBytes, static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64);
      g_gc = xcb_generate_id(c);
      const std::uint32_t noExposures = 0;
      xcb_create_gc(c, g_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
  }
  return it->usable ? &*it : nullptr;
}

// The segment under a surface's pixels, once the server has taken it.
const SharedSegment* segmentOf(const void* data, xcb_connection_t* c) {
  for (SharedSegment& s : g_segments) {
    if (s.data != data || s.attachedTo != c) continue;
    if (!s.answered) {
      s.answered = true;
      xcb_generic_error_t* error = xcb_request_check(c, s.attach);
      s.refused = error != nullptr;
      std::free(error);
    }
    return s.refused ? nullptr : &s;
  }
  return nullptr;
}

std::vector<SharedSegment>::iterator findSegment(const void* data) {
  return std::find_if(g_segments.begin(), g_segments.end(),
                      [data](const SharedSegment& s) { return s.data == data; });
}

// The server lets go of the segment after the requests already sent (it
// takes them in order), we at once.
void dropSegment(void* data) {
  const auto it = findSegment(data);
  if (it != g_segments.end()) {
    xcb_connection_t* c = connection();
    if (c == it->attachedTo && xcb_connection_has_error(c) == 0 && !it->refused) {
      xcb_shm_detach(c, it->seg);
      xcb_flush(c);
    }
    g_segments.erase(it);
  }
  shmdt(data);
}

void dropSpare() {
  if (g_spare == nullptr) return;
  void* data = g_spare;
  g_spare = nullptr;
  dropSegment(data);
}

// The QImage's cleanup: the segment becomes the spare, the one before it
// goes.
void releaseSegment(void* data) {
  if (qApp == nullptr || connection() == nullptr || findSegment(data) == g_segments.end()) {
    dropSegment(data);
    return;
  }
  dropSpare();
  g_spare = data;
  if (g_spareTimer == nullptr) {
    g_spareTimer = new QTimer(qApp);
    g_spareTimer->setSingleShot(true);
    QObject::connect(g_spareTimer, &QTimer::timeout, dropSpare);
    QObject::connect(g_spareTimer, &QObject::destroyed, [] { g_spareTimer = nullptr; });
  }
  g_spareTimer->start(kSpareKeptMs);
}

// The spare when it fits a surface of `bytes`, else none (and the spare
// given back before a new segment is made). The server may not yet have
// read a put made from it before it was let go of, and its pixels are
// about to be written in rows of another length: one round trip makes sure.
void* takeSpare(xcb_connection_t* c, std::size_t bytes) {
  if (g_spare == nullptr) return nullptr;
  const auto it = findSegment(g_spare);
  if (it == g_segments.end() || it->attachedTo != c || it->room < bytes ||
      it->room - bytes > bytes / kMostUnusedPart) {
    dropSpare();
    return nullptr;
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  void* data = g_spare;
  g_spare = nullptr;
  return data;
}

QImage surfaceOver(void* data, int width, int height) {
  QImage surface(static_cast<uchar*>(data), width, height, static_cast<qsizetype>(width) * 4,
                 QImage::Format_RGB32, releaseSegment, data);
  if (surface.isNull()) releaseSegment(data);
  return surface;
}

void flush(xcb_connection_t* c) {
  if (g_flushesHeld > 0) {
    g_flushPending = true;
  } else {
    xcb_flush(c);
  }
}

// Puts the region from a surface the server shares.
void putShared(xcb_connection_t* c, const WindowTarget& t, const SharedSegment& s,
               const QImage& surface, const QRegion& region, QPoint at) {
  bool any = false;
  for (const QRect& r : region) {
    const QRect source = r.translated(-at).intersected(surface.rect());
    if (source.isEmpty()) continue;
    xcb_shm_put_image(
        c, t.window, g_gc, static_cast<std::uint16_t>(surface.width()),
        static_cast<std::uint16_t>(surface.height()), static_cast<std::uint16_t>(source.x()),
        static_cast<std::uint16_t>(source.y()), static_cast<std::uint16_t>(source.width()),
        static_cast<std::uint16_t>(source.height()), static_cast<std::int16_t>(source.x() + at.x()),
        static_cast<std::int16_t>(source.y() + at.y()), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.seg,
        0);
    any = true;
  }
  flush(c);
  if (any) ++g_putsMade;
}

}   // namespace

QImage platform_x11_shared_surface(int width, int height) {
  xcb_connection_t* c = connection();
  if (c == nullptr || xcb_connection_has_error(c) != 0 || width <= 0 || height <= 0)
    return QImage();
  // ShmPutImage takes sizes and places of 16 bits.
  if (width > 0x7FFF || height > 0x7FFF) return QImage();
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || shm->present == 0) return QImage();
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (void* spare = takeSpare(c, bytes)) return surfaceOver(spare, width, height);
  const std::size_t room = bytes + bytes / kRoomPart;
  const int id = shmget(IPC_PRIVATE, room, IPC_CREAT | 0600);
  if (id < 0) return QImage();
  ++g_segmentsMade;
  void* data = shmat(id, nullptr, 0);
  if (data == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return QImage();
  }
  // A server on another machine, or one that may not read our memory,
  // refuses the attach; the surface's showings then go through the socket.
  const xcb_shm_seg_t seg = xcb_generate_id(c);
  const xcb_void_cookie_t attach = xcb_shm_attach_checked(c, seg, static_cast<std::uint32_t>(id),
                                                          1);
  xcb_flush(c);
  // Freed once both sides have let go; Linux lets the server attach it
  // still, as the segment lives while we are attached.
  shmctl(id, IPC_RMID, nullptr);
  g_segments.push_back(SharedSegment{data, room, seg, c, attach});
  return surfaceOver(data, width, height);
}

bool platform_x11_put(QWidget* widget, const QImage& surface, const QRegion& region, QPoint at) {
  xcb_connection_t* c = connection();
  if (c == nullptr || xcb_connection_has_error(c) != 0) return false;
  QWindow* window = widget->windowHandle();
  if (window == nullptr || surface.format() != QImage::Format_RGB32) return false;
  if (const SharedSegment* s = segmentOf(surface.constBits(), c)) {
    WindowTarget* t = targetFor(c, static_cast<xcb_window_t>(window->winId()));
    if (t == nullptr) return false;
    putShared(c, *t, *s, surface, region, at);
    return true;
  }
  std::size_t bytes = 0;
  for (const QRect& r : region)
    bytes += static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()) * 4;
  if (bytes > kMaxSocketBytes) return false;
  WindowTarget* t = targetFor(c, static_cast<xcb_window_t>(window->winId()));
  if (t == nullptr) return false;
  const std::size_t maxBytes = g_maxPutBytes;
  bool any = false;
  for (const QRect& r : region) {
    const QRect source = r.translated(-at).intersected(surface.rect());
    if (source.isEmpty()) continue;
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * 4;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, maxBytes / rowBytes));
    if (rowBytes > maxBytes) return false;
    for (int y = source.top(); y <= source.bottom(); y += bandRows) {
      const int rows = std::min(bandRows, source.bottom() + 1 - y);
      g_rows.resize(rowBytes * static_cast<std::size_t>(rows));
      for (int i = 0; i < rows; ++i)
        std::memcpy(g_rows.data() + rowBytes * static_cast<std::size_t>(i),
                    surface.constScanLine(y + i) + static_cast<std::size_t>(source.x()) * 4,
                    rowBytes);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, t->window, g_gc,
                    static_cast<std::uint16_t>(source.width()), static_cast<std::uint16_t>(rows),
                    static_cast<std::int16_t>(source.x() + at.x()),
                    static_cast<std::int16_t>(y + at.y()), 0, kDepth,
                    static_cast<std::uint32_t>(g_rows.size()), g_rows.data());
      any = true;
    }
  }
  flush(c);
  if (any) ++g_putsMade;
  return true;
}

void platform_x11_hold_flushes(bool hold) {
  g_flushesHeld += hold ? 1 : -1;
  if (g_flushesHeld > 0 || !g_flushPending) return;
  g_flushPending = false;
  xcb_connection_t* c = connection();
  if (c != nullptr && xcb_connection_has_error(c) == 0) xcb_flush(c);
}

void platform_x11_forget() {
  dropSpare();
  xcb_connection_t* c = connection();
  if (c != nullptr && g_gc != 0) xcb_free_gc(c, g_gc);
  g_gc = 0;
  g_targets.clear();
  g_connectionOf = nullptr;
}

int platform_x11_segments_made() { return g_segmentsMade; }
int platform_x11_puts_made() { return g_putsMade; }
