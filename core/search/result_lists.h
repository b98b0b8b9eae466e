// The three lists a search fills and the report is built from. Names stand in
// them in their shown form (see ShownName), ready for the report.
#pragma once

#include <string>
#include <vector>

namespace brenvik {

struct ResultLists {
  std::vector<std::string> RLISTE;    // hit lines, with empty lines and folder lines
  std::vector<std::string> EXCLISTE;  // images with no file system the search reads
  std::vector<std::string> ERRLISTE;  // images that could not be read
  bool cancelled = false;             // the search was cancelled: the lists are partial

  // Creates the three lists anew, empty.
  void LISTENINIT() { Release(); }

  // Releases the three lists.
  void Release() {
    std::vector<std::string>().swap(RLISTE);
    std::vector<std::string>().swap(EXCLISTE);
    std::vector<std::string>().swap(ERRLISTE);
    cancelled = false;
  }
};

}  // namespace brenvik
