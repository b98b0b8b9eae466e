// Comparison of an Atari directory entry's name with the search text.
#pragma once

#include <string>
#include <string_view>

namespace brenvik {

// True when the blank-free entry name FNAME (a file "NAME.EXT" or a
// sub-directory "NAME>") matches SUCHTXT, whose name and extension parts may
// each hold "*" wildcards. An empty FNAME is replaced by a single blank.
bool VERGLNAMEN(const std::string& SUCHTXT, std::string& FNAME);

// True when the pattern part STXT matches the name part FNAM.
bool VERGLNAM(std::string STXT, const std::string& FNAM);

// The first character of every name that matches the completed, upper-cased
// search text SUCHTEXT, or 0 when names of any first character may match:
// most names can be passed over by their first character alone (see
// AtariDisplayFirst).
char FirstCharacterOfMatches(const std::string& SUCHTEXT);

// VERGLNAMEN for one search text and many names: the text is taken apart
// once, and a name is compared without copying it, so that a search that
// compares every entry of every image spends its time on the entries.
class NameMatcher {
 public:
  explicit NameMatcher(std::string SUCHTXT);
  // The same answer as VERGLNAMEN(SUCHTXT, FNAME), FNAME replaced alike.
  bool Matches(std::string& FNAME) const;

 private:
  // What VERGLNAM makes of a pattern part.
  struct Part {
    enum Kind { kAny, kNone, kWhole, kStart, kEnd, kInside } kind = kNone;
    std::string text;
    bool Matches(std::string_view name) const;
  };
  static Part PartOf(std::string STXT);

  std::string SUCHTXT;
  Part name_;
  Part extension_;
  // "*.*" and the like: every name matches, whatever its parts.
  bool matches_every_name_;
};

}  // namespace brenvik
