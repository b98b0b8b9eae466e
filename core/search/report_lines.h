// The lines of the search report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/search/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

// Hands each report line in order to EMIT: for a cancelled search a line
// that says so, the header (search text, explored images, hits, base folder
// in its shown form), the hit lines, then the sections of skipped and
// of unreadable images where they have lines. Nothing is copied, so a report
// of any length can be written out as it is formed.
void ForEachReportLine(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                       const std::string& SUCHTEXT, const std::string& WORK_DIR,
                       const Language& language,
                       const std::function<void(const std::string&)>& emit);

// The report lines as a list.
std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language);

}  // namespace brenvik
