// The image formats: which one a file is, and its disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/opened_image.h"

namespace brenvik {

// Opens the disk image NAME whose bytes SOURCE holds. The format follows the
// name's extension (ATR, XFD, ...); a name with another extension (an entry
// of an archive) is recognised by its content.
OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name);

// True when NAME ends in the extension of a disk image format (ATR, XFD, DCM,
// ATX, PRO).
bool HasDiskImageExtension(const std::string& name);

// True when HEAD, the first bytes of a file of SIZE bytes (-1 when unknown),
// carry the mark of a format OpenDiskImage reads.
bool RecognisedByContent(const std::vector<unsigned char>& head, std::int64_t size);

}  // namespace brenvik
