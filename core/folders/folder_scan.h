// The scan for every folder below a folder.
#pragma once

#include <string>
#include <vector>

namespace brenvik {

// Appends the full paths (without trailing separator) of all folders below
// ADIR to ALISTE: the folders directly inside ADIR first, then the same for
// each of them in turn. AMASKE "*.*" (or "*") takes every folder. Links, hidden
// folders and unreadable folders are not entered.
void FINDDIR(const std::string& ADIR, const std::string& AMASKE, std::vector<std::string>& ALISTE);

}  // namespace brenvik
