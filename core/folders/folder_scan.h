// The scan for every folder below a folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/folders/folder_listing.h"
#include "core/folders/image_list.h"

namespace brenvik {

// A folder the scan found, and its image list as ListImages gives it, taken
// from the same listing that found the folders inside it.
struct FoundFolder {
  std::shared_ptr<const FolderRoute> route;
  std::vector<PFILES> images;
  // False when the scan let the list go to keep its memory bounded (a tree
  // of very many images): whoever reads the folder lists it again.
  bool images_kept = true;
};

// Image list entries FINDDIR keeps at most for the folders it finds that
// hold an image to read; the lists of such folders listed after that are let
// go (see FoundFolder). About 40 bytes each.
constexpr std::size_t kImagesKeptAtMost = 20000;

// Appends the folders below ADIR to ALISTE: the folders directly inside ADIR
// first, then the same for each of them in turn. AMASKE "*.*" (or "*") takes
// every folder. Links, hidden folders and unreadable folders are not entered.
// Each folder is listed once, opened through its parent's handle, so there is
// no limit to the depth; only the folders on the way down are open at a time
// (and above a depth of kOpenLevels, none of those deeper: they are reached
// from the root again). SIZES is passed to the listings (see SizesWanted).
// STOP, when given, is looked at before each folder and between the entries
// of each listing: once it is set, the scan ends with what it found so far.
// RUN_BESIDE, when given, runs a task on another thread (a reader of the
// search): folders are then listed several at a time, which a share answers
// far sooner than one listing after another; the order stays the same.
// IMAGES_KEPT bounds the image lists kept (see kImagesKeptAtMost).
using TaskRunner = std::function<void(std::function<void()> task)>;
void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<FoundFolder>& ALISTE, SizesWanted sizes,
             const std::atomic<bool>* stop = nullptr, const TaskRunner& run_beside = {},
             std::size_t images_kept = kImagesKeptAtMost);

class TreeListing;

// How the folder scan lists one folder: ListFolder, unless a test puts a slow
// one in its place.
using FolderLister =
    std::function<FolderListing(const FolderHandle& folder, SizesWanted sizes, const std::atomic<bool>* stop)>;

// The folders below a folder in FINDDIR's order, handed on while the folders
// after them are still being listed: a folder is handed on once its own
// listing is over and every folder before it in the order has been handed
// on. Which folders there are, their order and their image lists are those
// FINDDIR gives.
class FolderTree {
 public:
  // The tree below ADIR, as FINDDIR (the same AMASKE, SIZES, STOP and IMAGES_KEPT).
  // LISTER, when given, lists each folder instead of ListFolder.
  FolderTree(std::shared_ptr<const FolderRoute> ADIR, const std::string& AMASKE, SizesWanted sizes,
             const std::atomic<bool>* stop = nullptr, std::size_t images_kept = kImagesKeptAtMost,
             FolderLister lister = {});
  ~FolderTree();
  FolderTree(const FolderTree&) = delete;
  FolderTree& operator=(const FolderTree&) = delete;

  // Lists the whole tree, with helpers that RUN_BESIDE (when given) runs;
  // returns when every folder is listed, or the stop flag ended the listing.
  void List(const TaskRunner& run_beside = {});
  // Appends the folders handed on since the last call to OUT; false once the
  // last folder has been taken (the tree is listed, or the listing was
  // stopped). Throws what a listing threw (no memory).
  bool Take(std::vector<FoundFolder>& out);
  // Waits until Take has more to give, or TIMEOUT has passed.
  void WaitForMore(std::chrono::milliseconds timeout);
  // Ends the order where it is, for a tree whose List will not run.
  void EndOrder();

 private:
  std::shared_ptr<const FolderRoute> top_;
  const std::atomic<bool>* stop_;
  std::shared_ptr<TreeListing> listing_;
};

// The same, giving only the routes.
void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE,
             const std::atomic<bool>* stop = nullptr);

// Folders on the way down kept open at most by FINDDIR.
constexpr std::size_t kOpenLevels = 64;

}  // namespace brenvik
