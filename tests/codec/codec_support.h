// Helpers shared by the codec tests: records written as hex, a fresh
// interpreter, and a snapshot of everything the interpreter keeps.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace codec_test {

// "20 4A 60 54" -> the bytes and a NUL (a record as the display list hands
// it over), in an allocation that ends at the NUL, so the sanitizer sees any
// read past it.
std::vector<unsigned char> record(const std::string& hex);
// "41 42" -> "\x41\x42", no NUL.
std::string bytes(const std::string& hex);
// "41 42" from bytes.
std::string hex(const unsigned char* data, std::size_t n);

// Start-up state: bundles and indices via init_bundles, display_mode 0,
// points (0, 0), an empty call log and the whole LCD as clip window.
void fresh_interpreter();

// Every interpreter variable that elements may change, by name ("line_index",
// "pen_point", ...), plus one entry per bundle row that differs from its
// start-up contents ("linebun[5]" -> "2 0 1"; tone rows list the changed
// values as "index=value"). Equal snapshots: nothing observable changed.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot();

}   // namespace codec_test
