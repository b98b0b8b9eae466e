// The catalogue of a collection as CSV (RFC 4180, UTF-8, a header row): one
// row per directory entry of every image. The columns are those of any list
// of entries the program exports, so that every export reads alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/index/image_hashes.h"
#include "core/index/index_database.h"
#include "core/search/image_record.h"

namespace brenvik {

// The header row's names, in column order: image path, member path, path
// inside the image (the directories above the entry, "/"-separated, empty in
// the root), name ("NAME.EXT", "NAME" without extension; the path and the
// name as UniqueEntryPaths shows them, so that together they name the entry
// alone: "DOS.SYS#2", "A\x2FB.TXT"), kind ("file" or
// "dir"), size and size unit as the file system records them ("bytes",
// "sectors", "blocks" of 1 KiB), file system, format, content hash (SHA-1 in
// hexadecimal; empty for a directory and a file whose chain is broken).
const std::vector<std::string>& CatalogColumns();

// One entry as the catalogue names it, from its parts.
struct CatalogEntry {
  std::string image_file;  // the image file's whole path
  std::string member;      // inside a zip or 7z file; empty otherwise
  std::string directory;   // "/"-separated, empty in the root, as UniqueEntryPaths shows it
  std::string name;        // the last part of the entry's path, as UniqueEntryPaths shows it
  bool is_directory = false;
  std::uint32_t size = 0;
  SizeUnit size_unit = SizeUnit::kSectors;
  std::string file_system;  // as FileSystemText names it
  const char* format = "";
  const ContentHash* hash = nullptr;  // null when no digest is known
};
// ENTRY's fields in CatalogColumns' order.
std::vector<std::string> CatalogEntryFields(const CatalogEntry& entry);

// The fields of entry ENTRY_INDEX of RECORD, whose image file is IMAGE_FILE
// (its whole path) and whose entries' paths are PATHS (UniqueEntryPaths), in
// CatalogColumns' order. HASH may be null (no digest known).
std::vector<std::string> CatalogFields(const std::string& image_file, const ImageRecord& record,
                                       const std::vector<std::string>& paths,
                                       std::size_t entry_index, const FileHash* hash);

// FIELD as a cell that no spreadsheet runs as a formula: one beginning with
// "=", "+", "-", "@", a tab or a carriage return gets a leading apostrophe
// ("--------.---" becomes "'--------.---").
std::string SpreadsheetSafe(const std::string& field);

// One CSV line (no line end): every field made SpreadsheetSafe, quoted where
// it must be, names made valid UTF-8 (control bytes and bytes that are no
// UTF-8 shown escaped as the report shows them).
std::string CsvLine(const std::vector<std::string>& fields);

// Hands the header and one line per entry of every image below TOP that the
// index holds to EMIT, in the order a search meets them. False, with
// *NOTICE, when there is no usable index.
bool WriteCatalog(const IndexOptions& options, const std::string& top,
                  const std::function<void(const std::string& line)>& emit, std::string* notice);

}  // namespace brenvik
