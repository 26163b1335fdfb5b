// Diagnostics: the one line a user reads on standard error when something
// outside the program keeps it from working (a serial port that cannot be
// opened, a settings file that cannot be read or written, no display), with
// the fix where there is one. The system's own message boxes stay as they
// are; these lines come in addition, so the reason is never lost.
//
// Platform-internal: never included outside platform/, except by tests.
#pragma once

#include <string>

// Every line starts with the program's name, as command-line tools do.
inline constexpr char kDiagnosticPrefix[] = "tellurix: ";

// Writes kDiagnosticPrefix, the line (its control bytes escaped, see
// escaped.h) and a newline on standard error in one
// write (so lines of two processes sharing a terminal never interleave),
// and hands the line (without the prefix) to the observer, if one is set.
void platform_diagnose(const std::string& line);

// The one observer of diagnostic lines; null removes it.
using DiagnosticObserver = void (*)(const std::string& line);
void platform_observe_diagnostics(DiagnosticObserver observer);
