#include "core/search/name_match.h"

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

}  // namespace
}  // namespace brenvik
