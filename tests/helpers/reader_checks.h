// What every reader must keep to on any input, damaged or hostile, for the
// reader fuzzer and the mutation test: a walk ends, lists at most
// kMaxEntriesPerImage entries in walk order with paths of at most
// kInImagePathLimit characters and showable names, and reads about as many
// sectors as the disk has, not more; reading any entry's file keeps to the
// same sector bound and gives no more bytes than the disk stores.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/file_system.h"
#include "core/image/decoded_image.h"
#include "core/image/disk.h"
#include "core/search/image_record.h"

namespace brenvik::testing {

// Sector reads a detection, a walk or the read of one file may make beyond
// the disk's sector count:
// the boot sector, a VTOC, and the eight root sectors that DOS 2 reads before
// its budget for sub-directories starts.
constexpr std::int64_t kReadAllowance = 16;

// Times the read of one file may read a sector, and multiples of the sector
// bound it may read in all: a DOS 2 chain whose sectors carry file number 0
// is read by the plain rule (up to its first sector), then checked, and the
// chains of the whole disk are followed once to see that it shares none.
constexpr std::int64_t kFileReadPasses = 3;

// A disk that hands every read on to another disk and counts it in a counter
// the caller keeps, so the count outlives the disk (ExamineDisk destroys it).
class CountingDisk : public Disk {
 public:
  CountingDisk(Disk& inner, std::int64_t& reads);
  CountingDisk(std::unique_ptr<Disk> inner, std::int64_t& reads);

  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override;
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override;

 private:
  std::unique_ptr<Disk> owned_;
  Disk& inner_;
  std::int64_t& reads_;
};

// What is wrong with ENTRIES as one walk delivered them, empty when nothing
// is: more than kMaxEntriesPerImage, a path longer than kInImagePathLimit or
// not below a directory listed before, or a name that is empty or holds
// characters other than $21..$7A (a name of blanks alone shows as one blank).
std::string EntryProblem(const std::vector<DirectoryEntry>& entries);

// Runs FILE_SYSTEM's detection on DISK and then its walk, whatever the
// detection said (so that damaged disks reach the deep code), and checks both:
// each reads at most the disk's sector count plus kReadAllowance sectors, the
// walk's entries pass EntryProblem, it reports kStopped only when the sink
// asked to stop, and nothing when the root was unreadable. Then the file of
// every entry walked is read: each read reads no sector more than
// kFileReadPasses times and keeps to that many times the sector bound, and
// gives at most the disk's stored bytes, a directory none. Empty when all holds.
std::string ReaderProblem(const FileSystem& file_system, Disk& disk);

// Detects DISK's file system as the search does and, when one is found,
// checks it with ReaderProblem.
std::string DetectedReaderProblem(Disk& disk);

// A decoder's result: without a disk it names a problem; a disk has a
// geometry the program knows, holds no more bytes than that geometry, reads
// each of its sectors (and no others) without harm, and passes ReaderProblem
// with the file system it is detected as.
std::string DecodedProblem(const DecodedImage& decoded);

// Opens BYTES as the image NAME from memory and examines it as the search
// does (ExamineDisk), counting the disk's reads. Checks that the outcome is no
// I/O error, that only searched images list entries and that these pass
// EntryProblem, and that detection and walk together read at most twice the
// disk's sector count plus allowances. *GRADE receives the grade.
std::string ExaminationProblem(const std::vector<std::uint8_t>& bytes, const std::string& name,
                               ImageGrade* grade);

}  // namespace brenvik::testing
