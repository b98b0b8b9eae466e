// Builds Atari DOS 3 disks in memory for the tests: boot sector, the
// signature entry in sector 16, the allocation table and directory entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/memory_disk.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

class Dos3ImageBuilder {
 public:
  static constexpr std::uint8_t kFile = 0xC0;     // entry used, file exists
  static constexpr std::uint8_t kDeleted = 0x80;  // entry used, file gone

  // A freshly formatted disk of SECTOR_COUNT 128-byte sectors (720 or 1040 on
  // real disks; other counts make near misses). The signature holds
  // (SECTOR_COUNT - 24) / 8.
  explicit Dos3ImageBuilder(int sector_count = 720);

  // Directory entry INDEX (1 .. 63; entry 0 is the signature) with STATUS.
  Dos3ImageBuilder& Entry(int index, std::uint8_t status, const std::string& name,
                          const std::string& extension = "");
  // An entry at the index after the last one written.
  Dos3ImageBuilder& File(const std::string& name, const std::string& extension,
                         std::uint8_t status = kFile);
  // A file at the next index whose CONTENT fills CLUSTERS in this order (at
  // least one, 1 KiB each, linked in the allocation table and ended with
  // $FD). The entry keeps the cluster count, the first cluster and the
  // length's low 16 bits.
  Dos3ImageBuilder& StoredFile(const std::string& name, const std::string& extension,
                               const Bytes& content, const std::vector<int>& clusters);
  // Raw access to byte OFFSET of sector N.
  Dos3ImageBuilder& SetByte(int sector, int offset, std::uint8_t value);

  const DiskGeometry& geometry() const { return geometry_; }
  const Bytes& data() const { return data_; }
  std::unique_ptr<MemoryDisk> Disk() const;

 private:
  DiskGeometry geometry_;
  Bytes data_;
  int next_index_ = 1;
};

}  // namespace brenvik::testing
