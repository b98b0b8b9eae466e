// Names as old PC archives store them: code page 437, the character set of
// DOS and of the zip files DOS and Windows made; and telling UTF-8 apart.
#pragma once

#include <cstddef>
#include <string>

namespace brenvik {

// Length of the UTF-8 sequence that starts at TEXT[I] (I within TEXT), or 0
// when none does: a stray continuation byte, a cut-off sequence, an overlong
// form, a surrogate or a code point past U+10FFFF.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i);

// True when TEXT is valid UTF-8 throughout.
bool IsUtf8(const std::string& text);

// TEXT, read as code page 437, in UTF-8: bytes below $80 stay as they are,
// the others become the letters, symbols and box-drawing characters they
// stand for there ($81 "ü", $8E "Ä", $E1 "ß").
std::string Cp437ToUtf8(const std::string& text);

}  // namespace brenvik
