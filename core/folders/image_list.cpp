#include "core/folders/image_list.h"

#include "core/folders/folder_listing.h"
#include "core/image/image_formats.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {

std::int32_t ImageList::Append(const std::vector<PFILES>& entries) {
  pliste_.insert(pliste_.end(), entries.begin(), entries.end());
  return static_cast<std::int32_t>(entries.size());
}

std::vector<PFILES> ListImages(const std::string& DIR) { return ImagesOf(ListFolder(DIR)); }

std::vector<PFILES> ListImages(const FolderHandle& DIR, const std::atomic<bool>* stop,
                               SizesWanted sizes) {
  return ImagesOf(ListFolder(DIR, sizes, stop));
}

std::vector<PFILES> ImagesOf(const FolderListing& listing) {
  std::vector<PFILES> listed;
  const std::vector<FolderEntry>& entries = listing.entries;
  const std::uint32_t folder_attribute = listing.folder_attribute;
  for (const FolderEntry& entry : entries) {
    if (entry.attributes == folder_attribute && entry.name != ".") {
      listed.push_back({"[" + entry.name + "]", entry.size});
    }
  }
  // Image groups take no attribute test: hidden and read-only images are listed,
  // and so is a folder whose name happens to match a mask. A group of several
  // masks keeps the listing's order among all of them.
  static const std::vector<std::vector<std::string>> groups = ImageListGroups();
  for (const std::vector<std::string>& extensions : groups) {
    for (const FolderEntry& entry : entries) {
      if (entry.name == "..") continue;
      for (const std::string& extension : extensions) {
        if (MatchesExtensionMask(entry.name, extension)) {
          listed.push_back({entry.name, entry.size});
          break;
        }
      }
    }
  }
  return listed;
}

std::string PcListLine(const PFILES& entry) {
  const std::string name = ShownName(entry.NAME);
  if (entry.SIZE <= 0) return name;
  std::string line = name;
  do {
    line.push_back(' ');
  } while (line.size() <= 20);
  return line + ZKZAHL(entry.SIZE);
}

std::vector<std::string> ZEIGEPCFILES(const std::vector<PFILES>& PLISTE, std::size_t LAENGE) {
  std::vector<std::string> lines;
  const std::size_t count = std::min(LAENGE, PLISTE.size());
  lines.reserve(count);
  for (std::size_t j = 0; j < count; ++j) lines.push_back(PcListLine(PLISTE[j]));
  return lines;
}

std::string PATHCUT(const std::string& ADIR, std::int64_t LN) {
  if (LN < 1) LN = 1;
  if (static_cast<std::uint64_t>(LN) > ADIR.size()) return "...";
  return "..." + ADIR.substr(static_cast<std::size_t>(LN) - 1);
}

}  // namespace brenvik
