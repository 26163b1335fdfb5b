// The picture menu's hook into default processing, and its test answers
// (private to the platform: the program uses picture.h, tests testing.h).
#pragma once

#include <string>

#include "platform/types.h"

enum class PictureMenuChoice { Dismiss, Copy, Save };

// Called by DefWindowProc for WM_RBUTTONUP (lParam: the client point):
// opens the picture menu and carries out the choice when the point is
// inside the area on a window of the class. True when the menu was opened.
bool platform_picture_menu(HWND hWnd, LPARAM lParam);
// The same for a context menu asked for from the keyboard: at the middle of
// the area. True when the menu was opened.
bool platform_picture_menu_at_middle(HWND hWnd);

void platform_answer_picture_menu(PictureMenuChoice choice);
void platform_answer_save_dialog(const std::string& path);
int platform_picture_menus_shown();
