#include "core/image/sector_image_disk.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brenvik {

SectorImageDisk::SectorImageDisk(const DiskGeometry& geometry, std::shared_ptr<ByteSource> source,
                                 std::int64_t data_start, std::int64_t data_length)
    : Disk(geometry),
      source_(std::move(source)),
      data_start_(data_start),
      data_length_(data_length) {}

bool SectorImageDisk::ReadSector(std::int64_t n, unsigned char* out, std::size_t length) {
  if (length == 0 || length > SectorBytes(n)) return false;
  const std::int64_t offset = SectorOffset(geometry(), n);
  if (offset < 0 || offset + static_cast<std::int64_t>(length) > data_length_) return false;
  return CopyFromFile(data_start_ + offset, out, length);
}

bool SectorImageDisk::CopyFromFile(std::int64_t offset, unsigned char* out, std::size_t length) {
  const std::vector<unsigned char>& head = source_->Head();
  while (length > 0) {
    const unsigned char* from = nullptr;
    std::size_t available = 0;
    if (offset < static_cast<std::int64_t>(head.size())) {
      from = head.data() + offset;
      available = head.size() - static_cast<std::size_t>(offset);
    } else {
      const std::int64_t start = offset - offset % kBlockBytes;
      const Block* block = BlockAt(start);
      if (block == nullptr) return false;
      const std::int64_t within = offset - start;
      if (within >= static_cast<std::int64_t>(block->size)) return false;
      from = block->bytes.get() + within;
      available = block->size - static_cast<std::size_t>(within);
    }
    const std::size_t count = std::min(available, length);
    std::memcpy(out, from, count);
    out += count;
    offset += static_cast<std::int64_t>(count);
    length -= count;
  }
  return true;
}

const SectorImageDisk::Block* SectorImageDisk::BlockAt(std::int64_t start) {
  for (const Block& block : blocks_) {
    if (block.start == start) return &block;
  }
  Block& block = blocks_[next_block_];
  next_block_ = (next_block_ + 1) % kBlocksKept;
  block.start = -1;
  block.size = 0;
  if (block.bytes == nullptr) {
    block.bytes.reset(new unsigned char[static_cast<std::size_t>(kBlockBytes)]);
  }
  int error = 0;
  const std::int64_t got = source_->ReadAt(start, block.bytes.get(),
                                           static_cast<std::size_t>(kBlockBytes), &error);
  if (got < 0) {
    set_io_error(error);
    return nullptr;
  }
  block.size = static_cast<std::size_t>(got);
  block.start = start;
  return &block;
}

}  // namespace brenvik
