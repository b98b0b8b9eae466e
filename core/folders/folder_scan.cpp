#include "core/folders/folder_scan.h"

#include "core/folders/folder_listing.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

using Routes = std::vector<std::shared_ptr<const FolderRoute>>;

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

// The routes to the folders directly inside FOLDER that the scan enters.
Routes FoldersInside(const std::shared_ptr<const FolderRoute>& folder, const std::string& mask,
                     const std::atomic<bool>* stop) {
  Routes children;
  int error = 0;
  const std::shared_ptr<const FolderHandle> handle = folder->Open(&error);
  if (handle == nullptr) return children;  // gone, replaced by a link, or unreadable
  const FolderListing listing = ListFolder(*handle, SizesWanted::kNone, stop);
  for (const FolderEntry& entry : listing.entries) {
    if (GUELTIG(entry, listing.folder_attribute) && MatchesMask(entry.name, mask)) {
      children.push_back(FolderRoute::ToChild(folder, entry.name));
    }
  }
  return children;
}

}  // namespace

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE,
             const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  // Each level's folders are appended when the level is read; then the scan
  // descends into them one by one. The levels wait on a stack of their own
  // rather than the call stack, so no tree is too deep for it.
  struct Level {
    Routes folders;
    std::size_t next = 0;
  };
  std::vector<Level> levels;
  if (stopped()) return;
  levels.push_back({FoldersInside(ADIR, AMASKE, stop)});
  ALISTE.insert(ALISTE.end(), levels.back().folders.begin(), levels.back().folders.end());
  while (!levels.empty() && !stopped()) {
    Level& level = levels.back();
    if (level.next == level.folders.size()) {
      levels.pop_back();
      continue;
    }
    Routes inside = FoldersInside(level.folders[level.next++], AMASKE, stop);
    ALISTE.insert(ALISTE.end(), inside.begin(), inside.end());
    levels.push_back({std::move(inside)});
  }
}

}  // namespace brenvik
