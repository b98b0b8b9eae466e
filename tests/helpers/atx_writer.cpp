#include "tests/helpers/atx_writer.h"

#include <algorithm>

namespace brenvik::testing {
namespace {

void Put16(Bytes& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void Put32(Bytes& bytes, std::size_t at, std::size_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, (value >> 16) & 0xFFFF);
}

}  // namespace

AtxWriter::AtxWriter(AtxDensity density) : density_(density) {}

AtxWriter& AtxWriter::Track(int track, const std::vector<AtxSector>& sectors, int side) {
  const std::size_t list_length = 8 + 8 * sectors.size();
  std::size_t data_length = 8;
  std::size_t weak_chunks = 0;
  for (const AtxSector& sector : sectors) {
    data_length += sector.data.size();
    if (sector.weak_offset >= 0) ++weak_chunks;
  }
  const std::size_t end_mark = 8;
  Bytes record(kTrackHeaderSize + list_length + data_length + 8 * weak_chunks + end_mark, 0);

  Put32(record, 0, record.size());
  Put16(record, 4, 0);  // track record
  record[8] = static_cast<std::uint8_t>(track);
  record[9] = static_cast<std::uint8_t>(side);
  Put16(record, 10, sectors.size());
  Put16(record, 12, 288);  // rate
  record[14] = density_ == AtxDensity::kDouble ? 1 : 0;  // sector size code
  Put32(record, 16, density_ == AtxDensity::kDouble ? 0x0002 : 0);  // MFM
  Put32(record, 20, kTrackHeaderSize);

  std::size_t at = kTrackHeaderSize;
  Put32(record, at, list_length);
  record[at + 4] = 0x01;
  std::size_t data_at = kTrackHeaderSize + list_length + 8;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const std::size_t entry = at + 8 + 8 * i;
    record[entry] = static_cast<std::uint8_t>(sectors[i].number);
    record[entry + 1] = sectors[i].status;
    Put16(record, entry + 2, (i * 1000) % 26042);  // angular position
    Put32(record, entry + 4, sectors[i].data.empty() ? 0 : data_at);
    std::copy(sectors[i].data.begin(), sectors[i].data.end(),
              record.begin() + static_cast<std::ptrdiff_t>(data_at));
    data_at += sectors[i].data.size();
  }
  at += list_length;
  Put32(record, at, data_length);
  record[at + 4] = 0x00;  // sector data
  at += data_length;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (sectors[i].weak_offset < 0) continue;
    Put32(record, at, 8);
    record[at + 4] = 0x10;
    record[at + 5] = static_cast<std::uint8_t>(i);
    Put16(record, at + 6, static_cast<std::size_t>(sectors[i].weak_offset));
    at += 8;
  }
  // The end mark stays zero.

  records_.insert(records_.end(), record.begin(), record.end());
  return *this;
}

Bytes AtxWriter::Build() const {
  Bytes file(kFirstRecord + records_.size(), 0);
  file[0] = 'A';
  file[1] = 'T';
  file[2] = '8';
  file[3] = 'X';
  Put16(file, 4, 1);  // version
  Put16(file, 6, 1);  // minimum version
  Put16(file, 18, static_cast<std::size_t>(density_));
  Put32(file, 28, kFirstRecord);
  Put32(file, 32, kFirstRecord + records_.size());
  std::copy(records_.begin(), records_.end(), file.begin() + static_cast<std::ptrdiff_t>(kFirstRecord));
  return file;
}

Bytes EncodeAtx(const Bytes& sector_data, AtxDensity density) {
  AtxWriter writer(density);
  const bool double_density = density == AtxDensity::kDouble;
  const int per_track = density == AtxDensity::kEnhanced ? 26 : 18;
  for (int track = 0; track < 40; ++track) {
    std::vector<AtxSector> sectors;
    // Interleaved, as on a real track: odd numbers first, then even ones.
    std::vector<int> order;
    for (int number = 1; number <= per_track; number += 2) order.push_back(number);
    for (int number = 2; number <= per_track; number += 2) order.push_back(number);
    for (int number : order) {
      const std::size_t n = static_cast<std::size_t>(track * per_track + number);
      const std::size_t offset =
          !double_density ? (n - 1) * 128 : n <= 3 ? (n - 1) * 128 : 384 + (n - 4) * 256;
      const std::size_t length = double_density && n > 3 ? 256 : 128;
      AtxSector sector;
      sector.number = number;
      sector.data.assign(sector_data.begin() + static_cast<std::ptrdiff_t>(offset),
                         sector_data.begin() + static_cast<std::ptrdiff_t>(offset + length));
      if (double_density) sector.data.resize(256, 0);
      sectors.push_back(sector);
    }
    writer.Track(track, sectors);
  }
  return writer.Build();
}

}  // namespace brenvik::testing
