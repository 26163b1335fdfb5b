// Recording stand-in for the renderer and lamp operations the dispatcher
// calls (see recorder.h).
#include "tests/codec/recorder.h"

#include <string>

#include "cgiin/cgi_decode.h"
#include "windraw/lamps.h"
#include "windraw/primitives.h"
#include "windraw/text.h"

namespace {

// Defines the drawing, window and lamp functions at global scope, so that each appends its name
// and arguments as one string to a shared log and returns 0. The window calls also move a modelled
// clip window and one saved copy of it. All of this is process-wide state, so a test that skips
// reset() sees what the one before it left.
constexpr codec_test::ClipWindow kWholeLcd = {{0, 0}, {320, 240}};

std::vector<std::string> g_calls;
codec_test::ClipWindow g_clip = kWholeLcd;
// One slot, not a stack: a second save_window overwrites the first, and a restore with no save
// gives the whole LCD.
codec_test::ClipWindow g_saved_clip = kWholeLcd;
bool g_text_clip_reset = false;

std::string Pt(CGI_Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }

int Log(std::string call) {
  g_calls.push_back(std::move(call));
  return 0;
}

}   // namespace

namespace codec_test {

std::vector<std::string>& calls() { return g_calls; }
ClipWindow& clip_window() { return g_clip; }
bool text_clip_reset() { return g_text_clip_reset; }

void reset() {
  g_calls.clear();
  g_clip = kWholeLcd;
  g_saved_clip = kWholeLcd;
  g_text_clip_reset = false;
}

}   // namespace codec_test

int draw_line(CGI_Point start, CGI_Point end) {
  return Log("draw_line(" + Pt(start) + " " + Pt(end) + ")");
}
int fill_rect(CGI_Point bl_pt, CGI_Point tr_pt) {
  return Log("fill_rect(" + Pt(bl_pt) + " " + Pt(tr_pt) + ")");
}
int invert_rect(CGI_Point bl_pt, CGI_Point tr_pt) {
  return Log("invert_rect(" + Pt(bl_pt) + " " + Pt(tr_pt) + ")");
}
int clear_screen(std::int16_t state) { return Log("clear_screen(" + std::to_string(state) + ")"); }
int init_window() {
  // Only the flag changes here; g_clip keeps whatever set_window last gave it.
  g_text_clip_reset = true;
  return Log("init_window()");
}
int set_window(CGI_Point bl_pt, CGI_Point tr_pt) {
  g_clip = {bl_pt, tr_pt};
  return Log("set_window(" + Pt(bl_pt) + " " + Pt(tr_pt) + ")");
}
int save_window() {
  g_saved_clip = g_clip;
  return Log("save_window()");
}
int restore_window() {
  g_clip = g_saved_clip;
  return Log("restore_window()");
}
int draw_string(const unsigned char* string, std::int16_t path) {
  // The position and text bundle are no arguments: they are read from globals at the moment of the
  // call.
  return Log("draw_string(" + std::string(reinterpret_cast<const char*>(string)) + "," +
             std::to_string(path) + ") at " + Pt(pen_point) + " text " +
             std::to_string(text_index));
}
int set_lamp(std::int16_t lamp, std::int16_t state) {
  return Log("set_lamp(" + std::to_string(lamp) + "," + std::to_string(state) + ")");
}
