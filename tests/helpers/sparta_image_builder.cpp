#include "tests/helpers/sparta_image_builder.h"

#include "tests/helpers/disk_image_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace brenvik::testing {
namespace {

constexpr int kEntryLength = 23;

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t High(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// NAME padded with blanks to WIDTH bytes (longer names are cut).
std::string Padded(const std::string& name, std::size_t width) {
  std::string padded = name.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

}  // namespace

SpartaImageBuilder::SpartaImageBuilder(int sector_length, int sector_count)
    : sector_length_(sector_length),
      sector_count_(sector_count),
      short_boot_sectors_(sector_length == 256) {
  std::size_t size = static_cast<std::size_t>(sector_length) * static_cast<std::size_t>(sector_count);
  if (short_boot_sectors_) size -= 3 * 128;
  data_.assign(size, 0);

  // 512-byte disks boot from one whole sector; the others from three.
  const bool sdx = sector_length == 512;
  const int boot_sectors = sdx ? 1 : 3;
  first_bitmap_ = boot_sectors + 1;
  const int bitmap_count = sector_count / (8 * sector_length) + 1;
  next_free_ = first_bitmap_ + bitmap_count;

  // Every sector free (a set bit) except sector 0, the boot sectors and the bitmap.
  for (int n = next_free_; n <= sector_count; ++n) {
    const int byte = n / 8;
    const int sector = first_bitmap_ + byte / sector_length;
    SetByte(sector, byte % sector_length,
            static_cast<std::uint8_t>(Byte(sector, byte % sector_length) | (0x80 >> (n % 8))));
  }

  SetByte(1, 0, 0x00);
  SetByte(1, 1, static_cast<std::uint8_t>(boot_sectors));
  SetWord(1, 2, sdx ? 0x0400 : 0x3000);  // load address
  SetWord(1, 4, sdx ? 0x0440 : 0x3080);  // init address
  SetByte(1, 6, 0x4C);                   // JMP to the loader
  SetWord(1, 7, sdx ? 0x0440 : 0x3080);
  SetWord(1, 11, sector_count);
  SetByte(1, 15, static_cast<std::uint8_t>(bitmap_count));
  SetWord(1, 16, first_bitmap_);
  const std::string volume = "TESTDISK";
  for (int i = 0; i < 8; ++i) SetByte(1, 22 + i, static_cast<std::uint8_t>(volume[static_cast<std::size_t>(i)]));
  SetByte(1, 30, 40);
  SetByte(1, 31, sector_length == 128 ? 0x80 : sector_length == 256 ? 0x00 : 0x01);
  SetByte(1, 32, sdx ? 0x21 : 0x20);

  root_ = NewDirectory(0, "MAIN");
  SetWord(1, 9, root_);
}

std::size_t SpartaImageBuilder::Offset(int sector) const {
  if (sector < 1 || sector > sector_count_) throw std::out_of_range("sector");
  if (short_boot_sectors_) {
    if (sector <= 3) return static_cast<std::size_t>(sector - 1) * 128;
    return 384 + static_cast<std::size_t>(sector - 4) * 256;
  }
  return static_cast<std::size_t>(sector - 1) * static_cast<std::size_t>(sector_length_);
}

SpartaImageBuilder& SpartaImageBuilder::SetByte(int sector, int offset, std::uint8_t value) {
  data_.at(Offset(sector) + static_cast<std::size_t>(offset)) = value;
  return *this;
}

SpartaImageBuilder& SpartaImageBuilder::SetWord(int sector, int offset, int value) {
  SetByte(sector, offset, Low(value));
  return SetByte(sector, offset + 1, High(value));
}

std::uint8_t SpartaImageBuilder::Byte(int sector, int offset) const {
  return data_.at(Offset(sector) + static_cast<std::size_t>(offset));
}

int SpartaImageBuilder::Allocate() {
  if (next_free_ > sector_count_) throw std::length_error("disk full");
  const int n = next_free_++;
  const int byte = n / 8;
  const int sector = first_bitmap_ + byte / sector_length_;
  SetByte(sector, byte % sector_length_,
          static_cast<std::uint8_t>(Byte(sector, byte % sector_length_) & ~(0x80 >> (n % 8))));
  SetWord(1, 13, sector_count_ - next_free_ + 1);  // free sectors
  return n;
}

int SpartaImageBuilder::NewDirectory(int parent, const std::string& name) {
  const int map = Allocate();
  const int first = Allocate();
  SetWord(map, 4, first);
  SetByte(first, 0, 0x28);
  SetWord(first, 1, parent);
  SetDirectoryLength(map, kEntryLength);
  const std::string padded = Padded(name, 11);
  for (int i = 0; i < 11; ++i) SetByte(first, 6 + i, static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]));
  return map;
}

int SpartaImageBuilder::DirectoryMap(int directory, int index) const {
  int map = directory;
  while (index >= EntriesPerMap()) {
    map = Byte(map, 0) | (Byte(map, 1) << 8);
    if (map == 0) return 0;
    index -= EntriesPerMap();
  }
  return map;
}

int SpartaImageBuilder::DirectorySector(int directory, int index) const {
  const int map = DirectoryMap(directory, index);
  if (map == 0) return 0;
  const int at = 4 + 2 * (index % EntriesPerMap());
  return Byte(map, at) | (Byte(map, at + 1) << 8);
}

int SpartaImageBuilder::DirectorySectorAdding(int directory, int index) {
  int map = directory;
  int previous = 0;
  for (int rest = index; rest >= EntriesPerMap(); rest -= EntriesPerMap()) {
    previous = map;
    map = Byte(map, 0) | (Byte(map, 1) << 8);
    if (map == 0) {
      map = Allocate();
      SetWord(previous, 0, map);
      SetWord(map, 2, previous);
    }
  }
  const int at = 4 + 2 * (index % EntriesPerMap());
  int sector = Byte(map, at) | (Byte(map, at + 1) << 8);
  if (sector == 0) {
    sector = Allocate();
    SetWord(map, at, sector);
  }
  return sector;
}

void SpartaImageBuilder::WriteDirectoryByte(int directory, std::uint32_t position, std::uint8_t value) {
  const int index = static_cast<int>(position / static_cast<std::uint32_t>(sector_length_));
  const int offset = static_cast<int>(position % static_cast<std::uint32_t>(sector_length_));
  SetByte(DirectorySectorAdding(directory, index), offset, value);
}

std::uint32_t SpartaImageBuilder::DirectoryLength(int directory) const {
  const int first = DirectorySector(directory, 0);
  return static_cast<std::uint32_t>(Byte(first, 3) | (Byte(first, 4) << 8) | (Byte(first, 5) << 16));
}

void SpartaImageBuilder::SetDirectoryLength(int directory, std::uint32_t length) {
  const int first = DirectorySector(directory, 0);
  SetByte(first, 3, static_cast<std::uint8_t>(length & 0xFF));
  SetByte(first, 4, static_cast<std::uint8_t>((length >> 8) & 0xFF));
  SetByte(first, 5, static_cast<std::uint8_t>((length >> 16) & 0xFF));
}

void SpartaImageBuilder::AddEntry(int directory, std::uint8_t status, int map,
                                  const std::string& name, const std::string& extension,
                                  std::uint32_t size) {
  std::vector<std::uint8_t> entry(kEntryLength, 0);
  entry[0] = status;
  entry[1] = Low(map);
  entry[2] = High(map);
  entry[3] = static_cast<std::uint8_t>(size & 0xFF);
  entry[4] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
  entry[5] = static_cast<std::uint8_t>((size >> 16) & 0xFF);
  const std::string padded = Padded(name, 8) + Padded(extension, 3);
  std::copy(padded.begin(), padded.end(), entry.begin() + 6);
  entry[17] = 1;   // 1 January 2024, 12:00:00
  entry[18] = 1;
  entry[19] = 24;
  entry[20] = 12;

  const std::uint32_t length = DirectoryLength(directory);
  for (std::uint32_t i = 0; i < kEntryLength; ++i) WriteDirectoryByte(directory, length + i, entry[i]);
  SetDirectoryLength(directory, length + kEntryLength);
}

int SpartaImageBuilder::AddFile(int directory, const std::string& name, const std::string& extension,
                                std::uint8_t status) {
  const int map = Allocate();
  const int data = Allocate();
  SetWord(map, 4, data);
  SetByte(data, 0, 0xFF);
  AddEntry(directory, status, map, name, extension, 1);
  return map;
}

int SpartaImageBuilder::AddStoredFile(int directory, const std::string& name,
                                      const std::string& extension,
                                      const std::vector<std::uint8_t>& content,
                                      const std::vector<int>& holes) {
  const auto size = static_cast<std::uint32_t>(content.size());
  const int pieces = (static_cast<int>(size) + sector_length_ - 1) / sector_length_;
  int first_map = 0;
  int map = 0;
  for (int piece = 0; piece < pieces; ++piece) {
    const int slot = piece % EntriesPerMap();
    if (slot == 0) {
      const int previous = map;
      map = Allocate();
      if (previous == 0) {
        first_map = map;
      } else {
        SetWord(previous, 0, map);
        SetWord(map, 2, previous);
      }
    }
    const std::size_t begin = static_cast<std::size_t>(piece) * static_cast<std::size_t>(sector_length_);
    const std::size_t end = std::min(content.size(), begin + static_cast<std::size_t>(sector_length_));
    if (std::find(holes.begin(), holes.end(), piece) != holes.end()) {
      if (std::any_of(content.begin() + static_cast<std::ptrdiff_t>(begin),
                      content.begin() + static_cast<std::ptrdiff_t>(end),
                      [](std::uint8_t byte) { return byte != 0; })) {
        throw std::invalid_argument("a hole holds only zeros");
      }
      continue;
    }
    const int data = Allocate();
    SetWord(map, 4 + 2 * slot, data);
    for (std::size_t i = begin; i < end; ++i) SetByte(data, static_cast<int>(i - begin), content[i]);
  }
  AddEntry(directory, 0x08, first_map, name, extension, size);
  return first_map;
}

int SpartaImageBuilder::AddDirectory(int directory, const std::string& name, std::uint8_t status) {
  const int map = NewDirectory(directory, name);
  AddEntry(directory, status, map, name, "", 0);
  return map;
}

std::unique_ptr<MemoryDisk> SpartaImageBuilder::Disk(int stored_sectors) const {
  DiskGeometry geometry;
  geometry.sector_length = sector_length_;
  geometry.sector_count = sector_count_;
  geometry.short_boot_sectors = short_boot_sectors_;
  std::vector<unsigned char> data(data_.begin(), data_.end());
  if (stored_sectors >= 0 && stored_sectors < sector_count_) {
    data.resize(static_cast<std::size_t>(SectorOffset(geometry, stored_sectors + 1)));
  }
  return std::make_unique<MemoryDisk>(geometry, std::move(data));
}

std::vector<std::uint8_t> SpartaImageBuilder::Atr() const {
  std::vector<std::uint8_t> atr = AtrHeader(static_cast<std::int64_t>(data_.size()), sector_length_);
  atr.insert(atr.end(), data_.begin(), data_.end());
  return atr;
}

}  // namespace brenvik::testing
