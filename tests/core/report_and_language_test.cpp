#include <gtest/gtest.h>

#include "core/search/report_lines.h"
#include "lang/language_tables.h"

namespace brenvik {
namespace {

using Lines = std::vector<std::string>;

Language InLanguage(const std::string& code) {
  Language language;
  language.INITSPRACHEN();
  language.SetSPRACHE(code);
  language.SPRACHEWAEHLEN();
  return language;
}

TEST(Language, CodesSelectTheTablesExactly) {
  Language language;
  language.INITSPRACHEN();
  EXPECT_EQ(language.SPX(), 0);
  EXPECT_EQ(language.Text(TextTable::H_LAB, 2), "Funde");  // German before any valid code
  struct Case { const char* code; int spx; };
  const Case cases[] = {{"en", 2}, {"DE", 2}, {"", 2}, {"de", 1}, {"En", 1}, {"english", 2}};
  for (const Case& c : cases) {
    language.SetSPRACHE(c.code);
    language.SPRACHEWAEHLEN();
    EXPECT_EQ(language.SPX(), c.spx) << c.code;
  }
  EXPECT_EQ(language.SPRACHE(), "en");  // "english" keeps its first two characters
  EXPECT_EQ(language.Text(TextTable::H_LAB, 2), "Hits:");
  EXPECT_EQ(language.Text(TextTable::H_MENU, 12), "Info");
  EXPECT_EQ(language.Text(TextTable::F_LAB, 7), "");
  EXPECT_EQ(language.Text(TextTable::ERRMSG, 10), "not an image file but a pipe or a device");
  EXPECT_EQ(language.Text(TextTable::ERRMSG, 11), "not enough memory");
  EXPECT_EQ(language.Text(TextTable::ERRMSG, 12), "The search ended with an error");
  EXPECT_EQ(language.Text(TextTable::ERRMSG, 13), "the file is shorter than its header says");
  EXPECT_EQ(language.Text(TextTable::ERRMSG, 14), "");
  EXPECT_EQ(InLanguage("de").Text(TextTable::ERRMSG, 11), "nicht genug Speicher");
  EXPECT_EQ(InLanguage("de").Text(TextTable::H_MENU, 2), "Verzeichnis öffnen");
  EXPECT_EQ(InLanguage("de").Text(TextTable::H_MENU, 2).size(), 19u);
  language.INITSPRACHEN();
  language.INITSPRACHEN();
  EXPECT_EQ(language.SPRACHLISTE(), (Lines{"Deutsch", "English"}));
}

TEST(Language, ReportLabelsAreTwentyCharactersWide) {
  for (int spx : {1, 2}) {
    Language language = InLanguage(spx == 1 ? "de" : "en");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(language.Text(TextTable::T_MSG, k).size(), 20u);
  }
}

TEST(Report, SectionsAppearOnlyWithLines) {
  ResultLists lists;
  lists.LISTENINIT();
  const Language german = InLanguage("de");
  EXPECT_EQ(ZEILEN(lists, 12, 3, "DOS.*", "/atari/", german),
            (Lines{"Gesucht wurde:      DOS.*", "durchsuchte Images: 12", "Anzahl der Funde:   3", "",
                   "Basisordner:", "/atari/"}));

  lists.RLISTE = {"", ".../", "GAMES.ATR    : ZAXXON.COM"};
  lists.EXCLISTE = {"SPARTA.ATR"};
  EXPECT_EQ(ZEILEN(lists, 1, 1, "ZAXXON.COM", "/atari/", german),
            (Lines{"Gesucht wurde:      ZAXXON.COM", "durchsuchte Images: 1", "Anzahl der Funde:   1",
                   "", "Basisordner:", "/atari/", "", ".../", "GAMES.ATR    : ZAXXON.COM", "",
                   "Nicht durchsucht wurden folgende Disk-Images mit",
                   "Sparta-Dos bzw. anderen nicht DOS2-kompatiblen Formaten:", "", "SPARTA.ATR"}));

  lists.RLISTE.clear();
  lists.EXCLISTE.clear();
  lists.ERRLISTE = {"BAD.XFD", "WORSE.ATR"};
  EXPECT_EQ(ZEILEN(lists, 0, 0, "*.*", "/", InLanguage("en")),
            (Lines{"Searched was:       *.*", "explored images:    0", "number of hits:     0", "",
                   "Basic dirctory:", "/", "", "Other not readable images:", "", "BAD.XFD",
                   "WORSE.ATR"}));
}

// The window reads the report line by line, wherever it is scrolled to: each
// line must be the one the report writes out in order, and the lists' lines
// are read where they lie, never copied.
TEST(Report, LinesReadAtAnyPlaceAreThoseInOrder) {
  ResultLists lists;
  for (int k = 0; k < 40; ++k) lists.RLISTE.push_back("HIT" + std::to_string(k));
  lists.EXCLISTE = {"SPARTA.ATR"};
  lists.ERRLISTE = {"BAD.XFD", "WORSE.ATR"};
  const Language english = InLanguage("en");
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "whole");
    lists.cancelled = cancelled;
    const ReportText report(lists, 5, 40, "*.*", "/atari/", english);
    const Lines in_order = ZEILEN(lists, 5, 40, "*.*", "/atari/", english);
    ASSERT_EQ(report.size(), in_order.size());
    EXPECT_EQ(report.size(), (cancelled ? 7u : 6u) + 40 + 5 + 5);
    for (std::size_t k = report.size(); k-- > 0;) EXPECT_EQ(report[k], in_order[k]) << k;
    const std::size_t first_hit = cancelled ? 7 : 6;
    EXPECT_EQ(report[first_hit].data(), lists.RLISTE[0].data());
    EXPECT_EQ(report[report.size() - 1].data(), lists.ERRLISTE[1].data());
  }
  EXPECT_TRUE(ReportText().empty());
}

}  // namespace
}  // namespace brenvik
