// Resource records: menus, accelerator tables and string tables as plain
// data, the way a program's resource script describes them.
//
// The program defines its tables (resources/) and hands them to the platform
// once with RegisterResources before it creates its windows; LoadString,
// LoadAccelerators, GetMenu and the class menu of CreateWindow then look
// resources up by their integer id there. The platform knows nothing of what
// the items mean: it shows texts, matches keys and sends command numbers.
#pragma once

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
  UINT id;              // WM_COMMAND wParam of a MENU_ITEM, 0..65535
  const char* text;     // "&" marks the mnemonic; after a tab: the accelerator hint
  UINT flags;           // initial MF_GRAYED | MF_DISABLED | MF_CHECKED bits
};

struct MENURESOURCE {
  UINT id;              // resource id (MAKEINTRESOURCE)
  const MENUROW* rows;
  int count;
};

// ---------------------------------------------------------------------------
// Accelerators: a virtual key with its shift state gives a command.
// ---------------------------------------------------------------------------
inline constexpr BYTE FVIRTKEY = 0x01;   // key is a virtual key (the only kind we support)
inline constexpr BYTE FNOINVERT = 0x02;  // no menu flash (we never flash)
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCELROW {
  BYTE fVirt;           // FVIRTKEY with FSHIFT / FCONTROL / FALT as required
  WORD key;             // virtual key
  WORD cmd;             // WM_COMMAND wParam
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
// The whole set of a program
// ---------------------------------------------------------------------------
struct RESOURCETABLES {
  const MENURESOURCE* menus;
  int menuCount;
  const ACCELRESOURCE* accelerators;
  int acceleratorCount;
  const STRINGROW* strings;
  int stringCount;
};

// Makes the tables the ones every resource lookup uses from now on. The
// tables must outlive the program's windows (static data); a second call
// replaces the first. Null makes every lookup fail.
void RegisterResources(const RESOURCETABLES* tables);
