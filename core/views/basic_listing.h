// A tokenized Atari BASIC or Turbo-BASIC XL program (as SAVE writes it) as
// its listing, line by line as LIST prints it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/views/rendered_view.h"

namespace brenvik {

// True when BYTES begin with the seven pointers of a saved program in their
// order (LOMEM 0, the variable name table, the value table with 8 bytes for
// each variable, the statement table) and the statement table begins inside
// the file.
bool LooksLikeBasicProgram(const std::vector<std::uint8_t>& bytes);

// The listing: "10 PRINT "HELLO"" and so on, names of variables from the
// variable name table, numbers as BASIC prints them, characters as
// AtasciiGlyph shows them. It stops at the direct-mode line (32768), at the
// end of the statement table or where the program is damaged (a line or
// statement running past its end, a length of 0, a token no BASIC knows), the
// note saying where. Every step moves forward, so the listing ends.
RenderedView RenderBasicListing(const std::vector<std::uint8_t>& bytes);

// A number of BASIC's six-byte floating point (excess-64 exponent of 100, ten
// BCD digits) as BASIC prints it: "10", "0.5", "1.5E+12", "1E-03". False for
// digits that are no BCD.
bool BasicNumberText(const std::uint8_t* six_bytes, std::string& text);

}  // namespace brenvik
