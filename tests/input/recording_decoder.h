// A stand-in for the element dispatcher that records every record the
// display list replays, so tests see exactly what a paint would draw.
#pragma once

#include <string>
#include <vector>

namespace input_test {

// One string per cgi_decode call, the record's bytes without its NUL.
extern std::vector<std::string> decodedRecords;
// Longest record seen since the last TakeDecoded, NUL excluded.
extern std::size_t longestDecoded;

std::vector<std::string> TakeDecoded();

}  // namespace input_test
