// Disks over test images, for the file-system tests.
#pragma once

#include <cstdint>
#include <memory>

#include "core/image/memory_disk.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

// A disk over DATA, laid out as GEOMETRY says.
std::unique_ptr<MemoryDisk> MakeDisk(const DiskGeometry& geometry, Bytes data);

// The same disk cut off after sector LAST_SECTOR, as a truncated image file
// is: the geometry still counts every sector, later ones cannot be read.
std::unique_ptr<MemoryDisk> MakeCutDisk(const DiskGeometry& geometry, Bytes data,
                                        std::int64_t last_sector);

// The DOS 2 / MyDOS disk that BUILDER holds.
std::unique_ptr<MemoryDisk> Dos2Disk(const DiskImageBuilder& builder);

}  // namespace brenvik::testing
