// Runs the same search over the same folder with and without the index, so
// that a test can check that the index changes nothing a user sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/index/indexed_search.h"
#include "lang/language_tables.h"

namespace brenvik::testing {

// What a user sees of one search: the report lines and the message boxes.
struct SeenSearch {
  std::vector<std::string> report;
  std::vector<std::string> boxes;
  IndexUse use;  // how the index was used (searches with the index only)
};

class IndexSearchPair {
 public:
  // Searches FOLDER (ending in the separator); the index is kept at DATABASE.
  IndexSearchPair(std::string folder, std::string database);

  SeenSearch Plain(const std::string& SUCHTEXT) const;
  SeenSearch Indexed(const std::string& SUCHTEXT) const;
  SeenSearch Cached(const std::string& SUCHTEXT) const;

  // Searches for each text without and then with the index. Empty when both
  // show the same, else the first difference; *LAST gets the last indexed
  // search's use of the index.
  std::string Compare(const std::vector<std::string>& texts, IndexUse* last = nullptr) const;

  IndexOptions options;

 private:
  std::string folder_;
  Language language_;
};

// PACKED (an image file's value in the index) with its CRC-32 made to fit
// again, as one who changes the file on purpose would.
std::string Resealed(std::string packed);
// PACKED with the entry count of its last record set to COUNT (the rest as
// it was, so that the count lies); the length in its header made to fit.
std::string WithEntryCount(const std::string& packed, std::uint64_t count);

// The first difference between two searches as seen by a user, or empty.
std::string Difference(const SeenSearch& expected, const SeenSearch& actual);

}  // namespace brenvik::testing
