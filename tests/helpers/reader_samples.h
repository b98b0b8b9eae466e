// Valid images for every reader, built in code with the test builders: the
// seed corpus of the reader fuzzer and the starting points of the mutation
// test's reader cases.
#pragma once

#include <string>
#include <vector>

#include "core/fs/file_system.h"
#include "core/image/image_formats.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

// The reader a sample is for, from the tables: a file system (the sample is
// an ATR image of its disk) or a decoded format (the sample is a file of it).
struct ReaderSample {
  const FileSystem* file_system = nullptr;
  const ImageFormat* format = nullptr;
  // A file name whose extension selects the format: ATR for the file systems.
  std::string file_name;
  Bytes bytes;
};

// The reader's short name (ReaderId): "spartados", "dcm", ...
std::string ReaderIdOf(const ReaderSample& sample);

// SpartaDOS disks of 128-, 256- and 512-byte sectors with nested directories,
// DOS 3 disks of 720 and 1040 sectors, LiteDOS disks of both VTOC layouts,
// DOS XE disks of 128- and 256-byte sectors with sub-directories and chained
// directory clusters, DOS 2 disks of every density, and DCM, ATX and PRO
// files holding such disks.
std::vector<ReaderSample> ReaderSamples();

// The sector length, whether sectors 1 to 3 are short, and the sector data of
// a file-system sample's ATR image.
struct SectorData {
  int sector_length = 128;
  bool short_boot_sectors = false;
  Bytes data;
};
SectorData SectorDataOfAtr(const Bytes& atr);

}  // namespace brenvik::testing
