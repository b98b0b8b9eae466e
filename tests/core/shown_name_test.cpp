#include "core/text/shown_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brenvik {
namespace {

TEST(ShownName, ControlBytesBecomeVisibleAndOrdinaryNamesStay) {
  struct Case { std::string name; std::string shown; };
  const Case cases[] = {
      // Ordinary names, bytes from $80 on and lone backslashes stay as they are.
      {"GAMES.ATR", "GAMES.ATR"},
      {"/atari/my game [v1]/", "/atari/my game [v1]/"},
      {"SP\xE9" "CIAL\xFF.ATR", "SP\xE9" "CIAL\xFF.ATR"},
      {"a\\b.atr", "a\\b.atr"},
      {"C:\\GAMES\\", "C:\\GAMES\\"},
      {"", ""},
      // Control bytes, one each.
      {"A\nB", "A\\nB"},
      {"A\rB", "A\\rB"},
      {"A\tB", "A\\tB"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"\x01\x1B\x1F", "\\x01\\x1B\\x1F"},
      {"DEL\x7F", "DEL\\x7F"},
      {" ~", " ~"},  // $20 and $7E are no control bytes
      // A backslash is doubled only where it would read as an escape.
      {"a\\nb", "a\\\\nb"},
      {"a\\x41", "a\\\\x41"},
      {"\\r\\t", "\\\\r\\\\t"},
      {"a\\\\b", "a\\\\\\b"},
      {"a\\\n", "a\\\\\\n"},
      {"end\\", "end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

// Every name over a small alphabet of the bytes that matter, up to four long:
// no shown form holds a control byte, and no two names share one.
TEST(ShownName, NoTwoNamesLookAlike) {
  std::string alphabet = "\\nrtx1Ab\n\t\x01\x7F";
  alphabet.push_back('\0');
  std::map<std::string, std::string> seen;
  std::vector<std::string> names{""};
  for (std::size_t start = 0; start < names.size(); ++start) {
    if (names[start].size() < 4) {
      for (char c : alphabet) names.push_back(names[start] + c);
    }
  }
  for (const std::string& name : names) {
    const std::string shown = ShownName(name);
    for (char c : shown) {
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << shown;
    }
    const auto [place, added] = seen.emplace(shown, name);
    ASSERT_TRUE(added) << "two names shown as " << shown;
  }
}

TEST(ShownPathComponent, SlashAndANumberLikeHashShowEscaped) {
  struct Case { std::string name; std::string shown; };
  const Case cases[] = {
      {"DOS.SYS", "DOS.SYS"},
      {"A/B.TXT", "A\\x2FB.TXT"},
      {"//", "\\x2F\\x2F"},
      {"A#1", "A\\x231"},        // would read as "A", number 1
      {"AB.#12", "AB.\\x2312"},
      {"#7", "\\x237"},
      {"A#", "A#"},              // no digits after it
      {"A#B", "A#B"},
      {"A#1B", "A#1B"},          // digits, but not up to the end
      {"A##1", "A#\\x231"},      // only the "#" the digits follow
      {"A\\/", "A\\\\\\x2F"},    // a backslash before an escape is doubled
      {"A\\B", "A\\B"},
      {"A\x01", "A\\x01"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownPathComponent(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace brenvik
