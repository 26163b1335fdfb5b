// Graphics primitives and clipping, drawn into myDC during a paint.
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"
#include "platform/types.h"

extern RECT lcdClipRect;      // where text clips itself; empty until the first reset
extern RECT oldLcdClipRect;   // clip window kept by save_window

int draw_line(CGI_Point start, CGI_Point end);
int fill_rect(CGI_Point bl_pt, CGI_Point tr_pt);
int invert_rect(CGI_Point bl_pt, CGI_Point tr_pt);
int clear_screen(std::int16_t state);
int init_window();
int set_window(CGI_Point bl_pt, CGI_Point tr_pt);
int save_window();
int restore_window();
