// What the program's entry does around the Qt application, so that it
// starts and ends as a good desktop tool does: a display that cannot be
// opened ends it with one line and status 1 (not Qt's abort), and SIGTERM,
// SIGINT and SIGHUP end it cleanly, with every serial port put back as it
// was found.
//
// Platform-internal: called by the platform's entry only, and by tests.
#pragma once

// Before the Qt application is made: from here until
// platform_display_opened, a failure to start Qt's window system writes
// "cannot open the display ...; run it in a desktop session, or under
// xvfb-run" on standard error and ends the process with status 1. Qt's
// other messages meanwhile are held back, and passed on when the display
// opened.
void platform_expect_display();
void platform_display_opened();

// Once the Qt application exists: SIGTERM, SIGINT and SIGHUP, whenever the
// program next waits for anything (a message, a box, serial data), close
// every open port (DTR dropped, the device's termios settings put back,
// the lock let go) and end the program with that signal, without asking
// anything. SIGQUIT drops DTR and puts each device's termios back at once,
// from its handler, and then ends the program with its core dump, as the
// signal's default does. Calling it again changes nothing.
void platform_end_on_signals();
// Closes every open serial port as the program's end does: DTR dropped,
// then the port closed, which puts the device's settings back.
void platform_close_ports_for_exit();
