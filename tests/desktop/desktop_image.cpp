// The desktop suite's picture tool: grabs the X screen or the frames of a
// few windows on it, compares a screenshot with its golden picture, and
// checks that the controls' areas are not one flat colour.
//
//   desktop_image grab OUT.png [WINDOW_ID...]
//       the root window, or the smallest rectangle of it that holds the
//       frames of the windows named (each window's top-level ancestor, so
//       a window manager's frame is included), colour bits only
//   desktop_image compare GOLDEN.png ACTUAL.png [--exact X,Y,W,H]...
//                 [--ignore X,Y,W,H]... --diff DIFF.png
//       inside an exact rectangle (pixels the program draws itself: the LCD,
//       the panel) every pixel must be equal; in an ignored one (a value
//       that changes with the machine) nothing is compared; elsewhere (what
//       Qt draws) a pixel differs when a channel differs by more than
//       kChannelSlack, and at most kLooseShare of those pixels may differ.
//       On failure it says what differed and where, writes DIFF.png (the
//       golden faded, exact differences red, others magenta) and exits 1.
//   desktop_image notflat ACTUAL.png X,Y,W,H...
//       fails when one of the rectangles is one flat colour: a control
//       whose text or frame is not drawn.
//   desktop_image outer WINDOW_ID...
//       prints those of the windows that lie inside none of the others
//       (a native child of a window is not a window of its own on screen)
//   desktop_image find TEMPLATE.png SCREEN.png X,Y,W,H OUT.png
//       finds the rectangle of TEMPLATE, pixel for pixel, in SCREEN (a
//       compositor that places the window itself), writes that part of
//       SCREEN as OUT.png and prints where it was; fails when it is not
//       there.
//   desktop_image crop IN.png X,Y,W,H OUT.png
//       writes that rectangle of IN as OUT (one control of a screenshot,
//       to compare with the same control in another)
//
// Exit status: 0 passed, 1 failed, 2 bad use or unreadable input.
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What Qt draws may move by a shade between font and style versions: a
// channel off by at most this much is the same colour.
constexpr int kChannelSlack = 24;
// The share of Qt's pixels that may differ beyond the slack: 0.2%, a few
// glyphs' worth in a dialog; a control left unpainted is thousands.
constexpr double kLooseShare = 0.002;
// How many differing places are listed, and how far the golden is faded
// under the differences in the difference picture.
constexpr int kListedSpots = 8;
constexpr int kFadeShift = 2;
constexpr std::size_t kMaxSpots = 64;   // places kept apart; the rest join the last

constexpr int kPassed = 0, kFailed = 1, kBadUse = 2;

int usage() {
  std::fprintf(stderr,
               "usage: desktop_image grab OUT.png [WINDOW_ID...]\n"
               "       desktop_image compare GOLDEN.png ACTUAL.png [--exact X,Y,W,H]...\n"
               "                     [--ignore X,Y,W,H]... --diff DIFF.png\n"
               "       desktop_image notflat ACTUAL.png X,Y,W,H...\n"
               "       desktop_image outer WINDOW_ID...\n"
               "       desktop_image find TEMPLATE.png SCREEN.png X,Y,W,H OUT.png\n"
               "       desktop_image crop IN.png X,Y,W,H OUT.png\n");
  return kBadUse;
}

bool parseRect(const char* text, QRect* out) {
  int x = 0, y = 0, w = 0, h = 0;
  char end = 0;
  if (std::sscanf(text, "%d,%d,%d,%d%c", &x, &y, &w, &h, &end) != 4 || w <= 0 || h <= 0 || x < 0 ||
      y < 0) {
    std::fprintf(stderr, "desktop_image: \"%s\" is not a rectangle X,Y,W,H\n", text);
    return false;
  }
  *out = QRect(x, y, w, h);
  return true;
}

bool load(const char* path, QImage* out) {
  QImage image;
  if (!image.load(QString::fromLocal8Bit(path))) {
    std::fprintf(stderr, "desktop_image: cannot read the picture %s\n", path);
    return false;
  }
  *out = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

bool save(const QImage& image, const char* path) {
  if (!image.save(QString::fromLocal8Bit(path), "PNG")) {
    std::fprintf(stderr, "desktop_image: cannot write %s\n", path);
    return false;
  }
  return true;
}

std::string rectText(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) +
         "," + std::to_string(r.height());
}

// ---------------------------------------------------------------------------
// grab
// ---------------------------------------------------------------------------
struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The window's top-level ancestor (a child of the root) and its area on the
// root, border included.
bool frameOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, QRect* out) {
  for (;;) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return false;
    if (tree->parent == root || tree->parent == XCB_NONE) break;
    w = tree->parent;
  }
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  if (!g) return false;
  const int border = g->border_width;
  *out = QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
  return true;
}

int grab(int argc, char** argv) {
  if (argc < 1) return usage();
  const char* outPath = argv[0];
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "desktop_image: cannot connect to the X server\n");
    return kBadUse;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  const QRect rootArea(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  QRect area;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[i], &end, 0);
    QRect frame;
    if (end == argv[i] || *end != 0 ||
        !frameOf(c, screen->root, static_cast<xcb_window_t>(id), &frame)) {
      std::fprintf(stderr, "desktop_image: no window %s\n", argv[i]);
      xcb_disconnect(c);
      return kBadUse;
    }
    area = area.united(frame);
  }
  area = argc > 1 ? area.intersected(rootArea) : rootArea;
  if (area.isEmpty()) {
    std::fprintf(stderr, "desktop_image: the windows are off the screen\n");
    xcb_disconnect(c);
    return kFailed;
  }

  // The root's depth must be 24 in 32-bit pixels: what Xvfb -screen ...x24 gives.
  int bitsPerPixel = 0;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == screen->root_depth) bitsPerPixel = it.data->bits_per_pixel;
  }
  if (screen->root_depth != 24 || bitsPerPixel != 32 ||
      setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    std::fprintf(stderr,
                 "desktop_image: the screen is depth %d at %d bits a pixel; 24 at 32 wanted\n",
                 screen->root_depth, bitsPerPixel);
    xcb_disconnect(c);
    return kBadUse;
  }
  Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
                    static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), 0x00ffffffu),
      nullptr));
  const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
  if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) <
                    rowBytes * static_cast<std::size_t>(area.height())) {
    std::fprintf(stderr, "desktop_image: the server gave no picture of %s\n",
                 rectText(area).c_str());
    xcb_disconnect(c);
    return kFailed;
  }
  QImage image(area.width(), area.height(), QImage::Format_RGB32);
  const uint8_t* data = xcb_get_image_data(reply.get());
  for (int y = 0; y < area.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::memcpy(row, data + rowBytes * static_cast<std::size_t>(y), rowBytes);
    for (int x = 0; x < area.width(); ++x) row[x] |= 0xff000000u;   // colour bits only
  }
  xcb_disconnect(c);
  return save(image, outPath) ? kPassed : kBadUse;
}

// ---------------------------------------------------------------------------
// outer
// ---------------------------------------------------------------------------
int outer(int argc, char** argv) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "desktop_image: cannot connect to the X server\n");
    return kBadUse;
  }
  std::vector<xcb_window_t> ids;
  for (int i = 0; i < argc; ++i)
    ids.push_back(static_cast<xcb_window_t>(std::strtoul(argv[i], nullptr, 0)));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    bool inside = false;
    for (xcb_window_t w = ids[i]; w != XCB_NONE && !inside;) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
      if (!tree) break;
      w = tree->parent;
      inside = std::find(ids.begin(), ids.end(), w) != ids.end();
    }
    if (!inside) std::printf("%s\n", argv[i]);
  }
  xcb_disconnect(c);
  return kPassed;
}

// ---------------------------------------------------------------------------
// compare
// ---------------------------------------------------------------------------
bool inAny(const std::vector<QRect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
}

bool beyondSlack(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) > kChannelSlack ||
         std::abs(qGreen(a) - qGreen(b)) > kChannelSlack ||
         std::abs(qBlue(a) - qBlue(b)) > kChannelSlack;
}

// Where the differences are: boxes of differing pixels that lie close
// together, so a message names places rather than one count.
struct Spots {
  std::vector<QRect> boxes;
  void add(int x, int y) {
    const QRect p(x, y, 1, 1);
    for (QRect& b : boxes) {
      if (b.adjusted(-8, -8, 8, 8).contains(x, y)) {
        b = b.united(p);
        return;
      }
    }
    if (boxes.size() < kMaxSpots) {
      boxes.push_back(p);
    } else {
      boxes.back() = boxes.back().united(p);
    }
  }
};

int compare(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* goldenPath = argv[0];
  const char* actualPath = argv[1];
  const char* diffPath = nullptr;
  std::vector<QRect> exact, ignored;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return usage();
    QRect r;
    if (opt == "--exact" || opt == "--ignore") {
      if (!parseRect(argv[++i], &r)) return kBadUse;
      (opt == "--exact" ? exact : ignored).push_back(r);
    } else if (opt == "--diff") {
      diffPath = argv[++i];
    } else {
      return usage();
    }
  }
  if (diffPath == nullptr) return usage();
  QImage golden, actual;
  if (!load(goldenPath, &golden) || !load(actualPath, &actual)) return kBadUse;
  if (golden.size() != actual.size()) {
    std::printf("size: the golden is %dx%d, the screenshot %dx%d\n", golden.width(),
                golden.height(), actual.width(), actual.height());
    save(actual, diffPath);
    return kFailed;
  }

  QImage diff(golden.size(), QImage::Format_RGB32);
  long exactDiffs = 0, looseDiffs = 0, loosePixels = 0;
  Spots exactSpots, looseSpots;
  for (int y = 0; y < golden.height(); ++y) {
    const auto* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < golden.width(); ++x) {
      const QRgb faded = qRgb(255 - ((255 - qRed(g[x])) >> kFadeShift),
                              255 - ((255 - qGreen(g[x])) >> kFadeShift),
                              255 - ((255 - qBlue(g[x])) >> kFadeShift));
      d[x] = faded;
      if (inAny(ignored, x, y)) continue;
      if (inAny(exact, x, y)) {
        if (g[x] != a[x]) {
          ++exactDiffs;
          exactSpots.add(x, y);
          d[x] = qRgb(255, 0, 0);
        }
        continue;
      }
      ++loosePixels;
      if (beyondSlack(g[x], a[x])) {
        ++looseDiffs;
        looseSpots.add(x, y);
        d[x] = qRgb(255, 0, 255);
      }
    }
  }
  const long looseAllowed = static_cast<long>(static_cast<double>(loosePixels) * kLooseShare);
  const bool failed = exactDiffs > 0 || looseDiffs > looseAllowed;
  if (exactDiffs > 0) {
    std::printf("exact: %ld pixels differ in the program's own area, at", exactDiffs);
    for (std::size_t i = 0; i < exactSpots.boxes.size() && i < kListedSpots; ++i) {
      std::printf(" %s", rectText(exactSpots.boxes[i]).c_str());
    }
    std::printf("\n");
  }
  if (looseDiffs > 0) {
    std::printf("other: %ld of %ld pixels differ by more than %d (at most %ld may), at", looseDiffs,
                loosePixels, kChannelSlack, looseAllowed);
    for (std::size_t i = 0; i < looseSpots.boxes.size() && i < kListedSpots; ++i) {
      std::printf(" %s", rectText(looseSpots.boxes[i]).c_str());
    }
    std::printf("\n");
  }
  if (!failed) return kPassed;
  return save(diff, diffPath) ? kFailed : kBadUse;
}

// ---------------------------------------------------------------------------
// notflat
// ---------------------------------------------------------------------------
int notflat(int argc, char** argv) {
  if (argc < 2) return usage();
  QImage actual;
  if (!load(argv[0], &actual)) return kBadUse;
  int status = kPassed;
  for (int i = 1; i < argc; ++i) {
    QRect r;
    if (!parseRect(argv[i], &r)) return kBadUse;
    if (!actual.rect().contains(r)) {
      std::printf("notflat: %s lies outside the %dx%d screenshot\n", argv[i], actual.width(),
                  actual.height());
      status = kFailed;
      continue;
    }
    const QRgb first = actual.pixel(r.topLeft());
    bool flat = true;
    for (int y = r.top(); y <= r.bottom() && flat; ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (actual.pixel(x, y) != first) {
          flat = false;
          break;
        }
      }
    }
    if (flat) {
      std::printf("notflat: %s is all #%06x: nothing is drawn there\n", argv[i],
                  static_cast<unsigned>(first & 0xffffffu));
      status = kFailed;
    }
  }
  return status;
}

// ---------------------------------------------------------------------------
// find
// ---------------------------------------------------------------------------
bool matchesAt(const QImage& tpl, const QRect& r, const QImage& screen, int sx, int sy) {
  for (int y = 0; y < r.height(); ++y) {
    const auto* t = reinterpret_cast<const QRgb*>(tpl.constScanLine(r.y() + y)) + r.x();
    const auto* s = reinterpret_cast<const QRgb*>(screen.constScanLine(sy + y)) + sx;
    if (std::memcmp(t, s, static_cast<std::size_t>(r.width()) * sizeof(QRgb)) != 0) return false;
  }
  return true;
}

int find(int argc, char** argv) {
  if (argc != 4) return usage();
  QImage tpl, screen;
  QRect r;
  if (!load(argv[0], &tpl) || !load(argv[1], &screen) || !parseRect(argv[2], &r)) return kBadUse;
  if (!tpl.rect().contains(r)) {
    std::fprintf(stderr, "desktop_image: %s lies outside %s\n", argv[2], argv[0]);
    return kBadUse;
  }
  for (int sy = 0; sy + r.height() <= screen.height(); ++sy) {
    for (int sx = 0; sx + r.width() <= screen.width(); ++sx) {
      if (!matchesAt(tpl, r, screen, sx, sy)) continue;
      const QRect found(sx, sy, r.width(), r.height());
      std::printf("%s\n", rectText(found).c_str());
      return save(screen.copy(found), argv[3]) ? kPassed : kBadUse;
    }
  }
  std::printf("find: %s of %s is nowhere in %s\n", argv[2], argv[0], argv[1]);
  return kFailed;
}

// ---------------------------------------------------------------------------
// crop
// ---------------------------------------------------------------------------
int crop(int argc, char** argv) {
  if (argc != 3) return usage();
  QImage in;
  QRect r;
  if (!load(argv[0], &in) || !parseRect(argv[1], &r)) return kBadUse;
  if (!in.rect().contains(r)) {
    std::fprintf(stderr, "desktop_image: %s lies outside the %dx%d picture %s\n", argv[1],
                 in.width(), in.height(), argv[0]);
    return kBadUse;
  }
  return save(in.copy(r), argv[2]) ? kPassed : kBadUse;
}

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};
constexpr Command kCommands[] = {
    {"grab", grab}, {"compare", compare}, {"notflat", notflat},
    {"find", find}, {"outer", outer},     {"crop", crop},
};

}   // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  return usage();
}
