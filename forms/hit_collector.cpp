#include "forms/hit_collector.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "core/fs/atari_names.h"
#include "core/search/entry_lookup.h"
#include "core/search/name_match.h"

namespace brenvik {
namespace {

constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();

// FNV-1a over what the rows of RECORD are made of: the image's format and
// file system as shown, every entry's name, kind, parent and size.
std::uint64_t EntriesFingerprint(const ImageRecord& record) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      hash ^= (value >> (8 * k)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  const auto add_text = [&add](const std::string& text) {
    add(text.size(), 4);
    for (char c : text) add(static_cast<unsigned char>(c), 1);
  };
  add_text(record.format != nullptr ? record.format : "");
  add_text(FileSystemText(record));
  for (const DirectoryEntry& entry : record.entries) {
    add(entry.raw_name.size(), 2);
    for (char c : entry.raw_name) add(static_cast<unsigned char>(c), 1);
    add(entry.size, 4);
    add(static_cast<std::uint64_t>(entry.size_unit) | (entry.is_directory ? 0x10u : 0u), 1);
    add(static_cast<std::uint32_t>(entry.parent), 4);
  }
  return hash;
}

}  // namespace

bool HitCollector::ConfirmsAnswer(const ImageRecord& record, const std::string& key,
                                  std::int64_t hits) {
  if (answered_ == nullptr || !record.from_index || hits <= 0 || !record.identity.member.empty()) {
    return false;
  }
  const auto found = answered_->find(key);
  if (found == answered_->end()) return false;
  const AnsweredImage answered = found->second;
  // Confirmed once: a second record of the file would be shown anew.
  answered_->erase(found);
  return answered.confirmable && answered.hits == hits &&
         answered.fingerprint == EntriesFingerprint(record);
}

std::uint32_t HitCollector::FolderIndex(const ImageRecord& record) {
  // The records of one folder come one after another.
  if (batch_.folders.empty() || batch_.folders.back() != record.identity.folder) {
    batch_.folders.push_back(record.identity.folder);
  }
  return static_cast<std::uint32_t>(batch_.folders.size() - 1);
}

void HitCollector::AddRow(const ImageRecord& record, std::uint32_t image, std::size_t index,
                          EntryPaths& paths) {
  const std::vector<DirectoryEntry>& entries = record.entries;
  const DirectoryEntry& entry = entries[index];
  // The directory the entry lies in, when its parent index points at an
  // earlier directory entry (as the report's paths count it); else the root.
  std::uint32_t directory = 0;
  const std::int32_t parent = entry.parent;
  if (parent >= 0 && static_cast<std::size_t>(parent) < index &&
      entries[static_cast<std::size_t>(parent)].is_directory) {
    std::uint32_t& known = directory_index_[static_cast<std::size_t>(parent)];
    if (known == kUnknown) {
      known = static_cast<std::uint32_t>(batch_.directories.size());
      batch_.directories.push_back(paths.Of(static_cast<std::size_t>(parent)));
    }
    directory = known;
  }
  HitRow& row = batch_.rows.emplace_back();
  row.image = image;
  row.entry = static_cast<std::uint32_t>(index);
  row.directory = directory;
  row.size = entry.size;
  row.number = paths.NumberOf(index);
  std::memset(row.raw_name, ' ', sizeof row.raw_name);
  std::memcpy(row.raw_name, entry.raw_name.data(),
              std::min(entry.raw_name.size(), sizeof row.raw_name));
  row.kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.size_unit) &
                                       HitRow::kUnitBits);
  if (entry.is_directory) row.kind |= HitRow::kDirectoryBit;
}

void HitCollector::TakeRecord(ImageRecord record, std::int64_t hits) {
  const bool problem = !from_index_ && (record.grade != ImageGrade::kSearched ||
                                        record.problem != ImageProblem::kNone);
  if (hits <= 0 && !problem && !note_checked_) return;

  if (from_index_ && answered_ != nullptr && hits > 0) {
    std::string key = CheckedImageKey(record.identity.folder, record.identity.file_name);
    const auto [at, added] = answered_->try_emplace(std::move(key));
    at->second.hits = hits;
    at->second.fingerprint = EntriesFingerprint(record);
    // An archive's file holds several images, or a file came twice.
    if (!added || !record.identity.member.empty()) at->second.confirmable = false;
  }

  // The window waits for the lock at most as long as one image's rows take.
  std::lock_guard<std::mutex> lock(mutex_);
  if (note_checked_) {
    std::string key = CheckedImageKey(record.identity.folder, record.identity.file_name);
    // An unchanged file the answer showed alike: its rows stay as they are.
    if (!problem && ConfirmsAnswer(record, key, hits)) {
      batch_.confirmed.push_back({std::move(key), batch_.rows.size()});
      return;
    }
    // An archive's images come one after another: its file is named once.
    if (batch_.checked.empty() || batch_.checked.back() != key) {
      batch_.checked.push_back(std::move(key));
    }
    if (hits <= 0 && !problem) return;
  }
  const std::uint32_t folder = FolderIndex(record);
  if (hits > 0) {
    const auto image = static_cast<std::uint32_t>(batch_.images.size());
    HitImage& added = batch_.images.emplace_back();
    added.folder = folder;
    added.file_name = record.identity.file_name;
    added.member = record.identity.member;
    added.format = record.format;
    added.file_system = record.file_system;
    added.file_system_name = FileSystemText(record);
    added.from_index = from_index_;
    directory_index_.assign(record.entries.size(), kUnknown);
    // The report's count tells when every entry is a hit (a "*.*" search),
    // and the names need not be compared again.
    const bool all = static_cast<std::size_t>(hits) == record.entries.size();
    EntryPaths paths(record.entries);
    std::string name;
    for (std::size_t index = 0; index < record.entries.size(); ++index) {
      if (!all) {
        const DirectoryEntry& entry = record.entries[index];
        if (first_character_ != '\0' && AtariDisplayFirst(entry.raw_name) != first_character_) {
          continue;
        }
        name = AtariDisplayName(entry.raw_name, entry.is_directory);
        if (!matcher_.Matches(name)) continue;
      }
      AddRow(record, image, index, paths);
    }
  }
  if (problem) {
    ProblemImage& shown = batch_.problems.emplace_back();
    shown.folder = folder;
    shown.name = record.name;
    shown.grade = record.grade;
    shown.problem = record.problem;
    shown.io_code = record.io_code;
    shown.has_format = record.format != nullptr && record.format[0] != '\0';
  }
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
