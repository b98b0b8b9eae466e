#include "core/folders/folder_scan.h"

#include "core/text/file_names.h"
#include "core/folders/folder_listing.h"

namespace brenvik {
namespace {

// The folder test: exactly the folder attribute, and neither "." nor "..".
bool GUELTIG(const FolderEntry& entry, std::uint32_t folder_attribute) {
  return entry.attributes == folder_attribute && entry.name != "." && entry.name != "..";
}

// Only the masks the program uses are understood: "*" and "*.*" take every name.
bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*" || mask == "*.*") return true;
  if (mask.rfind("*.", 0) == 0) return MatchesExtensionMask(name, mask.substr(2));
  return name == mask;
}

}  // namespace

void FINDDIR(const std::string& ADIR, const std::string& AMASKE, std::vector<std::string>& ALISTE) {
  const std::string folder = ADIR.empty() ? ADIR : WithTrailingSeparator(ADIR);
  const FolderListing listing = ListFolder(folder, SizesWanted::kNone);

  std::vector<std::string> children;
  for (const FolderEntry& entry : listing.entries) {
    if (GUELTIG(entry, listing.folder_attribute) && MatchesMask(entry.name, AMASKE)) {
      children.push_back(folder + entry.name);
    }
  }
  ALISTE.insert(ALISTE.end(), children.begin(), children.end());
  for (const std::string& child : children) FINDDIR(child, AMASKE, ALISTE);
}

}  // namespace brenvik
