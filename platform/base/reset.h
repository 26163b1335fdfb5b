// The process's way to clear its state: every part of the platform that
// keeps state beyond its windows (ports, menus, caches, notes said once)
// registers a function that forgets it, and platform_reset_all runs them.
// Parts register by calling platform_add_reset_hook when they first keep
// something, never from a static initialiser (the link drops an
// initialiser that nothing references).
#pragma once

using PlatformResetHook = void (*)();

// Registering the same function twice adds it once.
void platform_add_reset_hook(PlatformResetHook hook);
// Runs every registered function, in the order they were registered.
void platform_reset_all();
