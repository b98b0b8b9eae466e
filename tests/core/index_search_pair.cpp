#include "tests/core/index_search_pair.h"

#include "core/index/cached_answer.h"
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

}  // namespace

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
