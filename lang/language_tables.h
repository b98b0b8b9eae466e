// The two-language text tables, the language code and its selection.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace brenvik {

// The thirteen tables; the prefix names the window, the suffix the kind of text.
enum class TextTable {
  H_MENU, H_HINT, H_MSG, H_LAB,  // main window
  T_MENU, T_HINT, T_MSG,         // result window
  F_LAB, F_MSG,                  // search dialog
  S_LAB,                         // language dialog
  ERRMSG,                        // any window
  HIT_LIST,                      // hit list and image contents windows
  FILE_VIEW,                     // the view of a file, and saving all files of an image
};

constexpr int kGerman = 1;
constexpr int kEnglish = 2;

class Language {
 public:
  // Language code ("de" or "en"); only ever holds its first 2 characters.
  const std::string& SPRACHE() const { return sprache_; }
  void SetSPRACHE(const std::string& code) { sprache_ = code.substr(0, 2); }

  // Language index: 1 German, 2 English, 0 before any valid code was seen.
  int SPX() const { return spx_; }

  // Display names of the languages; position = language index - 1.
  const std::vector<std::string>& SPRACHLISTE() const { return sprachliste_; }

  // Fills every table and rebuilds SPRACHLISTE; repeated calls change nothing.
  void INITSPRACHEN();

  // Sets SPX from SPRACHE ("de" -> 1, "en" -> 2); any other code keeps SPX.
  void SPRACHEWAEHLEN();

  // TABLE[k][SPX]. Before a valid code was seen the German text is given, since
  // German is the language a new settings file starts with. Unknown entries
  // and tables not yet filled read as empty texts.
  const std::string& Text(TextTable table, int k) const;
  const std::string& Text(TextTable table, int k, int language_index) const;

 private:
  std::string sprache_;
  int spx_ = 0;
  std::vector<std::string> sprachliste_;
  std::array<std::vector<std::array<std::string, 2>>, 13> tables_;
};

}  // namespace brenvik
