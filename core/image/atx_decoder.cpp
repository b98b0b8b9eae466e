#include "core/image/atx_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/image/memory_disk.h"
#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

constexpr std::size_t kFileHeaderSize = 48;
constexpr std::size_t kRecordHeaderSize = 8;
// A track record's fields up to the offset of its first chunk.
constexpr std::size_t kTrackHeaderSize = 24;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kSectorEntrySize = 8;

constexpr unsigned kTrackRecord = 0x0000;
constexpr unsigned kSectorListChunk = 0x01;
constexpr unsigned kRecordNotFound = 0x10;
constexpr unsigned kCrcError = 0x08;

constexpr int kTracks = 40;
constexpr int kMostSectorsPerTrack = 26;


// Where the chunks of a track record put its sector list.
struct SectorList {
  bool found = false;
  std::size_t offset = 0;  // from the record start
  std::size_t length = 0;
};

// Collects the sectors of side 0 track by track into a plain sector image.
class AtxDecoder {
 public:
  AtxDecoder(const DiskGeometry& geometry, int sectors_per_track)
      : geometry_(geometry),
        sectors_per_track_(sectors_per_track),
        data_(static_cast<std::size_t>(SectorOffset(geometry, geometry.sector_count + 1)), 0),
        missing_(static_cast<std::size_t>(geometry.sector_count), true) {}

  // Takes the sectors of the track record RECORD of LENGTH bytes, all of them
  // inside the file.
  void ReadTrack(const unsigned char* record, std::size_t length) {
    if (length < kTrackHeaderSize) {
      damaged_ = true;
      return;
    }
    const unsigned track = record[8];
    const unsigned side = record[9];
    // Only side 0 makes the plain image; tracks past the disk's 40 are extras.
    if (side != 0 || track >= static_cast<unsigned>(kTracks)) return;
    if (seen_tracks_[track]) {
      damaged_ = true;
      return;
    }
    seen_tracks_[track] = true;

    const unsigned header_count = LittleEndian16(record + 10);
    const SectorList list = FindSectorList(record, length);
    if (!list.found) {
      if (header_count > 0) damaged_ = true;
      return;
    }
    std::size_t entries = header_count;
    if (entries > list.length / kSectorEntrySize) {
      damaged_ = true;
      entries = list.length / kSectorEntrySize;
    }

    // The stored length of every sector of this track, of which the disk
    // keeps at most its sector length.
    const std::size_t stored_length = std::size_t{128} << (record[14] & 3);
    const std::size_t needed = std::min(stored_length, static_cast<std::size_t>(geometry_.sector_length));

    // Per sector number: 2 = a copy with good data, 1 = only a copy with a CRC
    // error, 0 = no copy with data yet. The first copy of the best kind wins.
    std::array<int, kMostSectorsPerTrack + 1> best_kind{};
    std::array<std::size_t, kMostSectorsPerTrack + 1> best_offset{};
    for (std::size_t i = 0; i < entries; ++i) {
      const unsigned char* entry = record + list.offset + i * kSectorEntrySize;
      const unsigned number = entry[0];
      const unsigned status = entry[1];
      const std::size_t data_offset = LittleEndian32(entry + 4);
      if (number < 1 || number > static_cast<unsigned>(sectors_per_track_)) continue;
      if ((status & kRecordNotFound) != 0) continue;
      if (data_offset > length || needed > length - data_offset) {
        damaged_ = true;
        continue;
      }
      const int kind = (status & kCrcError) != 0 ? 1 : 2;
      if (kind > best_kind[number]) {
        best_kind[number] = kind;
        best_offset[number] = data_offset;
      }
    }

    for (int number = 1; number <= sectors_per_track_; ++number) {
      if (best_kind[static_cast<std::size_t>(number)] == 0) continue;
      const std::int64_t sector = static_cast<std::int64_t>(track) * sectors_per_track_ + number;
      const std::size_t bytes =
          geometry_.short_boot_sectors && sector <= 3 ? std::min<std::size_t>(needed, 128) : needed;
      std::memcpy(data_.data() + SectorOffset(geometry_, sector),
                  record + best_offset[static_cast<std::size_t>(number)], bytes);
      missing_[static_cast<std::size_t>(sector - 1)] = false;
      has_data_ = true;
    }
  }

  bool damaged() const { return damaged_; }
  bool has_data() const { return has_data_; }

  std::unique_ptr<Disk> MakeDisk() {
    return std::make_unique<MemoryDisk>(geometry_, std::move(data_), std::move(missing_));
  }

 private:
  // Walks the chunks up to a zero length or the record's end.
  SectorList FindSectorList(const unsigned char* record, std::size_t length) {
    SectorList list;
    std::size_t offset = LittleEndian32(record + 20);
    if (offset < kTrackHeaderSize || offset > length) {
      damaged_ = true;
      return list;
    }
    while (offset < length) {
      if (length - offset < kChunkHeaderSize) {
        // Only a short end mark may stand here.
        if (length - offset < 4 || LittleEndian32(record + offset) != 0) damaged_ = true;
        break;
      }
      const std::uint32_t chunk_length = LittleEndian32(record + offset);
      if (chunk_length == 0) break;
      if (chunk_length < kChunkHeaderSize || chunk_length > length - offset) {
        damaged_ = true;
        break;
      }
      if (record[offset + 4] == kSectorListChunk && !list.found) {
        list.found = true;
        list.offset = offset + kChunkHeaderSize;
        list.length = chunk_length - kChunkHeaderSize;
      }
      offset += chunk_length;
    }
    return list;
  }

  DiskGeometry geometry_;
  int sectors_per_track_;
  std::vector<unsigned char> data_;
  std::vector<bool> missing_;
  std::array<bool, kTracks> seen_tracks_{};
  bool damaged_ = false;
  bool has_data_ = false;
};

bool AllZero(const unsigned char* data, std::size_t size) {
  return std::all_of(data, data + size, [](unsigned char byte) { return byte == 0; });
}

}  // namespace

bool LooksLikeAtx(const unsigned char* data, std::size_t size) {
  return size >= 4 && std::memcmp(data, "AT8X", 4) == 0;
}

DecodedImage DecodeAtx(const unsigned char* data, std::size_t size) {
  DecodedImage result;
  result.problem = ImageProblem::kDamaged;
  if (size < kFileHeaderSize || !LooksLikeAtx(data, size)) return result;

  DiskGeometry geometry;
  int sectors_per_track = 18;
  switch (LittleEndian16(data + 18)) {
    case 0:
      geometry.sector_count = 720;
      break;
    case 1:
      geometry.sector_count = 1040;
      sectors_per_track = 26;
      break;
    case 2:
      geometry.sector_length = 256;
      geometry.sector_count = 720;
      geometry.short_boot_sectors = true;
      break;
    default:
      return result;
  }
  const std::size_t first_record = LittleEndian32(data + 28);
  if (first_record < kFileHeaderSize || first_record > size) return result;

  AtxDecoder decoder(geometry, sectors_per_track);
  bool damaged = false;
  std::size_t position = first_record;
  while (position < size) {
    if (size - position < kRecordHeaderSize) {
      damaged = !AllZero(data + position, size - position);
      break;
    }
    std::size_t length = LittleEndian32(data + position);
    if (length == 0) break;
    if (length < kRecordHeaderSize) {
      damaged = true;
      break;
    }
    // A record cut off by the file's end still gives the sectors it holds.
    const bool cut_off = length > size - position;
    if (cut_off) {
      damaged = true;
      length = size - position;
    }
    if (LittleEndian16(data + position + 4) == kTrackRecord) decoder.ReadTrack(data + position, length);
    if (cut_off) break;
    position += length;
  }

  if (!decoder.has_data()) return result;
  result.problem = damaged || decoder.damaged() ? ImageProblem::kDamaged : ImageProblem::kNone;
  result.disk = decoder.MakeDisk();
  return result;
}

}  // namespace brenvik
