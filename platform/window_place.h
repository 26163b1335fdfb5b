// The main window's place kept between runs: its size and position are
// written to a profile file of their own in the Windows directory when the
// window is destroyed, and taken again by the next run's CreateWindow where
// the program leaves the place to the platform (CW_USEDEFAULT). A saved
// position that no screen shows any more is ignored (the window then opens
// where the platform puts it, at the saved size if a screen holds it).
#pragma once

// Windows of class `className` keep their place in `fileName` (a bare
// file name in the Windows directory, never the program's own settings
// file). A null class name turns it off.
void RememberWindowPlace(const char* className, const char* fileName);
