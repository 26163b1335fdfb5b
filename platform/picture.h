// The picture of a window as a file or on the clipboard, and the small
// context menu that offers both for a part of a window (the LCD of the
// main window): "Copy picture" and "Save picture...".
//
// The menu hangs in default processing: a right click that a window
// procedure passes to DefWindowProc, inside the area handed over here, of
// a window of the class named here, opens it; so does the Menu key, at the
// area's middle. The menu and the file dialog run in the platform's modal
// loop, so the window keeps receiving, painting and flashing; nothing is
// sent as a message to the window.
#pragma once

#include <string>

#include "platform/types.h"

// Writes the pixels of `area` (client coordinates in device pixels,
// clipped to the client) of the window as a PNG file. False, with a reason
// in `error`, when the window or the area is empty or the file cannot be
// written.
bool SavePicture(HWND hWnd, const RECT& area, const std::string& path, std::string* error);
// Puts the same pixels on the clipboard as an image. False when there is
// nothing to copy.
bool CopyPicture(HWND hWnd, const RECT& area);

// Right clicks inside *clickArea on windows of class `className` open the
// picture menu, whose choices copy or save the pixels of *picture. Both
// are read at the moment of the click, so they follow the layout; the
// picture may be larger than the area that opens the menu (the LCD's
// margin belongs to its picture, but a click there is not on the LCD). A
// null area or class name turns the menu off.
void SetPictureMenu(const char* className, const RECT* picture, const RECT* clickArea);
