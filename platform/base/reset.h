// The process's way to clear its state: each part that keeps state of its
// own (ports, menus, profile caches, notes said once) registers a function
// that drops it, by an explicit call when it is first used, never by a
// static initialiser (the link's --gc-sections drops one that nothing
// references). Tests run them between cases.
#pragma once

// Registering the same function twice adds it once.
using PlatformResetHook = void (*)();
void platform_add_reset_hook(PlatformResetHook hook);
// Runs every registered function, in the order they were registered.
void platform_run_reset_hooks();
