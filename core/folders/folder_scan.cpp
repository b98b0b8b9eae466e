#include "core/folders/folder_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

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

// Folders listed at once, and open folders kept to open the folders inside
// them from. On a share every listing waits for the server, so several are
// asked for together; the bounds keep the open descriptors few.
constexpr std::size_t kListingsAtOnce = 8;
constexpr std::size_t kHandlesKept = kOpenLevels / 2;

// The whole tree below a folder, listed by several threads at once, each
// folder opened through its parent's handle while that is kept (else from the
// root). Which folders there are and what they hold does not depend on the
// order of the listings; FINDDIR puts them in its order afterwards. Helpers
// share its ownership: one that starts after the work is done finds none.
class TreeListing : public std::enable_shared_from_this<TreeListing> {
 public:
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

  struct Folder {
    std::shared_ptr<const FolderRoute> route;
    std::size_t parent = kNoParent;
    bool listed = false;  // opened and listed; a folder gone or unreadable is not
    std::vector<PFILES> images;
    bool images_kept = true;
    std::vector<std::size_t> inside;  // the folders inside it, in listing order
    // Kept open while folders inside it wait to be listed.
    std::shared_ptr<const FolderHandle> handle;
    std::size_t waiting = 0;
  };

  TreeListing(std::string mask, SizesWanted sizes, const std::atomic<bool>* stop,
              std::size_t images_kept_at_most)
      : mask_(std::move(mask)), sizes_(sizes), stop_(stop), images_kept_at_most_(images_kept_at_most) {}

  // Lists TOP (open as HANDLE) and every folder below it, with helpers that
  // RUN_BESIDE (when given) runs.
  void Run(const std::shared_ptr<const FolderRoute>& top,
           std::shared_ptr<const FolderHandle> handle, const TaskRunner& run_beside) {
    Folder& root = folders_.emplace_back();
    root.route = top;
    std::vector<FoundFolder> found;
    // The top folder's images are not wanted: the scan lists them itself.
    ListInto(*handle, top, mask_, sizes_, stop_, nullptr, found);
    std::vector<std::shared_ptr<const FolderHandle>> unused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Publish(0, std::move(handle), {}, std::move(found), unused);
    }
    unused.clear();
    if (run_beside) {
      for (std::size_t k = 1; k < kListingsAtOnce; ++k) {
        run_beside([tree = shared_from_this()] { tree->Work(); });
      }
    }
    // Returns when every folder is listed, by whichever thread.
    Work();
  }

  // The folders found, for FINDDIR to take their image lists from once every
  // listing is done.
  std::deque<Folder>& folders() { return folders_; }
  // What a listing threw, if one did; the first of them.
  std::exception_ptr failure() const { return failure_; }

 private:
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
      if (queue_.empty()) break;  // and none busy: nothing more will come
      if (Stopped()) {
        queue_.clear();
        changed_.notify_all();
        continue;
      }
      const std::size_t index = queue_.front();
      queue_.pop_front();
      ++busy_;
      const std::shared_ptr<const FolderRoute> route = folders_[index].route;
      std::shared_ptr<const FolderHandle> parent = folders_[folders_[index].parent].handle;
      lock.unlock();
      int error = 0;
      std::shared_ptr<const FolderHandle> handle;
      std::vector<PFILES> images;
      std::vector<FoundFolder> found;
      std::exception_ptr failure;
      try {
        handle = parent != nullptr ? parent->OpenChild(route->name(), &error) : route->Open(&error);
        if (handle != nullptr) ListInto(*handle, route, mask_, sizes_, stop_, &images, found);
      } catch (...) {
        // No memory for the listing: the scan ends with the error, as it would
        // have on its own thread, once every listing going on is done.
        failure = std::current_exception();
        handle.reset();
        found.clear();
      }
      parent.reset();
      // Folders are closed outside the lock: on a share a close is a request.
      std::vector<std::shared_ptr<const FolderHandle>> unused;
      lock.lock();
      if (failure != nullptr) {
        if (failure_ == nullptr) failure_ = failure;
        queue_.clear();
      }
      Publish(index, std::move(handle), std::move(images), std::move(found), unused);
      --busy_;
      changed_.notify_all();
      lock.unlock();
      unused.clear();
      lock.lock();
    }
  }

  // Keeps what the listing of folder INDEX (open as HANDLE, or null when it
  // could not be opened) gave, and queues the folders inside it. Handles no
  // longer kept go to UNUSED. Called with the mutex held.
  void Publish(std::size_t index, std::shared_ptr<const FolderHandle> handle,
               std::vector<PFILES> images, std::vector<FoundFolder> found,
               std::vector<std::shared_ptr<const FolderHandle>>& unused) {
    for (FoundFolder& inside : found) {
      folders_[index].inside.push_back(folders_.size());
      queue_.push_back(folders_.size());
      // A deque keeps the references to its elements as it grows.
      Folder& added = folders_.emplace_back();
      added.route = std::move(inside.route);
      added.parent = index;
    }
    Folder& folder = folders_[index];
    folder.listed = handle != nullptr;
    // A list with an image to read is let go past the bound: the folder is
    // opened to read them anyway, and listed again then. One with none (only
    // folders) is kept, since nothing else would open its folder again.
    const bool to_read = std::any_of(images.begin(), images.end(), MayHoldDisk);
    if (!to_read || images_kept_ + images.size() <= images_kept_at_most_) {
      if (to_read) images_kept_ += images.size();
      folder.images = std::move(images);
    } else {
      folder.images_kept = false;
    }
    folder.waiting = folder.inside.size();
    if (folder.waiting > 0 && handle != nullptr && kept_ < kHandlesKept) {
      folder.handle = std::move(handle);
      ++kept_;
    } else if (handle != nullptr) {
      unused.push_back(std::move(handle));
    }
    if (folder.parent != kNoParent) {
      Folder& parent = folders_[folder.parent];
      if (--parent.waiting == 0 && parent.handle != nullptr) {
        unused.push_back(std::move(parent.handle));
        --kept_;
      }
    }
  }

  const std::string mask_;
  const SizesWanted sizes_;
  const std::atomic<bool>* stop_;
  const std::size_t images_kept_at_most_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<Folder> folders_;
  std::deque<std::size_t> queue_;  // folders to list
  std::size_t busy_ = 0;           // listings going on
  std::size_t kept_ = 0;           // handles kept
  std::size_t images_kept_ = 0;    // entries of the image lists kept
  std::exception_ptr failure_;
};

// One level of the scan's order: the folders one listing found, at FIRST in
// the scan's list. The scan descends into them one by one.
struct Level {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t next = 0;
};

}  // namespace

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<FoundFolder>& ALISTE, SizesWanted sizes, const std::atomic<bool>* stop,
             const TaskRunner& run_beside, std::size_t images_kept) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  if (stopped()) return;
  int error = 0;
  std::shared_ptr<const FolderHandle> top = ADIR->Open(&error);
  if (top == nullptr) return;  // gone, replaced by a link, or unreadable
  const auto tree = std::make_shared<TreeListing>(AMASKE, sizes, stop, images_kept);
  tree->Run(ADIR, std::move(top), run_beside);
  if (tree->failure() != nullptr) std::rethrow_exception(tree->failure());
  auto& folders = tree->folders();
  // The order: a folder's listing appends the folders inside it, and the
  // scan then descends into each of them in turn, the levels waiting on a
  // stack of their own rather than the call stack.
  const std::size_t first = ALISTE.size();
  std::vector<std::size_t> folder_of;  // per entry of ALISTE from FIRST on
  const auto append_inside = [&](std::size_t index) {
    const std::size_t start = ALISTE.size();
    for (std::size_t inside : folders[index].inside) {
      ALISTE.push_back({folders[inside].route, {}});
      folder_of.push_back(inside);
    }
    return Level{start, ALISTE.size() - start, 0};
  };
  std::vector<Level> levels{append_inside(0)};
  while (!levels.empty() && !stopped()) {
    Level& level = levels.back();
    if (level.next == level.count) {
      levels.pop_back();
      continue;
    }
    const std::size_t entry = level.first + level.next++;
    const std::size_t index = folder_of[entry - first];
    if (!folders[index].listed) continue;  // gone, replaced by a link, or unreadable
    ALISTE[entry].images = std::move(folders[index].images);
    ALISTE[entry].images_kept = folders[index].images_kept;
    levels.push_back(append_inside(index));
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
