// The program's resource tables: menu 300, accelerator table 200 and the
// string table, and the call that hands them, with the dialogs, bitmaps and
// icons of the other files here, to the platform.
#include "platform/resource_types.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace {

// Menu 300. Texts are the menu's own; the tab separates the accelerator hint.
constexpr MENUROW kMainMenuRows[] = {
    // kind            id               text                          flags
    {MENU_POPUP, 0, "&File", 0},
    {MENU_ITEM, IDM_CONNECT, "&Connect\tShift+PgUp", 0},
    {MENU_ITEM, IDM_DISCONNECT, "&Disconnect\tShift+PgDn", 0},
    {MENU_SEPARATOR, 0, nullptr, 0},
    {MENU_ITEM, IDM_EXIT, "E&xit", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_POPUP, 0, "&Display", 0},
    {MENU_ITEM, IDM_SHOWBUTTONS, "&Show buttons", 0},
    {MENU_ITEM, IDM_SETTINGS, "Select &Port...", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_ITEM, IDM_ABOUT, "A&bout", 0},
};

constexpr MENURESOURCE kMenus[] = {
    {IDM_MAINMENU, kMainMenuRows, static_cast<int>(sizeof kMainMenuRows / sizeof kMainMenuRows[0])},
};

// Accelerators 200: virtual keys with Shift, no menu flash.
constexpr ACCELROW kMainAccelRows[] = {
    // flags                               key       command
    {FVIRTKEY | FSHIFT | FNOINVERT, VK_PRIOR, IDM_CONNECT},     // Shift+PgUp
    {FVIRTKEY | FSHIFT | FNOINVERT, VK_NEXT, IDM_DISCONNECT},   // Shift+PgDn
};

constexpr ACCELRESOURCE kAccelerators[] = {
    {IDA_MAINACCEL, kMainAccelRows,
     static_cast<int>(sizeof kMainAccelRows / sizeof kMainAccelRows[0])},
};

constexpr STRINGROW kStrings[] = {
    {IDS_NOTICE, "Remote display and control surface for the Brenmark host on a serial line."},
    {IDS_MODE_STANDARD, "Standard mode"},
    {IDS_MODE_ENHANCED, "386 Enhanced mode"},
    {IDS_MODE_WLO, "WLO Compatibilty mode"},   // sic: the wording shown to operators
    {IDS_MODE_UNDEF, "Undefined mode"},
    {IDS_COMPREFIX, "COM"},
};

const RESOURCETABLES kTables = {
    kMenus,           static_cast<int>(sizeof kMenus / sizeof kMenus[0]),
    kAccelerators,    static_cast<int>(sizeof kAccelerators / sizeof kAccelerators[0]),
    kStrings,         static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
    kTellurixDialogs, kTellurixDialogCount,
    kTellurixBitmaps, kTellurixBitmapCount,
    kTellurixIcons,   kTellurixIconCount,
};

}   // namespace

void RegisterTellurixResources() { RegisterResources(&kTables); }
