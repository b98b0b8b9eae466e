// The three lists a search fills and the report is built from. Names stand in
// them in their shown form (see ShownName), ready for the report.
#pragma once

#include "core/search/line_store.h"

namespace brenvik {

struct ResultLists {
  LineStore RLISTE;    // hit lines, with empty lines and folder lines
  LineStore EXCLISTE;  // images with no file system the search reads
  LineStore ERRLISTE;  // images that could not be read
  bool cancelled = false;  // the search was cancelled: the lists are partial

  // Creates the three lists anew, empty.
  void LISTENINIT() { Release(); }

  // Releases the three lists.
  void Release() {
    RLISTE.clear();
    EXCLISTE.clear();
    ERRLISTE.clear();
    cancelled = false;
  }
};

}  // namespace brenvik
