#include "core/search/report_lines.h"

#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {

void ForEachReportLine(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                       const std::string& SUCHTEXT, const std::string& WORK_DIR,
                       const Language& language,
                       const std::function<void(const std::string&)>& emit) {
  auto T_MSG = [&](int k) -> const std::string& { return language.Text(TextTable::T_MSG, k); };
  const std::string empty;
  if (lists.cancelled) emit(language.Text(TextTable::F_LAB, 5));
  emit(T_MSG(1) + SUCHTEXT);
  emit(T_MSG(2) + ZKZAHL(IMGCNT));
  emit(T_MSG(3) + ZKZAHL(FUND));
  emit(empty);
  emit(T_MSG(9));
  emit(ShownName(WORK_DIR));
  for (const std::string& line : lists.RLISTE) emit(line);
  if (!lists.EXCLISTE.empty()) {
    emit(empty);
    emit(T_MSG(4));
    emit(T_MSG(5));
    emit(empty);
    for (const std::string& line : lists.EXCLISTE) emit(line);
  }
  if (!lists.ERRLISTE.empty()) {
    emit(empty);
    emit(T_MSG(10));
    emit(empty);
    for (const std::string& line : lists.ERRLISTE) emit(line);
  }
}

std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language) {
  std::vector<std::string> lines;
  lines.reserve(14 + lists.RLISTE.size() + lists.EXCLISTE.size() + lists.ERRLISTE.size());
  ForEachReportLine(lists, IMGCNT, FUND, SUCHTEXT, WORK_DIR, language,
                    [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

}  // namespace brenvik
