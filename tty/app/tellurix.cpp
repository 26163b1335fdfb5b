// The program tellurix. Its main() lives in the platform (platform/entry.cpp:
// it creates the Qt application and calls WinMain of tty/winmain.cpp), so
// this file only gives the executable a source of its own.
