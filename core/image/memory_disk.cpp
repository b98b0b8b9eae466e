#include "core/image/memory_disk.h"

#include <cstring>
#include <utility>

namespace brenvik {

MemoryDisk::MemoryDisk(const DiskGeometry& geometry, std::vector<unsigned char> data,
                       std::vector<bool> missing)
    : Disk(geometry), data_(std::move(data)), missing_(std::move(missing)) {}

bool MemoryDisk::ReadSector(std::int64_t n, unsigned char* out, std::size_t length) {
  if (length > SectorBytes(n) || length == 0) return false;
  if (!missing_.empty() && (static_cast<std::size_t>(n - 1) >= missing_.size() ||
                            missing_[static_cast<std::size_t>(n - 1)])) {
    return false;
  }
  const std::int64_t offset = SectorOffset(geometry(), n);
  if (offset < 0 || offset + static_cast<std::int64_t>(length) >
                        static_cast<std::int64_t>(data_.size())) {
    return false;
  }
  std::memcpy(out, data_.data() + offset, length);
  return true;
}

std::int64_t MemoryDisk::StoredBytes() const { return static_cast<std::int64_t>(data_.size()); }

}  // namespace brenvik
