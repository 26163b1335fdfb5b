// The string parameter of a text element: the characters between SOS and
// ST, read into temp_str and handed to the text output.
#include "cgiin/cgi_cursor.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "windraw/text.h"

unsigned char temp_str[CGI_TEMP_STR_SIZE];

namespace {

constexpr unsigned char kFirstNonText = 0x80;   // bytes from here up are never text
constexpr std::int16_t kDrawPath = 1;

}   // namespace

int cgi_extract_string(const unsigned char* buf) {
  int count = 0;
  bool inside = false;
  for (;;) {
    unsigned char b = cgi_record_byte(buf);
    if (b == 0 || b == CGI_ST || count >= CGI_MAX_STRING) break;
    if (b == CGI_SOS) {
      inside = true;
      ++cgi_ptr;
      // The byte right after SOS is data even when it is ST (then dropped).
      b = cgi_record_byte(buf);
      if (b == 0) break;
    }
    if (inside && b < kFirstNonText) temp_str[count++] = b;
    ++cgi_ptr;
  }
  temp_str[count] = 0;
  if (cgi_display_enable != 0 && cgi_text_enable != 0) draw_string(temp_str, kDrawPath);
  return 0;
}
