// The three lists a search fills and the report is built from.
#pragma once

#include <string>
#include <vector>

namespace brenvik {

struct ResultLists {
  std::vector<std::string> RLISTE;    // hit lines, with empty lines and folder lines
  std::vector<std::string> EXCLISTE;  // SpartaDOS and other non-DOS 2 images
  std::vector<std::string> ERRLISTE;  // images that could not be read
  bool exist = false;                 // from LISTENINIT until the result window closes

  // Creates the three lists anew, empty.
  void LISTENINIT() {
    Release();
    exist = true;
  }

  // Releases the three lists.
  void Release() {
    std::vector<std::string>().swap(RLISTE);
    std::vector<std::string>().swap(EXCLISTE);
    std::vector<std::string>().swap(ERRLISTE);
    exist = false;
  }
};

}  // namespace brenvik
