// DCM (DiskComm) files: a sector image compressed in one or more passes.
#pragma once

#include <cstddef>

#include "core/image/decoded_image.h"

namespace brenvik {

// The cheap test on the first pass header: archive type $F9 or $FA, a valid
// density and a first sector from 1. Only a decode confirms the format.
bool LooksLikeDcm(const unsigned char* data, std::size_t size);

// Decodes a DCM file. A disk needs at least one complete pass; without one the
// result has no disk and kDamaged (the file is not a DCM after all, or is cut
// off in its first pass). A file that stops before its last pass (one part of
// a multi-file archive, or cut off) or turns inconsistent gives the sectors
// decoded up to that point and kDamaged.
DecodedImage DecodeDcm(const unsigned char* data, std::size_t size);

}  // namespace brenvik
