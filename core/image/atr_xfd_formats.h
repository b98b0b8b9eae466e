// ATR images (a 16-byte header, then the sector data) and XFD images (the
// sector data alone, the geometry known from the file size).
#pragma once

#include <memory>

#include "core/image/byte_source.h"
#include "core/image/opened_image.h"

namespace brenvik {

// True when the first bytes carry the ATR mark $96 $02.
bool LooksLikeAtr(const std::vector<unsigned char>& head);

OpenedImage OpenAtr(const std::shared_ptr<ByteSource>& source);
OpenedImage OpenXfd(const std::shared_ptr<ByteSource>& source);

}  // namespace brenvik
