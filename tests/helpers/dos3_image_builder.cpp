#include "tests/helpers/dos3_image_builder.h"

#include "tests/helpers/memory_disks.h"

namespace brenvik::testing {
namespace {

constexpr int kFirstDirectorySector = 16;
constexpr int kAllocationTableSector = 24;
constexpr std::uint8_t kFreeCluster = 0xFE;
constexpr std::uint8_t kLastCluster = 0xFD;
constexpr int kFirstClusterSector = 25;
constexpr std::size_t kClusterBytes = 8 * 128;

}  // namespace

Dos3ImageBuilder::Dos3ImageBuilder(int sector_count) {
  geometry_.sector_length = 128;
  geometry_.sector_count = sector_count;
  data_.assign(static_cast<std::size_t>(sector_count) * 128, 0);

  // Nine boot sectors loaded at $3200.
  const std::uint8_t boot[] = {0x01, 0x09, 0x00, 0x32, 0x06, 0x32};
  for (int i = 0; i < 6; ++i) SetByte(1, i, boot[i]);

  const int clusters = (sector_count - 24) / 8;
  SetByte(kFirstDirectorySector, 14, static_cast<std::uint8_t>(clusters));
  SetByte(kFirstDirectorySector, 15, 0xA5);
  for (int c = 0; c < clusters && c < 128; ++c) SetByte(kAllocationTableSector, c, kFreeCluster);
}

Dos3ImageBuilder& Dos3ImageBuilder::SetByte(int sector, int offset, std::uint8_t value) {
  data_.at(static_cast<std::size_t>(sector - 1) * 128 + static_cast<std::size_t>(offset)) = value;
  return *this;
}

Dos3ImageBuilder& Dos3ImageBuilder::Entry(int index, std::uint8_t status, const std::string& name,
                                          const std::string& extension) {
  const int sector = kFirstDirectorySector + index / 8;
  const int base = (index % 8) * 16;
  SetByte(sector, base, status);
  const std::string padded =
      (name + std::string(8, ' ')).substr(0, 8) + (extension + std::string(3, ' ')).substr(0, 3);
  for (int i = 0; i < 11; ++i) {
    SetByte(sector, base + 1 + i, static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]));
  }
  SetByte(sector, base + 12, 1);                                     // clusters used
  SetByte(sector, base + 13, static_cast<std::uint8_t>(index - 1));  // first cluster
  if (index >= next_index_) next_index_ = index + 1;
  return *this;
}

Dos3ImageBuilder& Dos3ImageBuilder::File(const std::string& name, const std::string& extension,
                                         std::uint8_t status) {
  return Entry(next_index_, status, name, extension);
}

Dos3ImageBuilder& Dos3ImageBuilder::StoredFile(const std::string& name, const std::string& extension,
                                               const Bytes& content, const std::vector<int>& clusters) {
  const int index = next_index_;
  Entry(index, kFile, name, extension);
  const int sector = kFirstDirectorySector + index / 8;
  const int base = (index % 8) * 16;
  SetByte(sector, base + 12, static_cast<std::uint8_t>(clusters.size()));
  SetByte(sector, base + 13, static_cast<std::uint8_t>(clusters.at(0)));
  SetByte(sector, base + 14, static_cast<std::uint8_t>(content.size() & 0xFF));
  SetByte(sector, base + 15, static_cast<std::uint8_t>(content.size() >> 8 & 0xFF));
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const int cluster = clusters[i];
    const bool last = i + 1 == clusters.size();
    SetByte(kAllocationTableSector, cluster,
            last ? kLastCluster : static_cast<std::uint8_t>(clusters[i + 1]));
    for (std::size_t k = 0; k < kClusterBytes; ++k) {
      const std::size_t at = i * kClusterBytes + k;
      if (at >= content.size()) break;
      SetByte(kFirstClusterSector + 8 * cluster + static_cast<int>(k / 128), static_cast<int>(k % 128),
              content[at]);
    }
  }
  return *this;
}

std::unique_ptr<MemoryDisk> Dos3ImageBuilder::Disk() const { return MakeDisk(geometry_, data_); }

}  // namespace brenvik::testing
