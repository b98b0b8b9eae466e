#include "core/index/catalog.h"

#include <cstdio>

#include "core/index/index_session.h"
#include "core/index/replay_order.h"
#include "core/search/entry_display.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"

namespace brenvik {
namespace {

const char* UnitText(SizeUnit unit) {
  switch (unit) {
    case SizeUnit::kBytes:
      return "bytes";
    case SizeUnit::kSectors:
      return "sectors";
    case SizeUnit::kBlocks:
      return "blocks";
  }
  return "";
}

// Length of the UTF-8 sequence starting at TEXT[I], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(i + 1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0;
  return length;
}

// TEXT in its shown form, with every byte that is not part of valid UTF-8
// written as \xHH.
std::string Utf8Text(const std::string& text) {
  const std::string shown = ShownName(text);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size();) {
    const std::size_t length = Utf8Length(shown, i);
    if (length == 0) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(shown[i]));
      out += escaped;
      ++i;
    } else {
      out.append(shown, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace

const std::vector<std::string>& CatalogColumns() {
  static const std::vector<std::string> kColumns = {
      "image path", "member path", "path inside the image", "name", "kind", "size",
      "size unit",  "file system", "format",                "content hash"};
  return kColumns;
}

std::vector<std::string> CatalogEntryFields(const CatalogEntry& entry) {
  return {
      Utf8Text(entry.image_file),
      Utf8Text(entry.member),
      entry.directory,
      entry.name,
      entry.is_directory ? "dir" : "file",
      std::to_string(entry.size),
      UnitText(entry.size_unit),
      entry.file_system,
      entry.format,
      entry.hash != nullptr ? HashText(*entry.hash) : std::string(),
  };
}

std::vector<std::string> CatalogFields(const std::string& image_file, const ImageRecord& record,
                                       std::size_t entry_index, const FileHash* hash) {
  const DirectoryEntry& entry = record.entries[entry_index];
  const std::string path = AtariPath(record.entries, entry_index);
  const std::size_t slash = path.rfind('/');
  CatalogEntry fields;
  fields.image_file = image_file;
  fields.member = record.identity.member;
  if (slash != std::string::npos) fields.directory = path.substr(0, slash);
  fields.name = PathComponent(entry);
  fields.is_directory = entry.is_directory;
  fields.size = entry.size;
  fields.size_unit = entry.size_unit;
  if (record.file_system != nullptr) fields.file_system = record.file_system->Name();
  fields.format = record.format;
  if (hash != nullptr && hash->present) fields.hash = &hash->hash;
  return CatalogEntryFields(fields);
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(',');
    const std::string& field = fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line.push_back('"');
    for (char c : field) {
      if (c == '"') line.push_back('"');
      line.push_back(c);
    }
    line.push_back('"');
  }
  return line;
}

bool WriteCatalog(const IndexOptions& options, const std::string& top_folder,
                  const std::function<void(const std::string& line)>& emit, std::string* notice) {
  const std::string top = WithTrailingSeparator(top_folder);
  std::unique_ptr<IndexSnapshot> snapshot =
      LoadIndexSnapshot(options, top, EntriesWanted::All(), notice);
  if (snapshot == nullptr) return false;
  emit(CsvLine(CatalogColumns()));
  for (const ReplayFolder& folder : ReplayOrder(*snapshot, top)) {
    for (const StoredImage* image : folder.images) {
      std::vector<ImageRecord> records;
      std::vector<std::vector<FileHash>> hashes;
      if (!snapshot->Records(*image, records, &hashes)) continue;
      const std::string image_file = snapshot->FolderOf(*image) + snapshot->NameOf(*image);
      for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t n = 0; n < records[r].entries.size(); ++n) {
          const FileHash* hash = n < hashes[r].size() ? &hashes[r][n] : nullptr;
          emit(CsvLine(CatalogFields(image_file, records[r], n, hash)));
        }
      }
    }
  }
  return true;
}

}  // namespace brenvik
