#include "core/index/stored_records.h"

#include "core/fs/atari_names.h"

namespace brenvik {
namespace {

bool RecordMatches(const ImageRecord& record, const NameMatcher& matcher) {
  for (const DirectoryEntry& entry : record.entries) {
    std::string shown = AtariDisplayName(entry.raw_name, entry.is_directory);
    if (matcher.Matches(shown)) return true;
  }
  return false;
}

}  // namespace

bool AnyStoredNameMatches(PackedNames& names, const NameMatcher& matcher, char first_character) {
  std::size_t record = 0;
  std::string_view raw_name;
  bool is_directory = false;
  while (names.Next(record, raw_name, is_directory)) {
    // Most names differ from the text in their first character already.
    if (first_character != '\0' && AtariDisplayFirst(raw_name) != first_character) continue;
    std::string shown = AtariDisplayName(raw_name, is_directory);
    if (matcher.Matches(shown)) return true;
  }
  return false;
}

bool AppendStoredRecords(std::string_view packed, PackedParts parts, const StoredFile& file,
                         const NameMatcher* matcher, std::vector<ImageRecord>& out,
                         std::vector<std::vector<FileHash>>* file_hashes) {
  PackedImage image;
  if (!DecodePackedImage(packed, parts, image)) return false;
  for (std::size_t r = 0; r < image.records.size(); ++r) {
    ImageRecord& record = image.records[r];
    if (matcher != nullptr && !record.entries.empty() && !RecordMatches(record, *matcher)) {
      record.entries.clear();
      image.hashes[r].files.clear();
    }
    const std::string& member = record.identity.member;
    record.name = member.empty() ? file.name : file.name + "/" + member;
    record.path = file.folder + record.name;
    record.identity.file_name = file.name;
    record.identity.file = file.identity;
  }
  for (ImageRecord& record : image.records) out.push_back(std::move(record));
  if (file_hashes != nullptr) {
    for (ImageHashes& hashes : image.hashes) file_hashes->push_back(std::move(hashes.files));
  }
  return true;
}

}  // namespace brenvik
