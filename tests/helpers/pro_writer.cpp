#include "tests/helpers/pro_writer.h"

#include <cstddef>

namespace brenvik::testing {
namespace {

void AppendRecord(Bytes& file, std::uint8_t fdc_status, const std::vector<int>& phantoms,
                  const Bytes& data) {
  Bytes header = {0x10, fdc_status, 0xE0, 0x00, 0xF0, static_cast<std::uint8_t>(phantoms.size()),
                  0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < phantoms.size() && i < 6; ++i) {
    header[6 + i] = static_cast<std::uint8_t>(phantoms[i]);
  }
  file.insert(file.end(), header.begin(), header.end());
  Bytes sector = data;
  sector.resize(128, 0);
  file.insert(file.end(), sector.begin(), sector.end());
}

}  // namespace

ProWriter::ProWriter(char version) : version_(version) {}

ProWriter& ProWriter::Sector(const Bytes& data, std::uint8_t fdc_status) {
  normal_.push_back({data, fdc_status, {}});
  return *this;
}

ProWriter& ProWriter::Phantom(int sector, const Bytes& data) {
  phantoms_.push_back(data);
  normal_.at(static_cast<std::size_t>(sector - 1)).phantoms.push_back(static_cast<int>(phantoms_.size()));
  return *this;
}

Bytes ProWriter::Build() const {
  const std::size_t count = normal_.size() + phantoms_.size();
  Bytes file(16, 0);
  file[0] = static_cast<std::uint8_t>(count >> 8);
  file[1] = static_cast<std::uint8_t>(count & 0xFF);
  file[2] = 'P';
  file[3] = static_cast<std::uint8_t>(version_);
  if (version_ == '3') {
    file[6] = static_cast<std::uint8_t>(normal_.size() >> 8);
    file[7] = static_cast<std::uint8_t>(normal_.size() & 0xFF);
  }
  for (const Record& record : normal_) AppendRecord(file, record.fdc_status, record.phantoms, record.data);
  for (const Bytes& phantom : phantoms_) AppendRecord(file, 0xFF, {}, phantom);
  return file;
}

Bytes EncodePro(const Bytes& sector_data, char version) {
  ProWriter writer(version);
  for (std::size_t offset = 0; offset + 128 <= sector_data.size(); offset += 128) {
    writer.Sector(Bytes(sector_data.begin() + static_cast<std::ptrdiff_t>(offset),
                        sector_data.begin() + static_cast<std::ptrdiff_t>(offset + 128)));
  }
  return writer.Build();
}

}  // namespace brenvik::testing
