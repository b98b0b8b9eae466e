// Builds tokenized BASIC programs as SAVE writes them, for the tests of the
// BASIC view: the seven pointers, the variable name and value tables, the
// statement table and the direct-mode line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenvik::testing {

using ProgramBytes = std::vector<std::uint8_t>;

// A statement: its token and the tokens after it, up to and with its end
// ($14 before another statement, $16 at the end of the line).
struct BasicStatement {
  std::uint8_t token;
  ProgramBytes body;
};

// A line: its number, and its statements with their offsets filled in.
ProgramBytes BasicLine(unsigned number, const std::vector<BasicStatement>& statements);

// A saved program: the variables NAMES ("A", "B$", "C(") and the LINES, then
// the direct-mode line 32768.
ProgramBytes BasicProgram(const std::vector<std::string>& names, const std::vector<ProgramBytes>& lines);

// The token of a number: $0E and six bytes of BASIC's floating point.
ProgramBytes BasicNumber(std::uint8_t exponent, std::uint8_t d1, std::uint8_t d2 = 0,
                         std::uint8_t d3 = 0, std::uint8_t d4 = 0, std::uint8_t d5 = 0);
// The token of the whole number VALUE (below 10^10).
ProgramBytes BasicInteger(unsigned long value);
// A string constant: $0F, its length and TEXT.
ProgramBytes BasicString(const std::string& text);

// A + B.
ProgramBytes Joined(std::initializer_list<ProgramBytes> parts);

}  // namespace brenvik::testing
