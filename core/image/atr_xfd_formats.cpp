#include "core/image/atr_xfd_formats.h"

#include <algorithm>
#include <array>

#include "core/image/byte_fields.h"
#include "core/image/sector_image_disk.h"

namespace brenvik {
namespace {

constexpr std::int64_t kAtrHeaderLength = 16;
// Sector data is taken in whole 16-byte blocks; a shorter tail is ignored.
constexpr std::int64_t kBlockLength = 16;

struct XfdGeometry {
  std::int64_t file_size;
  int sector_length;
  std::int64_t sector_count;
};

constexpr std::array<XfdGeometry, 4> kXfdSizes = {{
    {92160, 128, 720},
    {133120, 128, 1040},
    {184320, 256, 720},
    {368640, 256, 1440},
}};

// A disk over the sector data from DATA_START to the end of the file. Its
// sector count is the number of sectors that begin within the data, so a
// sector the file holds is readable even where the header counts fewer.
OpenedImage DiskOverData(const std::shared_ptr<ByteSource>& source, int sector_length,
                         bool short_boot_sectors, std::int64_t data_start) {
  std::int64_t data_length = std::max<std::int64_t>(0, source->Size() - data_start);
  data_length -= data_length % kBlockLength;
  DiskGeometry geometry;
  geometry.sector_length = sector_length;
  geometry.short_boot_sectors = short_boot_sectors;
  if (short_boot_sectors) {
    geometry.sector_count =
        data_length <= 384 ? (data_length + 127) / 128
                           : 3 + (data_length - 384 + sector_length - 1) / sector_length;
  } else {
    geometry.sector_count = (data_length + sector_length - 1) / sector_length;
  }
  OpenedImage opened;
  opened.disk = std::make_unique<SectorImageDisk>(geometry, source, data_start, data_length);
  return opened;
}

OpenedImage Refused(ImageProblem problem = ImageProblem::kNone) {
  OpenedImage opened;
  opened.problem = problem;
  return opened;
}

OpenedImage Unreadable(int error) {
  OpenedImage opened;
  opened.io_error = error;
  return opened;
}

}  // namespace

bool LooksLikeAtr(const std::vector<unsigned char>& head) {
  return head.size() >= 2 && head[0] == 0x96 && head[1] == 0x02;
}

OpenedImage OpenAtr(const std::shared_ptr<ByteSource>& source) {
  const std::vector<unsigned char>& head = source->Head();
  if (source->head_error() != 0) return Unreadable(source->head_error());
  const std::int64_t size = source->Size();
  if (size < kAtrHeaderLength || static_cast<std::int64_t>(head.size()) < kAtrHeaderLength) {
    return Refused();
  }
  if (!LooksLikeAtr(head)) return Refused(ImageProblem::kUnknownSize);
  const int sector_length = static_cast<int>(LittleEndian16(&head[4]));
  if (sector_length == 0) return Refused();
  // The data size in 16-byte paragraphs: a 16-bit field, and its high byte at 6.
  const std::int64_t paragraphs = LittleEndian16(&head[2]) + (std::int64_t{head[6]} << 16);
  std::int64_t sector_count = (16 * paragraphs) / sector_length;
  if (sector_length * sector_count + kAtrHeaderLength > size) {
    // Some writers state twice the data size in the header; such an image is
    // taken when half the stated size fits the file exactly.
    sector_count /= 2;
    if (sector_length * sector_count + kAtrHeaderLength != size) {
      return Refused(ImageProblem::kShorterThanHeader);
    }
  }
  const bool short_boot_sectors =
      sector_length == 256 && (size - kAtrHeaderLength) % 256 == 128;
  return DiskOverData(source, sector_length, short_boot_sectors, kAtrHeaderLength);
}

OpenedImage OpenXfd(const std::shared_ptr<ByteSource>& source) {
  const std::int64_t size = source->Size();
  const auto row = std::find_if(kXfdSizes.begin(), kXfdSizes.end(),
                                [&](const XfdGeometry& g) { return g.file_size == size; });
  if (row == kXfdSizes.end()) return Refused();
  source->Head();
  if (source->head_error() != 0) return Unreadable(source->head_error());
  return DiskOverData(source, row->sector_length, false, 0);
}

}  // namespace brenvik
