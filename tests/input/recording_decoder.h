// A stand-in for the element dispatcher that records every record the
// display list replays, so tests see exactly what a paint would draw, and
// every save and restore of the interpreter's state it asks for.
#pragma once

#include <string>
#include <vector>

namespace input_test {

// One string per cgi_decode call, the record's bytes without its NUL.
extern std::vector<std::string> decodedRecords;
// Longest record seen since the last TakeDecoded, NUL excluded.
extern std::size_t longestDecoded;

std::vector<std::string> TakeDecoded();

// The interpreter-state calls the replay made, in order, each with the
// number of records decoded before it: "save 0", "restore 2", "startup 0".
extern std::vector<std::string> stateCalls;
std::vector<std::string> TakeStateCalls();

}   // namespace input_test
