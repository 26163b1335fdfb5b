// An independent reading of the lines the demo host sends: the exact line
// format ("$xx " per byte, lower-case, then CR), the integer layout, and the
// parameter layout of every element the host may send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CheckedPoint {
  int h, v;   // as the program reads them: unsigned 16-bit
};

struct CheckedElement {
  std::vector<std::uint8_t> bytes;    // the element
  std::vector<CheckedPoint> points;   // every point parameter
  std::vector<int> ints;              // every other integer parameter (signed)
  std::string text;                   // the string parameter, if any
  std::string problem;                // empty when the line is well-formed
};

// Reads one line; problem says what is wrong, if anything.
CheckedElement check_line(const std::string& line);
// Splits a stream of lines at each CR (kept).
std::vector<std::string> split_lines(const std::string& stream);
