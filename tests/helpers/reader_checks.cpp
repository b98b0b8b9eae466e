#include "tests/helpers/reader_checks.h"

#include <map>
#include <set>
#include <utility>

#include "core/fs/atari_names.h"
#include "core/fs/file_systems.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/search/entry_display.h"

namespace brenvik::testing {
namespace {

std::string ReadsProblem(const char* what, std::int64_t reads, const Disk& disk,
                         std::int64_t allowed) {
  if (reads <= allowed) return std::string();
  return std::string(what) + " read " + std::to_string(reads) + " sectors of a disk of " +
         std::to_string(disk.geometry().sector_count);
}

bool NameShowable(const std::string& name) {
  if (name == " ") return true;
  if (name.empty()) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte > 0x7A) return false;
  }
  return true;
}

// Walks DISK with FILE_SYSTEM into ENTRIES, the sink taking entries up to the
// limit as ExamineDisk's does. Empty when the walk keeps to its rules.
std::string CheckedWalk(const FileSystem& file_system, Disk& disk,
                        std::vector<DirectoryEntry>& entries) {
  bool sink_stopped = false;
  const WalkResult result = file_system.Walk(disk, [&](const DirectoryEntry& entry) {
    if (entries.size() >= kMaxEntriesPerImage) {
      sink_stopped = true;
      return false;
    }
    entries.push_back(entry);
    return true;
  });
  if (result == WalkResult::kStopped && !sink_stopped) return "stopped without being asked";
  if (result != WalkResult::kStopped && sink_stopped) return "went on after the sink stopped";
  if (result == WalkResult::kRootUnreadable && !entries.empty()) {
    return "listed entries of an unreadable root";
  }
  return EntryProblem(entries);
}

// A disk that notes which sectors are read through it and whether one was
// read more than kFileReadPasses times.
class SectorLog : public Disk {
 public:
  explicit SectorLog(Disk& inner) : Disk(inner.geometry()), inner_(inner) {}

  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override {
    if (++read_[n] > kFileReadPasses) repeated_ = n;
    return inner_.ReadSector(n, out, length);
  }
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override { return inner_.StoredBytes(); }

  std::int64_t repeated() const { return repeated_; }

 private:
  Disk& inner_;
  std::map<std::int64_t, std::int64_t> read_;
  std::int64_t repeated_ = 0;
};

// Reads the file of every entry ENTRIES holds (one read for entries that
// share a key) and checks each read: no sector is read more than
// kFileReadPasses times, the sectors read stay within that many times ALLOWED, the bytes within what the disk stores, and a
// directory gives none. READS is the counter of DISK.
std::string CheckedReads(const FileSystem& file_system, Disk& disk, std::int64_t& reads,
                         std::int64_t allowed, const std::vector<DirectoryEntry>& entries) {
  std::set<std::pair<std::uint64_t, bool>> read_keys;
  for (const DirectoryEntry& entry : entries) {
    if (!read_keys.insert({entry.key, entry.is_directory}).second) continue;
    reads = 0;
    SectorLog logged(disk);
    const FileData data = file_system.ReadFile(logged, entry);
    if (logged.repeated() != 0) {
      return "reading a file read sector " + std::to_string(logged.repeated()) + " more than " +
             std::to_string(kFileReadPasses) + " times";
    }
    const std::string problem = ReadsProblem("reading a file", reads, disk, kFileReadPasses * allowed);
    if (!problem.empty()) return problem;
    if (static_cast<std::int64_t>(data.bytes.size()) > disk.StoredBytes()) {
      return "read " + std::to_string(data.bytes.size()) + " bytes of a file on a disk storing " +
             std::to_string(disk.StoredBytes());
    }
    if (entry.is_directory && (!data.bytes.empty() || data.damaged)) {
      return "a directory entry gave bytes or damage";
    }
  }
  return std::string();
}

}  // namespace

CountingDisk::CountingDisk(Disk& inner, std::int64_t& reads)
    : Disk(inner.geometry()), inner_(inner), reads_(reads) {}

CountingDisk::CountingDisk(std::unique_ptr<Disk> inner, std::int64_t& reads)
    : Disk(inner->geometry()), owned_(std::move(inner)), inner_(*owned_), reads_(reads) {}

bool CountingDisk::ReadSector(std::int64_t n, unsigned char* out, std::size_t length) {
  ++reads_;
  return inner_.ReadSector(n, out, length);
}

std::int64_t CountingDisk::StoredBytes() const { return inner_.StoredBytes(); }

std::string EntryProblem(const std::vector<DirectoryEntry>& entries) {
  if (entries.size() > kMaxEntriesPerImage) return "more entries than an image may list";
  // The paths of the directories listed so far: an entry's path must be one of
  // them, as its directory's entry comes before it.
  std::set<std::string> directory_paths{std::string()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int32_t parent = entries[i].parent;
    if (parent != -1 && (parent < 0 || static_cast<std::size_t>(parent) >= i ||
                         !entries[static_cast<std::size_t>(parent)].is_directory)) {
      return "parent " + std::to_string(parent) + " of entry " + std::to_string(i) +
             " is no directory listed before it";
    }
  }
  const std::vector<ShownEntry> shown = ShowEntries(entries);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ShownEntry& entry = shown[i];
    if (entry.path.size() > kInImagePathLimit) return "path longer than the limit: " + entry.path;
    if (directory_paths.count(entry.path) == 0) {
      return "path of no directory listed before: \"" + entry.path + "\"";
    }
    if (!NameShowable(entry.name)) return "name not showable: \"" + entry.name + "\"";
    // A directory whose name starts with a blank shows without its ">", as
    // DOS 2 shows such names: the entry, not the shown name, says what it is.
    if (entries[i].is_directory) directory_paths.insert(ChildPath(entry.path, entry.name));
  }
  return std::string();
}

std::string ReaderProblem(const FileSystem& file_system, Disk& disk) {
  const std::int64_t allowed = disk.geometry().sector_count + kReadAllowance;
  std::int64_t reads = 0;
  CountingDisk counted(disk, reads);
  file_system.Detect(counted);
  std::string problem = ReadsProblem("detection", reads, disk, allowed);
  if (!problem.empty()) return problem;

  reads = 0;
  std::vector<DirectoryEntry> entries;
  problem = CheckedWalk(file_system, counted, entries);
  if (!problem.empty()) return problem;
  problem = ReadsProblem("walk", reads, disk, allowed);
  if (!problem.empty()) return problem;
  return CheckedReads(file_system, counted, reads, allowed, entries);
}

std::string DetectedReaderProblem(Disk& disk) {
  const FileSystem* file_system = DetectFileSystem(disk);
  return file_system == nullptr ? std::string() : ReaderProblem(*file_system, disk);
}

std::string DecodedProblem(const DecodedImage& decoded) {
  if (decoded.disk == nullptr) {
    return decoded.problem == ImageProblem::kNone ? "no disk and no problem" : std::string();
  }
  Disk& disk = *decoded.disk;
  const DiskGeometry& geometry = disk.geometry();
  if (geometry.sector_length != 128 && geometry.sector_length != 256) return "odd sector length";
  if (geometry.sector_count < 1 || geometry.sector_count > 65535) return "odd sector count";
  if (geometry.short_boot_sectors && geometry.sector_length != 256) return "short boot sectors";
  if (disk.StoredBytes() > SectorOffset(geometry, geometry.sector_count + 1)) {
    return "more bytes than the geometry holds";
  }
  std::vector<unsigned char> sector;
  if (disk.ReadSector(0, sector) || disk.ReadSector(geometry.sector_count + 1, sector)) {
    return "read a sector outside the disk";
  }
  for (std::int64_t n = 1; n <= geometry.sector_count; ++n) disk.ReadSector(n, sector);
  return DetectedReaderProblem(disk);
}

std::string ExaminationProblem(const std::vector<std::uint8_t>& bytes, const std::string& name,
                               ImageGrade* grade) {
  OpenedImage opened = OpenDiskImage(std::make_shared<MemoryByteSource>(bytes), name);
  std::int64_t reads = 0;
  std::int64_t sector_count = 0;
  if (opened.disk != nullptr) {
    sector_count = opened.disk->geometry().sector_count;
    opened.disk = std::make_unique<CountingDisk>(std::move(opened.disk), reads);
  }
  const ImageRecord outcome = ExamineDisk(std::move(opened), name, name);
  *grade = outcome.grade;
  if (outcome.grade == ImageGrade::kIoError) return "an I/O error from memory";
  const bool searched =
      outcome.grade == ImageGrade::kSearched || outcome.grade == ImageGrade::kPartlySearched;
  if (!searched && !outcome.entries.empty()) return "entries of an image that was not searched";
  // The detection may read the disk once (SpartaDOS checks every root entry),
  // the walk once more.
  if (reads > 2 * (sector_count + kReadAllowance)) {
    return "examination read " + std::to_string(reads) + " sectors of a disk of " +
           std::to_string(sector_count);
  }
  return EntryProblem(outcome.entries);
}

}  // namespace brenvik::testing
