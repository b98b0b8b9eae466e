#include "core/search/search_text.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// What the field holds after typing TEXT one character at a time.
SearchInputCheck Type(const std::string& text) {
  SearchInputCheck check;
  std::string field;
  std::vector<int> errors;
  for (char c : text) {
    check = EditFindChange(field + c);
    field = check.text;
    errors.insert(errors.end(), check.errors.begin(), check.errors.end());
  }
  check.errors = errors;
  return check;
}

TEST(SearchInput, CorrectionsWhileTyping) {
  struct Case { const char* typed; const char* field; std::vector<int> errors; bool find; };
  const std::vector<Case> cases = {
      {"abc..", "abc.", {}, true},
      {"a**", "a*", {}, true},
      {".", "", {2}, false},
      {"  .", "", {2}, false},
      {"   ", "   ", {}, false},
      {"ab?", "", {1}, false},
      {"ab", "ab", {}, true},
  };
  for (const Case& c : cases) {
    const SearchInputCheck check = Type(c.typed);
    EXPECT_EQ(check.text, c.field) << c.typed;
    EXPECT_EQ(check.errors, c.errors) << c.typed;
    EXPECT_EQ(check.find_enabled, c.find) << c.typed;
  }
}

TEST(SearchInput, CorrectionsWhenPasting) {
  struct Case { const char* pasted; const char* field; std::vector<int> errors; };
  const std::vector<Case> cases = {
      {"A..B", "A.", {}},
      {"?abc", "", {1}},
      {".abc", "", {2}},
      {"..", "", {2}},          // one box, not one for each round of corrections
      {"a***.c", "a*", {}},
      {"ABCDEFGH.COMX", "ABCDEFGH.COMX", {}},
      {"ABCDEFGHIJ.**", "ABCDEFGHIJ.**", {}},  // the second star lies beyond 12 characters
      {"a b..c", "ab.", {}},
  };
  for (const Case& c : cases) {
    const SearchInputCheck check = EditFindChange(c.pasted);
    EXPECT_EQ(check.text, c.field) << c.pasted;
    EXPECT_EQ(check.errors, c.errors) << c.pasted;
  }
}

TEST(SearchInput, FindCompletesAndUpperCases) {
  struct Case { const char* field; const char* result; };
  const Case cases[] = {
      {"dos", "DOS.*"},   {"dos.", "DOS.*"},   {"*.com", "*.COM"},
      {"Auto run.sys", "AUTORUN.SYS"},         {"a.b.x", "A.B.X"},
      {"abc.d", "ABC.D"}, {"ABCDEFGH.COMX", "ABCDEFGH.COMX"},
      {"\xC3\xA4rger", "\xC3\xA4RGER.*"},  // only a-z are upper-cased
  };
  for (const Case& c : cases) EXPECT_EQ(SUCHTXT(CompleteSearchText(c.field)), c.result) << c.field;
}

}  // namespace
}  // namespace brenvik
