#include "core/image/dcm_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/image/memory_disk.h"

namespace brenvik {
namespace {

constexpr unsigned kSingleFileArchive = 0xFA;
constexpr unsigned kMultiFileArchive = 0xF9;
constexpr unsigned kLastPassFlag = 0x80;
constexpr unsigned kNextSectorFlag = 0x80;  // in a block type: the next block is for sector + 1

constexpr unsigned kChangeBegin = 0x41;
constexpr unsigned kDosSector = 0x42;
constexpr unsigned kCompressed = 0x43;
constexpr unsigned kChangeEnd = 0x44;
constexpr unsigned kEndOfPass = 0x45;
constexpr unsigned kSame = 0x46;
constexpr unsigned kRaw = 0x47;

constexpr int kMaxPasses = 255;
constexpr std::int64_t kMaxSectors = 9999;
constexpr std::int64_t kEnhancedSectors = 1040;
constexpr std::int64_t kMinimumSectors = 720;
// An encoder writes every sector once, so more blocks than the largest disk
// has sectors means a looping or hostile file.
constexpr int kMaxBlocks = 9999;
constexpr std::size_t kLargestSector = 256;
// The slots while they grow, and the disk made of them, stay within the 8 MiB
// that the opening of a decoded image sets aside for its decoder.
static_assert(kMaxSectors * static_cast<std::int64_t>(kLargestSector) <= 2 * 1024 * 1024 + 512 * 1024,
              "a decoded DCM stays within the room set aside for decoding");

enum class Density { kSingle, kDouble, kEnhanced };

// Reads a file front to back; every read checks the bytes that remain first.
class Cursor {
 public:
  Cursor(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return position_ == size_; }

  bool Byte(unsigned& out) {
    if (position_ >= size_) return false;
    out = data_[position_++];
    return true;
  }

  bool Word(unsigned& out) {
    unsigned low = 0;
    unsigned high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    out = low | (high << 8);
    return true;
  }

  // Points OUT at the next COUNT bytes and moves past them.
  bool Take(std::size_t count, const unsigned char*& out) {
    if (count > size_ - position_) return false;
    out = data_ + position_;
    position_ += count;
    return true;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

struct PassHeader {
  bool last = false;
  Density density = Density::kSingle;
  std::int64_t first_sector = 0;
};

bool ReadPassHeader(Cursor& in, PassHeader& header) {
  unsigned archive_type = 0;
  unsigned info = 0;
  unsigned first_sector = 0;
  if (!in.Byte(archive_type) || !in.Byte(info) || !in.Word(first_sector)) return false;
  if (archive_type != kSingleFileArchive && archive_type != kMultiFileArchive) return false;
  const unsigned density = (info >> 5) & 3;
  if (density == 3 || first_sector == 0) return false;
  header.last = (info & kLastPassFlag) != 0;
  header.density = density == 0 ? Density::kSingle
                   : density == 1 ? Density::kDouble
                                  : Density::kEnhanced;
  header.first_sector = first_sector;
  return true;
}

// Runs the blocks of every pass through one sector buffer, which carries over
// from block to block and from pass to pass, and keeps each sector written.
class DcmDecoder {
 public:
  DcmDecoder(Cursor& in, Density density)
      : in_(in),
        density_(density),
        sector_length_(density == Density::kDouble ? 256 : 128),
        last_sector_(density == Density::kEnhanced ? kEnhancedSectors : kMaxSectors) {}

  // Decodes the blocks of one pass up to its end mark. False on damage or a
  // cut-off file; the sectors finished until then are kept.
  bool DecodePass(std::int64_t first_sector) {
    std::int64_t sector = first_sector;
    for (;;) {
      unsigned type = 0;
      if (!in_.Byte(type)) return false;
      const unsigned kind = type & ~kNextSectorFlag;
      if (kind == kEndOfPass) return true;
      if (sector < 1 || sector > last_sector_ || ++blocks_ > kMaxBlocks) return false;
      if (!ApplyBlock(kind)) return false;
      Store(sector);
      if ((type & kNextSectorFlag) != 0) {
        ++sector;
      } else {
        unsigned next = 0;
        if (!in_.Word(next)) return false;
        sector = next;
      }
    }
  }

  std::unique_ptr<Disk> MakeDisk() const {
    DiskGeometry geometry;
    geometry.sector_length = static_cast<int>(sector_length_);
    geometry.sector_count = density_ == Density::kEnhanced
                                ? kEnhancedSectors
                                : std::max(kMinimumSectors, highest_sector_);
    // Double-density boot sectors are stored as 256 bytes; the disk keeps the
    // first 128, as the drive hands them out.
    geometry.short_boot_sectors = density_ == Density::kDouble;
    std::vector<unsigned char> data(
        static_cast<std::size_t>(SectorOffset(geometry, geometry.sector_count + 1)), 0);
    for (std::int64_t n = 1; n <= highest_sector_; ++n) {
      const std::size_t bytes = geometry.short_boot_sectors && n <= 3 ? 128 : sector_length_;
      const unsigned char* slot = slots_.data() + static_cast<std::size_t>(n - 1) * sector_length_;
      std::copy(slot, slot + bytes, data.data() + SectorOffset(geometry, n));
    }
    return std::make_unique<MemoryDisk>(geometry, std::move(data));
  }

 private:
  bool ApplyBlock(unsigned kind) {
    switch (kind) {
      case kChangeBegin: return ChangeBegin();
      case kDosSector: return DosSector();
      case kCompressed: return Compressed();
      case kChangeEnd: return ChangeEnd();
      case kSame: return true;
      case kRaw: return Copy(0, sector_length_);
      default: return false;
    }
  }

  // Copies COUNT bytes from the file to buffer positions FIRST onwards.
  bool Copy(std::size_t first, std::size_t count) {
    const unsigned char* bytes = nullptr;
    if (!in_.Take(count, bytes)) return false;
    std::copy(bytes, bytes + count, buffer_.data() + first);
    return true;
  }

  // Offset O, then O+1 bytes for positions O down to 0; the tail keeps the
  // previous sector's bytes.
  bool ChangeBegin() {
    unsigned offset = 0;
    if (!in_.Byte(offset) || offset >= sector_length_) return false;
    const unsigned char* bytes = nullptr;
    if (!in_.Take(offset + 1, bytes)) return false;
    for (unsigned i = 0; i <= offset; ++i) buffer_[offset - i] = bytes[i];
    return true;
  }

  // Offset O, then the bytes for positions O to the sector's end. Encoders
  // never write O = 0 (that is a raw block).
  bool ChangeEnd() {
    unsigned offset = 0;
    if (!in_.Byte(offset) || offset == 0 || offset >= sector_length_) return false;
    return Copy(offset, sector_length_ - offset);
  }

  // A DOS 2 sector whose data area is one repeated byte: five bytes for
  // positions 123-127, the first of them repeated over 0-122.
  bool DosSector() {
    if (density_ == Density::kDouble) return false;
    if (!Copy(123, 5)) return false;
    std::fill(buffer_.data(), buffer_.data() + 123, buffer_[123]);
    return true;
  }

  // Alternating literal runs and filled runs, each given by the position where
  // it ends.
  bool Compressed() {
    std::size_t position = 0;
    bool first_segment = true;
    while (position < sector_length_) {
      const std::size_t segment_start = position;
      unsigned literal_end = 0;
      if (!in_.Byte(literal_end)) return false;
      // Only the first literal run may end at 0; later an end of 0 stands for 256.
      const std::size_t end = literal_end == 0 && !first_segment ? 256 : literal_end;
      first_segment = false;
      if (end < position || end > sector_length_) return false;
      if (!Copy(position, end - position)) return false;
      position = end;
      if (position == sector_length_) break;

      unsigned fill_end = 0;
      unsigned fill = 0;
      if (!in_.Byte(fill_end) || !in_.Byte(fill)) return false;
      const std::size_t fill_to = fill_end == 0 ? 256 : fill_end;
      // A pair of runs that covers nothing would never reach the sector's end.
      if (fill_to < position || fill_to > sector_length_ || fill_to == segment_start) return false;
      std::fill(buffer_.data() + position, buffer_.data() + fill_to, static_cast<unsigned char>(fill));
      position = fill_to;
    }
    return true;
  }

  void Store(std::int64_t sector) {
    const std::size_t offset = static_cast<std::size_t>(sector - 1) * sector_length_;
    if (slots_.size() < offset + sector_length_) slots_.resize(offset + sector_length_, 0);
    std::copy(buffer_.data(), buffer_.data() + sector_length_, slots_.data() + offset);
    highest_sector_ = std::max(highest_sector_, sector);
  }

  Cursor& in_;
  Density density_;
  std::size_t sector_length_;
  std::int64_t last_sector_;
  std::array<unsigned char, kLargestSector> buffer_{};
  // Sector N at (N - 1) * sector_length_, full length even for boot sectors;
  // sectors never written stay zero.
  std::vector<unsigned char> slots_;
  std::int64_t highest_sector_ = 0;
  int blocks_ = 0;
};

}  // namespace

bool LooksLikeDcm(const unsigned char* data, std::size_t size) {
  Cursor in(data, size);
  PassHeader header;
  return ReadPassHeader(in, header);
}

DecodedImage DecodeDcm(const unsigned char* data, std::size_t size) {
  DecodedImage result;
  Cursor in(data, size);
  PassHeader header;
  if (!ReadPassHeader(in, header)) {
    result.problem = ImageProblem::kDamaged;
    return result;
  }
  DcmDecoder decoder(in, header.density);
  int passes_completed = 0;
  bool damaged = false;
  for (;;) {
    if (!decoder.DecodePass(header.first_sector)) {
      damaged = true;
      break;
    }
    ++passes_completed;
    if (header.last) break;
    // A file that ends after a pass without the last-pass flag is one part of
    // a multi-file archive: the following parts are not at hand.
    if (in.AtEnd() || passes_completed == kMaxPasses) {
      damaged = true;
      break;
    }
    PassHeader next;
    if (!ReadPassHeader(in, next) || next.density != header.density) {
      damaged = true;
      break;
    }
    header = next;
  }
  if (passes_completed == 0) {
    result.problem = ImageProblem::kDamaged;
    return result;
  }
  result.disk = decoder.MakeDisk();
  result.problem = damaged ? ImageProblem::kDamaged : ImageProblem::kNone;
  return result;
}

}  // namespace brenvik
