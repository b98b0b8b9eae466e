#include "core/image/pro_decoder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/image/memory_disk.h"
#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kRecordSize = 140;
constexpr std::size_t kRecordHeaderSize = 12;
constexpr std::size_t kSectorLength = 128;
constexpr std::size_t kPhantomSlots = 6;
// FDC status, active low: a clear bit 4 says the sector was not found.
constexpr unsigned kSectorPresent = 0x10;

bool HasProMark(const unsigned char* data, std::size_t size) {
  return size >= kHeaderSize && data[2] == 'P' && (data[3] == '2' || data[3] == '3');
}

}  // namespace

bool LooksLikePro(const unsigned char* head, std::size_t head_length, std::int64_t file_size) {
  if (!HasProMark(head, head_length)) return false;
  const std::int64_t count = BigEndian16(head);
  return file_size == static_cast<std::int64_t>(kHeaderSize + kRecordSize * count);
}

DecodedImage DecodePro(const unsigned char* data, std::size_t size) {
  DecodedImage result;
  result.problem = ImageProblem::kDamaged;
  if (!HasProMark(data, size)) return result;

  bool damaged = false;
  const std::size_t count = BigEndian16(data);
  std::size_t records = (size - kHeaderSize) / kRecordSize;
  if (count > records) {
    damaged = true;
  } else {
    records = count;
  }
  const unsigned char* first_record = data + kHeaderSize;
  auto record = [first_record](std::size_t k) { return first_record + k * kRecordSize; };

  std::size_t normal = 0;
  if (data[3] == '3') {
    normal = BigEndian16(data + 6);
    if (normal > count) {
      damaged = true;
      normal = count;
    }
  } else {
    // Version '2' does not store the count of normal sectors: the records up to
    // the phantom area, each of which names how many phantoms follow it there.
    std::size_t phantoms = 0;
    while (normal + phantoms < count && normal < records) {
      phantoms += record(normal)[5];
      ++normal;
    }
    if (normal + phantoms < count) {
      normal = count - phantoms;  // the file ends before the phantom area
    } else if (normal + phantoms > count) {
      damaged = true;
    }
  }
  const std::size_t present = std::min(normal, records);
  if (present == 0) return result;

  const std::size_t phantom_area = count - normal;
  std::vector<unsigned char> sectors(present * kSectorLength);
  std::vector<bool> missing(normal, false);
  for (std::size_t k = 0; k < present; ++k) {
    const unsigned char* header = record(k);
    if ((header[1] & kSectorPresent) == 0) missing[k] = true;
    const std::size_t phantom_count = std::min<std::size_t>(header[5], kPhantomSlots);
    for (std::size_t slot = 0; slot < phantom_count; ++slot) {
      const std::size_t index = header[6 + slot];
      if (index < 1 || index > phantom_area) damaged = true;
    }
    std::copy(header + kRecordHeaderSize, header + kRecordSize, sectors.data() + k * kSectorLength);
  }

  DiskGeometry geometry;
  geometry.sector_length = static_cast<int>(kSectorLength);
  geometry.sector_count = static_cast<std::int64_t>(normal);
  result.disk = std::make_unique<MemoryDisk>(geometry, std::move(sectors), std::move(missing));
  result.problem = damaged ? ImageProblem::kDamaged : ImageProblem::kNone;
  return result;
}

}  // namespace brenvik
