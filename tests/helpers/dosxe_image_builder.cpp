#include "tests/helpers/dosxe_image_builder.h"

#include <stdexcept>

#include "tests/helpers/memory_disks.h"

namespace brenvik::testing {
namespace {

constexpr int kVtocCluster = 4;
constexpr int kEntryLength = 49;
constexpr int kEntriesPerCluster = 5;
constexpr int kNextOffset = 248;
constexpr int kMapsOffset = 19;
constexpr int kMapsPerFile = 12;
constexpr int kClustersPerMap = 125;
constexpr int kDataBytes = 250;

}  // namespace

DosXeImageBuilder::DosXeImageBuilder(int sector_length, int sector_count) {
  geometry_.sector_length = sector_length;
  geometry_.sector_count = sector_count;
  geometry_.short_boot_sectors = sector_length == 256;
  std::size_t size =
      static_cast<std::size_t>(sector_length) * static_cast<std::size_t>(sector_count);
  if (geometry_.short_boot_sectors) size -= 3 * 128;
  data_.assign(size, 0);
  // Cluster n is sector n, or sectors 2n and 2n + 1 on a 128-byte disk.
  cluster_limit_ = sector_length == 256 ? sector_count + 1 : (sector_count + 1) / 2;

  SetSectorByte(1, 0, 'X');
  SetSectorByte(1, 1, 3);
  SetSectorByte(1, 7, 0x30);
  SetSectorByte(1, 8, 0x07);
  SetSectorByte(1, 24, static_cast<std::uint8_t>(cluster_limit_ & 0xFF));
  SetSectorByte(1, 25, static_cast<std::uint8_t>(cluster_limit_ >> 8));
  SetSectorByte(1, 29, kRoot);
  SetSectorByte(1, 34, 'R');
  SetSectorByte(1, 35, 'W');
  SetSectorByte(1, 46, static_cast<std::uint8_t>(sector_length >> 8));
  SetSectorByte(1, 47, static_cast<std::uint8_t>(sector_length & 0xFF));

  SetClusterByte(kVtocCluster, 2, static_cast<std::uint8_t>(cluster_limit_ & 0xFF));
  SetClusterByte(kVtocCluster, 3, static_cast<std::uint8_t>(cluster_limit_ >> 8));
  SetClusterByte(kRoot, 255, 0xFF);  // directory cluster label
}

std::size_t DosXeImageBuilder::ClusterOffset(int cluster, int offset) const {
  if (offset < 0 || offset > 255) throw std::out_of_range("cluster offset");
  const int sector = geometry_.sector_length == 256 ? cluster : 2 * cluster + offset / 128;
  const int in_sector = geometry_.sector_length == 256 ? offset : offset % 128;
  return static_cast<std::size_t>(SectorOffset(geometry_, sector)) +
         static_cast<std::size_t>(in_sector);
}

std::uint8_t DosXeImageBuilder::ClusterByte(int cluster, int offset) const {
  return data_.at(ClusterOffset(cluster, offset));
}

DosXeImageBuilder& DosXeImageBuilder::SetClusterByte(int cluster, int offset, std::uint8_t value) {
  data_.at(ClusterOffset(cluster, offset)) = value;
  return *this;
}

DosXeImageBuilder& DosXeImageBuilder::SetSectorByte(int sector, int offset, std::uint8_t value) {
  data_.at(static_cast<std::size_t>(SectorOffset(geometry_, sector)) +
           static_cast<std::size_t>(offset)) = value;
  return *this;
}

DosXeImageBuilder& DosXeImageBuilder::Link(int cluster, int next) {
  SetClusterByte(cluster, kNextOffset, static_cast<std::uint8_t>(next & 0xFF));
  return SetClusterByte(cluster, kNextOffset + 1, static_cast<std::uint8_t>(next >> 8));
}

int DosXeImageBuilder::AllocateCluster() {
  if (next_cluster_ >= cluster_limit_) throw std::length_error("disk full");
  return next_cluster_++;
}

int DosXeImageBuilder::NewCluster() {
  const int cluster = AllocateCluster();
  SetClusterByte(cluster, 255, 0xFF);
  return cluster;
}

std::pair<int, int> DosXeImageBuilder::PlaceEntry(int directory, std::uint8_t status,
                                                  const std::string& name,
                                                  const std::string& extension) {
  int cluster = directory;
  int slot = 0;
  for (;;) {
    while (slot < kEntriesPerCluster && ClusterByte(cluster, slot * kEntryLength) != 0) ++slot;
    if (slot < kEntriesPerCluster) break;
    const int next =
        ClusterByte(cluster, kNextOffset) + 256 * ClusterByte(cluster, kNextOffset + 1);
    if (next == 0) {
      const int added = NewCluster();
      Link(cluster, added);
      cluster = added;
    } else {
      cluster = next;
    }
    slot = 0;
  }
  const int base = slot * kEntryLength;
  SetClusterByte(cluster, base, status);
  const std::string padded =
      (name + std::string(8, ' ')).substr(0, 8) + (extension + std::string(3, ' ')).substr(0, 3);
  for (int i = 0; i < 11; ++i) {
    SetClusterByte(cluster, base + 1 + i,
                   static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]));
  }
  return {cluster, base};
}

DosXeImageBuilder& DosXeImageBuilder::Entry(int directory, std::uint8_t status,
                                            const std::string& name, const std::string& extension,
                                            int first_map) {
  const auto [cluster, base] = PlaceEntry(directory, status, name, extension);
  SetClusterByte(cluster, base + kMapsOffset, static_cast<std::uint8_t>(first_map & 0xFF));
  SetClusterByte(cluster, base + kMapsOffset + 1, static_cast<std::uint8_t>(first_map >> 8));
  return *this;
}

DosXeImageBuilder& DosXeImageBuilder::StoredFile(int directory, const std::string& name,
                                                 const std::string& extension, const Bytes& content,
                                                 std::vector<int>* maps) {
  const auto [cluster, base] = PlaceEntry(directory, kFile, name, extension);
  const int length = static_cast<int>(content.size());
  const int data_clusters = (length + kDataBytes - 1) / kDataBytes;
  const int full = data_clusters == 0 ? 0 : data_clusters - 1;
  SetClusterByte(cluster, base + 12, static_cast<std::uint8_t>(full & 0xFF));
  SetClusterByte(cluster, base + 13, static_cast<std::uint8_t>(full >> 8));
  SetClusterByte(cluster, base + 14, static_cast<std::uint8_t>(length - full * kDataBytes));
  int map = 0;
  for (int i = 0; i < data_clusters; ++i) {
    const int slot = i % kClustersPerMap;
    if (slot == 0) {
      const int map_index = i / kClustersPerMap;
      if (map_index >= kMapsPerFile) throw std::length_error("file too long for its maps");
      map = AllocateCluster();
      SetClusterByte(map, 255, 0x80);  // map cluster label
      SetClusterByte(cluster, base + kMapsOffset + 2 * map_index, static_cast<std::uint8_t>(map & 0xFF));
      SetClusterByte(cluster, base + kMapsOffset + 2 * map_index + 1, static_cast<std::uint8_t>(map >> 8));
      if (maps != nullptr) maps->push_back(map);
    }
    const int data = AllocateCluster();
    SetClusterByte(map, 2 * slot, static_cast<std::uint8_t>(data & 0xFF));
    SetClusterByte(map, 2 * slot + 1, static_cast<std::uint8_t>(data >> 8));
    for (int k = 0; k < kDataBytes && i * kDataBytes + k < length; ++k) {
      SetClusterByte(data, k, content[static_cast<std::size_t>(i * kDataBytes + k)]);
    }
  }
  return *this;
}

int DosXeImageBuilder::SubDirectory(int directory, const std::string& name) {
  const int first = NewCluster();
  Entry(directory, kDirectory, name, "", first);
  return first;
}

std::unique_ptr<MemoryDisk> DosXeImageBuilder::Disk() const { return MakeDisk(geometry_, data_); }

}  // namespace brenvik::testing
