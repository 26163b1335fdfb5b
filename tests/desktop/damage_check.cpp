// The resize rule on read-back pictures: see damage_check.h.
#include "tests/desktop/damage_check.h"

#include <algorithm>
#include <utility>

namespace desktop {

namespace {
// Suspect read-backs whose pixels are kept for the log; the rest keep only
// their bad pixels.
constexpr std::size_t kKeptPictures = 8;
}   // namespace

// Only points where "before" is white can ever fail, so the field is the
// "before" picture's extent.
ResizeCheck::ResizeCheck(Picture before)
    : before_(std::move(before)),
      fieldW_(before_.x + before_.width),
      fieldH_(before_.y + before_.height) {
  const std::size_t n = static_cast<std::size_t>(fieldW_) * static_cast<std::size_t>(fieldH_);
  seen_.assign(n, 0);
  stroke_.assign(n, 0);
}

void ResizeCheck::Add(const std::string& step, Picture picture) {
  ++grabs_;
  const std::vector<std::uint8_t> solid = SolidBlack(picture);
  Grab g;
  std::size_t i = 0;
  for (int py = picture.y; py < picture.y + picture.height; ++py) {
    for (int px = picture.x; px < picture.x + picture.width; ++px, ++i) {
      if (!before_.WhiteAt(px, py)) continue;
      ++seen_[Index(px, py)];
      if (solid[i] != 0) {
        g.black.push_back({px, py});
      } else if (picture.At(px, py) == kBlack) {
        ++stroke_[Index(px, py)];
      }
    }
  }
  if (g.black.empty()) return;
  g.step = step;
  if (suspects_.size() < kKeptPictures) {
    g.picture = std::move(picture);
  } else {   // the rectangle alone, for the report
    g.picture = Picture{picture.x, picture.y, picture.width, picture.height, {}};
  }
  suspects_.push_back(std::move(g));
}

std::vector<Grab> ResizeCheck::Judge(const Picture& after) {
  checked_ = 0;
  strokes_ = 0;
  for (int py = 0; py < fieldH_; ++py) {
    for (int px = 0; px < fieldW_; ++px) {
      if (!after.WhiteAt(px, py)) continue;
      checked_ += seen_[Index(px, py)];
      strokes_ += stroke_[Index(px, py)];
    }
  }
  std::vector<Grab> failed;
  for (Grab& g : suspects_) {
    std::vector<BadPixel> bad;
    for (const BadPixel& b : g.black) {
      if (after.WhiteAt(b.x, b.y)) bad.push_back(b);
    }
    if (bad.empty()) continue;
    g.black = std::move(bad);
    failed.push_back(std::move(g));
  }
  return failed;
}

// Counts black pixels in every kSolid x kSolid square with a summed-area
// table, then marks the pixels of each all-black square.
std::vector<std::uint8_t> SolidBlack(const Picture& p) {
  const std::size_t w = static_cast<std::size_t>(std::max(p.width, 0));
  const std::size_t h = static_cast<std::size_t>(std::max(p.height, 0));
  std::vector<std::uint8_t> out(w * h, 0);
  if (p.pixels.size() != w * h || p.width < kSolid || p.height < kSolid) return out;
  std::vector<std::uint32_t> sum((w + 1) * (h + 1),
                                 0);   // black pixels above and left of each corner
  for (std::size_t y = 0; y < h; ++y) {
    std::uint32_t row = 0;
    for (std::size_t x = 0; x < w; ++x) {
      row += (p.pixels[y * w + x] & kRgbMask) == kBlack ? 1u : 0u;
      sum[(y + 1) * (w + 1) + x + 1] = sum[y * (w + 1) + x + 1] + row;
    }
  }
  const std::size_t k = kSolid;
  for (std::size_t y = 0; y + k <= h; ++y) {
    for (std::size_t x = 0; x + k <= w; ++x) {
      const std::uint32_t n = sum[(y + k) * (w + 1) + x + k] - sum[y * (w + 1) + x + k] -
                              sum[(y + k) * (w + 1) + x] + sum[y * (w + 1) + x];
      if (n != k * k) continue;
      for (std::size_t yy = y; yy < y + k; ++yy)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(yy * w + x), k, 1);
    }
  }
  return out;
}

}   // namespace desktop
