// Writes PRO (APE) files in memory for the tests: a header, one 140-byte
// record per sector, then the phantom copies.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/helpers/disk_image_builder.h"

namespace brenvik::testing {

class ProWriter {
 public:
  // VERSION '2' or '3'.
  explicit ProWriter(char version);

  // The next normal sector (128 bytes) with its FDC status (active low: $FF
  // is a good sector, bit 4 clear a missing one).
  ProWriter& Sector(const Bytes& data, std::uint8_t fdc_status = 0xFF);

  // A phantom copy of normal sector SECTOR (1-based): a record after the
  // normal ones, named in that sector's header.
  ProWriter& Phantom(int sector, const Bytes& data);

  Bytes Build() const;

 private:
  struct Record {
    Bytes data;
    std::uint8_t fdc_status;
    std::vector<int> phantoms;  // 1-based indexes into the phantom records
  };

  char version_;
  std::vector<Record> normal_;
  std::vector<Bytes> phantoms_;
};

// The 128-byte sectors of SECTOR_DATA as a PRO file of VERSION.
Bytes EncodePro(const Bytes& sector_data, char version);

}  // namespace brenvik::testing
