// The disks the benchmark's collection is made of, written in memory: DOS 2 /
// MyDOS disks with sub-directories, SpartaDOS disks of 128- and 256-byte
// sectors with sub-directories, and DOS 3 disks. Only what make_collection
// asks for is here; the tests have their own, fuller image builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenvik::bench {

using Bytes = std::vector<std::uint8_t>;

// The sector data of a disk, addressed by sector number (from 1). With
// SHORT_BOOT_SECTORS (256-byte sectors only) sectors 1 to 3 hold 128 bytes,
// as double-density ATR images store them.
class SectorData {
 public:
  SectorData(int sector_length, int sector_count, bool short_boot_sectors);

  void SetByte(int sector, int offset, std::uint8_t value);
  void SetWord(int sector, int offset, int value);  // low byte first
  std::uint8_t Byte(int sector, int offset) const;
  int Word(int sector, int offset) const;

  int sector_length() const { return sector_length_; }
  int sector_count() const { return sector_count_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  std::size_t Offset(int sector, int offset) const;

  int sector_length_;
  int sector_count_;
  bool short_boot_sectors_;
  Bytes bytes_;
};

// A DOS 2 / MyDOS disk: the root directory at sector 361, 8 entries a sector.
class Dos2Disk {
 public:
  Dos2Disk(int sector_length, int sector_count, bool short_boot_sectors = false);

  // A file entry (flag $42, one sector at sector 4) at the next free index
  // of the directory at DIRECTORY_SECTOR.
  Dos2Disk& File(int directory_sector, const std::string& name, const std::string& extension);
  // A sub-directory entry (flag $10, 8 sectors from START).
  Dos2Disk& SubDirectory(int directory_sector, const std::string& name, int start);
  void SetByte(int sector, int offset, std::uint8_t value) { data_.SetByte(sector, offset, value); }

  Bytes Atr() const;  // ATR header and sector data
  Bytes Xfd() const { return data_.bytes(); }

 private:
  void Entry(int directory_sector, std::uint8_t flag, const std::string& name,
             const std::string& extension, int size, int start);

  SectorData data_;
};

// A SpartaDOS disk of 128- or 256-byte sectors: the sector-1 table, the
// bitmap and the root directory. Sectors are handed out in ascending order.
class SpartaDisk {
 public:
  SpartaDisk(int sector_length, int sector_count);

  // Directories are known by their first map sector.
  int root() const { return root_; }
  // A file of one data sector in DIRECTORY.
  void AddFile(int directory, const std::string& name, const std::string& extension);
  // An empty sub-directory in DIRECTORY; returns its first map sector.
  int AddDirectory(int directory, const std::string& name);

  Bytes Atr() const;

 private:
  int Allocate();
  int NewDirectory(int parent, const std::string& name);
  void AddEntry(int directory, std::uint8_t status, int map, const std::string& name,
                const std::string& extension, std::uint32_t size);
  // Data sector INDEX of DIRECTORY, allocated (with a map sector when the
  // last map is full) where the directory has none yet.
  int DirectorySector(int directory, int index);
  std::uint32_t DirectoryLength(int directory);
  void SetDirectoryLength(int directory, std::uint32_t length);
  int EntriesPerMap() const { return (data_.sector_length() - 4) / 2; }

  SectorData data_;
  int first_bitmap_ = 0;
  int next_free_ = 0;
  int root_ = 0;
};

// An Atari DOS 3 disk of 128-byte sectors.
class Dos3Disk {
 public:
  explicit Dos3Disk(int sector_count);
  // A file entry at the index after the last one.
  void File(const std::string& name, const std::string& extension);
  Bytes Atr() const;
  Bytes Xfd() const { return data_.bytes(); }

 private:
  SectorData data_;
  int next_index_ = 1;
};

}  // namespace brenvik::bench
