// The image formats: which one a file is, and its disk.
#pragma once

#include <memory>
#include <string>

#include "core/image/byte_source.h"
#include "core/image/opened_image.h"

namespace brenvik {

// Opens the disk image NAME whose bytes SOURCE holds. The format follows the
// name's extension (ATR, XFD, ...); a name with another extension (an entry
// of an archive) is recognised by its content.
OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name);

}  // namespace brenvik
