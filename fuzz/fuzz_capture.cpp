// Arbitrary files through the capture reader, as the demo host and the
// render tool meet them (a capture is a file from outside: edited by hand,
// cut short, or not a capture at all), and arbitrary bytes through a
// record and back.
//
// Invariants: nothing reads outside a buffer (the sanitizers); a capture
// that reads has its times in order, and each of its records written again
// reads back as itself; one that does not names its file and a line that
// the file has; any bytes written as a record come back exactly, on one
// line of printable characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture_format.h"

namespace {

constexpr char kName[] = "f.cap";

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_capture: %s\n", what);
    std::abort();
  }
}

void checkCapture(std::string_view text) {
  std::vector<platform_capture::Record> records;
  std::vector<int> lines;
  std::string error;
  if (!platform_capture::ParseCapture(text, kName, &records, &error, &lines)) {
    // "f.cap:LINE: why", LINE within the file.
    const std::string prefix = std::string(kName) + ":";
    check(error.rfind(prefix, 0) == 0, "an error that does not name the file");
    const long line = std::strtol(error.c_str() + prefix.size(), nullptr, 10);
    long fileLines = 1;
    for (char c : text) fileLines += c == '\n';
    check(line >= 1 && line <= fileLines, "an error on a line the file does not have");
    check(error.find(": ", prefix.size()) != std::string::npos, "an error without its reason");
    return;
  }
  check(records.size() == lines.size(), "a record without its line");
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const platform_capture::Record& r = records[i];
    check(r.ms >= last, "time goes back in a capture that read");
    last = r.ms;
    check(i == 0 || lines[i] > lines[i - 1], "line numbers out of order");
    std::string line = platform_capture::FormatRecord(r);
    check(!line.empty() && line.back() == '\n', "a record without its line end");
    line.pop_back();
    platform_capture::Record back;
    std::string why;
    check(platform_capture::ParseLine(line, &back, &why) == 1, "a written record does not read");
    check(back.ms == r.ms && back.kind == r.kind && back.bytes == r.bytes &&
              back.errorWord == r.errorWord,
          "a written record reads back otherwise");
  }
}

void checkBytes(std::string_view bytes) {
  if (bytes.empty()) return;   // a data record always holds bytes
  platform_capture::Record r;
  r.kind = platform_capture::Kind::Received;
  r.bytes = std::string(bytes);
  std::string line = platform_capture::FormatRecord(r);
  line.pop_back();
  for (char c : line) check(c >= 0x20 && c <= 0x7E, "a record line with a control byte");
  platform_capture::Record back;
  std::string why;
  check(platform_capture::ParseLine(line, &back, &why) == 1, "written bytes do not read");
  check(back.bytes == r.bytes, "written bytes read back otherwise");
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkCapture(text);
  // The same body behind the header, so that the records themselves are
  // reached whatever the input's first line.
  checkCapture(std::string(platform_capture::kHeader) + "\n" + std::string(text));
  checkBytes(text);
  return 0;
}
