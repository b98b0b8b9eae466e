#include "core/index/catalog.h"

#include <cstdio>

#include "core/index/index_session.h"
#include "core/index/replay_order.h"
#include "core/search/entry_lookup.h"
#include "core/text/code_page_437.h"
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

// TEXT in its shown form, with every byte that is not part of valid UTF-8
// written as \xHH.
std::string Utf8Text(const std::string& text) {
  const std::string shown = ShownName(text);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size();) {
    const std::size_t length = Utf8SequenceLength(shown, i);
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

std::string SpreadsheetSafe(const std::string& field) {
  // A spreadsheet takes a cell beginning with one of these as a formula
  // (real disks hold divider entries named "--------.---").
  if (field.empty() || std::string("=+-@\t\r").find(field[0]) == std::string::npos) return field;
  return "'" + field;
}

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
                                       const std::vector<std::string>& paths,
                                       std::size_t entry_index, const FileHash* hash) {
  const DirectoryEntry& entry = record.entries[entry_index];
  const std::string& path = paths[entry_index];
  // The shown path's separators: a name's own "/" shows as "\x2F".
  const std::size_t slash = path.rfind('/');
  CatalogEntry fields;
  fields.image_file = image_file;
  fields.member = record.identity.member;
  if (slash != std::string::npos) fields.directory = path.substr(0, slash);
  fields.name = slash == std::string::npos ? path : path.substr(slash + 1);
  fields.is_directory = entry.is_directory;
  fields.size = entry.size;
  fields.size_unit = entry.size_unit;
  fields.file_system = FileSystemText(record);
  fields.format = record.format;
  if (hash != nullptr && hash->present) fields.hash = &hash->hash;
  return CatalogEntryFields(fields);
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(',');
    const std::string field = SpreadsheetSafe(fields[i]);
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
        const std::vector<std::string> paths = UniqueEntryPaths(records[r].entries);
        for (std::size_t n = 0; n < records[r].entries.size(); ++n) {
          const FileHash* hash = n < hashes[r].size() ? &hashes[r][n] : nullptr;
          emit(CsvLine(CatalogFields(image_file, records[r], paths, n, hash)));
        }
      }
    }
  }
  return true;
}

}  // namespace brenvik
