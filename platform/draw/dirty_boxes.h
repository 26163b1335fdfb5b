// The parts of a surface a device context drew in: a few boxes rather than
// one bounding box. A paint often draws in places far apart (a text at the
// top, a mark at the bottom); one box around them would have the whole
// area between copied and sent to the window system for a few pixels.
#pragma once

#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>
#include <limits>

class DirtyBoxes {
 public:
  // Boxes kept at most; more are merged, the pair that grows least first.
  static constexpr int kMaxBoxes = 8;

  void add(const QRect& box) {
    if (box.isEmpty()) return;
    for (int i = 0; i < count_; ++i) {
      if (boxes_[i].contains(box)) return;
      // Boxes that touch or nearly fill their union become that union.
      const QRect u = boxes_[i].united(box);
      if (area(u) <= area(boxes_[i]) + area(box) + kSlackPixels) {
        boxes_[i] = u;
        return;
      }
    }
    if (count_ == kMaxBoxes) mergeCheapestPair();
    boxes_[count_++] = box;
  }

  bool isEmpty() const { return count_ == 0; }
  QRegion region() const {
    QRegion r;
    for (int i = 0; i < count_; ++i) r += boxes_[i];
    return r;
  }
  QRect bounds() const {
    QRect b;
    for (int i = 0; i < count_; ++i) b |= boxes_[i];
    return b;
  }

 private:
  // Pixels a merge may add beyond the two boxes: a few text rows' worth.
  static constexpr std::int64_t kSlackPixels = 4096;

  static std::int64_t area(const QRect& r) {
    return static_cast<std::int64_t>(r.width()) * static_cast<std::int64_t>(r.height());
  }

  void mergeCheapestPair() {
    int bestA = 0, bestB = 1;
    std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
    for (int a = 0; a < count_; ++a)
      for (int b = a + 1; b < count_; ++b) {
        const std::int64_t growth = area(boxes_[a].united(boxes_[b])) - area(boxes_[a]) -
                                    area(boxes_[b]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestA = a;
          bestB = b;
        }
      }
    boxes_[bestA] = boxes_[bestA].united(boxes_[bestB]);
    boxes_[bestB] = boxes_[--count_];
  }

  std::array<QRect, kMaxBoxes> boxes_{};
  int count_ = 0;
};
