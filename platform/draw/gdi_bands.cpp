// The held-back pixel operations (see gdi_bands.h): one list for the one
// surface being drawn on, in the order made, each with the rows it meets;
// at the flush each band goes through the list and draws what meets it.
// (The caller writes only the list: filing each operation under every band
// it meets as well meant stores to several places the drawing threads had
// last read, and the wait for those was the largest single cost of
// recording a rebuild.) A list that grows full, or long enough while the
// drawing threads are free, is handed to them, and the caller goes on
// filling a second one meanwhile, drawn after the first; when the caller
// needs the first done, it draws what is left of it beside them.
#include "platform/draw/gdi_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/base/processors.h"
#include "platform/draw/pixel_loop.h"
#include "platform/draw/pixels.h"
#include "platform/draw/thin_line.h"

namespace {

using platform_raster::WideLine;

// A band's pixels: well inside a core's second-level cache, with room for
// the operations' own data beside them.
constexpr qsizetype kBandBytes = 128 * 1024;
constexpr int kMinBandRows = 4;
// Operations held back at most: their data stays within the caches (about
// two megabytes), and a paint that never ends still draws in pieces.
constexpr std::size_t kMostOps = std::size_t{1} << 14;
// A list this long goes to the drawing threads as soon as they are free,
// so that they draw the start of a rebuild while the caller decodes the
// rest of it; but only on a surface that stays in the caches between the
// lists (full HD does). A larger one would be fetched from memory once
// more for every list, and a 4K rebuild took a sixth longer.
constexpr std::size_t kAsideOps = 256;
constexpr qsizetype kAsideMostBytes = qsizetype{16} << 20;
// Lists that grew larger than this are given back at the end of a flush.
constexpr std::size_t kKeptOps = std::size_t{1} << 12;
// The bands are drawn on this many threads at most (the caller among them,
// and no more than the processors the program may run on) when there is enough to draw; a single
// new element is drawn on the caller's alone. A full rebuild is bound by
// the wide lines' arithmetic and the surface's memory, and kept its caller
// waiting at four threads: at eight it takes about three quarters of the
// time, for a millisecond or so of the cores.
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kParallelOps = 64;
// How long the caller watches for the threads' end before it sleeps.
constexpr std::chrono::microseconds kWatchForEnd{2000};
// How long a thread that drew a list handed aside watches for the next
// one before it sleeps: a rebuild hands one every few tens of
// microseconds, and waking a thread takes about a tenth of a millisecond.
constexpr std::chrono::microseconds kWatchForWork{300};
constexpr long long kParallelPixels = 1 << 18;

enum class Kind : std::uint8_t { Fill, Invert, Wide, Thin, Ink };

struct Op {
  Kind kind;
  QRgb color;
  int top, bottom;   // rows met, inclusive, within the image
  int left, right;   // columns it may touch, inclusive (its clip for lines and ink)
  std::uint32_t
      data;   // Wide: index in the batch's wide lines; Thin: in its thin ones; Ink: in its inks
  QPoint origin;   // Ink: the cells' top-left
};

// A wide line as it was made: its line is made again where it is drawn,
// from a quarter of the memory a made one takes, which the caller writes
// and the drawing threads read for every line.
struct WideEnds {
  int x0, y0, x1, y1, width;
  double length;   // as the caller worked it out (the square root is slow)
};

// A one-pixel line's pixels, found when it is made (the same steps as
// drawing it at once, gdi_draw.cpp): in each row they are one run of
// columns, since the steps never go back. Rows first, first + step, ...
struct Thin {
  int firstRow, rowStep;
  std::uint32_t firstRun, runs;
};
struct ThinRun {
  int left, right;   // inclusive
};

// A string's ink, read in place by the drawing threads (a rebuild draws the
// same few labels many times, and copies of their runs would be written by
// the caller and fetched from it by every thread). `kept` holds it until it
// is drawn; the threads read only `runs` and `count`, never the shared
// count beside the vector, which the caller changes.
struct InkRef {
  const platform_text::InkRun* runs;
  std::uint32_t count;
  platform_text::Ink kept;
};

// Writes over what a list held, once the drawing threads are done with
// it. They read it from their own caches, so the caller's next writes
// there would each wait for the other copies to be given up, one at a time
// in the middle of decoding (half of a rebuild's recording); written here
// in one sweep, the processor asks for all of them at once. Prefetching
// the lines for writing instead did not help.
template <typename T>
void reclaim(std::vector<T>& list) {
  if (!list.empty()) std::memset(static_cast<void*>(list.data()), 0, list.size() * sizeof(T));
}

// A list of operations and the data they refer to.
struct Batch {
  std::vector<Op> ops;
  std::vector<WideEnds> wide;
  std::vector<Thin> thin;
  std::vector<ThinRun> thinRuns;
  std::vector<InkRef> inks;
  long long areaPixels = 0;                         // of the fills and inversions
  std::size_t firstBand = SIZE_MAX, lastBand = 0;   // the bands met (none: first > last)

  void clear() {
    reclaim(ops);
    reclaim(wide);
    reclaim(thin);
    reclaim(thinRuns);
    firstBand = SIZE_MAX;
    lastBand = 0;
    ops.clear();
    wide.clear();
    thin.clear();
    thinRuns.clear();
    inks.clear();
    areaPixels = 0;
  }

  // Gives the memory back once the lists have grown past what a rebuild of
  // a typical screen needs (a whole 1 MiB replay takes megabytes).
  void trim() {
    if (ops.capacity() <= kKeptOps) return;
    Batch empty;
    std::swap(*this, empty);
  }
};

QImage* g_image = nullptr;   // the surface the operations are for
int g_bandRows = 0;
bool g_asideFits = false;   // the surface is small enough for lists handed aside early
Batch g_batches[2];
Batch* g_rec = &g_batches[0];   // being filled
Batch* g_aside = nullptr;       // being drawn by the threads, or none

bool g_workersGone = false;   // the threads were ended (the program is exiting)

void pauseBriefly() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Bands first..last of the `ofImage` an image has.
struct Bands {
  std::size_t first, last, ofImage;
};

// Threads that draw bands beside the caller. Each band is drawn by one
// thread, and bands share no pixels, so the threads never meet on a pixel;
// the operations are only read while they draw.
class BandWorkers {
 public:
  BandWorkers() = default;
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;
  ~BandWorkers() {
    g_workersGone = true;   // a flush from a later destructor draws alone
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Calls draw(band) once for each band of the range, on the caller's
  // thread too, and returns when all are drawn.
  void run(Bands range, std::function<void(std::size_t)> draw) {
    start();
    if (threads_.empty()) {
      for (std::size_t b = range.first; b <= range.last; ++b) draw(b);
      return;
    }
    hand(std::move(draw), range, false);
    drawBands(0);
    wait();
  }

  // The same on the other threads alone, returning at once (false, having
  // done nothing, when there are none); wait() for the end.
  bool runAside(Bands range, std::function<void(std::size_t)> draw) {
    start();
    if (threads_.empty()) return false;
    hand(std::move(draw), range, true);
    return true;
  }

  bool idle() const { return busy_.load(std::memory_order_acquire) == 0; }

  // Whether there are threads beside the caller (none on one processor).
  bool helped() {
    start();
    return !threads_.empty();
  }

  // The caller draws what is left of a list handed aside, from its own
  // share on, rather than wait for it.
  void help() {
    if (job_) drawBands(0);
  }

  void wait() {
    // The others are nearly done when the caller runs out of bands: it
    // watches for the end for a while before it sleeps, since being woken
    // takes longer than that (up to a third of a millisecond on a virtual
    // machine whose processor had gone idle).
    const auto until = std::chrono::steady_clock::now() + kWatchForEnd;
    while (busy_.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until) {
      for (int i = 0; i < 64; ++i) pauseBriefly();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_.load(std::memory_order_relaxed) == 0; });
    job_ = nullptr;
  }

 private:
  void start() {
    if (started_) return;
    started_ = true;
    // As many as the processors the program may run on, not the machine's:
    // under taskset or in a container, threads beyond them would only wait
    // for one another (the caller watches for their end, and they for new
    // lists, on processors they share).
    const unsigned extra = platform_band_helpers(platform_allowed_processors(), kMostThreads);
    for (unsigned i = 0; i < extra; ++i) {
      threads_.emplace_back([this, i] { work(i + 1); });
#if defined(__linux__)
      pthread_setname_np(threads_.back().native_handle(), "tlrx-bands");   // for top and perf
#endif
    }
  }

  // Each thread has a share of the image's bands, the same ones every
  // time, and takes the bands left in the others' shares once its own are
  // drawn; the caller has the first share. A band's pixels then stay in the
  // caches of the core that drew them last: when any thread took any band,
  // a full-HD rebuild spent most of its time fetching pixels another core
  // had just written.
  void hand(std::function<void(std::size_t)> job, Bands range, bool aside) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(job);
      const std::size_t owners = threads_.size() + 1;
      for (std::size_t s = 0; s < owners; ++s) {
        const std::size_t from = s * range.ofImage / owners, to = (s + 1) * range.ofImage / owners;
        shares_[s].next.store(std::max(from, range.first), std::memory_order_relaxed);
        shares_[s].end = std::min(to, range.last + 1);
      }
      busy_.store(threads_.size(), std::memory_order_relaxed);
      aside_ = aside;
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
  }

  // Share `owner` first, then what is left of the others.
  void drawBands(std::size_t owner) {
    const std::size_t owners = threads_.size() + 1;
    for (std::size_t k = 0; k < owners; ++k) {
      Share& share = shares_[(owner + k) % owners];
      for (std::size_t b = share.next.fetch_add(1); b < share.end; b = share.next.fetch_add(1))
        job_(b);
    }
  }

  void work(std::size_t owner) {
    std::uint64_t seen = 0;
    bool watch = false;   // the last list was handed aside: more may follow at once
    for (;;) {
      if (watch) {
        const auto until = std::chrono::steady_clock::now() + kWatchForWork;
        while (generation_.load(std::memory_order_acquire) == seen &&
               std::chrono::steady_clock::now() < until) {
          for (int i = 0; i < 64; ++i) pauseBriefly();
        }
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(
            lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
        if (stopping_) return;
        seen = generation_.load(std::memory_order_relaxed);
        watch = aside_;
      }
      drawBands(owner);
      std::lock_guard<std::mutex> lock(mutex_);
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_one();
    }
  }

  bool started_ = false;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<std::uint64_t> generation_{0};   // changed under mutex_, watched without it
  bool aside_ = false;                         // the list was handed aside
  bool stopping_ = false;
  std::function<void(std::size_t)> job_;
  // A thread's share: bands next..end-1, each on a cache line of its own.
  struct alignas(64) Share {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
  };
  Share shares_[kMostThreads];
  std::atomic<std::size_t> busy_{0};   // changed under mutex_, watched without it
};

BandWorkers& workers() {
  static BandWorkers kept;
  return kept;
}

int bandRowsFor(const QImage& image) {
  return std::max<int>(kMinBandRows,
                       static_cast<int>(kBandBytes / std::max<qsizetype>(1, image.bytesPerLine())));
}

// Makes the list the image's, drawing what was held for another.
void holdFor(QImage& image) {
  if (g_image == &image && (!g_rec->ops.empty() || g_aside != nullptr)) return;
  gdi_flush_bands();
  g_image = &image;
  g_bandRows = bandRowsFor(image);
  g_asideFits = image.sizeInBytes() <= kAsideMostBytes;
}

void handAside();

void add(const Op& op) {
  Batch& batch = *g_rec;
  batch.ops.push_back(op);
  const auto first = static_cast<std::size_t>(op.top / g_bandRows);
  const auto last = static_cast<std::size_t>(op.bottom / g_bandRows);
  batch.firstBand = std::min(batch.firstBand, first);
  batch.lastBand = std::max(batch.lastBand, last);
  const std::size_t n = batch.ops.size();
  if (n >= kMostOps || (n >= kAsideOps && g_asideFits && (g_aside == nullptr || workers().idle())))
    handAside();
}

struct Pixels {
  uchar* bits;
  qsizetype bpl;
  TLRX_PIXEL_LOOP QRgb* at(int x, int y) const {
    return reinterpret_cast<QRgb*>(bits + y * bpl) + x;
  }
};

// Rows top to bottom of an operation, within its band.
TLRX_PIXEL_LOOP void draw(const Batch& batch, const Op& op, int top, int bottom, const Pixels& px) {
  switch (op.kind) {
    case Kind::Fill: {
      const int n = op.right - op.left + 1;
      for (int y = top; y <= bottom; ++y) platform_pixels::fill(px.at(op.left, y), n, op.color);
      break;
    }
    case Kind::Invert: {
      const int n = op.right - op.left + 1;
      for (int y = top; y <= bottom; ++y) platform_pixels::invert(px.at(op.left, y), n);
      break;
    }
    case Kind::Wide: {
      // A copy of its own: the pixel stores may alias anything, so the
      // line's fields would be read again from memory on every row.
      const WideEnds& e = batch.wide[op.data];
      const WideLine line(e.x0, e.y0, e.x1, e.y1, e.width, e.length);
      const int clipLeft = op.left, clipRight = op.right + 1;
      const QRgb color = op.color;
      line.spans(top, bottom, [&](int y, int left, int right) {
        left = std::max(left, clipLeft);
        right = std::min(right, clipRight);
        if (left < right) platform_pixels::fill(px.at(left, y), right - left, color);
      });
      break;
    }
    case Kind::Thin: {
      const Thin t = batch.thin[op.data];
      const ThinRun* runs = &batch.thinRuns[t.firstRun];
      for (int y = top; y <= bottom; ++y) {
        const ThinRun& run = runs[(y - t.firstRow) * t.rowStep];
        const int left = std::max(run.left, op.left);
        const int right = std::min(run.right, op.right);
        if (left <= right) platform_pixels::fill(px.at(left, y), right - left + 1, op.color);
      }
      break;
    }
    case Kind::Ink: {
      // The runs go down the rows: only those on the band's rows are read.
      const InkRef& ink = batch.inks[op.data];
      const platform_text::InkRun* const end = ink.runs + ink.count;
      const int firstY = top - op.origin.y(), lastY = bottom - op.origin.y();
      const platform_text::InkRun* run = std::lower_bound(
          ink.runs, end, firstY, [](const platform_text::InkRun& r, int y) { return r.y < y; });
      for (; run != end && run->y <= lastY; ++run) {
        const int left = std::max(op.origin.x() + run->x, op.left);
        const int right = std::min(op.origin.x() + run->x + run->length, op.right + 1);
        if (left < right)
          platform_pixels::fill(px.at(left, op.origin.y() + run->y), right - left, op.color);
      }
      break;
    }
  }
}

// Draws every band of the batch: with the threads when `aside` (returning
// at once) or when there is much to draw, else on the caller's alone.
// Returns false when it could not go aside (nothing done).
bool drawBatch(Batch& batch, bool aside) {
  QImage* image = g_image;
  const Pixels px{image->bits(), image->bytesPerLine()};
  const int height = image->height();
  const int rows = g_bandRows;
  Batch* b = &batch;
  auto drawBand = [b, px, height, rows](std::size_t band) TLRX_PIXEL_LOOP {
    const int bandTop = static_cast<int>(band) * rows;
    const int bandBottom = std::min(bandTop + rows, height) - 1;
    for (const Op& op : b->ops) {
      if (op.bottom < bandTop || op.top > bandBottom) continue;
      draw(*b, op, std::max(op.top, bandTop), std::min(op.bottom, bandBottom), px);
    }
  };
  if (batch.ops.empty()) return true;
  const Bands range{batch.firstBand, batch.lastBand,
                    static_cast<std::size_t>((height + rows - 1) / rows)};
  // Without threads beside the caller the bands are drawn here, and no
  // job is made for them (a std::function of the lambda is an allocation).
  const bool helped = !g_workersGone && workers().helped();
  if (aside) return helped && workers().runAside(range, drawBand);
  if (helped && (batch.ops.size() >= kParallelOps || batch.areaPixels >= kParallelPixels)) {
    workers().run(range, drawBand);
  } else {
    for (std::size_t band = range.first; band <= range.last; ++band) drawBand(band);
  }
  batch.clear();
  return true;
}

void waitAside() {
  if (g_aside == nullptr) return;
  workers().help();
  workers().wait();
  g_aside->clear();
  g_aside = nullptr;
}

// The list goes to the threads, and the other one is filled meanwhile.
void handAside() {
  waitAside();
  if (!drawBatch(*g_rec, true)) {
    drawBatch(*g_rec, false);
    return;
  }
  g_aside = g_rec;
  g_rec = g_rec == &g_batches[0] ? &g_batches[1] : &g_batches[0];
}

}   // namespace

namespace platform_bands {

void fill(QImage& image, const QRect& rect, QRgb color) {
  holdFor(image);
  g_rec->areaPixels += static_cast<long long>(rect.width()) * rect.height();
  add(Op{Kind::Fill, color, rect.top(), rect.bottom(), rect.left(), rect.right(), 0, QPoint()});
}

void invert(QImage& image, const QRect& rect) {
  holdFor(image);
  g_rec->areaPixels += static_cast<long long>(rect.width()) * rect.height();
  add(Op{Kind::Invert, 0, rect.top(), rect.bottom(), rect.left(), rect.right(), 0, QPoint()});
}

void wideLine(QImage& image, const WideLine::Box& ink, QPoint from, QPoint to, int width,
              const QRect& clip, QRgb color) {
  const int top = std::max(ink.top, clip.top());
  const int bottom = std::min(ink.bottom, clip.bottom());
  if (top > bottom) return;
  holdFor(image);
  const auto index = static_cast<std::uint32_t>(g_rec->wide.size());
  const double length = WideLine::lengthOf(from.x(), from.y(), to.x(), to.y());
  g_rec->wide.push_back(WideEnds{from.x(), from.y(), to.x(), to.y(), width, length});
  add(Op{Kind::Wide, color, top, bottom, clip.left(), clip.right(), index, QPoint()});
}

// The same steps as drawing it at once (gdi_draw.cpp), walked here
// without drawing, keeping each row's run of pixels within the clip's rows.
void thinLine(QImage& image, int x0, int y0, int x1, int y1, const QRect& clip, QRgb color) {
  holdFor(image);
  const int sy = y0 < y1 ? 1 : -1;
  // A slot for every row from the first end to the second, each step
  // widening its row's run: no test for a new row, whose outcome would be
  // as good as random to the processor on a slanting line.
  const int rows = std::abs(y1 - y0) + 1;
  std::vector<ThinRun>& runs = g_rec->thinRuns;
  const std::size_t start = runs.size();
  runs.resize(start + static_cast<std::size_t>(rows), ThinRun{INT_MAX, INT_MIN});
  ThinRun* const rowRuns = runs.data() + start;
  const int firstEnd = y0;
  const int clipTop = clip.top(), clipBottom = clip.bottom();
  int lo = INT_MAX, hi = INT_MIN;   // rows drawn on within the clip
  platform_raster::walkThinLine(x0, y0, x1, y1, [&](int x, int y) {
    if (y < clipTop || y > clipBottom) return;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    ThinRun& slot = rowRuns[(y - firstEnd) * sy];
    slot.left = std::min(slot.left, x);
    slot.right = std::max(slot.right, x);
  });
  if (lo > hi) {
    runs.resize(start);
    return;
  }
  // Keep the rows within the clip only, in the order they were walked.
  const int firstRow = sy > 0 ? lo : hi;
  const std::size_t skip = static_cast<std::size_t>((firstRow - firstEnd) * sy);
  const std::size_t kept = static_cast<std::size_t>(hi - lo + 1);
  std::copy(runs.begin() + static_cast<std::ptrdiff_t>(start + skip),
            runs.begin() + static_cast<std::ptrdiff_t>(start + skip + kept),
            runs.begin() + static_cast<std::ptrdiff_t>(start));
  runs.resize(start + kept);
  const Thin t{firstRow, sy, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(kept)};
  const auto index = static_cast<std::uint32_t>(g_rec->thin.size());
  g_rec->thin.push_back(t);
  add(Op{Kind::Thin, color, lo, hi, clip.left(), clip.right(), index, QPoint()});
}

void ink(QImage& image, const platform_text::Ink& runs, QPoint origin, const QRect& area,
         QRgb color) {
  if (!runs || runs->empty() || area.isEmpty()) return;
  holdFor(image);
  const auto index = static_cast<std::uint32_t>(g_rec->inks.size());
  g_rec->inks.push_back(InkRef{runs->data(), static_cast<std::uint32_t>(runs->size()), runs});
  add(Op{Kind::Ink, color, area.top(), area.bottom(), area.left(), area.right(), index, origin});
}

}   // namespace platform_bands

void gdi_flush_bands() {
  waitAside();
  if (g_rec->ops.empty()) return;
  drawBatch(*g_rec, false);
  for (Batch& b : g_batches) b.trim();
}

void gdi_flush_bands_for(const QImage* image) {
  if (image == g_image) gdi_flush_bands();
}
