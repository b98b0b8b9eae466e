// Builds DOS XE disks in memory for the tests: sector 1, the VTOC, and
// directories as chains of 256-byte clusters, sub-directories included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/image/memory_disk.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

class DosXeImageBuilder {
 public:
  static constexpr std::uint8_t kFile = 0x40;
  static constexpr std::uint8_t kDirectory = 0x41;
  static constexpr std::uint8_t kDeleted = 0x80;
  static constexpr int kRoot = 5;  // the main directory's first cluster

  // A freshly formatted disk of SECTOR_COUNT sectors of SECTOR_LENGTH (128 or
  // 256) bytes; on 256-byte disks sectors 1-3 are stored with 128 bytes each.
  DosXeImageBuilder(int sector_length, int sector_count);

  // An entry at the next free slot of the directory whose chain starts at
  // DIRECTORY, linking a new cluster to the chain when the last one is full.
  // FIRST_MAP goes to map slot 0.
  DosXeImageBuilder& Entry(int directory, std::uint8_t status, const std::string& name,
                           const std::string& extension = "", int first_map = 0);
  DosXeImageBuilder& File(int directory, const std::string& name, const std::string& extension) {
    return Entry(directory, kFile, name, extension);
  }
  // A new, empty sub-directory in DIRECTORY; returns its first cluster.
  int SubDirectory(int directory, const std::string& name);
  // A file holding CONTENT in DIRECTORY: data clusters of 250 bytes each,
  // listed by as many map clusters as they need (125 each, at most 12), and
  // the entry's size as full clusters plus the bytes of the last one. An
  // empty file has no map. The map clusters go to MAPS when it is given.
  DosXeImageBuilder& StoredFile(int directory, const std::string& name, const std::string& extension,
                                const Bytes& content, std::vector<int>* maps = nullptr);
  // A new directory cluster nothing points at yet.
  int NewCluster();

  // Raw access: byte OFFSET of CLUSTER, byte OFFSET of sector N, and the
  // "next" link of a directory cluster.
  DosXeImageBuilder& SetClusterByte(int cluster, int offset, std::uint8_t value);
  DosXeImageBuilder& SetSectorByte(int sector, int offset, std::uint8_t value);
  DosXeImageBuilder& Link(int cluster, int next);
  std::uint8_t ClusterByte(int cluster, int offset) const;

  // One past the highest cluster number; sector 1 and the VTOC store it.
  int cluster_limit() const { return cluster_limit_; }
  const DiskGeometry& geometry() const { return geometry_; }
  const Bytes& data() const { return data_; }
  std::unique_ptr<MemoryDisk> Disk() const;

 private:
  // Writes STATUS and the name into the next free slot of DIRECTORY; returns
  // the slot's cluster and offset.
  std::pair<int, int> PlaceEntry(int directory, std::uint8_t status, const std::string& name,
                                 const std::string& extension);
  int AllocateCluster();
  std::size_t ClusterOffset(int cluster, int offset) const;

  DiskGeometry geometry_;
  Bytes data_;
  int cluster_limit_;
  int next_cluster_ = kRoot + 1;
};

}  // namespace brenvik::testing
