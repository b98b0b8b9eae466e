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
void ListInto(const FolderLister& lister, const FolderHandle& handle,
              const std::shared_ptr<const FolderRoute>& route, const std::string& mask,
              SizesWanted sizes, const std::atomic<bool>* stop, std::vector<PFILES>* images,
              std::vector<FoundFolder>& found) {
  const FolderListing listing = lister ? lister(handle, sizes, stop) : ListFolder(handle, sizes, stop);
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

}  // namespace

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
    bool finished = false;  // its listing is over, whether it could be listed or not
    std::vector<PFILES> images;
    bool images_kept = true;
    std::vector<std::size_t> inside;  // the folders inside it, in listing order
    // Kept open while folders inside it wait to be listed.
    std::shared_ptr<const FolderHandle> handle;
    std::size_t waiting = 0;
  };

  TreeListing(std::string mask, SizesWanted sizes, const std::atomic<bool>* stop,
              std::size_t images_kept_at_most, FolderLister lister)
      : mask_(std::move(mask)),
        sizes_(sizes),
        stop_(stop),
        images_kept_at_most_(images_kept_at_most),
        lister_(std::move(lister)) {}

  // Lists TOP (open as HANDLE) and every folder below it, with helpers that
  // RUN_BESIDE (when given) runs.
  void Run(const std::shared_ptr<const FolderRoute>& top,
           std::shared_ptr<const FolderHandle> handle, const TaskRunner& run_beside) {
    Folder& root = folders_.emplace_back();
    root.route = top;
    std::vector<FoundFolder> found;
    // The top folder's images are not wanted: the scan lists them itself.
    ListInto(lister_, *handle, top, mask_, sizes_, stop_, nullptr, found);
    std::vector<std::shared_ptr<const FolderHandle>> unused;
    std::size_t helpers = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run_beside_ = run_beside;
      Publish(0, std::move(handle), {}, std::move(found), unused);
      levels_.push_back(AppendInside(0));
      HandOn();
      helpers = HelpersWanted();
    }
    unused.clear();
    StartHelpers(helpers);
    // Returns when every folder is listed, by whichever thread.
    Work(true);
  }

  // Moves the folders handed on since the last call to OUT, in FINDDIR's
  // order; false once the last of them is taken. Throws what a listing threw.
  bool Take(std::vector<FoundFolder>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_ != nullptr) std::rethrow_exception(failure_);
    for (FoundFolder& folder : handed_on_) out.push_back(std::move(folder));
    handed_on_.clear();
    return !order_done_;
  }

  // Waits until Take has more to give, or TIMEOUT has passed.
  void WaitForMore(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    handed_.wait_for(lock, timeout,
                     [this] { return !handed_on_.empty() || order_done_ || failure_ != nullptr; });
  }

  // Ends the order where it is: a tree whose listing never ran (the scan
  // was stopped first) hands on nothing more.
  void EndOrder() {
    std::lock_guard<std::mutex> lock(mutex_);
    order_done_ = true;
    handed_.notify_all();
  }

 private:
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  // Helpers started to list beside the caller of Run, up to
  // kListingsAtOnce listings in all, while folders wait to be listed. A
  // helper ends when none waits, rather than waiting itself: the threads it
  // runs on read images meanwhile. Called with the mutex held.
  std::size_t HelpersWanted() {
    if (!run_beside_ || Stopped()) return 0;
    const std::size_t room = kListingsAtOnce - 1 - std::min(helpers_, kListingsAtOnce - 1);
    const std::size_t wanted = std::min(room, queue_.size());
    helpers_ += wanted;
    return wanted;
  }
  void StartHelpers(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      run_beside_([tree = shared_from_this()] { tree->Work(false); });
    }
  }

  // Lists the folders waiting; the caller of Run (MAIN) until every folder
  // is listed, a helper while any waits.
  void Work(bool main) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (main) changed_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
      if (queue_.empty()) {
        if (!main) --helpers_;
        break;  // for the caller: and none busy, so nothing more will come
      }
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
        if (handle != nullptr) ListInto(lister_, *handle, route, mask_, sizes_, stop_, &images, found);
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
        handed_.notify_all();
      }
      Publish(index, std::move(handle), std::move(images), std::move(found), unused);
      HandOn();
      --busy_;
      const std::size_t helpers = HelpersWanted();
      changed_.notify_all();
      lock.unlock();
      unused.clear();
      StartHelpers(helpers);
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
    folder.finished = true;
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

  // One level of FINDDIR's order: the folders one listing found, at FIRST in
  // the order. The order descends into them one by one.
  struct Level {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t next = 0;
  };

  // Appends the folders inside folder INDEX to the order, as the level below it.
  Level AppendInside(std::size_t index) {
    const std::size_t start = order_.size();
    for (std::size_t inside : folders_[index].inside) order_.push_back(inside);
    return Level{start, order_.size() - start, 0};
  }

  // Takes FINDDIR's order as far as the listings so far allow, and hands on
  // the folders at its front whose listings are over: a folder's listing
  // appends the folders inside it, and the order then descends into each of
  // them in turn, the levels waiting on a stack of their own rather than the
  // call stack. Called with the mutex held.
  void HandOn() {
    if (order_done_) return;
    while (!levels_.empty() && !Stopped()) {
      Level& level = levels_.back();
      if (level.next == level.count) {
        levels_.pop_back();
        continue;
      }
      const std::size_t index = order_[level.first + level.next];
      if (!folders_[index].finished) break;  // the order goes on once it is listed
      ++level.next;
      // A folder gone, replaced by a link, or unreadable has nothing inside.
      if (folders_[index].listed) levels_.push_back(AppendInside(index));
    }
    const std::size_t before = handed_on_.size();
    for (; next_handed_ < order_.size() && folders_[order_[next_handed_]].finished; ++next_handed_) {
      Folder& folder = folders_[order_[next_handed_]];
      FoundFolder found{folder.route, {}};
      if (folder.listed) {
        found.images = std::move(folder.images);
        found.images_kept = folder.images_kept;
      }
      handed_on_.push_back(std::move(found));
    }
    if (Stopped() || (levels_.empty() && next_handed_ == order_.size())) order_done_ = true;
    if (handed_on_.size() != before || order_done_) handed_.notify_all();
  }

  const std::string mask_;
  const SizesWanted sizes_;
  const std::atomic<bool>* stop_;
  const std::size_t images_kept_at_most_;
  const FolderLister lister_;
  std::mutex mutex_;
  TaskRunner run_beside_;
  std::size_t helpers_ = 0;  // helpers started and not yet ended  // guards everything below
  std::condition_variable changed_;
  std::deque<Folder> folders_;
  std::deque<std::size_t> queue_;  // folders to list
  std::size_t busy_ = 0;           // listings going on
  std::size_t kept_ = 0;           // handles kept
  std::size_t images_kept_ = 0;    // entries of the image lists kept
  std::exception_ptr failure_;
  // FINDDIR's order: the folders' indexes, the levels still to descend into,
  // and the folders handed on and not yet taken.
  std::vector<std::size_t> order_;
  std::vector<Level> levels_;
  std::size_t next_handed_ = 0;  // the first entry of the order not handed on
  std::vector<FoundFolder> handed_on_;
  bool order_done_ = false;
  std::condition_variable handed_;
};

FolderTree::FolderTree(std::shared_ptr<const FolderRoute> ADIR, const std::string& AMASKE,
                       SizesWanted sizes, const std::atomic<bool>* stop, std::size_t images_kept,
                       FolderLister lister)
    : top_(std::move(ADIR)),
      stop_(stop),
      listing_(std::make_shared<TreeListing>(AMASKE, sizes, stop, images_kept, std::move(lister))) {}

FolderTree::~FolderTree() = default;

void FolderTree::List(const TaskRunner& run_beside) {
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
    listing_->EndOrder();
    return;
  }
  int error = 0;
  std::shared_ptr<const FolderHandle> top = top_->Open(&error);
  if (top == nullptr) {  // gone, replaced by a link, or unreadable
    listing_->EndOrder();
    return;
  }
  listing_->Run(top_, std::move(top), run_beside);
}

bool FolderTree::Take(std::vector<FoundFolder>& out) { return listing_->Take(out); }

void FolderTree::WaitForMore(std::chrono::milliseconds timeout) { listing_->WaitForMore(timeout); }

void FolderTree::EndOrder() { listing_->EndOrder(); }

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<FoundFolder>& ALISTE, SizesWanted sizes, const std::atomic<bool>* stop,
             const TaskRunner& run_beside, std::size_t images_kept) {
  FolderTree tree(ADIR, AMASKE, sizes, stop, images_kept);
  tree.List(run_beside);
  // Every listing is over: the order is complete.
  tree.Take(ALISTE);
}

void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE,
             const std::atomic<bool>* stop) {
  std::vector<FoundFolder> found;
  FINDDIR(ADIR, AMASKE, found, SizesWanted::kAtOpen, stop);
  for (FoundFolder& folder : found) ALISTE.push_back(std::move(folder.route));
}

}  // namespace brenvik
