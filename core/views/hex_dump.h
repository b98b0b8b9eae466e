// Any file as a hex dump: 16 bytes a line with their offset and an ATASCII
// column.
#pragma once

#include <cstdint>
#include <vector>

#include "core/views/rendered_view.h"

namespace brenvik {

// "0000  4C 00 20 ...  L. ..." : the offset in hex, the bytes, and the
// characters they show (inverse video dropped, $9B as "⏎").
RenderedView RenderHexDump(const std::vector<std::uint8_t>& bytes);

}  // namespace brenvik
