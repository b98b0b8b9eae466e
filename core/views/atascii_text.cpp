#include "core/views/atascii_text.h"

#include <cstddef>

namespace brenvik {
namespace {

// The glyphs of the codes $00-$1F, as Unicode holds them.
constexpr const char* kGraphics[32] = {
    "\u2665",      // $00 heart
    "\u251C",      // $01 line from the middle right
    "\U0001FB87",  // $02 right quarter of the cell
    "\u2518",      // $03 corner up and left
    "\u2524",      // $04 line from the middle left
    "\u2510",      // $05 corner down and left
    "\u2571",      // $06 diagonal up
    "\u2572",      // $07 diagonal down
    "\u25E2",      // $08 lower right triangle
    "\u2597",      // $09 lower right quadrant
    "\u25E3",      // $0A lower left triangle
    "\u259D",      // $0B upper right quadrant
    "\u2598",      // $0C upper left quadrant
    "\U0001FB82",  // $0D upper quarter of the cell
    "\u2582",      // $0E lower quarter of the cell
    "\u2596",      // $0F lower left quadrant
    "\u2663",      // $10 club
    "\u250C",      // $11 corner down and right
    "\u2500",      // $12 horizontal line
    "\u253C",      // $13 cross
    "\u25CF",      // $14 ball
    "\u2584",      // $15 lower half
    "\u258E",      // $16 left quarter of the cell
    "\u252C",      // $17 line down from the middle
    "\u2534",      // $18 line up from the middle
    "\u258C",      // $19 left half
    "\u2514",      // $1A corner up and right
    "\u241B",      // $1B escape
    "\u2191",      // $1C cursor up
    "\u2193",      // $1D cursor down
    "\u2190",      // $1E cursor left
    "\u2192",      // $1F cursor right
};

// The 128 glyphs of the normal characters, built once from the graphics
// above and ASCII.
struct GlyphTable {
  char text[128][5];
  constexpr GlyphTable() : text() {
    for (int code = 0; code < 128; ++code) {
      const char* glyph = nullptr;
      char ascii[2] = {static_cast<char>(code), '\0'};
      if (code < 0x20) {
        glyph = kGraphics[code];
      } else if (code == 0x60) {
        glyph = "\u2666";  // diamond
      } else if (code == 0x7B) {
        glyph = "\u2660";  // spade
      } else if (code == 0x7D) {
        glyph = "\u21B0";  // clear screen
      } else if (code == 0x7E) {
        glyph = "\u25C0";  // delete (backspace)
      } else if (code == 0x7F) {
        glyph = "\u25B6";  // tab
      } else {
        glyph = ascii;
      }
      std::size_t k = 0;
      for (; glyph[k] != '\0' && k < 4; ++k) text[code][k] = glyph[k];
      text[code][k] = '\0';
    }
  }
};
constexpr GlyphTable kGlyphs;

}  // namespace

const char* AtasciiGlyph(unsigned char byte) { return kGlyphs.text[byte & 0x7F]; }

std::string AtasciiToUtf8Text(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const std::uint8_t byte : bytes) {
    if (byte == kAtasciiEol) {
      text += '\n';
    } else {
      text += AtasciiGlyph(byte);
    }
  }
  return text;
}

bool LooksLikeAtasciiText(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return false;
  // Letters, digits, punctuation and line ends make a text; graphics and
  // inverse characters (boxes, headings) may be among them.
  std::size_t plain = 0;
  std::size_t inverse = 0;  // and graphics
  std::size_t line_ends = 0;
  for (const std::uint8_t byte : bytes) {
    if (byte == kAtasciiEol) {
      ++line_ends;
    } else if (byte >= 0x20 && byte <= 0x7C) {
      ++plain;
    } else if (byte < 0x20 || (byte >= 0xA0 && byte <= 0xFC)) {
      ++inverse;
    }
  }
  const std::size_t size = bytes.size();
  if ((plain + inverse + line_ends) * 100 < size * 95) return false;
  if ((plain + line_ends) * 100 < size * 60) return false;
  // A long run without a line end is a record or a picture, not a text.
  return line_ends > 0 || size <= 256;
}

RenderedView RenderAtasciiText(const std::vector<std::uint8_t>& bytes) {
  return RenderedView{AtasciiToUtf8Text(bytes), std::string()};
}

}  // namespace brenvik
