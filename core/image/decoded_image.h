// What a decoder of an image format (DCM, ATX, PRO) makes of a file's bytes.
#pragma once

#include <memory>

#include "core/image/disk.h"

namespace brenvik {

// Why an image could not be read completely, or was refused. Each kind has a
// message text of its own, chosen where the problem is shown.
enum class ImageProblem {
  kNone,
  kUnknownSize,              // an ATR file without its header mark
  kDamaged,                  // truncated or inconsistent file
  kEncrypted,                // encrypted archive entry
  kUnsupportedCompression,   // unknown compression method
  kTooLarge,                 // more than the bounds allow
  kNotEnoughMemory,          // the memory to read it could not be had
  kShorterThanHeader,        // an ATR file cut off before the data its header counts
};

struct DecodedImage {
  // The disk, or null when nothing usable was found.
  std::unique_ptr<Disk> disk;
  // With a disk: why it is incomplete (it is searched, then named as damaged).
  // Without one: why it was refused.
  ImageProblem problem = ImageProblem::kNone;
};

}  // namespace brenvik
