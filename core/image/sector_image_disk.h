// A disk over a plain run of sector data in a file (ATR after its header, XFD
// from the start). Sectors are read on demand, in aligned blocks that fetch
// neighbouring sectors together (a directory's sectors in one read), and the
// last few blocks are kept.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/disk.h"

namespace brenvik {

class SectorImageDisk : public Disk {
 public:
  // The sector data starts at DATA_START in SOURCE and holds DATA_LENGTH bytes.
  SectorImageDisk(const DiskGeometry& geometry, std::shared_ptr<ByteSource> source,
                  std::int64_t data_start, std::int64_t data_length);

  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override;
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override { return data_length_; }

 private:
  static constexpr std::int64_t kBlockBytes = 8192;
  static constexpr std::size_t kBlocksKept = 8;

  struct Block {
    std::int64_t start = -1;  // file offset, a multiple of kBlockBytes; -1 unused
    // kBlockBytes, of which SIZE were read; made once and never zeroed, since
    // every byte used is read first.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
  };

  // Copies LENGTH bytes at file offset OFFSET; false on a read error or when
  // the file ends first.
  bool CopyFromFile(std::int64_t offset, unsigned char* out, std::size_t length);
  const Block* BlockAt(std::int64_t start);

  std::shared_ptr<ByteSource> source_;
  std::int64_t data_start_;
  std::int64_t data_length_;
  std::array<Block, kBlocksKept> blocks_;
  std::size_t next_block_ = 0;
};

}  // namespace brenvik
