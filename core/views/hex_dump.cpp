/*
 * Builds the dump row by row in one string, each row holding the offset, sixteen hex columns and
 * the glyphs of the same bytes; an empty file gives empty text.
 */
#include "core/views/hex_dump.h"

#include <cstddef>
#include <cstdio>

#include "core/views/atascii_text.h"

namespace brenvik {

RenderedView RenderHexDump(const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kPerLine = 16;
  RenderedView view;
  std::string& text = view.text;
  text.reserve(bytes.size() / kPerLine * 100 + 100);
  // Offsets take as many hex digits as the last one needs, at least four.
  const int digits = bytes.size() > 0x10000 ? (bytes.size() > 0x1000000 ? 8 : 6) : 4;
  for (std::size_t line = 0; line < bytes.size(); line += kPerLine) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%0*zX ", digits, line);
    text += offset;
    for (std::size_t k = 0; k < kPerLine; ++k) {
      if (line + k < bytes.size()) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", bytes[line + k]);
        text += hex;
      } else {
        // Three blanks are as wide as one " %02X", which keeps the glyph column in line on a short
        // last row: 5 bytes leave 11 gaps, so 33 blanks.
        text += "   ";
      }
    }
    text += "  ";
    for (std::size_t k = 0; k < kPerLine && line + k < bytes.size(); ++k) {
      const std::uint8_t byte = bytes[line + k];
      text += byte == kAtasciiEol ? "\u23CE" : AtasciiGlyph(byte);
    }
    text += '\n';
  }
  return view;
}

}  // namespace brenvik
