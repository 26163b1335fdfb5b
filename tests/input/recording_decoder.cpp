// Recording stand-in for cgi_decode (see recording_decoder.h).
#include "tests/input/recording_decoder.h"

#include <cstring>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_state.h"

namespace input_test {

std::vector<std::string> decodedRecords;
std::size_t longestDecoded = 0;

std::vector<std::string> stateCalls;

std::vector<std::string> TakeStateCalls() {
  std::vector<std::string> out;
  out.swap(stateCalls);
  return out;
}

namespace {
void noteStateCall(const char* what) {
  stateCalls.push_back(std::string(what) + " " + std::to_string(decodedRecords.size()));
}
}   // namespace

std::vector<std::string> TakeDecoded() {
  std::vector<std::string> out;
  out.swap(decodedRecords);
  longestDecoded = 0;
  return out;
}

}   // namespace input_test

std::int16_t cgi_decode(unsigned char* buf, char* buf2) {
  // The replay buffer is 256 bytes: a record that reached it without its NUL
  // within that bound would show up here (and ASan would see the over-read).
  const std::size_t length = std::strlen(reinterpret_cast<const char*>(buf));
  input_test::decodedRecords.emplace_back(reinterpret_cast<const char*>(buf), length);
  if (length > input_test::longestDecoded) input_test::longestDecoded = length;
  std::strcpy(buf2, "RECORDED");   // the name buffer must take a name
  return 0;
}

void cgi_save_state(CGI_State*) { input_test::noteStateCall("save"); }
void cgi_restore_state(const CGI_State*) { input_test::noteStateCall("restore"); }
void cgi_restore_startup_state() { input_test::noteStateCall("startup"); }
