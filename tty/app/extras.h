// What the program adds around the system, beyond what its window
// procedure does: the picture menu on the LCD, the remembered window and
// the link-status strip.
// The program's main() calls this before WinMain; tests call it to see the
// program as it runs.
#pragma once

// Hands the platform the LCD's rectangle (lcdBoarderRect) for the picture
// menu of the main window's class, has the main window's place kept in
// TLRXWND.INI, and asks for the link-status strip under the main window.
void SetUpProgramExtras();
