// PRO (APE) files: a single-density disk whose every sector carries its drive
// status, plus extra ("phantom") copies of sectors that read differently each
// time on the copy-protected original.
#pragma once

#include <cstddef>

#include "core/image/decoded_image.h"

namespace brenvik {

// True for a version '2' or '3' header whose record count fills the file
// exactly (16 bytes of header, 140 bytes a record).
bool LooksLikePro(const unsigned char* data, std::size_t size);

// Decodes the normal record of every sector; the phantom copies are not
// needed for a listing. A sector whose status says "missing" reads as
// unreadable. A record count beyond the file's end or a phantom index beyond
// the records gives kDamaged with the sectors that are there.
DecodedImage DecodePro(const unsigned char* data, std::size_t size);

}  // namespace brenvik
