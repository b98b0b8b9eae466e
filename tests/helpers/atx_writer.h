// Writes ATX (VAPI) files in memory for the tests: the file header and one
// track record per track, each with a sector list, the sector data and an end
// mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

// One sector header of a track.
struct AtxSector {
  int number = 0;          // 1-based within the track
  std::uint8_t status = 0; // FDC status: $10 record not found, $08 CRC error
  Bytes data;              // empty: the header has no data (data offset 0)
  int weak_offset = -1;    // from 0: a weak-bits chunk names this first weak byte
};

enum class AtxDensity { kSingle = 0, kEnhanced = 1, kDouble = 2 };

class AtxWriter {
 public:
  // Where the parts of the first track record lie in a built file, for tests
  // that damage them: the record, its sector list entries and its data.
  static constexpr std::size_t kFirstRecord = 48;
  static constexpr std::size_t kTrackHeaderSize = 32;
  static constexpr std::size_t kFirstSectorEntry = kFirstRecord + kTrackHeaderSize + 8;

  explicit AtxWriter(AtxDensity density);

  // A track record for TRACK of SIDE with SECTORS in this order.
  AtxWriter& Track(int track, const std::vector<AtxSector>& sectors, int side = 0);

  Bytes Build() const;

 private:
  AtxDensity density_;
  Bytes records_;
};

// The sectors of SECTOR_DATA (laid out as DiskImageBuilder lays it out for
// DENSITY) as an ATX of 40 tracks with interleaved sectors, double-density boot
// sectors stored with 256 bytes.
Bytes EncodeAtx(const Bytes& sector_data, AtxDensity density);

}  // namespace brenvik::testing
