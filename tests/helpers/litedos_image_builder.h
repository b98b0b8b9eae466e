// Builds LiteDOS disks in memory for the tests: either VTOC layout, and
// DOS 2 style entries placed in any sector the test names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/image/memory_disk.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

class LiteDosImageBuilder {
 public:
  static constexpr std::uint8_t kFile = 0x42;  // in use, written as DOS 2 does
  static constexpr std::uint8_t kDeleted = 0x80;

  // Variant A: clusters of CLUSTER_SECTORS sectors, so a directory block of
  // twice that; the VTOC counts the disk's clusters.
  static LiteDosImageBuilder VariantA(int cluster_sectors, int sector_length = 128,
                                      int sector_count = 720);
  // Variant B: a directory block of BLOCK sectors and the text "LiteDOS".
  static LiteDosImageBuilder VariantB(int block, int sector_length = 128, int sector_count = 720);

  // A 16-byte entry in SLOT (0 .. 7) of SECTOR.
  LiteDosImageBuilder& Entry(int sector, int slot, std::uint8_t flags, const std::string& name,
                             const std::string& extension = "");
  // An entry whose CONTENT is stored from sector FIRST on, in the chain FLAGS
  // call for ($04: 16-bit links), with FILE_NUMBER (the entry's index) in
  // every sector.
  LiteDosImageBuilder& StoredFile(int sector, int slot, std::uint8_t flags, const std::string& name,
                                  const std::string& extension, int first, const Bytes& content,
                                  int file_number);
  // Raw access to byte OFFSET of sector N.
  LiteDosImageBuilder& SetByte(int sector, int offset, std::uint8_t value);

  const DiskGeometry& geometry() const { return geometry_; }
  const Bytes& data() const { return data_; }
  std::unique_ptr<MemoryDisk> Disk() const;

 private:
  LiteDosImageBuilder(int sector_length, int sector_count);

  DiskGeometry geometry_;
  Bytes data_;
};

}  // namespace brenvik::testing
