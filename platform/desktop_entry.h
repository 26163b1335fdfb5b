// The desktop entry the program's windows belong to. On Wayland the
// compositor finds a window's desktop entry, and so its name and icon in
// the task bar, by the window's app id, which is this name; without it Qt
// sends the program's file name, which names no entry.
#pragma once

// `id` is the entry's file name without ".desktop" ("org.tellurix.Tellurix").
// Called before PlatformRun, it holds for every window.
void SetDesktopEntryName(const char* id);
