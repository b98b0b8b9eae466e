// Encodes an image file's value for the index (the layout is described in
// packed_image.h; packed_image_reader.cpp decodes it).
#include <zlib.h>

#include "core/index/packed_image.h"

namespace brenvik {
namespace {

class Packer {
 public:
  void Byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void Unsigned(std::uint64_t value) {
    while (value >= 0x80) {
      Byte(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    Byte(static_cast<std::uint8_t>(value));
  }
  void Signed(std::int64_t value) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    Unsigned((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
  }
  void Text(std::string_view text) {
    Unsigned(text.size());
    out_.append(text.data(), text.size());
  }
  void Raw(const void* bytes, std::size_t length) {
    out_.append(static_cast<const char*>(bytes), length);
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// The length of PART (one part of a padded name field) without its padding blanks.
std::size_t Unpadded(std::string_view part) {
  std::size_t length = part.size();
  while (length > 0 && part[length - 1] == ' ') --length;
  return length;
}

void PackName(Packer& packer, const DirectoryEntry& entry) {
  const std::string& raw = entry.raw_name;
  std::uint8_t shape = entry.is_directory ? 1 : 0;
  if (raw.size() == 11) {
    // The short form: the name field without the blanks that pad its two parts.
    const std::size_t name = Unpadded(std::string_view(raw).substr(0, 8));
    const std::size_t extension = Unpadded(std::string_view(raw).substr(8, 3));
    packer.Byte(shape | 2);
    packer.Byte(static_cast<std::uint8_t>(name << 2 | extension));
    packer.Raw(raw.data(), name);
    packer.Raw(raw.data() + 8, extension);
    return;
  }
  packer.Byte(shape);
  packer.Text(raw);
}

const FileHash* HashOf(const std::vector<ImageHashes>& hashes, std::size_t r, std::size_t n) {
  if (r >= hashes.size() || n >= hashes[r].files.size()) return nullptr;
  const FileHash& hash = hashes[r].files[n];
  return hash.present ? &hash : nullptr;
}

void PutLittleEndian32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodePackedImage(const FileIdentity& identity,
                              const std::vector<ImageRecord>& records,
                              const std::vector<ImageHashes>& hashes) {
  std::size_t entry_total = 0;
  for (const ImageRecord& record : records) entry_total += record.entries.size();
  if (entry_total > kMaxPackedEntries) return std::string();
  Packer packer;
  packer.Byte(kPackedImageVersion);
  packer.Raw("\0\0\0\0\0\0\0\0", 8);  // length and CRC-32, filled in at the end
  packer.Signed(identity.size);
  packer.Signed(identity.modified_ns);
  packer.Signed(identity.changed_ns);
  packer.Unsigned(identity.device);
  packer.Unsigned(identity.inode);

  packer.Unsigned(records.size());
  for (std::size_t r = 0; r < records.size(); ++r) {
    const ImageRecord& record = records[r];
    packer.Text(record.identity.member);
    packer.Text(record.format != nullptr ? record.format : "");
    packer.Text(record.file_system != nullptr ? record.file_system->Name() : "");
    packer.Byte(static_cast<std::uint8_t>(record.file_system_variant));
    packer.Text(record.volume_name);
    packer.Byte(static_cast<std::uint8_t>(record.grade));
    packer.Byte(static_cast<std::uint8_t>(record.problem));
    packer.Signed(record.io_code);
    const bool disk_hash = r < hashes.size() && hashes[r].disk.present;
    packer.Byte(disk_hash ? 1 : 0);
    if (disk_hash) {
      packer.Raw(hashes[r].disk.hash.data(), hashes[r].disk.hash.size());
      packer.Signed(hashes[r].disk.bytes);
    }
    packer.Unsigned(record.entries.size());
  }

  for (const ImageRecord& record : records) {
    for (const DirectoryEntry& entry : record.entries) PackName(packer, entry);
  }

  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::vector<DirectoryEntry>& entries = records[r].entries;
    for (std::size_t n = 0; n < entries.size(); ++n) {
      const DirectoryEntry& entry = entries[n];
      const FileHash* hash = HashOf(hashes, r, n);
      std::uint8_t bits = static_cast<std::uint8_t>(entry.size_unit) & 3;
      if (entry.date.present) bits |= 4;
      if (hash != nullptr) bits |= 8;
      if (hash != nullptr && hash->length == static_cast<std::int64_t>(entry.size)) bits |= 16;
      packer.Byte(bits);
      packer.Signed(std::int64_t{entry.parent} + 1);
      packer.Byte(entry.flags);
      packer.Unsigned(entry.size);
      packer.Unsigned(entry.key);
      if (entry.date.present) {
        const EntryDate& date = entry.date;
        const std::uint8_t parts[6] = {date.year, date.month,  date.day,
                                       date.hour, date.minute, date.second};
        packer.Raw(parts, sizeof parts);
      }
    }
  }

  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::vector<DirectoryEntry>& entries = records[r].entries;
    for (std::size_t n = 0; n < entries.size(); ++n) {
      const FileHash* hash = HashOf(hashes, r, n);
      if (hash == nullptr) continue;
      packer.Raw(hash->hash.data(), hash->hash.size());
      if (hash->length != static_cast<std::int64_t>(entries[n].size)) packer.Signed(hash->length);
    }
  }

  std::string& out = packer.out();
  if (out.size() > kMaxPackedBytes) return std::string();
  PutLittleEndian32(out, 1, static_cast<std::uint32_t>(out.size()));
  const auto* body = reinterpret_cast<const Bytef*>(out.data() + kPackedHeaderBytes);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), body,
                          static_cast<uInt>(out.size() - kPackedHeaderBytes));
  PutLittleEndian32(out, 5, static_cast<std::uint32_t>(crc));
  return std::move(out);
}

}  // namespace brenvik
