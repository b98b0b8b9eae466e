// The scan of a folder tree: every image in the top folder and in all folders
// below it, opened and walked by a pool of readers ahead of the consumer, and
// handed to the consumer as one record per image in the order of the report:
// the top folder's images, then each folder below in the order FINDDIR finds
// them, each folder's images in the order of its image list. Everything the
// consumer sees happens on the thread that runs the scan.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/folders/folder_scan.h"
#include "core/folders/image_list.h"
#include "core/image/memory_budget.h"
#include "core/search/image_record.h"
#include "core/search/reader_pool.h"

namespace brenvik {

class ScanConsumer {
 public:
  virtual ~ScanConsumer() = default;
  // The scan enters folder number INDEX (0 for the top folder) at PATH (raw
  // bytes ending in the separator), whose image list is IMAGES. Called for
  // every folder, also one without images.
  virtual void FolderReached(std::size_t index, const std::string& path,
                             const std::vector<PFILES>& images) = 0;
  // Entry K of the current folder's image list is next (folders included).
  virtual void ListEntryReached(std::size_t /*k*/) {}
  // One image's record; an archive gives one for each image it holds.
  virtual void RecordReady(ImageRecord record) = 0;
  // True when the consumer shows the sizes of the image lists FolderReached
  // hands it. Else the folders are listed without a look at each file, and a
  // file's size is taken when a reader opens it (see SizesWanted).
  virtual bool ShowsListSizes() const { return false; }
};

class Scan {
 public:
  // Scans TOP with at most READERS reader threads: as many reads are in
  // flight at once while reads block (a cold cache, a share); while they
  // come at once, as many runs go on as the process has cores (UsableCores,
  // read here), since more would only wait for a core. CANCEL, when given, may be set
  // from any thread: the scan then stops within a few milliseconds, whether
  // it is listing folders or reading an image. MEMORY, when given, bounds the
  // image data all readers hold at once.
  Scan(std::shared_ptr<const FolderHandle> top, std::size_t readers,
       const std::atomic<bool>* cancel = nullptr, MemoryBudget* memory = nullptr);
  ~Scan();
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // Hands every image of the tree to CONSUMER. Returns when done or cancelled;
  // the readers have ended then, also when the consumer or a reader threw.
  void Run(ScanConsumer& consumer);

  // True when the last Run ended because it was cancelled.
  bool cancelled() const { return cancelled_; }

  // How a reader examines one image file; ExamineImageFile unless a test
  // puts a slow, counting or failing one in its place. Called on the readers.
  using ImageExaminer = std::function<void(const FolderHandle& folder, const PFILES& image,
                                           std::vector<ImageRecord>& out,
                                           const std::atomic<bool>* stop)>;
  void set_examiner(ImageExaminer examiner) { examiner_ = std::move(examiner); }

  // Images of the folders found ahead whose lists are kept at most; a folder
  // beyond is listed again when its images are read (kImagesKeptAtMost
  // unless a test sets fewer).
  void set_images_kept(std::size_t most) { images_kept_ = most; }

  // How the folders below the top one are listed (ListFolder unless a test
  // puts a slow one in its place). Called on the readers.
  void set_folder_lister(FolderLister lister) { folder_lister_ = std::move(lister); }

  // The cores the runs are sized to while reads come at once (a test sets
  // them; UsableCores unless it does).
  void set_cores(std::size_t cores) { cores_ = std::max<std::size_t>(cores, 1); }

  // A reader takes the images of a folder in runs of at most this many and
  // hands their records back in one go: one hand-off between threads per
  // run, not per image.
  static constexpr std::size_t kImagesPerRun = 32;
  // While reads block (a cold cache, a share) runs are shorter, so that more
  // reads are in flight at once.
  static constexpr std::size_t kImagesPerRunWhileBlocked = 4;
  // The length of the next runs after a run of RUN_LENGTH images that took
  // WALL_NS, of which its reader spent CPU_NS on a core.
  static std::size_t RunLengthAfter(std::size_t run_length, std::int64_t wall_ns, std::int64_t cpu_ns);
  // Runs going on at once, at most, while runs are RUN_LENGTH images long,
  // with READERS readers on CORES cores.
  static std::size_t RunsAtOnce(std::size_t run_length, std::size_t readers, std::size_t cores);
  // Images whose runs are in flight or ended and not yet taken, at most: a
  // bound on the records waiting for the consumer. Runs end out of order, and
  // the first one not yet taken holds up the rest: room for a few runs on
  // every core keeps the cores busy (256 images, eight runs, kept a first
  // search with the index to 6 of 11 cores). While reads block, the first
  // run's wait is long, and the runs behind it need as much room.
  static constexpr std::size_t kImagesAhead = 1024;
  static constexpr std::size_t kImagesAheadWhileBlocked = 1024;
  // Folders opened ahead at most.
  static constexpr std::size_t kListingsAhead = 16;
  // Image sizes a reader asks for in one task: several tasks for a large
  // folder, but few enough that the readers spread over several folders.
  static constexpr std::size_t kSizesPerTask = 32;

 private:
  // A folder's image list with the open folder its images are read from;
  // no folder and no images when it could not be opened (gone meanwhile).
  struct ListedFolder {
    std::shared_ptr<const FolderHandle> folder;
    std::vector<PFILES> images;
  };
  // A folder below the top one, listed by the folder scan, waits here for its
  // images to be read: its image list, and then the folder opened to read
  // them. A folder with no image to read is never opened: its list stays here.
  struct FolderPlan {
    std::string path;  // ending in the separator
    std::shared_ptr<const FolderRoute> route;  // null for the top folder
    std::vector<PFILES> found_images;  // the folder scan's image list, until opened
    bool list_again = false;           // the folder scan let the list go
    std::shared_future<ListedFolder> listing;  // not valid while, or if never, opened
    bool listing_submitted = false;            // opened, or found to need no opening
    // For a consumer that shows the sizes of the lists: the sizes of the
    // images listed without one, asked of the readers in parts once the
    // folder is open, so that a share is asked for many at once.
    std::shared_ptr<std::vector<std::int64_t>> sizes;
    std::vector<std::future<void>> size_parts;
    bool sizes_asked = false;
  };
  // The records of a run of images, one list per image of the run (empty
  // for a list entry that is no image file), and how long the reader took.
  struct RunResult {
    std::vector<std::vector<ImageRecord>> records;
    // What an image's examination threw, passed on when the consumer reaches
    // that image (list entry FAILED_AT), as if each image were a task alone.
    std::exception_ptr failure;
    std::size_t failed_at = 0;
    std::int64_t wall_ns = 0;
    std::int64_t cpu_ns = 0;
  };
  struct RunInFlight {
    std::size_t folder_index;
    std::size_t first_image;  // list entries first_image .. end_image - 1
    std::size_t end_image;
    std::future<RunResult> result;
    RunResult taken;
    bool is_taken = false;
  };

  void RunFolders(ScanConsumer& consumer);
  // Takes the folders the folder scan has handed on since the last call.
  void TakeFoundFolders();
  // Waits until folder INDEX is found; false when there is none (the tree
  // is done) or the scan was cancelled.
  bool WaitForFolder(std::size_t index);
  void TakeFolder(std::size_t folder_index, ScanConsumer& consumer);
  void AskForSizes(FolderPlan& plan);
  // The folder's image list with the sizes the readers found; false when
  // the scan was cancelled while it waited.
  bool SizedImages(FolderPlan& plan, std::vector<PFILES>& sized);
  void ReadAhead();
  // Chooses the length of the next runs from how the last one spent its time.
  void AdaptToMedium(const RunResult& result);
  std::size_t ImagesAheadAtMost() const;
  template <typename Future>
  bool WaitFor(Future& future);
  // Waits for the first run in flight, starting runs as others end.
  bool WaitForFirstRun();
  std::size_t RunsGoingOn() const;
  void PopRun();
  bool CancelRequested();
  std::string RelativeFolder(const std::string& path) const;

  std::shared_ptr<const FolderHandle> top_;
  std::size_t readers_;
  const std::atomic<bool>* cancel_;
  ImageExaminer examiner_;
  bool cancelled_ = false;
  SizesWanted sizes_ = SizesWanted::kAtOpen;  // as the consumer of the last Run wants them
  std::size_t images_kept_ = kImagesKeptAtMost;
  std::size_t cores_;
  FolderLister folder_lister_;

  // Grows while the folders are taken; a deque, so that a plan in use
  // stays where it is.
  std::deque<FolderPlan> plans_;
  std::shared_ptr<FolderTree> tree_;  // the folders below the top one, as they are found
  bool all_found_ = false;
  std::deque<RunInFlight> in_flight_;
  std::size_t runs_allowed_ = 2;      // runs going on at most
  std::size_t images_in_window_ = 0;  // list entries of the runs in in_flight_
  std::size_t runs_submitted_ = 0;
  std::atomic<std::size_t> runs_ended_{0};
  std::mutex run_end_mutex_;
  std::condition_variable run_ended_;
  std::size_t images_per_run_ = kImagesPerRun;
  std::size_t next_folder_ = 0;  // where ReadAhead goes on: folder and image
  std::size_t next_image_ = 0;
  std::size_t folder_being_taken_ = 0;
  std::size_t next_listing_ = 1;  // the first folder that may not be opened yet

  // Declared last, so that it is destroyed first: its readers run tasks that
  // use the members above, and must have ended before any of them goes.
  std::unique_ptr<ReaderPool> pool_;
};

}  // namespace brenvik
