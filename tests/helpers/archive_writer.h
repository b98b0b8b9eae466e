// Builds zip, 7z and gzip files in memory with libarchive's writer, for tests
// of the archive reader and of searches over archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

struct ArchiveFile {
  std::string name;  // a name ending in "/" makes a folder entry
  Bytes bytes;
  // Zero bytes written after BYTES, in pieces: a huge entry needs no buffer.
  std::int64_t trailing_zeros = 0;
};

// A zip archive of FILES, deflated, in this order. With a PASSPHRASE every
// entry is encrypted with it (traditional PKWARE encryption). The names are
// stored as their bytes with no UTF-8 flag (as DOS and old Windows zips keep
// them, in code page 437).
Bytes ZipArchive(const std::vector<ArchiveFile>& files, const std::string& passphrase = "");
// A zip archive of FILES stored without compression.
Bytes StoredZipArchive(const std::vector<ArchiveFile>& files);
// A zip archive of FILES whose names are UTF-8, stored so with the UTF-8
// flag set on the entries whose names are not ASCII.
Bytes Utf8ZipArchive(const std::vector<ArchiveFile>& files);
// A 7z archive of FILES (one solid block); the names are UTF-8, stored as
// 7z stores every name, in UTF-16.
Bytes SevenZipArchive(const std::vector<ArchiveFile>& files);
// A gzip file holding FILE's bytes. A non-empty FILE.name is stored in the
// header as the original file name.
Bytes GzipFile(const ArchiveFile& file);

}  // namespace brenvik::testing
