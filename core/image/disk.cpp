#include "core/image/disk.h"

namespace brenvik {

std::int64_t SectorOffset(const DiskGeometry& geometry, std::int64_t n) {
  if (geometry.short_boot_sectors) {
    if (n <= 3) return (n - 1) * 128;
    return 3 * 128 + (n - 4) * geometry.sector_length;
  }
  return (n - 1) * geometry.sector_length;
}

std::size_t Disk::SectorBytes(std::int64_t n) const {
  if (n < 1 || n > geometry_.sector_count) return 0;
  if (geometry_.short_boot_sectors && n <= 3) return 128;
  return static_cast<std::size_t>(geometry_.sector_length);
}

bool Disk::ReadSector(std::int64_t n, std::vector<unsigned char>& out) {
  out.resize(SectorBytes(n));
  if (out.empty()) return false;
  return ReadSector(n, out.data(), out.size());
}

}  // namespace brenvik
