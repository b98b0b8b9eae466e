// ATASCII, the Atari's character set, as UTF-8 text: each character as the
// Atari draws it on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/views/rendered_view.h"

namespace brenvik {

// The ATASCII end of line.
constexpr unsigned char kAtasciiEol = 0x9B;

// The UTF-8 form of the character BYTE shows, inverse video dropped: bit 7 is
// cleared and the normal character of the code taken. The graphics characters
// $00-$1F, $60 and $7B-$7F become the box-drawing, block and arrow characters
// of Unicode ("Symbols for Legacy Computing" where no older block has them);
// $20-$7A (but $60) are ASCII.
const char* AtasciiGlyph(unsigned char byte);

// BYTES as PC text: every $9B becomes "\n", every other byte its glyph.
std::string AtasciiToUtf8Text(const std::vector<std::uint8_t>& bytes);

// True when BYTES read as ATASCII text: nearly all of them printable
// characters and line ends.
bool LooksLikeAtasciiText(const std::vector<std::uint8_t>& bytes);

// The text view: AtasciiToUtf8Text.
RenderedView RenderAtasciiText(const std::vector<std::uint8_t>& bytes);

}  // namespace brenvik
