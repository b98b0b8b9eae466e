#include "core/search/name_match.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

struct MatchCase {
  const char* search_text;
  const char* name;
  bool match;
};

TEST(NameMatch, WorkedExamples) {
  const MatchCase cases[] = {
      {"DOS.SYS", "DOS.SYS", true},
      {"DOS.*", "DOS.SYS", true},
      {"*.SYS", "DOS.SYS", true},
      {"D*.*", "DOS.SYS", true},
      {"*OS.*", "DOS.SYS", true},
      {"*O*.*", "DOS.SYS", true},
      {"DO.*", "DOS.SYS", false},
      {"*.S*", "DOS.SYS", true},
      {"*.*S", "DOS.SYS", true},
      {"*S.*", "BASICS.COM", true},
      {"*A.*", "ABA.COM", true},
      {"A*B.*", "AXYZ.COM", true},
      {"A*B.*", "XB.COM", false},
      {"GAMES.*", "GAMES>", true},
      {"*.DAT", "GAMES>", false},
      {"README.*", "README.", true},
      {"README.TXT", "README.", false},
      {"ABC.*", "abc.COM", false},
      {"*.COM", "abc.COM", true},
      {"ABCDEFGHI*.COM", "ABCDEFGH.COM", true},
      // A part "**" leaves nothing to compare and matches nothing.
      {"ABCDEFGHIJ.**", "ABCDEFGH.COM", false},
      {"**.COM", "ABC.COM", false},
      // Only *.* matches the blank that stands for an empty name.
      {"*.*", "", true},
      {"A.*", "", false},
      // A "." inside the name characters splits the name there.
      {"AB.*", "AB.C.COM", true},
      {"*.C.C", "AB.C.COM", true},
  };
  for (const MatchCase& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(VERGLNAMEN(c.search_text, name), c.match) << c.search_text << " vs " << c.name;
  }
}

TEST(NameMatch, EmptyNameBecomesABlank) {
  std::string name;
  VERGLNAMEN("X.*", name);
  EXPECT_EQ(name, " ");
}

// The matcher that takes the search text apart once answers as VERGLNAMEN for
// every pair of search texts and names: wildcards at either end, in the
// middle and alone, names with and without extension, directories, names cut
// at 12 characters, empty names, blanks and control characters.
TEST(NameMatch, MatcherAnswersAsVerglnamen) {
  const std::vector<std::string> texts = {
      "*.*", "DOS.SYS", "DOS.*", "*.SYS", "D*.S*", "*OS.*Y*", "DO*S.SYS", "*", "**.*",
      "*.", ".*", "DOS", "DOS.", "ABCDEFGHIJ.COMX", "*.C", "A*", "*A", "SUB>", "SUB", "*.*.*",
      " ", "", ".", "DOS.SYS*", "ABCDEFGH.COM", "*BCDEFGH.CO*"};
  const std::vector<std::string> names = {
      "DOS.SYS", "DOS.SY", "DOS", "DOS.", "SUB>", "SUB.X>", "ABCDEFGH.COM", "ABCDEFGHIJKLMN",
      "ABCDEFGH.COMMAND", "", " ", ".", ".SYS", "A", "A.B.C", "D\x01OS.SYS", "DOSXSYS", ">",
      "S>", "AUTORUN.SYS", "X.C", "SYS.DOS", "ABCDEFGH.COM>"};
  for (const std::string& text : texts) {
    const NameMatcher matcher(text);
    for (const std::string& name : names) {
      std::string expected_name = name;
      std::string matched_name = name;
      const bool expected = VERGLNAMEN(text, expected_name);
      EXPECT_EQ(matcher.Matches(matched_name), expected) << "'" << text << "' '" << name << "'";
      EXPECT_EQ(matched_name, expected_name);
    }
  }
}

}  // namespace
}  // namespace brenvik
