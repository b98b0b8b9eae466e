#include "core/report_lines.h"

#include "core/text_helpers.h"

namespace brenvik {

std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language) {
  auto T_MSG = [&](int k) -> const std::string& { return language.Text(TextTable::T_MSG, k); };
  std::vector<std::string> lines;
  lines.reserve(6 + lists.RLISTE.size() + lists.EXCLISTE.size() + lists.ERRLISTE.size() + 8);
  lines.push_back(T_MSG(1) + SUCHTEXT);
  lines.push_back(T_MSG(2) + ZKZAHL(IMGCNT));
  lines.push_back(T_MSG(3) + ZKZAHL(FUND));
  lines.emplace_back();
  lines.push_back(T_MSG(9));
  lines.push_back(WORK_DIR);
  lines.insert(lines.end(), lists.RLISTE.begin(), lists.RLISTE.end());
  if (!lists.EXCLISTE.empty()) {
    lines.emplace_back();
    lines.push_back(T_MSG(4));
    lines.push_back(T_MSG(5));
    lines.emplace_back();
    lines.insert(lines.end(), lists.EXCLISTE.begin(), lists.EXCLISTE.end());
  }
  if (!lists.ERRLISTE.empty()) {
    lines.emplace_back();
    lines.push_back(T_MSG(10));
    lines.emplace_back();
    lines.insert(lines.end(), lists.ERRLISTE.begin(), lists.ERRLISTE.end());
  }
  return lines;
}

}  // namespace brenvik
