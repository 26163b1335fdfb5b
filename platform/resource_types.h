// Resource records: menus, accelerator tables, string tables, dialog
// templates, bitmaps and icons as plain data, the way a program's resource
// script describes them.
//
// The program defines its tables (resources/) and hands them to the platform
// once with RegisterResources before it creates its windows; LoadString,
// LoadAccelerators, GetMenu and the class menu of CreateWindow then look
// resources up by their integer id there. The platform knows nothing of what
// the items mean: it shows texts, matches keys and sends command numbers.
#pragma once

#include <cstdint>

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Menus: one menu is a flat list of rows; a popup opens with MENU_POPUP and
// runs to its MENU_END, so the rows nest like the script they came from.
// ---------------------------------------------------------------------------
enum MenuRowKind : BYTE {
  MENU_ITEM = 0,        // a command item: text and command id
  MENU_SEPARATOR = 1,   // a line between items; text and id unused
  MENU_POPUP = 2,       // opens a popup named by text; id unused
  MENU_END = 3,         // closes the innermost open popup
};

struct MENUROW {
  MenuRowKind kind;
  UINT id;            // WM_COMMAND wParam of a MENU_ITEM, 0..65535
  const char* text;   // "&" marks the mnemonic; after a tab: the accelerator hint
  UINT flags;         // initial MF_GRAYED | MF_DISABLED | MF_CHECKED bits
};

struct MENURESOURCE {
  UINT id;   // resource id (MAKEINTRESOURCE)
  const MENUROW* rows;
  int count;
};

// ---------------------------------------------------------------------------
// Accelerators: a virtual key with its shift state gives a command.
// ---------------------------------------------------------------------------
inline constexpr BYTE FVIRTKEY = 0x01;    // key is a virtual key (the only kind we support)
inline constexpr BYTE FNOINVERT = 0x02;   // no menu flash (we never flash)
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCELROW {
  BYTE fVirt;   // FVIRTKEY with FSHIFT / FCONTROL / FALT as required
  WORD key;     // virtual key
  WORD cmd;     // WM_COMMAND wParam
};

struct ACCELRESOURCE {
  UINT id;
  const ACCELROW* rows;
  int count;
};

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------
struct STRINGROW {
  UINT id;
  const char* text;
};

// ---------------------------------------------------------------------------
// Dialog templates: a caption, a font, a frame in dialog units, and one row
// per control. Dialog units are converted to pixels with the dialog font's
// average character size (x: a quarter of its width, y: an eighth of its
// height), as the old desktop did.
// ---------------------------------------------------------------------------
enum DialogItemKind : BYTE {
  DLGITEM_GROUPBOX = 0,        // a framed group with its title; no input
  DLGITEM_TEXT = 1,            // a label; SS_LEFT / SS_RIGHT / SS_CENTER in style
  DLGITEM_FRAME = 2,           // a thin horizontal or vertical line (SS_BLACKRECT)
  DLGITEM_ICON = 3,            // an icon picture: the icon text names (MAKEINTRESOURCE),
                               // else the owner's class icon; sized to the icon
  DLGITEM_COMBOBOX = 4,        // a drop-down list of strings (CBS_DROPDOWNLIST); cy is
                               // the dropped list's height, the box is as tall as its font
  DLGITEM_PUSHBUTTON = 5,      // a push button
  DLGITEM_DEFPUSHBUTTON = 6,   // the default push button (Enter presses it)
};

struct DLGITEMROW {
  DialogItemKind kind;
  int id;                      // control id; -1 for controls nobody asks for
  const char* text;            // "&" marks the mnemonic; null for none
  std::int16_t x, y, cx, cy;   // dialog units, relative to the client area
  LONG style;                  // extra style bits of the kind (SS_RIGHT, ...); combo boxes
                               // and push buttons are tab stops whatever it says
};

struct DIALOGRESOURCE {
  UINT id;                     // resource id (MAKEINTRESOURCE)
  LONG style;                  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME ...
  std::int16_t x, y, cx, cy;   // dialog units; x, y from the owner's client origin
  const char* caption;
  const char* faceName;     // the dialog font ("Helv")
  std::int16_t pointSize;   // its size in points
  const DLGITEMROW* items;
  int count;
};

// ---------------------------------------------------------------------------
// Pictures: a bitmap is a pixel map in text, one string per row from the
// top, one character per pixel naming a palette entry ('0'..'9', 'A'..'F').
// An icon is a bitmap shown at a smaller size: every pixel of the icon is
// the pixel at the same relative place in the bitmap's rows.
// ---------------------------------------------------------------------------
struct BITMAPRESOURCE {
  UINT id;
  int width, height;         // pixels; every row string is exactly width long
  const char* const* rows;   // height rows
  const COLORREF* palette;   // 16 entries
};

struct ICONRESOURCE {
  UINT id;
  UINT bitmapId;   // the bitmap it is drawn from
  int size;        // pixels, square; a whole divisor of the bitmap's sides
};

// ---------------------------------------------------------------------------
// The whole set of a program
// ---------------------------------------------------------------------------
struct RESOURCETABLES {
  const MENURESOURCE* menus;
  int menuCount;
  const ACCELRESOURCE* accelerators;
  int acceleratorCount;
  const STRINGROW* strings;
  int stringCount;
  const DIALOGRESOURCE* dialogs;
  int dialogCount;
  const BITMAPRESOURCE* bitmaps;
  int bitmapCount;
  const ICONRESOURCE* icons;
  int iconCount;
};

// Makes the tables the ones every resource lookup uses from now on. The
// tables must outlive the program's windows (static data); a second call
// replaces the first. Null makes every lookup fail.
void RegisterResources(const RESOURCETABLES* tables);
