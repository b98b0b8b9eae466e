// The lines of the search report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

// The header (search text, explored images, hits, base folder), the hit lines,
// then the sections of skipped and of unreadable images where they have lines.
std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language);

}  // namespace brenvik
