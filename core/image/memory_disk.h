// A disk whose sector data lies in memory: decoded formats (DCM, ATX, PRO),
// archive entries and small image files read whole.
#pragma once

#include <vector>

#include "core/image/disk.h"

namespace brenvik {

class MemoryDisk : public Disk {
 public:
  // DATA holds the sectors as SectorOffset lays them out; it may be shorter
  // than the geometry (a cut-off image: the missing bytes are unreadable).
  // MISSING, when not empty, has one flag per sector (index N-1): true for a
  // sector with no data.
  MemoryDisk(const DiskGeometry& geometry, std::vector<unsigned char> data,
             std::vector<bool> missing = {});

  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override;
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override;

 private:
  std::vector<unsigned char> data_;
  std::vector<bool> missing_;
};

}  // namespace brenvik
