// Comparison of an Atari directory entry's name with the search text.
#pragma once

#include <string>

namespace brenvik {

// True when the blank-free entry name FNAME (a file "NAME.EXT" or a
// sub-directory "NAME>") matches SUCHTXT, whose name and extension parts may
// each hold "*" wildcards. An empty FNAME is replaced by a single blank.
bool VERGLNAMEN(const std::string& SUCHTXT, std::string& FNAME);

// True when the pattern part STXT matches the name part FNAM.
bool VERGLNAM(std::string STXT, const std::string& FNAM);

}  // namespace brenvik
