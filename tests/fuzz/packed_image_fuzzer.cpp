// libFuzzer target for the decoder of the index's packed image values. Each
// input is decoded twice: as it is (the checksum then refuses nearly all of
// them) and with its header's length and CRC-32 made to fit, so that the
// decoder's own bounds meet every field a damaged or forged value may hold.
//
// A decoded value must keep the bounds the search relies on (entry counts,
// parents before their entries, the names a search compares), and encoding
// it again must give a value that decodes to the same. A crash, a sanitizer
// report, an allocation libFuzzer finds too large or a broken check is a finding.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/fs/file_system.h"
#include "core/index/packed_image.h"

namespace {

using namespace brenvik;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Sealed(std::string bytes) {
  if (bytes.size() < kPackedHeaderBytes) return bytes;
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                          reinterpret_cast<const Bytef*>(bytes.data() + kPackedHeaderBytes),
                          static_cast<uInt>(bytes.size() - kPackedHeaderBytes));
  for (int i = 0; i < 4; ++i) bytes[5 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

void CheckBounds(const PackedImage& image) {
  Check(image.hashes.size() == image.records.size());
  for (std::size_t r = 0; r < image.records.size(); ++r) {
    const std::vector<DirectoryEntry>& entries = image.records[r].entries;
    Check(entries.size() <= kMaxEntriesPerImage);
    Check(image.hashes[r].files.empty() || image.hashes[r].files.size() == entries.size());
    for (std::size_t n = 0; n < entries.size(); ++n) {
      Check(entries[n].parent >= -1 && entries[n].parent < static_cast<std::int32_t>(n));
      Check(entries[n].raw_name.size() <= 64);
    }
  }
}

void Decode(const std::string& bytes) {
  const bool sound = PackedImageIsSound(bytes);
  PackedImage heads;
  const bool heads_decoded = DecodePackedImage(bytes, PackedParts::kHeads, heads);
  PackedImage image;
  if (!DecodePackedImage(bytes, PackedParts::kEverything, image)) return;
  Check(heads_decoded && heads.records.size() == image.records.size());
  CheckBounds(image);
  // The names as a search reads them are the entries' names.
  PackedNames names(bytes);
  Check(names.ok());
  std::size_t record = 0;
  std::string_view raw_name;
  bool is_directory = false;
  for (std::size_t r = 0; r < image.records.size(); ++r) {
    for (const DirectoryEntry& entry : image.records[r].entries) {
      Check(names.Next(record, raw_name, is_directory));
      Check(record == r && raw_name == entry.raw_name && is_directory == entry.is_directory);
    }
  }
  Check(!names.Next(record, raw_name, is_directory) && names.ok());
  // Encoded again, it decodes to the same.
  const std::string again = EncodePackedImage(image.identity, image.records, image.hashes);
  PackedImage second;
  Check(PackedImageIsSound(again));
  Check(DecodePackedImage(again, PackedParts::kEverything, second));
  Check(second.records.size() == image.records.size());
  for (std::size_t r = 0; r < image.records.size(); ++r) {
    Check(second.records[r].entries.size() == image.records[r].entries.size());
    Check(second.records[r].identity.member == image.records[r].identity.member);
    Check(second.hashes[r].disk.present == image.hashes[r].disk.present);
  }
  (void)sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Decode(bytes);
  Decode(Sealed(bytes));
  return 0;
}
