// Reads decoded disks back for the tests.
#pragma once

#include <cstdint>

#include "core/image/disk.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

// The bytes of sector N; empty when the sector cannot be read.
Bytes SectorContents(Disk& disk, std::int64_t n);

// Sectors 1 to the disk's count laid out as a plain image lays them out
// (short boot sectors packed), as DiskImageBuilder::SectorData gives them;
// empty when any sector cannot be read.
Bytes AllSectorContents(Disk& disk);

}  // namespace brenvik::testing
