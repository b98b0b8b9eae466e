// Builds SpartaDOS disks in memory for the tests: the sector-1 table, the
// bitmap, the root directory, and files and sub-directories placed in it, on
// 128-, 256- (sectors 1 to 3 short) and 512-byte (SpartaDOS X) sectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/memory_disk.h"

namespace brenvik::testing {

class SpartaImageBuilder {
 public:
  // A freshly formatted disk of SECTOR_COUNT sectors with an empty root
  // directory. Sectors are handed out in ascending order from the one after
  // the bitmap, so a test knows that later additions lie further back.
  SpartaImageBuilder(int sector_length, int sector_count);

  // Directories are known by their first map sector.
  int root() const { return root_; }

  // Adds a file to DIRECTORY: a map sector naming one data sector. Returns the map.
  int AddFile(int directory, const std::string& name, const std::string& extension,
              std::uint8_t status = 0x08);
  // Adds a file holding CONTENT to DIRECTORY: its data in sector-sized
  // pieces behind as many chained maps as they need. The pieces listed in
  // HOLES (counted from 0) are left out, a 0 in the map, and must be zeros in
  // CONTENT. An empty file has no map. Returns the first map (0 for none).
  int AddStoredFile(int directory, const std::string& name, const std::string& extension,
                    const std::vector<std::uint8_t>& content, const std::vector<int>& holes = {});
  // Adds an empty sub-directory to DIRECTORY. Returns its first map.
  int AddDirectory(int directory, const std::string& name, std::uint8_t status = 0x28);
  // Appends an entry with the given fields to DIRECTORY and raises its length.
  void AddEntry(int directory, std::uint8_t status, int map, const std::string& name,
                const std::string& extension, std::uint32_t size);

  // Data sector INDEX (from 0) of DIRECTORY as its maps name it, 0 for none.
  int DirectorySector(int directory, int index) const;
  // The map sector holding the map entry of data sector INDEX of DIRECTORY.
  int DirectoryMap(int directory, int index) const;
  // Writes LENGTH into the header of DIRECTORY.
  void SetDirectoryLength(int directory, std::uint32_t length);

  SpartaImageBuilder& SetByte(int sector, int offset, std::uint8_t value);
  SpartaImageBuilder& SetWord(int sector, int offset, int value);
  std::uint8_t Byte(int sector, int offset) const;

  int sector_length() const { return sector_length_; }
  int sector_count() const { return sector_count_; }
  // Entries that fit in one map sector.
  int EntriesPerMap() const { return (sector_length_ - 4) / 2; }
  // The highest sector handed out so far.
  int LastAllocated() const { return next_free_ - 1; }

  // The disk. With STORED_SECTORS, only the data of sectors 1 to STORED_SECTORS
  // is kept while the geometry keeps every sector (a cut-off image file).
  std::unique_ptr<MemoryDisk> Disk(int stored_sectors = -1) const;
  // The disk as an ATR image file.
  std::vector<std::uint8_t> Atr() const;

 private:
  std::size_t Offset(int sector) const;
  int Allocate();
  // Data sector INDEX of DIRECTORY, added (with a new map sector when the
  // last one is full) if the directory has none there yet.
  int DirectorySectorAdding(int directory, int index);
  void WriteDirectoryByte(int directory, std::uint32_t position, std::uint8_t value);
  std::uint32_t DirectoryLength(int directory) const;
  int NewDirectory(int parent, const std::string& name);

  int sector_length_;
  int sector_count_;
  bool short_boot_sectors_;
  int first_bitmap_ = 0;
  int next_free_ = 0;
  int root_ = 0;
  std::vector<std::uint8_t> data_;
};

}  // namespace brenvik::testing
