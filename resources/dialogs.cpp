// Dialog templates 100 (About) and 101 (Port Settings), in dialog units of
// their 8-point "Helv" font.
#include "resources/resource_tables.h"

#include "resources/resource_ids.h"

namespace {

// Both templates share this face and the point size below. Their coordinates are measured in units
// of that font, so changing either constant rescales both dialogs.
constexpr char kDialogFace[] = "Helv";
constexpr std::int16_t kDialogPoints = 8;

// Port Settings.
constexpr DLGITEMROW kSettingsItems[] = {
    // kind                 id    text              x    y    cx   cy  style
    {DLGITEM_GROUPBOX, -1, "&COM Options:", 5, 9, 120, 38, 0},
    {DLGITEM_TEXT, -1, "&Port:", 12, 25, 40, 10, SS_RIGHT},
    {DLGITEM_COMBOBOX, 544, nullptr, 59, 24, 55, 35,
     CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP},
    {DLGITEM_DEFPUSHBUTTON, IDOK, "Ok", 141, 12, 40, 14, WS_TABSTOP},
    {DLGITEM_PUSHBUTTON, IDCANCEL, "Cancel", 141, 32, 40, 14, WS_TABSTOP},
};

// About. The texts with conversions are the formats the About box fills in.
constexpr DLGITEMROW kAboutItems[] = {
    // kind                 id    text                           x    y   cx   cy  style
    {DLGITEM_ICON, 528, nullptr, 10, 5, 18, 20, SS_ICON},
    {DLGITEM_TEXT, 529, "Microsoft Windows v.%d.%d", 45, 5, 127, 10, SS_LEFT},
    {DLGITEM_TEXT, 530, "TLRX  v.%02d.%02d.%03d", 45, 15, 120, 10, SS_LEFT},
    {DLGITEM_TEXT, 531, "", 45, 35, 145, 20, SS_LEFT},
    {DLGITEM_FRAME, -1, nullptr, 45, 60, 172, 1, SS_BLACKRECT},
    {DLGITEM_TEXT, 532, "386 Enhanced Mode", 45, 65, 150, 10, SS_LEFT},
    {DLGITEM_TEXT, -1, "Memory:", 45, 75, 70, 10, SS_LEFT},
    {DLGITEM_TEXT, 533, "%lu KB Free", 120, 75, 74, 10, SS_LEFT},
    {DLGITEM_DEFPUSHBUTTON, IDOK, "OK", 177, 5, 40, 14, WS_TABSTOP},
    {DLGITEM_TEXT, -1, "System Resources:", 45, 85, 70, 10, SS_LEFT},
    {DLGITEM_TEXT, 534, "%d%%", 120, 85, 74, 10, SS_LEFT},
};

template <typename T, int N>
constexpr int countOf(const T (&)[N]) {
  return N;
}

}   // namespace

const DIALOGRESOURCE kTellurixDialogs[] = {
    {IDD_ABOUT, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 25, 220, 100,
     "About Tellurix", kDialogFace, kDialogPoints, kAboutItems, countOf(kAboutItems)},
    {IDD_SETTINGS, WS_POPUP | WS_CAPTION, 25, 20, 202, 68, "Port Settings...", kDialogFace,
     kDialogPoints, kSettingsItems, countOf(kSettingsItems)},
};
// Follows the table's definition because countOf needs the complete array type; with two rows it
// gives 2.
const int kTellurixDialogCount = countOf(kTellurixDialogs);
