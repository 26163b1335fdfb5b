// The floor under the processor share at the line rate, with the work no
// way of showing the line can skip: a Qt Widgets window woken once a
// display frame, as the program is while the line is busy, that at each
// wake-up reads whatever waits on the port (--port) and, with --put, shows
// a small change the way the program does, one shared-memory put straight
// to the X server and a flush. No decoding and no drawing: what is left of
// the program's share above this is its own.
//
//   xwindow_floor_io --port TTY [--put]
// Runs until killed.
#include <QApplication>
#include <QWidget>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <termios.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/xwindow/frame_tick.h"

namespace {

constexpr int kChangeWidth = 64;
constexpr int kChangeHeight = 16;
constexpr std::uint8_t kDepth = 24;
constexpr std::size_t kReadSize = 2000;   // the program's read block

// A small picture in memory the server shares, put into the window at
// its top left after each change.
class SharedChange {
 public:
  // False when the server has no MIT-SHM or refuses our memory.
  bool attach(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) return false;
    const int id = shmget(IPC_PRIVATE, kChangeWidth * kChangeHeight * 4, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1)) return false;
    pixels_ = static_cast<std::uint32_t*>(at);
    c_ = c;
    seg_ = xcb_generate_id(c);
    const xcb_void_cookie_t asked = xcb_shm_attach_checked(c, seg_, static_cast<std::uint32_t>(id),
                                                           1);
    xcb_generic_error_t* refused = xcb_request_check(c, asked);
    std::free(refused);
    return refused == nullptr;
  }

  void show(xcb_window_t window) {
    if (gc_ == 0) {
      gc_ = xcb_generate_id(c_);
      const std::uint32_t noExposures = 0;
      xcb_create_gc(c_, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    pixels_[column_] ^= 0x00ffffff;
    column_ = (column_ + 1) % kChangeWidth;
    xcb_shm_put_image(c_, window, gc_, kChangeWidth, kChangeHeight, 0, 0, kChangeWidth,
                      kChangeHeight, 0, 0, kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg_, 0);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_shm_seg_t seg_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t* pixels_ = nullptr;
  int column_ = 0;
};

int openPort(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

// Everything that waits, as the program's receive loop takes it: true when
// something came.
bool readWaiting(int fd) {
  char block[kReadSize];
  bool any = false;
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) return any;
    any = true;
    if (static_cast<std::size_t>(n) < sizeof block) return true;
  }
}

int usage() {
  std::fprintf(stderr, "usage: xwindow_floor_io --port TTY [--put]\n");
  return 2;
}

}   // namespace

int main(int argc, char** argv) {
  const char* port = nullptr;
  bool put = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--put") == 0) {
      put = true;
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = argv[++i];
    } else {
      return usage();
    }
  }
  if (port == nullptr) return usage();
  const int fd = openPort(port);
  if (fd < 0) {
    std::perror(port);
    return 1;
  }

  QApplication app(argc, argv);
  auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  SharedChange change;
  if (put && (c == nullptr || !change.attach(c))) {
    std::fprintf(stderr, "xwindow_floor_io: no X connection with shared memory\n");
    return 1;
  }
  QWidget window;
  window.setWindowTitle("Floor");
  window.resize(800, 600);
  window.show();

  QTimer clock;
  tickEveryFrame(clock, [&] {
    if (readWaiting(fd) && put) change.show(static_cast<xcb_window_t>(window.winId()));
  });
  clock.start();
  return app.exec();
}
