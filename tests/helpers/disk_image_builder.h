// Builds Atari disk images in memory for the tests: ATR or XFD, single,
// enhanced or double density, with DOS 2 / MyDOS style directories.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brenvik::testing {

using Bytes = std::vector<std::uint8_t>;

// How a DOS 2 style data sector ends: a 10-bit link below the file number
// and the byte count (DOS 2); the same with DOS 1's counts (full sectors
// numbered 0, 1, 2, ..., the last one's count with bit 7 set); or a 16-bit
// link with no file number (MyDOS, LiteDOS with flag $04).
enum class ChainKind { kDos2, kDos1, kLongLinks };

// Stores byte OFFSET of SECTOR.
using SectorByteWriter = std::function<void(int sector, int offset, std::uint8_t value)>;

// Writes CONTENT as a file's sector chain through the consecutive sectors
// FIRST, FIRST + 1, ...: SECTOR_LENGTH - 3 data bytes each and the trailer.
// An empty file still takes one sector, with a count of 0. Returns the
// number of sectors used.
int WriteSectorChain(const SectorByteWriter& write, int sector_length, int first,
                     const Bytes& content, int file_number, ChainKind kind);

class DiskImageBuilder {
 public:
  // A blank disk of SECTOR_COUNT sectors of SECTOR_LENGTH bytes. With
  // SHORT_BOOT_SECTORS (double density only) sectors 1 to 3 are stored with 128
  // bytes each, as real double-density ATR images do.
  DiskImageBuilder(int sector_length, int sector_count, bool short_boot_sectors = false);

  static DiskImageBuilder SingleDensity() { return DiskImageBuilder(128, 720); }
  static DiskImageBuilder EnhancedDensity() { return DiskImageBuilder(128, 1040); }
  static DiskImageBuilder DoubleDensity(bool short_boot_sectors = true) {
    return DiskImageBuilder(256, 720, short_boot_sectors);
  }

  // Puts a directory entry at INDEX of the directory starting at DIRECTORY_SECTOR
  // (8 entries per sector). NAME and EXTENSION are padded with blanks.
  DiskImageBuilder& Entry(int directory_sector, int index, std::uint8_t flag,
                          const std::string& name, const std::string& extension = "",
                          int size = 1, int start = 4);

  // A file entry in the root directory at the next free index.
  DiskImageBuilder& RootFile(const std::string& name, const std::string& extension,
                             std::uint8_t flag = 0x42);
  // A sub-directory entry (flag $10, 8 sectors) in the directory at
  // DIRECTORY_SECTOR pointing at START; entries go at the next free index.
  DiskImageBuilder& SubDirectory(int directory_sector, const std::string& name, int start);
  // A file entry at the next free index of the directory at DIRECTORY_SECTOR.
  DiskImageBuilder& File(int directory_sector, const std::string& name,
                         const std::string& extension, std::uint8_t flag = 0x42);

  // A file at the next free index of the directory at DIRECTORY_SECTOR whose
  // CONTENT is stored from sector FIRST on, in the chain FLAG calls for ($04:
  // 16-bit links, $02 clear: DOS 1), with the index as its file number.
  DiskImageBuilder& StoredFile(int directory_sector, const std::string& name,
                               const std::string& extension, std::uint8_t flag, int first,
                               const Bytes& content);

  // Raw access to byte OFFSET of sector N (counted from 1).
  DiskImageBuilder& SetByte(int sector, int offset, std::uint8_t value);
  // The table of contents in sector 360: DOS code CODE, USABLE sectors for
  // files, FREE of them free (the bitmap stays as it is).
  DiskImageBuilder& TableOfContents(int code, int usable, int free);
  // DOS 2.5's second table in sector 1024: FREE sectors above 719 free.
  DiskImageBuilder& SecondTableOfContents(int free);
  // Marks the disk as SpartaDOS: byte 7 of sector 1 is $80.
  DiskImageBuilder& SpartaMark() { return SetByte(1, 7, 0x80); }

  Bytes Atr() const;  // 16-byte header and the sector data
  Bytes Xfd() const;  // the sector data alone
  Bytes SectorData() const;

  int sector_length() const { return sector_length_; }

 private:
  std::size_t Offset(int sector) const;
  int NextFreeIndex(int directory_sector) const;

  int sector_length_;
  int sector_count_;
  bool short_boot_sectors_;
  Bytes data_;
};

// An ATR header for DATA_LENGTH bytes of sector data with SECTOR_LENGTH bytes a sector.
Bytes AtrHeader(std::int64_t data_length, int sector_length);

}  // namespace brenvik::testing
