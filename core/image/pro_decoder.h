// PRO (APE) files: a single-density disk whose every sector carries its drive
// status, plus extra ("phantom") copies of sectors that read differently each
// time on the copy-protected original.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image/decoded_image.h"

namespace brenvik {

// True when HEAD, the first HEAD_LENGTH bytes of a file of FILE_SIZE bytes
// (-1 when unknown), is a version '2' or '3' header whose record count fills
// the file exactly (16 bytes of header, 140 bytes a record). The size, not
// the bytes, decides: a PRO file has no mark beyond its version.
bool LooksLikePro(const unsigned char* head, std::size_t head_length, std::int64_t file_size);

// Decodes the normal record of every sector; the phantom copies are not
// needed for a listing. A sector whose status says "missing" reads as
// unreadable. A record count beyond the file's end or a phantom index beyond
// the records gives kDamaged with the sectors that are there.
DecodedImage DecodePro(const unsigned char* data, std::size_t size);

}  // namespace brenvik
