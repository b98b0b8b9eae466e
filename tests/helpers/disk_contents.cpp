#include "tests/helpers/disk_contents.h"

namespace brenvik::testing {

Bytes SectorContents(Disk& disk, std::int64_t n) {
  Bytes sector;
  if (!disk.ReadSector(n, sector)) sector.clear();
  return sector;
}

Bytes AllSectorContents(Disk& disk) {
  Bytes all;
  for (std::int64_t n = 1; n <= disk.geometry().sector_count; ++n) {
    const Bytes sector = SectorContents(disk, n);
    if (sector.empty()) return {};
    all.insert(all.end(), sector.begin(), sector.end());
  }
  return all;
}

}  // namespace brenvik::testing
