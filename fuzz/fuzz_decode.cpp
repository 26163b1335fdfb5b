// Arbitrary received lines through the line unescaper and the dispatcher.
// Whatever arrives, nothing may read or write outside a buffer (the
// sanitizers watch that), the cursor must stay inside its record, and the
// bundle indices must keep selecting a row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"

namespace {

constexpr std::size_t kMaxLine = 2000;   // the line collector keeps at most this many characters

void check(bool ok) {
  if (!ok) std::abort();
}

bool indexOk(std::int16_t index) { return index >= 0 && index < CGI_BUNDLES; }

// Carries out one record and checks what every element must leave behind.
void decodeAndCheck(unsigned char* buf, std::size_t record_len) {
  char name[CGI_NAME_SIZE];
  const std::int16_t result = cgi_decode(buf, name);
  check(result == 0 || result == -1);
  check(cgi_ptr <= record_len);
  check(std::memchr(name, 0, sizeof name) != nullptr);
  check(indexOk(line_index) && indexOk(marker_index) && indexOk(text_index) && indexOk(fill_index));
  check(std::strlen(reinterpret_cast<const char*>(temp_str)) <= CGI_MAX_STRING);
  check(touch_delay >= 1 && touch_delay <= 99);
}

bool g_started = false;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!g_started) {
    init_bundles();
    g_started = true;
  }
  // A line as the collector hands it over: no NUL inside, bounded, NUL
  // terminated, in a buffer that ends right there.
  std::size_t n = size < kMaxLine ? size : kMaxLine;
  const void* nul = std::memchr(data, 0, n);
  if (nul != nullptr) n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
  std::vector<unsigned char> line(n + 1, 0);
  std::memcpy(line.data(), data, n);

  const int unpacked = unpack_string(line.data());
  const std::size_t record_len = std::strlen(reinterpret_cast<const char*>(line.data()));
  check(unpacked == 0 || unpacked == -1);
  check(record_len <= CGI_MAX_RECORD);
  if (unpacked != 0) check(record_len == 0);
  decodeAndCheck(line.data(), record_len);

  // The raw bytes as a record too: the dispatcher may be handed any
  // NUL-terminated buffer, longer than a record can be.
  std::vector<unsigned char> raw(n + 1, 0);
  std::memcpy(raw.data(), data, n);
  decodeAndCheck(raw.data(), n);
  return 0;
}
