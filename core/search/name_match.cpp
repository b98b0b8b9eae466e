#include "core/search/name_match.h"

#include <algorithm>

#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// Texts with a fixed maximum length keep their first characters.
std::string Cut(const std::string& text, std::size_t max_length) {
  return text.substr(0, max_length);
}

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool VERGLNAM(std::string STXT, const std::string& FNAM) {
  bool FIRST = false;
  bool LAST = false;
  if (!STXT.empty() && STXT[0] == '*') {
    if (STXT.size() == 1) return true;
    STXT.erase(0, 1);
    FIRST = true;
  }
  const auto star = STXT.find('*');
  if (star != std::string::npos) {
    LAST = true;
    STXT.erase(star);  // a star in the middle works as a final star
  }
  if (STXT.empty()) return false;
  if (!FIRST && !LAST) return FNAM == STXT;
  if (!FIRST && LAST) return BeginsWith(FNAM, STXT);
  if (FIRST && !LAST) return EndsWith(FNAM, STXT);
  return FNAM.find(STXT) != std::string::npos;
}

bool VERGLNAMEN(const std::string& SUCHTXT, std::string& FNAME) {
  if (FNAME.empty()) FNAME = " ";
  const std::string FNAME1 =
      Cut(FNAME.back() == '>' ? FNAME.substr(0, FNAME.size() - 1) : FNAME, 12);
  if (SUCHTXT == FNAME1) return true;
  const std::string F_NAM = Cut(SUCHENAM(FNAME1), 8);
  const std::string F_EXT = Cut(SUCHEEXT(FNAME1), 3);
  const std::string S_NAM = Cut(SUCHENAM(SUCHTXT), 8);
  const std::string S_EXT = Cut(SUCHEEXT(SUCHTXT), 3);
  return VERGLNAM(S_NAM, F_NAM) && VERGLNAM(S_EXT, F_EXT);
}

NameMatcher::Part NameMatcher::PartOf(std::string STXT) {
  Part part;
  bool FIRST = false;
  bool LAST = false;
  if (!STXT.empty() && STXT[0] == '*') {
    if (STXT.size() == 1) {
      part.kind = Part::kAny;
      return part;
    }
    STXT.erase(0, 1);
    FIRST = true;
  }
  const auto star = STXT.find('*');
  if (star != std::string::npos) {
    LAST = true;
    STXT.erase(star);
  }
  if (STXT.empty()) return part;  // kNone
  part.kind = !FIRST ? (LAST ? Part::kStart : Part::kWhole) : (LAST ? Part::kInside : Part::kEnd);
  part.text = std::move(STXT);
  return part;
}

bool NameMatcher::Part::Matches(std::string_view name) const {
  switch (kind) {
    case kAny: return true;
    case kNone: return false;
    case kWhole: return name == text;
    case kStart: return name.substr(0, text.size()) == text;
    case kEnd:
      return name.size() >= text.size() && name.substr(name.size() - text.size()) == text;
    case kInside: return name.find(text) != std::string_view::npos;
  }
  return false;
}

NameMatcher::NameMatcher(std::string search_text)
    : SUCHTXT(std::move(search_text)),
      name_(PartOf(Cut(SUCHENAM(SUCHTXT), 8))),
      extension_(PartOf(Cut(SUCHEEXT(SUCHTXT), 3))),
      matches_every_name_(name_.kind == Part::kAny && extension_.kind == Part::kAny) {}

bool NameMatcher::Matches(std::string& FNAME) const {
  if (FNAME.empty()) FNAME = " ";
  if (matches_every_name_) return true;
  std::string_view FNAME1 = FNAME;
  if (FNAME1.back() == '>') FNAME1.remove_suffix(1);
  FNAME1 = FNAME1.substr(0, 12);
  if (FNAME1 == SUCHTXT) return true;
  const std::size_t dot = FNAME1.find('.');
  const std::string_view F_NAM = FNAME1.substr(0, std::min<std::size_t>(dot, 8));
  const std::string_view F_EXT =
      dot == std::string_view::npos ? std::string_view() : FNAME1.substr(dot + 1, 3);
  return name_.Matches(F_NAM) && extension_.Matches(F_EXT);
}

char FirstCharacterOfMatches(const std::string& SUCHTEXT) {
  // A name part that begins with a character (not a star) is the start of
  // every name that matches, and of the text a whole name may equal.
  const std::string name_part = SUCHENAM(SUCHTEXT).substr(0, 8);
  return !name_part.empty() && name_part[0] != '*' ? name_part[0] : '\0';
}

}  // namespace brenvik
