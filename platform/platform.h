// The platform layer: the window, drawing, profile and serial services that
// the system calls, with the names and semantics it relies on, implemented
// on Qt 6 in this folder. Nothing outside platform/ sees Qt; nothing in
// platform/ knows the system's elements.
//
// Index of the interface (one header per area):
//   types.h     handles, structures, message and flag values
//   messages.h  the message queue and window procedures
//   windows.h   classes, windows, words, properties, focus, timers, accessible names
//   paint.h     update regions, BeginPaint/EndPaint
//   gdi.h       device contexts, pens, brushes, fonts, regions, drawing, text
//   kernel.h    local heap, profile files, version and memory, wsprintf, cursors
//   menus.h     menus, accelerators, message boxes, string table, icons, bitmaps
//   dialogs.h   modal dialogs from templates, their controls, combo box messages
//   comm.h      the serial port
//
// The test hooks are not part of it: platform/testing/testing.h, in a
// library of their own that only tests, benchmarks and fuzz targets link.
#pragma once

#include "platform/comm.h"
#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/types.h"
#include "platform/windows.h"
