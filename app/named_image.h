// Opening the one image a command line names, as brenvik-cat and
// brenvik-extract take it, with the messages the tools print.
#pragma once

#include <memory>
#include <string>

#include "core/search/image_access.h"

namespace brenvik {

// The image IMAGE_PATH names (a disk image, a gzip file, or ARCHIVE/inner/path)
// with its file system read; null after a message on standard error when
// there is none.
std::unique_ptr<OpenImage> OpenNamedImage(const std::string& image_path);

}  // namespace brenvik
