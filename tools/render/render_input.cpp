// The render tool's input and line collection (see render_input.h).
#include "tools/render/render_input.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cgiin/cgi_params.h"
#include "input/input_file.h"
#include "platform/capture_format.h"

namespace demo {
namespace {

constexpr std::size_t kMaxLine = 2000;   // characters the program keeps of one line

// Cuts bytes into blocks of at most kMaxBlock; `runs` as Block::lineRuns,
// for the whole of bytes.
void append(std::vector<Block>* blocks, const std::string& bytes,
            const std::vector<std::pair<std::size_t, int>>& runs) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); i += kMaxBlock) {
    Block b;
    const std::size_t n = std::min(kMaxBlock, bytes.size() - i);
    b.bytes = bytes.substr(i, n);
    while (run + 1 < runs.size() && runs[run + 1].first <= i) ++run;
    b.lineRuns.emplace_back(0, runs[run].second);
    for (std::size_t r = run + 1; r < runs.size() && runs[r].first < i + n; ++r) {
      b.lineRuns.emplace_back(runs[r].first - i, runs[r].second);
    }
    blocks->push_back(std::move(b));
  }
}

}   // namespace

bool ReadInput(const std::string& text, const std::string& name, std::vector<Block>* blocks,
               std::string* error, std::string* warning) {
  blocks->clear();
  if (warning != nullptr) warning->clear();
  // Element lines start with "$"; a "#" first is a capture's header, and
  // one this reader does not know is refused there, not drawn as elements.
  if (platform_capture::StartsLikeCapture(text)) {
    std::vector<platform_capture::Record> records;
    std::vector<int> lines;
    if (!platform_capture::ParseCapture(text, name, &records, error, &lines, warning)) return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].kind != platform_capture::Kind::Received) continue;
      append(blocks, records[i].bytes, {{0, lines[i]}});
    }
    return true;
  }
  std::vector<std::pair<std::size_t, int>> runs{{0, 1}};
  int line = 1;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n'))
      runs.emplace_back(i + 1, ++line);
  }
  append(blocks, text, runs);
  return true;
}

int Block::LineAt(std::size_t offset) const {
  // The last run that begins at or before offset.
  auto it = std::upper_bound(
      lineRuns.begin(), lineRuns.end(), offset,
      [](std::size_t o, const std::pair<std::size_t, int>& r) { return o < r.first; });
  return it == lineRuns.begin() ? 0 : std::prev(it)->second;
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
    if (line_.empty()) continue;
    unsigned char buf[kMaxLine + 1];
    std::memcpy(buf, line_.data(), line_.size());
    buf[line_.size()] = 0;
    line_.clear();
    if (unpack_string(buf) == 0) {
      inputFileAppend(buf);
      ++appended_;
    } else {
      ++skipped_;
      report_(block.LineAt(i));
    }
  }
  paint_();
}

}   // namespace demo
