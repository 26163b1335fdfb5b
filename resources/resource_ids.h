// Numbers of the program's resources and menu commands, shared by the
// tables in this folder and the code that loads and answers them.
#pragma once

// Resources
inline constexpr unsigned IDM_MAINMENU = 300;    // the main window's class menu
inline constexpr unsigned IDA_MAINACCEL = 200;   // accelerators of the message loop
inline constexpr unsigned IDI_TTYICON = 400;     // class icon: the unit at 32 x 32
inline constexpr unsigned IDB_UNIT = 500;        // About box picture
inline constexpr unsigned IDD_ABOUT = 100;       // About dialog template
inline constexpr unsigned IDD_SETTINGS = 101;    // Port Settings dialog template

// Menu commands (WM_COMMAND wParam)
inline constexpr unsigned IDM_SHOWBUTTONS = 101;
inline constexpr unsigned IDM_CONNECT = 256;
inline constexpr unsigned IDM_DISCONNECT = 257;
inline constexpr unsigned IDM_EXIT = 258;
inline constexpr unsigned IDM_SETTINGS = 259;
inline constexpr unsigned IDM_ABOUT = 260;

// String table
inline constexpr unsigned IDS_NOTICE = 768;   // notice line of the About box
inline constexpr unsigned IDS_MODE_STANDARD = 769;
inline constexpr unsigned IDS_MODE_ENHANCED = 770;
inline constexpr unsigned IDS_MODE_WLO = 771;
inline constexpr unsigned IDS_MODE_UNDEF = 772;
inline constexpr unsigned IDS_COMPREFIX = 784;   // "COM": port-name prefix

// Hands the tables of this folder to the platform (RegisterResources). Safe
// to call more than once.
void RegisterTellurixResources();
