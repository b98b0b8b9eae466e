// Checks of what one search did with one image, for the mutation test and the
// fuzzer: every image must land on exactly one outcome, and every hit must name
// an entry that really stands in the image's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/search/folder_search.h"

namespace brenvik::testing {

enum class SearchOutcome {
  kNotLoaded,  // an empty file: never loaded, on no list
  kSearched,   // root directory read and counted; maybe also on ERRLISTE
  kExcluded,   // on EXCLISTE
  kRejected,   // on ERRLISTE, not counted
  kIoSkipped,  // an I/O message, on no list
};

const char* OutcomeName(SearchOutcome outcome);

// The directory entries a walk may report from the image BYTES: the blank-free
// display name of every 16-byte slot of the sector data that carries a valid
// flag byte. XFD images are sector data from the start, ATR images from byte 16.
std::vector<std::string> EntryNamesInBytes(const std::vector<std::uint8_t>& bytes, bool atr);

// Decides the outcome of SEARCH, a search over a folder holding the one image
// IMAGE_NAME of BYTES (MESSAGES the boxes shown during it), and checks it
// against the grade the core gives the same bytes (ExamineDisk). Returns an
// empty text when everything is consistent, else what is wrong; *OUTCOME
// receives the outcome.
std::string CheckOneImageSearch(const FolderSearchResult& search,
                                const std::vector<std::string>& messages,
                                const std::string& image_name,
                                const std::vector<std::uint8_t>& bytes, SearchOutcome* outcome);

}  // namespace brenvik::testing
