#include "tests/helpers/memory_disks.h"

#include <utility>

namespace brenvik::testing {

std::unique_ptr<MemoryDisk> MakeDisk(const DiskGeometry& geometry, Bytes data) {
  return std::make_unique<MemoryDisk>(geometry, std::move(data));
}

std::unique_ptr<MemoryDisk> MakeCutDisk(const DiskGeometry& geometry, Bytes data,
                                        std::int64_t last_sector) {
  data.resize(static_cast<std::size_t>(SectorOffset(geometry, last_sector + 1)));
  return MakeDisk(geometry, std::move(data));
}

std::unique_ptr<MemoryDisk> Dos2Disk(const DiskImageBuilder& builder) {
  Bytes data = builder.SectorData();
  DiskGeometry geometry;
  geometry.sector_length = builder.sector_length();
  // The builder packs sectors 1-3 of a double-density disk into 384 bytes.
  geometry.short_boot_sectors = geometry.sector_length == 256 && data.size() % 256 == 128;
  geometry.sector_count = geometry.short_boot_sectors
                              ? 3 + static_cast<std::int64_t>(data.size() - 384) / 256
                              : static_cast<std::int64_t>(data.size()) / geometry.sector_length;
  return MakeDisk(geometry, std::move(data));
}

}  // namespace brenvik::testing
