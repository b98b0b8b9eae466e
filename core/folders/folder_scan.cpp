#include "core/folders/folder_scan.h"

#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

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

// One level of the scan: the folders one listing found, appended to the
// scan's list from FIRST on, and the open folder they lie in (null when it is
// not kept open). The scan descends into them one by one.
struct Level {
  std::shared_ptr<const FolderHandle> parent;
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t next = 0;
};

// Lists the open folder HANDLE at ROUTE: its image list goes to IMAGES (when
// given), and the folders inside it that the scan enters are appended to FOUND.
void ListInto(const FolderHandle& handle, const std::shared_ptr<const FolderRoute>& route,
              const std::string& mask, SizesWanted sizes, const std::atomic<bool>* stop,
              std::vector<PFILES>* images, std::vector<FoundFolder>& found) {
  const FolderListing listing = ListFolder(handle, sizes, stop);
  for (const FolderEntry& entry : listing.entries) {
    if (GUELTIG(entry, listing.folder_attribute) && MatchesMask(entry.name, mask)) {
      found.push_back({FolderRoute::ToChild(route, entry.name), {}});
    }
  }
  if (images != nullptr) *images = ImagesOf(listing);
}

}  // namespace

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<FoundFolder>& ALISTE, SizesWanted sizes, const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  if (stopped()) return;
  int error = 0;
  std::shared_ptr<const FolderHandle> top = ADIR->Open(&error);
  if (top == nullptr) return;  // gone, replaced by a link, or unreadable
  // The levels wait on a stack of their own rather than the call stack, so
  // no tree is too deep for it.
  std::vector<Level> levels;
  const std::size_t top_first = ALISTE.size();
  ListInto(*top, ADIR, AMASKE, sizes, stop, nullptr, ALISTE);
  levels.push_back({std::move(top), top_first, ALISTE.size() - top_first, 0});
  while (!levels.empty() && !stopped()) {
    Level& level = levels.back();
    if (level.next == level.count) {
      levels.pop_back();
      continue;
    }
    const std::size_t index = level.first + level.next++;
    // A copy: appending to ALISTE below may move its elements.
    const std::shared_ptr<const FolderRoute> route = ALISTE[index].route;
    std::shared_ptr<const FolderHandle> handle =
        level.parent != nullptr ? level.parent->OpenChild(route->name(), &error)
                                : route->Open(&error);
    if (handle == nullptr) continue;  // gone, replaced by a link, or unreadable
    std::vector<PFILES> images;
    const std::size_t first = ALISTE.size();
    ListInto(*handle, route, AMASKE, sizes, stop, &images, ALISTE);
    ALISTE[index].images = std::move(images);
    // The folder stays open while the scan is below it, to open its folders
    // from; deep down, they are reached from the root instead.
    if (levels.size() >= kOpenLevels) handle.reset();
    levels.push_back({std::move(handle), first, ALISTE.size() - first, 0});
  }
}

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE,
             const std::atomic<bool>* stop) {
  std::vector<FoundFolder> found;
  FINDDIR(ADIR, AMASKE, found, SizesWanted::kAtOpen, stop);
  for (FoundFolder& folder : found) ALISTE.push_back(std::move(folder.route));
}

}  // namespace brenvik
