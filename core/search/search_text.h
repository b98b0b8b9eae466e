// Checking, correcting and completing the search text the user types.
#pragma once

#include <string>
#include <vector>

namespace brenvik {

// What the search dialog's field shows after the user's change has been checked.
struct SearchInputCheck {
  std::string text;         // the field's text after all corrections
  std::vector<int> errors;  // F_MSG entries of the error boxes shown, in order
  std::size_t caret = 0;    // caret position in the field
  bool find_enabled = false;
};

// Runs the field's change check on FIELD_TEXT, including the checks that the
// check's own corrections set off:
//  - a "?" anywhere: error F_MSG 1, the field is emptied;
//  - a first non-blank character ".": error F_MSG 2, the field is emptied;
//  - two "." or two "*" in a row among the first 12 non-blank characters: the
//    field becomes those characters less the last one, until none are left.
// After an error box has emptied the field nothing more is done with the old
// text, so one input never shows the same box twice.
SearchInputCheck EditFindChange(const std::string& field_text);

// The text Find keeps: blanks removed, ".*" added where there is no extension.
std::string CompleteSearchText(const std::string& field_text);

// The search text as the search uses it: a-z upper-cased, other bytes unchanged.
std::string SUCHTXT(const std::string& completed_text);

}  // namespace brenvik
