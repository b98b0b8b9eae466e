#include "tests/helpers/disk_image_builder.h"

#include <algorithm>
#include <stdexcept>

namespace brenvik::testing {

DiskImageBuilder::DiskImageBuilder(int sector_length, int sector_count, bool short_boot_sectors)
    : sector_length_(sector_length),
      sector_count_(sector_count),
      short_boot_sectors_(short_boot_sectors && sector_length == 256) {
  std::size_t size = static_cast<std::size_t>(sector_length) * static_cast<std::size_t>(sector_count);
  if (short_boot_sectors_) size -= 3 * 128;
  data_.assign(size, 0);
}

std::size_t DiskImageBuilder::Offset(int sector) const {
  if (sector < 1 || sector > sector_count_) throw std::out_of_range("sector");
  if (short_boot_sectors_) {
    if (sector <= 3) return static_cast<std::size_t>(sector - 1) * 128;
    return 384 + static_cast<std::size_t>(sector - 4) * 256;
  }
  return static_cast<std::size_t>(sector - 1) * static_cast<std::size_t>(sector_length_);
}

DiskImageBuilder& DiskImageBuilder::TableOfContents(int code, int usable, int free) {
  SetByte(360, 0, static_cast<std::uint8_t>(code));
  SetByte(360, 1, static_cast<std::uint8_t>(usable & 0xFF));
  SetByte(360, 2, static_cast<std::uint8_t>(usable >> 8));
  SetByte(360, 3, static_cast<std::uint8_t>(free & 0xFF));
  return SetByte(360, 4, static_cast<std::uint8_t>(free >> 8));
}

DiskImageBuilder& DiskImageBuilder::SecondTableOfContents(int free) {
  SetByte(1024, 122, static_cast<std::uint8_t>(free & 0xFF));
  return SetByte(1024, 123, static_cast<std::uint8_t>(free >> 8));
}

DiskImageBuilder& DiskImageBuilder::SetByte(int sector, int offset, std::uint8_t value) {
  data_.at(Offset(sector) + static_cast<std::size_t>(offset)) = value;
  return *this;
}

DiskImageBuilder& DiskImageBuilder::Entry(int directory_sector, int index, std::uint8_t flag,
                                          const std::string& name, const std::string& extension,
                                          int size, int start) {
  const int sector = directory_sector + index / 8;
  const int base = (index % 8) * 16;
  SetByte(sector, base, flag);
  SetByte(sector, base + 1, static_cast<std::uint8_t>(size & 0xFF));
  SetByte(sector, base + 2, static_cast<std::uint8_t>(size >> 8));
  SetByte(sector, base + 3, static_cast<std::uint8_t>(start & 0xFF));
  SetByte(sector, base + 4, static_cast<std::uint8_t>(start >> 8));
  for (int i = 0; i < 8; ++i) {
    SetByte(sector, base + 5 + i,
            static_cast<std::uint8_t>(i < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(i)] : ' '));
  }
  for (int i = 0; i < 3; ++i) {
    SetByte(sector, base + 13 + i,
            static_cast<std::uint8_t>(i < static_cast<int>(extension.size()) ? extension[static_cast<std::size_t>(i)] : ' '));
  }
  return *this;
}

int DiskImageBuilder::NextFreeIndex(int directory_sector) const {
  for (int index = 0;; ++index) {
    const int sector = directory_sector + index / 8;
    if (data_.at(Offset(sector) + static_cast<std::size_t>((index % 8) * 16)) == 0) return index;
  }
}

DiskImageBuilder& DiskImageBuilder::File(int directory_sector, const std::string& name,
                                         const std::string& extension, std::uint8_t flag) {
  return Entry(directory_sector, NextFreeIndex(directory_sector), flag, name, extension, 1, 4);
}

DiskImageBuilder& DiskImageBuilder::RootFile(const std::string& name, const std::string& extension,
                                             std::uint8_t flag) {
  return File(361, name, extension, flag);
}

DiskImageBuilder& DiskImageBuilder::SubDirectory(int directory_sector, const std::string& name,
                                                 int start) {
  return Entry(directory_sector, NextFreeIndex(directory_sector), 0x10, name, "", 8, start);
}

DiskImageBuilder& DiskImageBuilder::StoredFile(int directory_sector, const std::string& name,
                                               const std::string& extension, std::uint8_t flag,
                                               int first, const Bytes& content) {
  const int index = NextFreeIndex(directory_sector);
  const ChainKind kind = (flag & 0x04) != 0   ? ChainKind::kLongLinks
                         : (flag & 0x02) == 0 ? ChainKind::kDos1
                                              : ChainKind::kDos2;
  const int sectors = WriteSectorChain(
      [this](int sector, int offset, std::uint8_t value) { SetByte(sector, offset, value); },
      sector_length_, first, content, index % 64, kind);
  return Entry(directory_sector, index, flag, name, extension, sectors, first);
}

int WriteSectorChain(const SectorByteWriter& write, int sector_length, int first,
                     const Bytes& content, int file_number, ChainKind kind) {
  const int room = sector_length - 3;
  const int total = static_cast<int>(content.size());
  const int sectors = total == 0 ? 1 : (total + room - 1) / room;
  for (int i = 0; i < sectors; ++i) {
    const int sector = first + i;
    const int begin = i * room;
    const int count = std::min(room, total - begin);
    for (int k = 0; k < count; ++k) {
      write(sector, k, content[static_cast<std::size_t>(begin + k)]);
    }
    const bool last = i + 1 == sectors;
    const int next = last ? 0 : sector + 1;
    if (kind == ChainKind::kLongLinks) {
      write(sector, room, static_cast<std::uint8_t>(next >> 8));
    } else {
      write(sector, room, static_cast<std::uint8_t>(file_number << 2 | (next >> 8 & 0x03)));
    }
    write(sector, room + 1, static_cast<std::uint8_t>(next & 0xFF));
    std::uint8_t count_byte = static_cast<std::uint8_t>(count);
    if (kind == ChainKind::kDos1) {
      count_byte = last ? static_cast<std::uint8_t>(0x80 | count) : static_cast<std::uint8_t>(i & 0x7F);
    }
    write(sector, room + 2, count_byte);
  }
  return sectors;
}

Bytes DiskImageBuilder::SectorData() const { return data_; }

Bytes AtrHeader(std::int64_t data_length, int sector_length) {
  const std::int64_t paragraphs = data_length / 16;
  Bytes header(16, 0);
  header[0] = 0x96;
  header[1] = 0x02;
  header[2] = static_cast<std::uint8_t>(paragraphs & 0xFF);
  header[3] = static_cast<std::uint8_t>((paragraphs >> 8) & 0xFF);
  header[4] = static_cast<std::uint8_t>(sector_length & 0xFF);
  header[5] = static_cast<std::uint8_t>((sector_length >> 8) & 0xFF);
  header[6] = static_cast<std::uint8_t>((paragraphs >> 16) & 0xFF);
  return header;
}

Bytes DiskImageBuilder::Atr() const {
  Bytes image = AtrHeader(static_cast<std::int64_t>(data_.size()), sector_length_);
  image.insert(image.end(), data_.begin(), data_.end());
  return image;
}

Bytes DiskImageBuilder::Xfd() const { return data_; }

}  // namespace brenvik::testing
