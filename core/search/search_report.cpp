#include "core/search/search_report.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/folders/image_list.h"
#include "core/search/entry_display.h"
#include "core/search/name_match.h"
#include "core/search/problem_messages.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {

SearchReport::SearchReport(const Language& language, ErrorBox& boxes, ResultLists& results,
                           std::string search_text, std::string work_dir)
    : language_(language),
      boxes_(boxes),
      results_(results),
      SUCHTEXT(std::move(search_text)),
      WDIR(std::move(work_dir)),
      matcher_(SUCHTEXT) {}

void SearchReport::StartFolder(const std::string& folder) {
  PFD = ShownName(PATHCUT(folder, static_cast<std::int64_t>(WDIR.size())));
  DRPFAD = true;
}

void SearchReport::Take(const ImageRecord& record) {
  // Names are shown with their control bytes made visible, so that no name
  // can break a line of the report or a message.
  const std::string shown_name = ShownName(record.name);
  if (record.grade == ImageGrade::kIoError) {
    boxes_.ShowErrorAndWait(ShownName(record.path),
                            record.io_code == io_code::kNotAFile
                                ? language_.Text(TextTable::ERRMSG, kNotAFileMessage)
                                : IoErrorText(record.io_code));
    return;
  }
  const int message = ProblemMessage(record.problem);
  if (message != 0) {
    boxes_.ShowErrorAndWait(ShownName(record.path), language_.Text(TextTable::ERRMSG, message));
  }
  switch (record.grade) {
    case ImageGrade::kRejected:
      results_.ERRLISTE.push_back(shown_name);
      return;
    case ImageGrade::kNotSearchable:
      results_.EXCLISTE.push_back(shown_name);
      return;
    case ImageGrade::kIoError:
      return;
    case ImageGrade::kSearched:
    case ImageGrade::kPartlySearched:
      break;
  }
  ++IMGCNT;
  if (!record.entries.empty()) {
    IMG_NAME = ZKNORM(shown_name);
    LESEVERZEICHNIS(record);
  }
  if (record.grade == ImageGrade::kPartlySearched) results_.ERRLISTE.push_back(shown_name);
}

void SearchReport::LESEVERZEICHNIS(const ImageRecord& record) {
  ShownEntryWalk walk(record.entries);
  std::string name;
  for (std::size_t index = 0; index < record.entries.size(); ++index) {
    const std::string& path = walk.Next(index, name);
    if (!matcher_.Matches(name)) continue;
    if (DRPFAD) {
      results_.RLISTE.push_back(std::string_view());
      results_.RLISTE.push_back(PFD);
      DRPFAD = false;
    }
    // "IMAGE.ATR    : DIR> NAME.EXT", made in place at its final length.
    char* at = results_.RLISTE.Append(IMG_NAME.size() + path.size() + name.size() + 2);
    at = std::copy(IMG_NAME.begin(), IMG_NAME.end(), at);
    *at++ = ':';
    at = std::copy(path.begin(), path.end(), at);
    *at++ = ' ';  // the blank before the name
    std::copy(name.begin(), name.end(), at);
    ++FUND;
  }
}

std::int64_t ReportHitCount(const ImageRecord& record, const NameMatcher& matcher) {
  // As Take: only images searched, whole or in part, have hit lines.
  if (record.grade != ImageGrade::kSearched && record.grade != ImageGrade::kPartlySearched) {
    return 0;
  }
  ShownEntryWalk walk(record.entries);
  std::string name;
  std::int64_t hits = 0;
  for (std::size_t index = 0; index < record.entries.size(); ++index) {
    walk.Next(index, name);
    if (matcher.Matches(name)) ++hits;
  }
  return hits;
}

}  // namespace brenvik
