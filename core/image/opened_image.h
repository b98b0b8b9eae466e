// What opening one image file gives: a disk to search, or the reason there is none.
#pragma once

#include <memory>

#include "core/image/decoded_image.h"
#include "core/image/disk.h"
#include "core/image/memory_budget.h"

namespace brenvik {

struct OpenedImage {
  // The share of the search's memory budget that a disk decoded into memory
  // holds; given back with the disk (declared first, so destroyed last).
  MemoryGrant memory;
  // The disk, or null when the image was refused or could not be read.
  std::unique_ptr<Disk> disk;
  // What a box tells about this image (an ATR file without its mark, a
  // damaged or refused file); kNone for no box.
  ImageProblem problem = ImageProblem::kNone;
  // With a disk: its file was only partly readable; it is searched, then named
  // among the images that could not be read.
  bool damaged = false;
  // errno of a failed open or read; the image is then only reported in a box.
  int io_error = 0;
  // The image format that opened the file ("ATR", "XFD", "DCM", "ATX", "PRO"),
  // empty when none did.
  const char* format = "";
};


// A decoder's result as an opened image.
OpenedImage FromDecoded(DecodedImage decoded);

}  // namespace brenvik
