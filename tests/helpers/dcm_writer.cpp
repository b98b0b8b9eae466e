#include "tests/helpers/dcm_writer.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace brenvik::testing {
namespace {

constexpr std::uint8_t kNextSectorFlag = 0x80;
constexpr std::uint8_t kEndOfPass = 0x45;
// Equal bytes from this many on are written as a filled run by a $43 block.
constexpr std::size_t kShortestFill = 3;

std::size_t RunLength(const Bytes& contents, std::size_t from) {
  std::size_t end = from;
  while (end < contents.size() && contents[end] == contents[from]) ++end;
  return end - from;
}

// A run end as a $43 block stores it: 256 is written as 0.
std::uint8_t RunEnd(std::size_t end) { return static_cast<std::uint8_t>(end & 0xFF); }

Bytes CompressedData(const Bytes& contents) {
  const std::size_t length = contents.size();
  Bytes data;
  std::size_t position = 0;
  for (;;) {
    std::size_t literal_end = position;
    while (literal_end < length && RunLength(contents, literal_end) < kShortestFill) ++literal_end;
    // The first literal run cannot cover the whole sector (an end of 0 there
    // means 0): end it one byte early and fill that byte.
    if (position == 0 && literal_end == length) literal_end = length - 1;
    data.push_back(RunEnd(literal_end));
    data.insert(data.end(), contents.begin() + static_cast<std::ptrdiff_t>(position),
                contents.begin() + static_cast<std::ptrdiff_t>(literal_end));
    position = literal_end;
    if (position == length) break;
    const std::size_t fill_end = position + RunLength(contents, position);
    data.push_back(RunEnd(fill_end));
    data.push_back(contents[position]);
    position = fill_end;
    if (position == length) break;
  }
  return data;
}

}  // namespace

DcmWriter::DcmWriter(DcmDensity density, std::uint8_t archive_type)
    : density_(density),
      archive_type_(archive_type),
      sector_length_(density == DcmDensity::kDouble ? 256 : 128),
      passes_(1),
      buffer_(sector_length_, 0) {}

DcmWriter& DcmWriter::NextPass() {
  passes_.emplace_back();
  return *this;
}

Bytes DcmWriter::FullSector(int sector, const Bytes& contents) const {
  Bytes full = contents;
  if (density_ == DcmDensity::kDouble && sector <= 3 && full.size() == 128) full.resize(256, 0);
  if (full.size() != sector_length_) throw std::invalid_argument("sector contents length");
  return full;
}

bool DcmWriter::BlockData(std::uint8_t type, const Bytes& previous, const Bytes& contents,
                          Bytes& data) {
  const std::size_t length = contents.size();
  std::size_t first_change = 0;
  while (first_change < length && contents[first_change] == previous[first_change]) ++first_change;
  std::size_t last_change = length;
  while (last_change > 0 && contents[last_change - 1] == previous[last_change - 1]) --last_change;
  data.clear();
  switch (type) {
    case kChangeBegin: {
      // Positions last_change - 1 down to 0, at least position 0.
      const std::size_t offset = last_change == 0 ? 0 : last_change - 1;
      data.push_back(static_cast<std::uint8_t>(offset));
      for (std::size_t i = offset + 1; i-- > 0;) data.push_back(contents[i]);
      return true;
    }
    case kDosSector:
      if (length != 128) return false;
      if (!std::all_of(contents.begin(), contents.begin() + 123,
                       [&](std::uint8_t byte) { return byte == contents[123]; })) {
        return false;
      }
      data.assign(contents.begin() + 123, contents.end());
      return true;
    case kCompressed:
      data = CompressedData(contents);
      return true;
    case kChangeEnd: {
      const std::size_t offset = first_change == length ? length - 1 : first_change;
      if (offset == 0) return false;
      data.push_back(static_cast<std::uint8_t>(offset));
      data.insert(data.end(), contents.begin() + static_cast<std::ptrdiff_t>(offset), contents.end());
      return true;
    }
    case kSame:
      return first_change == length;
    case kRaw:
      data = contents;
      return true;
    default:
      return false;
  }
}

DcmWriter& DcmWriter::Sector(int sector, std::uint8_t type, const Bytes& contents) {
  const Bytes full = FullSector(sector, contents);
  Bytes data;
  if (type == kDosSector && density_ == DcmDensity::kDouble) throw std::invalid_argument("$42 in DD");
  if (!BlockData(type, buffer_, full, data)) throw std::invalid_argument("block type cannot express the sector");
  passes_.back().push_back({sector, type, data});
  buffer_ = full;
  return *this;
}

DcmWriter& DcmWriter::ShortestSector(int sector, const Bytes& contents) {
  const Bytes full = FullSector(sector, contents);
  const std::uint8_t types[] = {kSame, kDosSector, kChangeBegin, kChangeEnd, kCompressed, kRaw};
  std::uint8_t best_type = kRaw;
  std::size_t best_length = full.size() + 1;
  for (std::uint8_t type : types) {
    if (type == kDosSector && density_ == DcmDensity::kDouble) continue;
    Bytes data;
    if (BlockData(type, buffer_, full, data) && data.size() < best_length) {
      best_type = type;
      best_length = data.size();
    }
  }
  return Sector(sector, best_type, full);
}

DcmWriter& DcmWriter::RawBlock(int sector, std::uint8_t type, const Bytes& data) {
  passes_.back().push_back({sector, type, data});
  return *this;
}

Bytes DcmWriter::Finish(bool last_pass_flag) const {
  const std::uint8_t density_bits = density_ == DcmDensity::kSingle   ? 0x00
                                    : density_ == DcmDensity::kDouble ? 0x20
                                                                      : 0x40;
  Bytes file;
  for (std::size_t p = 0; p < passes_.size(); ++p) {
    const std::vector<Block>& blocks = passes_[p];
    const bool last = last_pass_flag && p + 1 == passes_.size();
    const int first_sector = blocks.empty() ? 1 : blocks.front().sector;
    file.push_back(archive_type_);
    file.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | density_bits | ((p + 1) & 0x1F)));
    file.push_back(static_cast<std::uint8_t>(first_sector & 0xFF));
    file.push_back(static_cast<std::uint8_t>(first_sector >> 8));
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      // The last block of a pass carries the flag too, as the encoder writes it.
      const bool next_is_following =
          b + 1 == blocks.size() || blocks[b + 1].sector == blocks[b].sector + 1;
      file.push_back(static_cast<std::uint8_t>(blocks[b].type | (next_is_following ? kNextSectorFlag : 0)));
      file.insert(file.end(), blocks[b].data.begin(), blocks[b].data.end());
      if (!next_is_following) {
        file.push_back(static_cast<std::uint8_t>(blocks[b + 1].sector & 0xFF));
        file.push_back(static_cast<std::uint8_t>(blocks[b + 1].sector >> 8));
      }
    }
    file.push_back(kEndOfPass);
  }
  return file;
}

Bytes EncodeDcm(const Bytes& sector_data, DcmDensity density, int sectors_per_pass) {
  DcmWriter writer(density);
  const bool short_boot = density == DcmDensity::kDouble;
  const std::size_t sectors =
      short_boot ? 3 + (sector_data.size() - 384) / 256 : sector_data.size() / 128;
  int in_pass = 0;
  for (std::size_t n = 1; n <= sectors; ++n) {
    const std::size_t offset = !short_boot ? (n - 1) * 128 : n <= 3 ? (n - 1) * 128 : 384 + (n - 4) * 256;
    const std::size_t length = short_boot && n > 3 ? 256 : 128;
    const Bytes contents(sector_data.begin() + static_cast<std::ptrdiff_t>(offset),
                         sector_data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    if (std::all_of(contents.begin(), contents.end(), [](std::uint8_t byte) { return byte == 0; })) continue;
    if (in_pass == sectors_per_pass) {
      writer.NextPass();
      in_pass = 0;
    }
    writer.ShortestSector(static_cast<int>(n), contents);
    ++in_pass;
  }
  return writer.Finish();
}

}  // namespace brenvik::testing
