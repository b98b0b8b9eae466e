#include "tests/core/index_search_pair.h"

#include <zlib.h>

#include "core/index/cached_answer.h"
#include "core/index/packed_image.h"
#include "core/search/error_box.h"
#include "core/search/folder_search.h"
#include "core/search/report_lines.h"

namespace brenvik::testing {
namespace {

class RecordedBoxes : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override {
    lines.push_back(image_path + ": " + message);
  }
  std::vector<std::string> lines;
};

SeenSearch Seen(const FolderSearchResult& found, const RecordedBoxes& boxes,
                const std::string& SUCHTEXT, const std::string& folder,
                const Language& language) {
  SeenSearch seen;
  seen.report = ZEILEN(found.results, found.IMGCNT, found.FUND, SUCHTEXT, folder, language);
  seen.boxes = boxes.lines;
  return seen;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

std::string Varint(std::uint64_t value) {
  std::string bytes;
  while (value >= 0x80) {
    bytes.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace

std::string Resealed(std::string packed) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                          reinterpret_cast<const Bytef*>(packed.data() + kPackedHeaderBytes),
                          static_cast<uInt>(packed.size() - kPackedHeaderBytes));
  for (int i = 0; i < 4; ++i) packed[5 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return packed;
}

std::string WithEntryCount(const std::string& packed, std::uint64_t count) {
  PackedImage image;
  std::size_t heads_end = 0;
  if (!DecodePackedImage(packed, PackedParts::kEntries, image, &heads_end) ||
      image.records.empty()) {
    return packed;
  }
  // The last record's count ends the heads.
  const std::size_t width = Varint(image.records.back().entries.size()).size();
  std::string lying = packed;
  lying.replace(heads_end - width, width, Varint(count));
  for (int i = 0; i < 4; ++i) lying[1 + i] = static_cast<char>((lying.size() >> (8 * i)) & 0xFF);
  return lying;
}

IndexSearchPair::IndexSearchPair(std::string folder, std::string database)
    : folder_(std::move(folder)) {
  options.database_path = std::move(database);
  language_.INITSPRACHEN();
  language_.SetSPRACHE("en");
  language_.SPRACHEWAEHLEN();
}

SeenSearch IndexSearchPair::Plain(const std::string& SUCHTEXT) const {
  RecordedBoxes boxes;
  const FolderSearchResult found = SearchFolder(folder_, SUCHTEXT, language_, boxes);
  return Seen(found, boxes, SUCHTEXT, folder_, language_);
}

SeenSearch IndexSearchPair::Indexed(const std::string& SUCHTEXT) const {
  RecordedBoxes boxes;
  IndexUse use;
  const FolderSearchResult found =
      SearchFolderWithIndex(folder_, SUCHTEXT, language_, boxes, options, &use);
  SeenSearch seen = Seen(found, boxes, SUCHTEXT, folder_, language_);
  seen.use = use;
  return seen;
}

SeenSearch IndexSearchPair::Cached(const std::string& SUCHTEXT) const {
  RecordedBoxes boxes;
  IndexUse use;
  const FolderSearchResult found =
      CachedSearch(folder_, SUCHTEXT, language_, boxes, options, &use.notice);
  SeenSearch seen = Seen(found, boxes, SUCHTEXT, folder_, language_);
  seen.use = use;
  return seen;
}

std::string IndexSearchPair::Compare(const std::vector<std::string>& texts,
                                     IndexUse* last) const {
  for (const std::string& text : texts) {
    const SeenSearch plain = Plain(text);
    const SeenSearch indexed = Indexed(text);
    if (last != nullptr) *last = indexed.use;
    const std::string difference = Difference(plain, indexed);
    if (!difference.empty()) return "searching " + text + ": " + difference;
  }
  return std::string();
}

std::string Difference(const SeenSearch& expected, const SeenSearch& actual) {
  if (expected.report != actual.report) {
    return "the reports differ\nexpected:\n" + Lines(expected.report) + "actual:\n" +
           Lines(actual.report);
  }
  if (expected.boxes != actual.boxes) {
    return "the messages differ\nexpected:\n" + Lines(expected.boxes) + "actual:\n" +
           Lines(actual.boxes);
  }
  return std::string();
}

}  // namespace brenvik::testing
