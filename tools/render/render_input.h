// The render tool's input: the host side of a capture (its rx records) or
// a plain file of element lines, cut into the blocks the program would
// read, each byte knowing the line of the file it came from.
//
// Then the same line collection the program does (NUL ignored, a line ends
// at CR or LF, at most 2000 characters kept of one line), with each
// completed line decoded by the element decoder: a line that decodes goes
// to the display list, one that does not is reported and skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// Bytes as the program would read them, at most kMaxBlock at a time.
struct Block {
  std::string bytes;
  // Where the bytes' lines in the input file (from 1) begin: (offset into
  // bytes, line), offsets ascending and the first 0. Kept as runs, not per
  // byte, so a large input costs little more than its bytes.
  std::vector<std::pair<std::size_t, int>> lineRuns;
  int LineAt(std::size_t offset) const;
};

inline constexpr std::size_t kMaxBlock = 2000;   // the program's largest read

// Cuts `text` (the whole input file) into blocks. A capture (it opens with
// the capture header) gives its rx records in order, each record's bytes
// on the record's line; a file whose first line does not start with "#" is
// element lines, whose line numbers count an LF, or a CR not followed by
// LF, as a line end. False with "NAME:LINE: what is wrong" for a malformed
// capture, and for a first line that starts with "#" but is no capture
// header this reader knows (another version, or mistyped): "NAME:1: not a
// capture ...". A capture cut short in its last record reads without it,
// and `warning` (may be null) says so.
bool ReadInput(const std::string& text, const std::string& name, std::vector<Block>* blocks,
               std::string* error, std::string* warning = nullptr);

// The line collector of the render tool. Feed it blocks; after each one it
// calls `paint` so that the records are replayed before the next block, as
// the program paints after each read.
class Collector {
 public:
  // report gets the file line of a line that does not decode.
  Collector(std::function<void(int line)> report, std::function<void()> paint);
  void Feed(const Block& block);
  int Appended() const { return appended_; }
  int Skipped() const { return skipped_; }

 private:
  std::function<void(int)> report_;
  std::function<void()> paint_;
  std::string line_;   // at most kMaxLine characters
  int appended_ = 0;
  int skipped_ = 0;
};

}   // namespace demo
