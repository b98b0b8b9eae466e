#include "forms/hit_collector.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/fs/atari_names.h"
#include "core/search/entry_display.h"
#include "core/search/name_match.h"

namespace brenvik {
namespace {

constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();

// The directory entry INDEX lies in, when its parent index points at an
// earlier directory entry (as the report's paths count it); -1 for the root.
std::int64_t ParentOf(const std::vector<DirectoryEntry>& entries, std::size_t index) {
  const std::int32_t parent = entries[index].parent;
  if (parent < 0 || static_cast<std::size_t>(parent) >= index ||
      !entries[static_cast<std::size_t>(parent)].is_directory) {
    return -1;
  }
  return parent;
}

}  // namespace

void HitCollector::TakeRecord(ImageRecord record) {
  const bool searched =
      record.grade == ImageGrade::kSearched || record.grade == ImageGrade::kPartlySearched;
  const bool problem = record.grade != ImageGrade::kSearched || record.problem != ImageProblem::kNone;

  // The rows are made outside the lock, so that the window never waits for
  // more than the moving of a few vectors.
  HitStore hits;
  std::vector<std::uint32_t> directory_of;  // per entry index of a directory: its index in HITS
  if (searched) {
    std::string name;
    for (std::size_t index = 0; index < record.entries.size(); ++index) {
      const DirectoryEntry& entry = record.entries[index];
      name = AtariDisplayName(entry.raw_name, entry.is_directory);
      if (!VERGLNAMEN(SUCHTEXT, name)) continue;
      if (hits.images.empty()) {
        HitImage& image = hits.images.emplace_back();
        image.file_name = record.identity.file_name;
        image.member = record.identity.member;
        image.format = record.format;
        image.file_system = record.file_system;
        directory_of.assign(record.entries.size(), kUnknown);
      }
      std::uint32_t directory = 0;
      const std::int64_t parent = ParentOf(record.entries, index);
      if (parent >= 0) {
        std::uint32_t& known = directory_of[static_cast<std::size_t>(parent)];
        if (known == kUnknown) {
          known = static_cast<std::uint32_t>(hits.directories.size());
          hits.directories.push_back(AtariPath(record.entries, static_cast<std::size_t>(parent)));
        }
        directory = known;
      }
      HitRow row{};
      row.image = 0;
      row.entry = static_cast<std::uint32_t>(index);
      row.directory = directory;
      row.size = entry.size;
      std::memset(row.raw_name, ' ', sizeof row.raw_name);
      std::memcpy(row.raw_name, entry.raw_name.data(),
                  std::min(entry.raw_name.size(), sizeof row.raw_name));
      row.kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.size_unit) &
                                           HitRow::kUnitBits);
      if (entry.is_directory) row.kind |= HitRow::kDirectoryBit;
      hits.rows.push_back(row);
    }
  }
  if (problem) {
    ProblemImage& shown = hits.problems.emplace_back();
    shown.name = record.name;
    shown.grade = record.grade;
    shown.problem = record.problem;
    shown.io_code = record.io_code;
    shown.has_format = record.format != nullptr && record.format[0] != '\0';
  }
  if (hits.empty()) return;
  hits.folders.push_back(record.identity.folder);

  std::lock_guard<std::mutex> lock(mutex_);
  batch_.Append(std::move(hits));
}

HitStore HitCollector::TakeBatch() {
  HitStore taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(taken, batch_);
  }
  return taken;
}

}  // namespace brenvik
