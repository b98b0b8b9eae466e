#include "tests/helpers/image_outcome.h"

#include <algorithm>

#include <memory>

#include "core/fs/dos2_directory.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/search/image_record.h"
#include "core/text/text_helpers.h"

namespace brenvik::testing {
namespace {

constexpr std::size_t kAtrHeaderLength = 16;
constexpr std::size_t kEntryLength = 16;
constexpr std::size_t kRootEntries = 64;

bool IsAtrName(const std::string& name) {
  if (name.size() < 3) return true;
  return AsciiUpperCase(name.substr(name.size() - 3)) != "XFD";
}

}  // namespace

const char* OutcomeName(SearchOutcome outcome) {
  switch (outcome) {
    case SearchOutcome::kNotLoaded: return "not loaded";
    case SearchOutcome::kSearched: return "searched";
    case SearchOutcome::kExcluded: return "excluded";
    case SearchOutcome::kRejected: return "rejected";
    case SearchOutcome::kIoSkipped: return "skipped with an I/O message";
  }
  return "?";
}

std::vector<std::string> EntryNamesInBytes(const std::vector<std::uint8_t>& bytes, bool atr) {
  std::vector<std::string> names;
  const std::size_t start = atr ? kAtrHeaderLength : 0;
  for (std::size_t at = start; at + kEntryLength <= bytes.size(); at += kEntryLength) {
    const std::uint8_t flag = bytes[at];
    if (!GUELTIG(flag)) continue;
    const std::string characters(reinterpret_cast<const char*>(&bytes[at + 5]), 11);
    names.push_back(ENTFLEER(NORMAL_EINTR(characters, flag)));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string CheckOneImageSearch(const FolderSearchResult& search,
                                const std::vector<std::string>& messages,
                                const std::string& image_name,
                                const std::vector<std::uint8_t>& bytes, SearchOutcome* outcome) {
  const ResultLists& results = search.results;
  const std::vector<std::string> just_this{image_name};
  const bool searched = search.IMGCNT == 1;
  const bool excluded = results.EXCLISTE == just_this;
  const bool on_errliste = results.ERRLISTE == just_this;

  if (search.IMGCNT > 1) return "counted more than once";
  if (!results.EXCLISTE.empty() && !excluded) return "EXCLISTE holds other lines";
  if (!results.ERRLISTE.empty() && !on_errliste) return "ERRLISTE holds other lines";

  if (searched) {
    *outcome = SearchOutcome::kSearched;
    if (excluded) return "searched and on EXCLISTE";
    if (!messages.empty()) return "searched after a message: " + messages.front();
  } else if (excluded) {
    *outcome = SearchOutcome::kExcluded;
    if (on_errliste) return "on EXCLISTE and ERRLISTE";
    if (!messages.empty()) return "excluded after a message: " + messages.front();
  } else if (on_errliste) {
    *outcome = SearchOutcome::kRejected;
    // Only a missing ATR mark shows a box on the way to ERRLISTE.
    if (messages.size() > 1) return "rejected after several messages";
  } else if (!messages.empty()) {
    *outcome = SearchOutcome::kIoSkipped;
    if (messages.size() > 1) return "several I/O messages for one image";
  } else {
    *outcome = SearchOutcome::kNotLoaded;
    if (!bytes.empty()) return "an image with content landed on no outcome";
  }

  // The core's grade of the same bytes must be the one the lists show.
  if (!bytes.empty()) {
    const ImageRecord examined = ExamineDisk(
        OpenDiskImage(std::make_shared<MemoryByteSource>(bytes), image_name), image_name, image_name);
    SearchOutcome expected = SearchOutcome::kRejected;
    switch (examined.grade) {
      case ImageGrade::kSearched:
      case ImageGrade::kPartlySearched: expected = SearchOutcome::kSearched; break;
      case ImageGrade::kNotSearchable: expected = SearchOutcome::kExcluded; break;
      case ImageGrade::kRejected: expected = SearchOutcome::kRejected; break;
      case ImageGrade::kIoError: expected = SearchOutcome::kIoSkipped; break;
    }
    if (expected != *outcome) return std::string("the core grades the image ") + OutcomeName(expected);
    if (on_errliste != (examined.grade == ImageGrade::kRejected ||
                        examined.grade == ImageGrade::kPartlySearched)) {
      return "ERRLISTE differs from the core's grade";
    }
  }

  // Hit lines: one empty line and the folder line, then IMG_NAME ":" path " " name.
  std::size_t hit_lines = 0;
  if (!results.RLISTE.empty()) {
    if (!searched) return "hit lines for an image that was not searched";
    if (results.RLISTE.size() < 3 || !results.RLISTE[0].empty()) return "hit lines without folder line";
    const std::vector<std::string> names = EntryNamesInBytes(bytes, IsAtrName(image_name));
    const std::string prefix = ZKNORM(image_name) + ":";
    for (std::size_t i = 2; i < results.RLISTE.size(); ++i) {
      const std::string line(results.RLISTE[i]);
      if (line.compare(0, prefix.size(), prefix) != 0) return "hit line of another image: " + line;
      const std::string name = line.substr(line.rfind(' ') + 1);
      if (!std::binary_search(names.begin(), names.end(), name)) {
        return "hit names no entry of the image: " + line;
      }
      ++hit_lines;
    }
  }
  if (static_cast<std::int64_t>(hit_lines) != search.FUND) return "FUND differs from the hit lines";

  // Every directory sector is read at most once, so the hits cannot outgrow the
  // image: at most one per 16-byte slot of the sector data, plus the root.
  const std::size_t slots = bytes.size() / kEntryLength;
  if (hit_lines > slots + kRootEntries) return "more hits than the image has entry slots";
  return std::string();
}

}  // namespace brenvik::testing
