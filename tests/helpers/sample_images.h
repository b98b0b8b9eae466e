// A set of valid disk images of every kind the program reads, built in code:
// the starting points of the mutation test and the fuzzer's seed corpus.
#pragma once

#include <string>
#include <vector>

#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

struct SampleImage {
  std::string file_name;  // with the extension that selects the format
  Bytes bytes;
};

// Single, enhanced and double density (short and full boot sectors) ATR images,
// single and double density XFD images, nested and deeply nested
// sub-directories, DOS 1 and MyDOS flags, and a SpartaDOS disk.
std::vector<SampleImage> SampleImages();

}  // namespace brenvik::testing
