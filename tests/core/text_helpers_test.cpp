#include "core/text/text_helpers.h"

#include <gtest/gtest.h>

#include "core/text/code_page_437.h"

namespace brenvik {
namespace {

TEST(TextHelpers, EntfleerRemovesOnlyBlanks) {
  EXPECT_EQ(ENTFLEER("   "), "");
  EXPECT_EQ(ENTFLEER(""), "");
  EXPECT_EQ(ENTFLEER("DOS     .SYS"), "DOS.SYS");
  EXPECT_EQ(ENTFLEER("a\tb c"), "a\tbc");
  // No 255-character limit.
  EXPECT_EQ(ENTFLEER(std::string(300, 'x') + " y"), std::string(300, 'x') + "y");
}

TEST(TextHelpers, NameAndExtensionParts) {
  struct Case { const char* text; const char* name; const char* extension; };
  const Case cases[] = {
      {"A.BXYZ", "A", "BXY"}, {"A.B.D", "A", "B.D"}, {"ABD", "ABD", ""},
      {".COM", "", "COM"},    {"README.", "README", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SUCHENAM(c.text), c.name) << c.text;
    EXPECT_EQ(SUCHEEXT(c.text), c.extension) << c.text;
  }
}

TEST(TextHelpers, ExtensionMaskMatchesTheLastDotWithoutRegardToCase) {
  struct Case { const char* name; const char* extension; bool matches; };
  const Case cases[] = {
      {"GAME.ATR", "ATR", true},       {"game.atr", "ATR", true},    {"GAME.ATR", "atr", true},
      {".ATR", "ATR", true},           {"ATR", "ATR", false},        {"GAMEATR", "ATR", false},
      {"GAME.ATR.GZ", "ATR.GZ", true}, {"GAME.ATR.GZ", "GZ", true},  {"GAME.XATR", "ATR", false},
      {"GAME.ATR ", "ATR", false},     {"GAME.\xE1TR", "\xC1TR", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesExtensionMask(c.name, c.extension), c.matches) << c.name << " / " << c.extension;
  }
}

TEST(TextHelpers, NumbersHaveNoPadding) {
  EXPECT_EQ(ZKZAHL(0), "0");
  EXPECT_EQ(ZKZAHL(2000), "2000");
  EXPECT_EQ(ZKZAHL(-17), "-17");
  EXPECT_EQ(ZKZAHL(5000000000LL), "5000000000");
}

TEST(TextHelpers, KonvtextMakesAtariCharactersShowable) {
  EXPECT_EQ(KONVTEXT("\xC1"), "A");   // inverse A
  EXPECT_EQ(KONVTEXT("\x1B"), ".");   // control character
  EXPECT_EQ(KONVTEXT("\x7C"), ".");   // above z
  EXPECT_EQ(KONVTEXT("a"), "a");
  EXPECT_EQ(KONVTEXT(std::string("\x00\xFF z", 4)), "..\x20z");
}

TEST(TextHelpers, ReplacetabPadsEarlyTabsToColumnNine) {
  EXPECT_EQ(REPLACETAB("ab\tc"), "ab      c");
  EXPECT_EQ(REPLACETAB("\tx"), "        x");
  EXPECT_EQ(REPLACETAB("abcdefghijk\tz"), "abcdefghijk z");
  // Each tab counts from its own input position.
  EXPECT_EQ(REPLACETAB("a\tb\tc"), "a       b     c");
}

TEST(TextHelpers, ZknormPadsToThirteen) {
  EXPECT_EQ(ZKNORM("GAMES.ATR"), "GAMES.ATR    ");
  EXPECT_EQ(ZKNORM("LONGIMAGENAME.ATR"), "LONGIMAGENAME.ATR");
}

TEST(TextHelpers, IoErrorTexts) {
  EXPECT_EQ(IoErrorText(5), "File RO - access denied");
  EXPECT_EQ(IoErrorText(100), "File not readable");
  EXPECT_EQ(IoErrorText(101), "Disk full");
  EXPECT_EQ(IoErrorText(150), "Disk RO");
  EXPECT_EQ(IoErrorText(152), "Drive not ready");
  EXPECT_EQ(IoErrorText(157), "Unknown disk size");
  EXPECT_EQ(IoErrorText(159), "Printer has no paper");
  EXPECT_EQ(IoErrorText(160), "Printer not ready");
  EXPECT_EQ(IoErrorText(32), "I/O-Error #32");
}

TEST(CodePage437, UpperHalfBecomesUtf8AndUtf8IsTold) {
  EXPECT_EQ(Cp437ToUtf8("f\x81r \x8Emter \xE1 \xC9\xCD\xBB A\x01"),
            "f\xC3\xBCr \xC3\x84mter \xC3\x9F \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 A\x01");
  EXPECT_TRUE(IsUtf8("f\xC3\xBCr plain"));
  EXPECT_FALSE(IsUtf8("f\x81r"));
  EXPECT_FALSE(IsUtf8("\xC3"));          // cut off
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
}

}  // namespace
}  // namespace brenvik
