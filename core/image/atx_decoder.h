// ATX (VAPI) files: a disk recorded track by track with the position, status
// and data of every sector header found, as copy-protected originals need.
#pragma once

#include <cstddef>

#include "core/image/decoded_image.h"

namespace brenvik {

// True when the file starts with "AT8X".
bool LooksLikeAtx(const unsigned char* data, std::size_t size);

// Decodes the plain sector image of side 0: 18 sectors a track (26 for
// enhanced density), 40 tracks. Where a track holds several copies of a
// sector, the first copy with data and no CRC error wins, else the first with
// data. A sector without data (none recorded, or "record not found") reads as
// unreadable. Damaged records give the sectors read so far and kDamaged; a file
// without a single sector of data gives no disk.
DecodedImage DecodeAtx(const unsigned char* data, std::size_t size);

}  // namespace brenvik
