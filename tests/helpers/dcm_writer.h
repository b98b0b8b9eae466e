// Writes DCM (DiskComm) files in memory for the tests: passes of blocks, each
// block worked out from the sector's wanted contents and the running sector
// buffer, as the encoder does.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

enum class DcmDensity { kSingle, kDouble, kEnhanced };

class DcmWriter {
 public:
  static constexpr std::uint8_t kChangeBegin = 0x41;
  static constexpr std::uint8_t kDosSector = 0x42;
  static constexpr std::uint8_t kCompressed = 0x43;
  static constexpr std::uint8_t kChangeEnd = 0x44;
  static constexpr std::uint8_t kSame = 0x46;
  static constexpr std::uint8_t kRaw = 0x47;

  explicit DcmWriter(DcmDensity density, std::uint8_t archive_type = 0xFA);

  // Starts the next pass; blocks before the first call go into pass 1.
  DcmWriter& NextPass();

  // A block of TYPE that turns the running sector buffer into CONTENTS (the
  // sector length; 128 bytes for a double-density boot sector, which is stored
  // as 256 with a zero upper half). Throws when TYPE cannot express the change.
  DcmWriter& Sector(int sector, std::uint8_t type, const Bytes& contents);

  // A block for SECTOR with the most compact type for CONTENTS.
  DcmWriter& ShortestSector(int sector, const Bytes& contents);

  // A block of TYPE whose DATA goes into the file as it is; the running buffer
  // is left as it was.
  DcmWriter& RawBlock(int sector, std::uint8_t type, const Bytes& data);

  // The file. The last pass carries the last-pass flag unless LAST_PASS_FLAG
  // is false (one part of a multi-file archive).
  Bytes Finish(bool last_pass_flag = true) const;

  // The block data of TYPE for CONTENTS after PREVIOUS (both full sector
  // length); false when TYPE cannot express it.
  static bool BlockData(std::uint8_t type, const Bytes& previous, const Bytes& contents,
                        Bytes& data);

 private:
  struct Block {
    int sector;
    std::uint8_t type;
    Bytes data;
  };

  Bytes FullSector(int sector, const Bytes& contents) const;

  DcmDensity density_;
  std::uint8_t archive_type_;
  std::size_t sector_length_;
  std::vector<std::vector<Block>> passes_;
  Bytes buffer_;
};

// The sectors of SECTOR_DATA (laid out as DiskImageBuilder lays it out for
// DENSITY) as a DCM with at most SECTORS_PER_PASS blocks a pass, each block of
// the most compact type. All-zero sectors are left out, as the encoder does.
Bytes EncodeDcm(const Bytes& sector_data, DcmDensity density, int sectors_per_pass);

}  // namespace brenvik::testing
