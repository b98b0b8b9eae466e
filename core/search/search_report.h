// The report of a search, built from the scan's records: the hit lines with
// their folder lines (RLISTE), the images not searched (EXCLISTE) and not
// readable (ERRLISTE), the counters, and a message box for each image that
// needs one, all in the order the records come.
#pragma once

#include <cstdint>
#include <string>

#include "core/search/error_box.h"
#include "core/search/image_record.h"
#include "core/search/name_match.h"
#include "core/search/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

class SearchReport {
 public:
  // SEARCH_TEXT: the completed, upper-cased search text (SUCHTEXT). WORK_DIR:
  // the folder the search started in, ending in the separator (WDIR); folder
  // lines show the paths below it. RESULTS is filled from its present state on.
  SearchReport(const Language& language, ErrorBox& boxes, ResultLists& results,
               std::string search_text, std::string work_dir);

  // The images of FOLDER (a path ending in the separator) come next.
  void StartFolder(const std::string& folder);
  // Turns one image's record into list lines, counts and message boxes.
  void Take(const ImageRecord& record);

  std::int64_t IMGCNT = 0;  // images whose root directory was read
  std::int64_t FUND = 0;    // hit lines written

 private:
  void LESEVERZEICHNIS(const ImageRecord& record);

  const Language& language_;
  ErrorBox& boxes_;
  ResultLists& results_;
  std::string SUCHTEXT;
  std::string WDIR;
  NameMatcher matcher_;  // SUCHTEXT taken apart once
  std::string PFD;
  bool DRPFAD = true;
  std::string IMG_NAME;
};

// The hit lines SearchReport::Take writes for RECORD, MATCHER made of its
// search text, without writing them (safe on any thread).
std::int64_t ReportHitCount(const ImageRecord& record, const NameMatcher& matcher);

}  // namespace brenvik
