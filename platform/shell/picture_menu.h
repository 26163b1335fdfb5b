// The picture menu's test answers (private to the platform: the program
// uses picture.h, tests testing.h). SetPictureMenu hands the menu itself to
// default processing through the shell hooks (window/shell_hooks.h).
#pragma once

#include <string>

#include "platform/types.h"

enum class PictureMenuChoice { Dismiss, Copy, Save };

void platform_answer_picture_menu(PictureMenuChoice choice);
void platform_answer_save_dialog(const std::string& path);
int platform_picture_menus_shown();
