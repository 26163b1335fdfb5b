// A renderer and lamp panel that draw nothing, for the fuzzers and the
// benchmarks: the dispatcher runs in full, its calls go nowhere.
#include "windraw/lamps.h"
#include "windraw/primitives.h"
#include "windraw/text.h"

int draw_line(CGI_Point, CGI_Point) { return 0; }
int fill_rect(CGI_Point, CGI_Point) { return 0; }
int invert_rect(CGI_Point, CGI_Point) { return 0; }
int clear_screen(std::int16_t) { return 0; }
int init_window() { return 0; }
int set_window(CGI_Point, CGI_Point) { return 0; }
int save_window() { return 0; }
int restore_window() { return 0; }
int draw_string(const unsigned char*, std::int16_t) { return 0; }
int set_lamp(std::int16_t, std::int16_t) { return 0; }
