// The index keeps each image file as one value: its identity and all its
// records (member, format, file system, grade, problem), every entry with its
// raw name bytes and fields, and each file's and the disk's digest, packed in
// a layout of our own with a version, a length and a CRC-32. A value that
// fails any check is not used: the image is read again and the value
// rewritten.
//
// The layout (integers as LEB128 varints unless a width is given, signed ones
// zigzag-coded):
//   header   version (1 byte), length of the whole value (4 bytes, little
//            endian), CRC-32 of every byte after the header (4 bytes)
//   identity size, modified_ns, changed_ns (signed), device, inode
//   heads    record count; per record: member, format and file system name
//            (each a length and bytes), grade, problem (1 byte each),
//            io_code (signed), disk digest flag (1 byte) [20 bytes, sector
//            bytes], entry count
//   names    per entry of every record in turn: shape (1 byte: bit 0 a
//            directory, bit 1 the short form), then the name: short form one
//            byte (name length << 2 | extension length) and the name and
//            extension without their padding blanks; otherwise a length and
//            the raw bytes
//   fields   per entry: bits (1 byte: size unit in bits 0-1, bit 2 a date,
//            bit 3 a digest, bit 4 digest length equal to the size), parent
//            + 1, flag byte, size, key, [date: 6 bytes]
//   digests  per entry with a digest: 20 bytes [, length]
// The names lie apart so that a search finds the images with a matching
// name without decoding anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/image_hashes.h"
#include "core/search/image_record.h"

namespace brenvik {

constexpr std::uint8_t kPackedImageVersion = 2;
constexpr std::size_t kPackedHeaderBytes = 9;
// What one value may hold at most, so that no value read from the index
// makes the program take more memory than a search of the image would: an
// image file beyond them is not kept (it is read at every search).
constexpr std::size_t kMaxPackedBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxPackedEntries = 1000000;

// One image file as the index keeps it. Of each record only the fields the
// index keeps are set: identity.member, format, file_system,
// file_system_variant, volume_name, grade, problem, io_code and entries.
struct PackedImage {
  FileIdentity identity;
  std::vector<ImageRecord> records;
  std::vector<ImageHashes> hashes;  // one per record
};

// The value for IDENTITY, RECORDS and their HASHES (one per record; missing
// ones are kept as no digest). Empty when it would exceed kMaxPackedBytes or
// kMaxPackedEntries.
std::string EncodePackedImage(const FileIdentity& identity,
                              const std::vector<ImageRecord>& records,
                              const std::vector<ImageHashes>& hashes);

// How much of a value to decode.
enum class PackedParts {
  kHeads,     // the identity and the records without their entries
  kEntries,   // also the entries, without digests
  kEverything,  // also every digest
};

// True when BYTES has this program's version, its length and its CRC-32.
bool PackedImageIsSound(std::string_view bytes);

// Decodes BYTES as far as PARTS says into OUT (replaced). Every field is
// checked against its bounds and against what is left of BYTES; false on
// any fault (OUT is then of no use). The CRC-32 is not checked here (see
// PackedImageIsSound). With kHeads, BYTES may end after the heads;
// *HEADS_END, when given, gets where they end.
bool DecodePackedImage(std::string_view bytes, PackedParts parts, PackedImage& out,
                       std::size_t* heads_end = nullptr);

// The entries' names of a value, one after another, without decoding the
// rest: how a search finds the images that hold a matching name. Of the
// heads only what that needs is read; DecodePackedImage checks them whole.
class PackedNames {
 public:
  // Reads the heads of BYTES, which must outlive this; see ok().
  explicit PackedNames(std::string_view bytes);

  // False when the heads do not decode, or a name did not.
  bool ok() const { return ok_; }
  // Where the heads end.
  std::size_t heads_end() const { return heads_end_; }
  const FileIdentity& identity() const { return identity_; }
  std::size_t record_count() const { return entry_counts_.size(); }
  // True when every record was searched whole without a problem.
  bool all_quiet() const { return all_quiet_; }

  // The next entry's RAW_NAME (valid until the next call) and IS_DIRECTORY,
  // with the position of its RECORD: false after the last one, or when
  // BYTES breaks off (then ok() turns false too).
  bool Next(std::size_t& record, std::string_view& raw_name, bool& is_directory);

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t heads_end_ = 0;
  bool ok_ = false;
  bool all_quiet_ = true;
  FileIdentity identity_;
  std::vector<std::size_t> entry_counts_;
  std::size_t record_ = 0;
  std::size_t entry_ = 0;  // within the record
  char padded_[11] = {};   // a short-form name with its blanks put back
};

}  // namespace brenvik
