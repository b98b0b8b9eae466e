// The image formats: which one a file is, and its disk.
#pragma once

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
// ATX, PRO), whether or not that format's reader is in the table yet.
bool HasDiskImageExtension(const std::string& name);

// True when the first bytes HEAD carry the mark of a format OpenDiskImage reads.
bool RecognisedByContent(const std::vector<unsigned char>& head);

}  // namespace brenvik
