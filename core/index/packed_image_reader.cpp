// Decodes an image file's value from the index (the layout is described in
// packed_image.h; packed_image_writer.cpp encodes it). Nothing in a value is
// trusted: every count and length is checked against the bytes left before
// anything is sized by it.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "core/fs/file_systems.h"
#include "core/index/index_rows.h"
#include "core/index/packed_image.h"

namespace brenvik {
namespace {

// The fewest bytes a record head and an entry take in each section: a count
// is believed only as far as the bytes left could hold it.
constexpr std::size_t kMinRecordHeadBytes = 10;
constexpr std::size_t kMinNameBytes = 2;
constexpr std::size_t kMinFieldBytes = 5;
// Longer names than any file system writes are refused.
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxTextBytes = 4096;
// A volume name is at most 8 bytes on every file system that keeps one.
constexpr std::size_t kMaxVolumeNameBytes = 64;
// Far more records than the bounds on archives let one file hold.
constexpr std::size_t kMaxRecords = 1u << 20;

class Cursor {
 public:
  explicit Cursor(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  std::size_t left() const { return ok_ ? bytes_.size() - at_ : 0; }

  std::uint8_t Byte() {
    if (left() < 1) return Fail();
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::uint64_t Unsigned() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t byte = Byte();
      if (!ok_) return 0;
      const std::uint64_t bits = byte & 0x7F;
      // The tenth byte may only hold the one bit left of 64.
      if (shift == 63 && bits > 1) return Fail();
      value |= bits << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return Fail();
  }
  std::int64_t Signed() {
    const std::uint64_t bits = Unsigned();
    return static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  }
  // An unsigned value no larger than LIMIT.
  std::uint64_t Bounded(std::uint64_t limit) {
    const std::uint64_t value = Unsigned();
    if (value > limit) return Fail();
    return value;
  }
  std::string_view Take(std::size_t length) {
    if (left() < length) {
      Fail();
      return std::string_view();
    }
    const std::string_view part = bytes_.substr(at_, length);
    at_ += length;
    return part;
  }
  std::string_view Text(std::size_t limit) {
    const std::size_t length = static_cast<std::size_t>(Bounded(limit));
    return ok_ ? Take(length) : std::string_view();
  }
  // A count of items of at least MIN_BYTES each that the bytes left could hold.
  std::size_t Count(std::size_t limit, std::size_t min_bytes) {
    const std::size_t count = static_cast<std::size_t>(Bounded(limit));
    if (ok_ && count > left() / min_bytes) return Fail();
    return count;
  }

 private:
  std::uint8_t Fail() {
    ok_ = false;
    at_ = bytes_.size();
    return 0;
  }

  std::string_view bytes_;
  std::size_t at_;
  bool ok_ = true;
};

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The header's version and length; false when they do not fit BYTES (whose
// end may come early when only the heads are read).
bool HeaderFits(std::string_view bytes, bool whole) {
  if (bytes.size() < kPackedHeaderBytes) return false;
  if (static_cast<std::uint8_t>(bytes[0]) != kPackedImageVersion) return false;
  const std::uint32_t length = LittleEndian32(bytes, 1);
  if (length > kMaxPackedBytes) return false;
  return whole ? length == bytes.size() : length >= bytes.size();
}

bool ReadIdentity(Cursor& in, FileIdentity& identity) {
  identity.size = in.Signed();
  identity.modified_ns = in.Signed();
  identity.changed_ns = in.Signed();
  identity.device = in.Unsigned();
  identity.inode = in.Unsigned();
  return in.ok() && identity.size >= 0;
}

// One record head into RECORD and HASHES; *ENTRIES gets its entry count.
bool ReadHead(Cursor& in, ImageRecord& record, DiskHash& disk, std::size_t& entries) {
  record.identity.member = std::string(in.Text(kMaxTextBytes));
  const char* format = FormatFromColumn(std::string(in.Text(kMaxTextBytes)));
  const std::string file_system_name(in.Text(kMaxTextBytes));
  const std::uint8_t variant = in.Byte();
  record.volume_name = std::string(in.Text(kMaxVolumeNameBytes));
  const std::uint8_t grade = in.Byte();
  const std::uint8_t problem = in.Byte();
  const std::int64_t io_code = in.Signed();
  const std::uint8_t disk_flag = in.Byte();
  if (!in.ok() || format == nullptr || disk_flag > 1 ||
      variant > static_cast<std::uint8_t>(FileSystemVariant::kLast) ||
      !GradeFromColumn(grade, record.grade) || !ProblemFromColumn(problem, record.problem) ||
      io_code < std::numeric_limits<int>::min() || io_code > std::numeric_limits<int>::max()) {
    return false;
  }
  record.format = format;
  record.file_system_variant = static_cast<FileSystemVariant>(variant);
  record.io_code = static_cast<int>(io_code);
  record.file_system = nullptr;
  if (!file_system_name.empty()) {
    record.file_system = FileSystemByName(file_system_name);
    if (record.file_system == nullptr) return false;
  }
  disk = DiskHash();
  if (disk_flag == 1) {
    const std::string_view hash = in.Take(disk.hash.size());
    disk.bytes = in.Signed();
    if (!in.ok() || disk.bytes < 0) return false;
    std::copy(hash.begin(), hash.end(), disk.hash.begin());
    disk.present = true;
  }
  // Checked against the bytes left once all heads are read (EntriesFit).
  entries = static_cast<std::size_t>(in.Bounded(kMaxEntriesPerImage));
  return in.ok();
}

bool ReadHeads(Cursor& in, PackedImage& out, std::vector<std::size_t>& entry_counts) {
  if (!ReadIdentity(in, out.identity)) return false;
  const std::size_t count = in.Count(kMaxRecords, kMinRecordHeadBytes);
  if (!in.ok()) return false;
  out.records.resize(count);
  out.hashes.resize(count);
  entry_counts.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    if (!ReadHead(in, out.records[r], out.hashes[r].disk, entry_counts[r])) return false;
  }
  return true;
}

// True when the entries the heads count could stand in the bytes left after
// them: every entry takes bytes of its own in the sections that follow.
bool EntriesFit(const Cursor& in, const std::vector<std::size_t>& entry_counts) {
  std::size_t total = 0;
  for (std::size_t count : entry_counts) {
    total += count;
    if (total > in.left() / (kMinNameBytes + kMinFieldBytes) || total > kMaxPackedEntries) {
      return false;
    }
  }
  return true;
}

bool ReadName(Cursor& in, std::string& raw_name, bool& is_directory) {
  const std::uint8_t shape = in.Byte();
  if (!in.ok() || shape > 3) return false;
  is_directory = (shape & 1) != 0;
  if ((shape & 2) == 0) {
    raw_name.assign(in.Text(kMaxNameBytes));
    return in.ok();
  }
  const std::uint8_t lengths = in.Byte();
  const std::size_t name = lengths >> 2;
  const std::size_t extension = lengths & 3;
  if (!in.ok() || name > 8) return false;
  const std::string_view name_part = in.Take(name);
  const std::string_view extension_part = in.Take(extension);
  if (!in.ok()) return false;
  raw_name.assign(11, ' ');
  raw_name.replace(0, name, name_part);
  raw_name.replace(8, extension, extension_part);
  return true;
}

bool ReadFields(Cursor& in, std::size_t index, DirectoryEntry& entry, bool& has_hash,
                bool& length_is_size) {
  const std::uint8_t bits = in.Byte();
  const std::int64_t parent = in.Signed() - 1;
  entry.flags = in.Byte();
  const std::uint64_t size = in.Bounded(std::numeric_limits<std::uint32_t>::max());
  entry.key = in.Unsigned();
  if (!in.ok() || bits > 31 || !UnitFromColumn(bits & 3, entry.size_unit)) return false;
  // An entry lies in an entry before it, or in the root.
  if (parent < -1 || parent >= static_cast<std::int64_t>(index)) return false;
  entry.parent = static_cast<std::int32_t>(parent);
  entry.size = static_cast<std::uint32_t>(size);
  entry.date = EntryDate();
  if ((bits & 4) != 0) {
    const std::string_view date = in.Take(6);
    if (!in.ok()) return false;
    entry.date.present = true;
    entry.date.year = static_cast<std::uint8_t>(date[0]);
    entry.date.month = static_cast<std::uint8_t>(date[1]);
    entry.date.day = static_cast<std::uint8_t>(date[2]);
    entry.date.hour = static_cast<std::uint8_t>(date[3]);
    entry.date.minute = static_cast<std::uint8_t>(date[4]);
    entry.date.second = static_cast<std::uint8_t>(date[5]);
  }
  has_hash = (bits & 8) != 0;
  length_is_size = (bits & 16) != 0;
  return !length_is_size || has_hash;
}

}  // namespace

bool PackedImageIsSound(std::string_view bytes) {
  if (!HeaderFits(bytes, true)) return false;
  const auto* body = reinterpret_cast<const Bytef*>(bytes.data() + kPackedHeaderBytes);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), body,
                          static_cast<uInt>(bytes.size() - kPackedHeaderBytes));
  return static_cast<std::uint32_t>(crc) == LittleEndian32(bytes, 5);
}

bool DecodePackedImage(std::string_view bytes, PackedParts parts, PackedImage& out,
                       std::size_t* heads_end) {
  out = PackedImage();
  if (!HeaderFits(bytes, parts != PackedParts::kHeads)) return false;
  Cursor in(bytes, kPackedHeaderBytes);
  std::vector<std::size_t> counts;
  if (!ReadHeads(in, out, counts)) return false;
  if (heads_end != nullptr) *heads_end = in.at();
  if (parts == PackedParts::kHeads) return true;
  if (!EntriesFit(in, counts)) return false;

  for (std::size_t r = 0; r < out.records.size(); ++r) {
    std::vector<DirectoryEntry>& entries = out.records[r].entries;
    entries.resize(counts[r]);  // bounded by the bytes left (ReadHeads)
    for (DirectoryEntry& entry : entries) {
      if (!ReadName(in, entry.raw_name, entry.is_directory)) return false;
    }
  }
  // Which entries have a digest, and which of those a length of their own.
  std::vector<std::vector<std::uint8_t>> digests(out.records.size());
  for (std::size_t r = 0; r < out.records.size(); ++r) {
    std::vector<DirectoryEntry>& entries = out.records[r].entries;
    digests[r].resize(entries.size());
    for (std::size_t n = 0; n < entries.size(); ++n) {
      bool has_hash = false;
      bool length_is_size = false;
      if (!ReadFields(in, n, entries[n], has_hash, length_is_size)) return false;
      digests[r][n] = static_cast<std::uint8_t>((has_hash ? 1 : 0) | (length_is_size ? 2 : 0));
    }
  }
  if (parts == PackedParts::kEntries) return true;

  for (std::size_t r = 0; r < out.records.size(); ++r) {
    const std::vector<DirectoryEntry>& entries = out.records[r].entries;
    std::vector<FileHash>& files = out.hashes[r].files;
    files.resize(entries.size());
    for (std::size_t n = 0; n < entries.size(); ++n) {
      if ((digests[r][n] & 1) == 0) continue;
      FileHash& hash = files[n];
      const std::string_view digest = in.Take(hash.hash.size());
      hash.length = (digests[r][n] & 2) != 0 ? std::int64_t{entries[n].size} : in.Signed();
      if (!in.ok() || hash.length < 0) return false;
      std::copy(digest.begin(), digest.end(), hash.hash.begin());
      hash.present = true;
    }
  }
  // Nothing may follow the last digest.
  return in.ok() && in.left() == 0;
}

PackedNames::PackedNames(std::string_view bytes) : bytes_(bytes) {
  if (!HeaderFits(bytes, true)) return;
  Cursor in(bytes, kPackedHeaderBytes);
  if (!ReadIdentity(in, identity_)) return;
  const std::size_t count = in.Count(kMaxRecords, kMinRecordHeadBytes);
  if (!in.ok()) return;
  entry_counts_.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    for (int text = 0; text < 3; ++text) in.Text(kMaxTextBytes);  // member, format, file system
    in.Byte();                           // file system variant
    in.Text(kMaxVolumeNameBytes);        // volume name
    const std::uint8_t grade = in.Byte();
    const std::uint8_t problem = in.Byte();
    in.Signed();  // io_code
    const std::uint8_t disk_flag = in.Byte();
    if (disk_flag == 1) {
      in.Take(sizeof(ContentHash));
      in.Signed();
    }
    entry_counts_[r] = static_cast<std::size_t>(in.Bounded(kMaxEntriesPerImage));
    if (!in.ok() || disk_flag > 1) return;
    all_quiet_ = all_quiet_ && grade == static_cast<std::uint8_t>(ImageGrade::kSearched) &&
                 problem == static_cast<std::uint8_t>(ImageProblem::kNone);
  }
  if (!EntriesFit(in, entry_counts_)) return;
  heads_end_ = at_ = in.at();
  ok_ = true;
}

bool PackedNames::Next(std::size_t& record, std::string_view& raw_name, bool& is_directory) {
  if (!ok_) return false;
  while (record_ < entry_counts_.size() && entry_ == entry_counts_[record_]) {
    ++record_;
    entry_ = 0;
  }
  if (record_ == entry_counts_.size()) return false;
  Cursor in(bytes_, at_);
  const std::uint8_t shape = in.Byte();
  bool good = in.ok() && shape <= 3;
  is_directory = (shape & 1) != 0;
  if (good && (shape & 2) == 0) {
    raw_name = in.Text(kMaxNameBytes);
    good = in.ok();
  } else if (good) {
    const std::uint8_t lengths = in.Byte();
    const std::size_t name = lengths >> 2;
    const std::size_t extension = lengths & 3;
    const std::string_view name_part = in.Take(name <= 8 ? name : 9);
    const std::string_view extension_part = in.Take(extension);
    good = in.ok() && name <= 8;
    if (good) {
      std::fill(padded_, padded_ + sizeof padded_, ' ');
      std::copy(name_part.begin(), name_part.end(), padded_);
      std::copy(extension_part.begin(), extension_part.end(), padded_ + 8);
      raw_name = std::string_view(padded_, sizeof padded_);
    }
  }
  if (!good) {
    ok_ = false;
    return false;
  }
  at_ = in.at();
  record = record_;
  ++entry_;
  return true;
}

}  // namespace brenvik
