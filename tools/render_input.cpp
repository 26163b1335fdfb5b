// The render tool's input and line collection (see render_input.h).
#include "tools/render_input.h"

#include <cstring>

#include "cgiin/cgi_params.h"
#include "input/input_file.h"
#include "platform/capture_format.h"

namespace demo {
namespace {

// Input text becomes blocks of bytes, each byte paired with its line number in the file, and the
// blocks are then joined back into lines for decoding. ReadInput fills the blocks, and Feed must
// get them in order, because an unfinished line waits in line_ for the next block.
constexpr std::size_t kMaxLine = 2000;   // characters the program keeps of one line

// lines needs one entry per byte. 4500 bytes give blocks of 2000, 2000 and 500; empty input gives
// none.
void append(std::vector<Block>* blocks, const std::string& bytes, const std::vector<int>& lines) {
  for (std::size_t i = 0; i < bytes.size(); i += kMaxBlock) {
    Block b;
    const std::size_t n = std::min(kMaxBlock, bytes.size() - i);
    b.bytes = bytes.substr(i, n);
    b.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(i),
                   lines.begin() + static_cast<std::ptrdiff_t>(i + n));
    blocks->push_back(std::move(b));
  }
}

}  // namespace

bool ReadInput(const std::string& text, const std::string& name, std::vector<Block>* blocks,
               std::string* error) {
  blocks->clear();
  if (platform_capture::LooksLikeCapture(text)) {
    std::vector<platform_capture::Record> records;
    std::vector<int> lines;
    if (!platform_capture::ParseCapture(text, name, &records, error, &lines)) return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].kind != platform_capture::Kind::Received) continue;
      append(blocks, records[i].bytes, std::vector<int>(records[i].bytes.size(), lines[i]));
    }
    return true;
  }
  std::vector<int> lines(text.size());
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    lines[i] = line;
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  append(blocks, text, lines);
  return true;
}

Collector::Collector(std::function<void(int)> report, std::function<void()> paint)
    : report_(std::move(report)), paint_(std::move(paint)) {}

void Collector::Feed(const Block& block) {
  for (std::size_t i = 0; i < block.bytes.size(); ++i) {
    const char c = block.bytes[i];
    if (c == '\0') continue;
    if (c != '\r' && c != '\n') {
      if (line_.size() < kMaxLine) line_.push_back(c);
      continue;
    }
    // Also drops the LF of a CRLF, even when it opens the next block.
    if (line_.empty()) continue;
    unsigned char buf[kMaxLine + 1];
    std::memcpy(buf, line_.data(), line_.size());
    // line_ holds at most kMaxLine characters, so the terminator fits.
    buf[line_.size()] = 0;
    line_.clear();
    if (unpack_string(buf) == 0) {
      inputFileAppend(buf);
      ++appended_;
    } else {
      ++skipped_;
      report_(block.lines[i]);
    }
  }
  paint_();
}

}  // namespace demo
