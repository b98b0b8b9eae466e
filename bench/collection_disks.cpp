#include "bench/collection_disks.h"

#include <algorithm>
#include <stdexcept>

namespace brenvik::bench {
namespace {

constexpr int kShortSectorLength = 128;
constexpr int kShortSectors = 3;

// NAME cut or padded with blanks to WIDTH bytes.
std::string Padded(const std::string& name, std::size_t width) {
  std::string padded = name.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

// The 16-byte ATR header and the sector data after it.
Bytes WithAtrHeader(const Bytes& data, int sector_length) {
  constexpr std::size_t kHeaderLength = 16;
  const std::size_t paragraphs = data.size() / 16;
  Bytes image(kHeaderLength + data.size(), 0);
  image[0] = 0x96;
  image[1] = 0x02;
  image[2] = static_cast<std::uint8_t>(paragraphs & 0xFF);
  image[3] = static_cast<std::uint8_t>((paragraphs >> 8) & 0xFF);
  image[4] = static_cast<std::uint8_t>(sector_length & 0xFF);
  image[5] = static_cast<std::uint8_t>((sector_length >> 8) & 0xFF);
  image[6] = static_cast<std::uint8_t>((paragraphs >> 16) & 0xFF);
  std::copy(data.begin(), data.end(), image.begin() + kHeaderLength);
  return image;
}

}  // namespace

SectorData::SectorData(int sector_length, int sector_count, bool short_boot_sectors)
    : sector_length_(sector_length),
      sector_count_(sector_count),
      short_boot_sectors_(short_boot_sectors && sector_length == 256) {
  std::size_t size = static_cast<std::size_t>(sector_length) * static_cast<std::size_t>(sector_count);
  if (short_boot_sectors_) size -= kShortSectors * (sector_length - kShortSectorLength);
  bytes_.assign(size, 0);
}

std::size_t SectorData::Offset(int sector, int offset) const {
  if (sector < 1 || sector > sector_count_) throw std::out_of_range("sector");
  std::size_t start = static_cast<std::size_t>(sector - 1) * static_cast<std::size_t>(sector_length_);
  if (short_boot_sectors_) {
    start = sector <= kShortSectors
                ? static_cast<std::size_t>(sector - 1) * kShortSectorLength
                : kShortSectors * kShortSectorLength +
                      static_cast<std::size_t>(sector - 1 - kShortSectors) * sector_length_;
  }
  return start + static_cast<std::size_t>(offset);
}

void SectorData::SetByte(int sector, int offset, std::uint8_t value) {
  bytes_.at(Offset(sector, offset)) = value;
}

void SectorData::SetWord(int sector, int offset, int value) {
  SetByte(sector, offset, static_cast<std::uint8_t>(value & 0xFF));
  SetByte(sector, offset + 1, static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::uint8_t SectorData::Byte(int sector, int offset) const { return bytes_.at(Offset(sector, offset)); }

int SectorData::Word(int sector, int offset) const {
  return Byte(sector, offset) | (Byte(sector, offset + 1) << 8);
}

// DOS 2 / MyDOS.

Dos2Disk::Dos2Disk(int sector_length, int sector_count, bool short_boot_sectors)
    : data_(sector_length, sector_count, short_boot_sectors) {}

void Dos2Disk::Entry(int directory_sector, std::uint8_t flag, const std::string& name,
                     const std::string& extension, int size, int start) {
  constexpr int kEntryLength = 16;
  constexpr int kEntriesPerSector = 8;
  int index = 0;
  while (data_.Byte(directory_sector + index / kEntriesPerSector,
                    (index % kEntriesPerSector) * kEntryLength) != 0) {
    ++index;
  }
  const int sector = directory_sector + index / kEntriesPerSector;
  const int base = (index % kEntriesPerSector) * kEntryLength;
  data_.SetByte(sector, base, flag);
  data_.SetWord(sector, base + 1, size);
  data_.SetWord(sector, base + 3, start);
  const std::string characters = Padded(name, 8) + Padded(extension, 3);
  for (int i = 0; i < 11; ++i) {
    data_.SetByte(sector, base + 5 + i, static_cast<std::uint8_t>(characters[static_cast<std::size_t>(i)]));
  }
}

Dos2Disk& Dos2Disk::File(int directory_sector, const std::string& name, const std::string& extension) {
  Entry(directory_sector, 0x42, name, extension, 1, 4);
  return *this;
}

Dos2Disk& Dos2Disk::SubDirectory(int directory_sector, const std::string& name, int start) {
  Entry(directory_sector, 0x10, name, "", 8, start);
  return *this;
}

Bytes Dos2Disk::Atr() const { return WithAtrHeader(data_.bytes(), data_.sector_length()); }

// SpartaDOS.

namespace {
constexpr int kSpartaEntryLength = 23;
constexpr std::uint8_t kSpartaFile = 0x08;
constexpr std::uint8_t kSpartaDirectory = 0x28;
}  // namespace

SpartaDisk::SpartaDisk(int sector_length, int sector_count)
    : data_(sector_length, sector_count, sector_length == 256) {
  constexpr int kBootSectors = 3;
  first_bitmap_ = kBootSectors + 1;
  const int bitmap_count = sector_count / (8 * sector_length) + 1;
  next_free_ = first_bitmap_ + bitmap_count;

  // A set bit marks a free sector: all but sector 0, the boot sectors and the bitmap.
  for (int n = next_free_; n <= sector_count; ++n) {
    const int sector = first_bitmap_ + (n / 8) / sector_length;
    const int offset = (n / 8) % sector_length;
    data_.SetByte(sector, offset, static_cast<std::uint8_t>(data_.Byte(sector, offset) | (0x80 >> (n % 8))));
  }

  data_.SetByte(1, 1, kBootSectors);
  data_.SetWord(1, 2, 0x3000);  // load address
  data_.SetWord(1, 4, 0x3080);  // init address
  data_.SetByte(1, 6, 0x4C);    // JMP to the loader
  data_.SetWord(1, 7, 0x3080);
  data_.SetWord(1, 11, sector_count);
  data_.SetByte(1, 15, static_cast<std::uint8_t>(bitmap_count));
  data_.SetWord(1, 16, first_bitmap_);
  const std::string volume = "TESTDISK";
  for (int i = 0; i < 8; ++i) data_.SetByte(1, 22 + i, static_cast<std::uint8_t>(volume[static_cast<std::size_t>(i)]));
  data_.SetByte(1, 30, 40);
  data_.SetByte(1, 31, sector_length == 128 ? 0x80 : 0x00);  // sector length code
  data_.SetByte(1, 32, 0x20);                                // SpartaDOS 2.x
  root_ = NewDirectory(0, "MAIN");
  data_.SetWord(1, 9, root_);
}

int SpartaDisk::Allocate() {
  if (next_free_ > data_.sector_count()) throw std::length_error("disk full");
  const int n = next_free_++;
  const int sector = first_bitmap_ + (n / 8) / data_.sector_length();
  const int offset = (n / 8) % data_.sector_length();
  data_.SetByte(sector, offset, static_cast<std::uint8_t>(data_.Byte(sector, offset) & ~(0x80 >> (n % 8))));
  data_.SetWord(1, 13, data_.sector_count() - next_free_ + 1);  // free sectors
  return n;
}

int SpartaDisk::NewDirectory(int parent, const std::string& name) {
  const int map = Allocate();
  const int first = Allocate();
  data_.SetWord(map, 4, first);
  // The directory's header entry: its parent and its name.
  data_.SetByte(first, 0, kSpartaDirectory);
  data_.SetWord(first, 1, parent);
  SetDirectoryLength(map, kSpartaEntryLength);
  const std::string padded = Padded(name, 11);
  for (int i = 0; i < 11; ++i) data_.SetByte(first, 6 + i, static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]));
  return map;
}

int SpartaDisk::DirectorySector(int directory, int index) {
  int map = directory;
  for (int rest = index; rest >= EntriesPerMap(); rest -= EntriesPerMap()) {
    const int previous = map;
    map = data_.Word(map, 0);
    if (map == 0) {
      map = Allocate();
      data_.SetWord(previous, 0, map);
      data_.SetWord(map, 2, previous);
    }
  }
  const int at = 4 + 2 * (index % EntriesPerMap());
  int sector = data_.Word(map, at);
  if (sector == 0) {
    sector = Allocate();
    data_.SetWord(map, at, sector);
  }
  return sector;
}

std::uint32_t SpartaDisk::DirectoryLength(int directory) {
  const int first = DirectorySector(directory, 0);
  return static_cast<std::uint32_t>(data_.Word(first, 3) | (data_.Byte(first, 5) << 16));
}

void SpartaDisk::SetDirectoryLength(int directory, std::uint32_t length) {
  const int first = DirectorySector(directory, 0);
  data_.SetWord(first, 3, static_cast<int>(length & 0xFFFF));
  data_.SetByte(first, 5, static_cast<std::uint8_t>((length >> 16) & 0xFF));
}

void SpartaDisk::AddEntry(int directory, std::uint8_t status, int map, const std::string& name,
                          const std::string& extension, std::uint32_t size) {
  Bytes entry(kSpartaEntryLength, 0);
  entry[0] = status;
  entry[1] = static_cast<std::uint8_t>(map & 0xFF);
  entry[2] = static_cast<std::uint8_t>((map >> 8) & 0xFF);
  entry[3] = static_cast<std::uint8_t>(size & 0xFF);
  entry[4] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
  entry[5] = static_cast<std::uint8_t>((size >> 16) & 0xFF);
  const std::string characters = Padded(name, 8) + Padded(extension, 3);
  for (std::size_t i = 0; i < characters.size(); ++i) entry[6 + i] = static_cast<std::uint8_t>(characters[i]);
  entry[17] = 1;  // 1 January 2024, 12:00:00
  entry[18] = 1;
  entry[19] = 24;
  entry[20] = 12;

  const std::uint32_t length = DirectoryLength(directory);
  const auto sector_length = static_cast<std::uint32_t>(data_.sector_length());
  for (std::uint32_t i = 0; i < kSpartaEntryLength; ++i) {
    const std::uint32_t position = length + i;
    data_.SetByte(DirectorySector(directory, static_cast<int>(position / sector_length)),
                  static_cast<int>(position % sector_length), entry[i]);
  }
  SetDirectoryLength(directory, length + kSpartaEntryLength);
}

void SpartaDisk::AddFile(int directory, const std::string& name, const std::string& extension) {
  const int map = Allocate();
  const int data = Allocate();
  data_.SetWord(map, 4, data);
  data_.SetByte(data, 0, 0xFF);
  AddEntry(directory, kSpartaFile, map, name, extension, 1);
}

int SpartaDisk::AddDirectory(int directory, const std::string& name) {
  const int map = NewDirectory(directory, name);
  AddEntry(directory, kSpartaDirectory, map, name, "", 0);
  return map;
}

Bytes SpartaDisk::Atr() const { return WithAtrHeader(data_.bytes(), data_.sector_length()); }

// DOS 3.

Dos3Disk::Dos3Disk(int sector_count) : data_(128, sector_count, false) {
  constexpr int kFirstDirectorySector = 16;
  constexpr int kAllocationTableSector = 24;
  constexpr std::uint8_t kFreeCluster = 0xFE;
  // Nine boot sectors loaded at $3200.
  const std::uint8_t boot[] = {0x01, 0x09, 0x00, 0x32, 0x06, 0x32};
  for (int i = 0; i < 6; ++i) data_.SetByte(1, i, boot[i]);
  // The signature entry: the cluster count and $A5.
  const int clusters = (sector_count - 24) / 8;
  data_.SetByte(kFirstDirectorySector, 14, static_cast<std::uint8_t>(clusters));
  data_.SetByte(kFirstDirectorySector, 15, 0xA5);
  for (int c = 0; c < clusters && c < 128; ++c) data_.SetByte(kAllocationTableSector, c, kFreeCluster);
}

void Dos3Disk::File(const std::string& name, const std::string& extension) {
  constexpr int kFirstDirectorySector = 16;
  constexpr std::uint8_t kInUse = 0xC0;
  const int index = next_index_++;
  const int sector = kFirstDirectorySector + index / 8;
  const int base = (index % 8) * 16;
  data_.SetByte(sector, base, kInUse);
  const std::string characters = Padded(name, 8) + Padded(extension, 3);
  for (int i = 0; i < 11; ++i) {
    data_.SetByte(sector, base + 1 + i, static_cast<std::uint8_t>(characters[static_cast<std::size_t>(i)]));
  }
  data_.SetByte(sector, base + 12, 1);                                     // clusters used
  data_.SetByte(sector, base + 13, static_cast<std::uint8_t>(index - 1));  // first cluster
}

Bytes Dos3Disk::Atr() const { return WithAtrHeader(data_.bytes(), 128); }

}  // namespace brenvik::bench
