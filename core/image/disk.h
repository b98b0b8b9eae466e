// A disk: the sectors of one Atari disk, whatever file they came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace brenvik {

struct DiskGeometry {
  int sector_length = 128;         // 128, 256 or 512 bytes
  std::int64_t sector_count = 0;   // sectors 1 .. sector_count
  // Sectors 1 to 3 of a double-density disk hold 128 bytes each, as on nearly
  // every real double-density disk.
  bool short_boot_sectors = false;
};

class Disk {
 public:
  explicit Disk(const DiskGeometry& geometry) : geometry_(geometry) {}
  virtual ~Disk() = default;
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  const DiskGeometry& geometry() const { return geometry_; }

  // Bytes that sector N holds: 128 for the short boot sectors, else the sector
  // length; 0 for a number outside 1 .. sector_count.
  std::size_t SectorBytes(std::int64_t n) const;

  // Copies the first LENGTH bytes of sector N (counted from 1) into OUT. False,
  // with OUT unspecified, when N lies outside the disk, when LENGTH exceeds
  // SectorBytes(N), when the disk holds fewer bytes of the sector (a cut-off
  // image), when the sector has no data (a missing sector of a copy-protected
  // original) or when the file could not be read (see io_error()).
  virtual bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) = 0;

  // The whole sector N into OUT, resized to SectorBytes(N).
  bool ReadSector(std::int64_t n, std::vector<unsigned char>& out);

  // Bytes of sector data the disk really holds (at most the geometry's size):
  // bounds the work a damaged file system may cause.
  virtual std::int64_t StoredBytes() const = 0;

  // The errno value of the first failed read of the underlying file, 0 if none.
  int io_error() const { return io_error_; }

  // What a file system works out once about the whole disk and keeps for the
  // reads of its files that follow (DOS 2: which sectors the files' chains
  // claim). The disk owns it, so it lives exactly as long as the sectors it
  // describes; a file system recognises its own by its type.
  class Memo {
   public:
    virtual ~Memo() = default;
  };
  Memo* memo() const { return memo_.get(); }
  void set_memo(std::unique_ptr<Memo> memo) { memo_ = std::move(memo); }

 protected:
  void set_io_error(int error) {
    if (io_error_ == 0) io_error_ = error;
  }

 private:
  DiskGeometry geometry_;
  int io_error_ = 0;
  std::unique_ptr<Memo> memo_;
};

// Byte offset of sector N in a plain run of sector data laid out as GEOMETRY
// says (short boot sectors packed at 128 bytes each).
std::int64_t SectorOffset(const DiskGeometry& geometry, std::int64_t n);

}  // namespace brenvik
