#include "core/search/entry_lookup.h"

#include "core/search/entry_display.h"
#include "core/text/text_helpers.h"

namespace brenvik {

namespace {

// PATH upper-cased, without a leading "/".
std::string Normalised(std::string path) {
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return AsciiUpperCase(path);
}

}  // namespace

EntryLookup FindEntryByPath(const std::vector<DirectoryEntry>& entries, const std::string& typed) {
  const std::string wanted = Normalised(typed);
  EntryLookup lookup;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (Normalised(AtariPath(entries, i)) != wanted) continue;
    if (!lookup.found) {
      lookup.found = true;
      lookup.index = i;
    }
    ++lookup.same_path_count;
  }
  return lookup;
}

}  // namespace brenvik
