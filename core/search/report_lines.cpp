#include "core/search/report_lines.h"

#include <algorithm>

#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {

ReportText::ReportText(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                       const std::string& SUCHTEXT, const std::string& WORK_DIR,
                       const Language& language) {
  auto T_MSG = [&](int k) -> const std::string& { return language.Text(TextTable::T_MSG, k); };
  if (lists.cancelled) AddOwn(language.Text(TextTable::F_LAB, 5));
  AddOwn(T_MSG(1) + SUCHTEXT);
  AddOwn(T_MSG(2) + ZKZAHL(IMGCNT));
  AddOwn(T_MSG(3) + ZKZAHL(FUND));
  AddOwn("");
  AddOwn(T_MSG(9));
  AddOwn(ShownName(WORK_DIR));
  AddList(lists.RLISTE);
  if (!lists.EXCLISTE.empty()) {
    AddOwn("");
    AddOwn(T_MSG(4));
    AddOwn(T_MSG(5));
    AddOwn("");
    AddList(lists.EXCLISTE);
  }
  if (!lists.ERRLISTE.empty()) {
    AddOwn("");
    AddOwn(T_MSG(10));
    AddOwn("");
    AddList(lists.ERRLISTE);
  }
}

void ReportText::AddOwn(std::string_view line) {
  if (parts_.empty() || parts_.back().list != nullptr) {
    parts_.push_back({nullptr, size_, own_.size(), 0});
  }
  own_.push_back(line);
  ++parts_.back().count;
  ++size_;
}

void ReportText::AddList(const LineStore& list) {
  if (list.empty()) return;
  parts_.push_back({&list, size_, 0, list.size()});
  size_ += list.size();
}

std::string_view ReportText::operator[](std::size_t k) const {
  // The last part that begins at K or before.
  const auto after = std::upper_bound(parts_.begin(), parts_.end(), k,
                                      [](std::size_t line, const Part& part) { return line < part.first; });
  const Part& part = *(after - 1);
  const LineStore& lines = part.list != nullptr ? *part.list : own_;
  return lines[part.from + (k - part.first)];
}

void ReportText::ForEach(const std::function<void(std::string_view)>& emit) const {
  for (const Part& part : parts_) {
    const LineStore& lines = part.list != nullptr ? *part.list : own_;
    for (std::size_t k = 0; k < part.count; ++k) emit(lines[part.from + k]);
  }
}

std::vector<std::string> ReportText::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(size_);
  ForEach([&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void ForEachReportLine(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                       const std::string& SUCHTEXT, const std::string& WORK_DIR,
                       const Language& language,
                       const std::function<void(std::string_view)>& emit) {
  ReportText(lists, IMGCNT, FUND, SUCHTEXT, WORK_DIR, language).ForEach(emit);
}

std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language) {
  return ReportText(lists, IMGCNT, FUND, SUCHTEXT, WORK_DIR, language).Lines();
}

}  // namespace brenvik
