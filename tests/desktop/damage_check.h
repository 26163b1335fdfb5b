// The rule a resize is held to, on pictures read back from the X server:
// nothing the program draws while the window changes size is a black area
// where the settled picture before and the settled picture after are both
// white.
//
// A black area is a square of kSolid x kSolid black pixels or more. The
// LCD is scaled continuously and the panel's keys are laid out anew at
// each size, so a drag legitimately shows, for a frame, the line at a size
// in between or a key's caption at the size it had: thin black strokes on
// pixels white before and after. Nothing the program draws is thicker than
// its widest pen (a few pixels), so a black square is never part of a
// picture: it is a part of the window left unpainted on a black
// background. The strokes are counted and reported, not failed.
//
// Pictures are in window coordinates, pixel values 0x00RRGGBB; a point
// outside a picture is neither white nor black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

constexpr std::uint32_t kRgbMask = 0xFFFFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// The side of the smallest black area that fails: beyond the widest line
// or caption stroke the program draws at the window sizes the test uses
// (2 pixels), yet below the 10 pixels or so that a window's edge moves in
// one step of the test's drags.
constexpr int kSolid = 5;

// A rectangle of the window's pixels as read back.
struct Picture {
  int x = 0, y = 0;                    // its top left in window pixels
  int width = 0, height = 0;           // pixels; 0 when nothing was read
  std::vector<std::uint32_t> pixels;   // width * height, rows top to bottom

  bool Has(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  std::uint32_t At(int px, int py) const {
    return pixels[static_cast<std::size_t>(py - y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(px - x)] &
           kRgbMask;
  }
  bool WhiteAt(int px, int py) const { return Has(px, py) && At(px, py) == kWhite; }
  bool BlackAt(int px, int py) const { return Has(px, py) && At(px, py) == kBlack; }
};

// A pixel that broke the rule, in one read-back.
struct BadPixel {
  int x = 0, y = 0;   // window pixels
};

// One read-back of a damaged rectangle during the resize, with what of it
// is still to be judged against the "after" picture.
struct Grab {
  std::string step;              // which request of the resize it followed
  Picture picture;               // the damaged rectangle, clipped to the window
  std::vector<BadPixel> black;   // in a black area, where "before" was white
};

// Everything judged during one resize: a window-sized field of what was
// seen, filled grab by grab, then judged once "after" is known.
class ResizeCheck {
 public:
  // `before`: the whole window settled at the start size.
  explicit ResizeCheck(Picture before);

  // Takes in one read-back; keeps the picture only when it may fail.
  void Add(const std::string& step, Picture picture);

  // Judges every read-back against `after`, the whole window settled at
  // the final size. Returns the grabs that failed, each with its bad
  // pixels only.
  std::vector<Grab> Judge(const Picture& after);

  long Grabs() const { return grabs_; }
  // Read-back pixels white before and after (only after Judge).
  long PixelsChecked() const { return checked_; }
  // Of those, black in thin strokes, allowed (only after Judge).
  long StrokePixels() const { return strokes_; }
  const Picture& Before() const { return before_; }

 private:
  std::size_t Index(int px, int py) const {
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(fieldW_) +
           static_cast<std::size_t>(px);
  }

  Picture before_;
  int fieldW_ = 0, fieldH_ = 0;         // the field covers the "before" picture
  std::vector<std::uint32_t> seen_;     // read-back pixels there, before white
  std::vector<std::uint32_t> stroke_;   // of those, black outside any black area
  std::vector<Grab> suspects_;
  long grabs_ = 0;
  long checked_ = 0;
  long strokes_ = 0;
};

// The pixels of `p` that lie in a square of kSolid x kSolid black pixels,
// one flag per pixel in `p`'s row order.
std::vector<std::uint8_t> SolidBlack(const Picture& p);

}   // namespace desktop
