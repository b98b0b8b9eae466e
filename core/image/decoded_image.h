// What a decoder of an image format (DCM, ATX, PRO) makes of a file's bytes.
#pragma once

#include <memory>

#include "core/image/disk.h"

namespace brenvik {

// Why an image could not be read completely. Each kind has a message text.
enum class ImageProblem {
  kNone,
  kDamaged,                  // truncated or inconsistent file: ERRMSG 4
  kEncrypted,                // encrypted archive entry: ERRMSG 5
  kUnsupportedCompression,   // unknown compression method: ERRMSG 6
  kTooLarge,                 // more than the bounds allow: ERRMSG 7
  kNoMemory,                 // no memory for it, in the budget or from the system: ERRMSG 11
};

struct DecodedImage {
  // The disk, or null when nothing usable was found.
  std::unique_ptr<Disk> disk;
  // With a disk: why it is incomplete (it is searched, then named as damaged).
  // Without one: why it was refused.
  ImageProblem problem = ImageProblem::kNone;
};

}  // namespace brenvik
