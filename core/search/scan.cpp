#include "core/search/scan.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "core/folders/folder_scan.h"
#include "core/search/usable_cores.h"

namespace brenvik {
namespace {

// How often a waiting scan looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPoll(10);

template <typename Future>
bool IsReady(const Future& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Processor time of the calling thread, nanoseconds; 0 where the system
// cannot tell, which makes every run look busy.
std::int64_t ThreadCpuNanoseconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
  timespec now {};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
#endif
  return 0;
}

std::int64_t WallNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A run that waited for its reads more than this share of its time counts as
// blocked. Only a run of some milliseconds can say so: a shorter one may just
// have waited for a core. A run that kept its core busy says the reads come
// at once, however short it was.
constexpr double kBlockedShare = 0.5;
constexpr std::int64_t kShortestTellingRunNs = 2000000;

}  // namespace

Scan::Scan(std::shared_ptr<const FolderHandle> top, std::size_t readers,
           const std::atomic<bool>* cancel, MemoryBudget* memory)
    : top_(std::move(top)),
      readers_(readers),
      cancel_(cancel),
      examiner_([memory](const FolderHandle& folder, const PFILES& image,
                         std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
        ExamineImageFile(folder, image, out, stop, memory);
      }),
      cores_(UsableCores()) {}

Scan::~Scan() { pool_.reset(); }

bool Scan::CancelRequested() {
  if (!cancelled_ && cancel_ != nullptr && cancel_->load()) {
    cancelled_ = true;
    if (pool_ != nullptr) pool_->Stop();
  }
  return cancelled_;
}

template <typename Future>
bool Scan::WaitFor(Future& future) {
  while (future.wait_for(kCancelPoll) != std::future_status::ready) {
    if (CancelRequested()) return false;
  }
  return !CancelRequested();
}

std::string Scan::RelativeFolder(const std::string& path) const {
  const std::string& top = top_->path();
  return path.compare(0, top.size(), top) == 0 ? path.substr(top.size()) : path;
}

void Scan::Run(ScanConsumer& consumer) {
  cancelled_ = false;
  plans_.clear();
  tree_.reset();
  all_found_ = false;
  in_flight_.clear();
  images_in_window_ = 0;
  runs_submitted_ = 0;
  runs_ended_.store(0);
  next_folder_ = next_image_ = folder_being_taken_ = 0;
  next_listing_ = 1;  // the top folder's listing is read at once
  sizes_ = consumer.ShowsListSizes() ? SizesWanted::kAll : SizesWanted::kAtOpen;
  // A run for every reader, short ones until the first of them tell whether
  // reads block.
  runs_allowed_ = std::max<std::size_t>(readers_, 1);
  images_per_run_ = kImagesPerRunWhileBlocked;
  pool_ = std::make_unique<ReaderPool>(readers_);
  try {
    RunFolders(consumer);
  } catch (...) {
    // The readers may still be running tasks that use this scan: they end
    // before the exception goes on.
    plans_.clear();
    in_flight_.clear();
    pool_.reset();
    tree_.reset();
    throw;
  }
  plans_.clear();
  in_flight_.clear();
  pool_.reset();  // the readers end here, a cancelled scan's too
  tree_.reset();
}

void Scan::RunFolders(ScanConsumer& consumer) {
  // The folders below are found and listed by readers while the top
  // folder's images are read, and each is read as soon as it is found: the
  // folder scan hands them on in its order while it lists those after them.
  // Every folder is reached through open handles from the top down, so depth
  // has no limit and no folder is entered through a link. The lists are made
  // without a look at each file; a consumer that shows the sizes gets them
  // for each folder as it is read (see AskForSizes).
  const std::atomic<bool>* stop = &pool_->stop_flag();
  tree_ = std::make_shared<FolderTree>(FolderRoute::ToRoot(top_), "*.*", SizesWanted::kAtOpen, stop,
                                       images_kept_, folder_lister_);
  pool_->Submit<void>([tree = tree_, pool = pool_.get()] {
    // Other readers list folders too, so that a share is asked for several
    // listings at once.
    tree->List([pool](std::function<void()> task) { pool->Submit<void>(std::move(task)); });
  });

  std::promise<ListedFolder> top_listing;
  top_listing.set_value({top_, ListImages(*top_, cancel_, SizesWanted::kAtOpen)});
  FolderPlan top;
  top.path = top_->path();
  top.listing = top_listing.get_future().share();
  top.listing_submitted = true;
  plans_.push_back(std::move(top));
  TakeFolder(0, consumer);

  for (std::size_t index = 1; !cancelled_ && WaitForFolder(index); ++index) {
    folder_being_taken_ = index;
    ReadAhead();
    FolderPlan& plan = plans_[index];
    if (plan.listing.valid() && !WaitFor(plan.listing)) return;
    TakeFolder(index, consumer);
    if (cancelled_) return;
    // Its images are taken: the folder's handle is closed, so that a tree of
    // any size keeps only the folders read ahead open.
    plan.listing = std::shared_future<ListedFolder>();
    plan.found_images = std::vector<PFILES>();
    plan.sizes.reset();
    plan.size_parts.clear();
  }
}

void Scan::TakeFoundFolders() {
  if (all_found_ || tree_ == nullptr) return;
  std::vector<FoundFolder> found;
  all_found_ = !tree_->Take(found);
  for (FoundFolder& folder : found) {
    FolderPlan plan;
    plan.path = folder.route->path();
    plan.route = std::move(folder.route);
    plan.found_images = std::move(folder.images);
    plan.list_again = !folder.images_kept;
    plans_.push_back(std::move(plan));
  }
}

bool Scan::WaitForFolder(std::size_t index) {
  for (;;) {
    TakeFoundFolders();
    if (index < plans_.size()) return true;
    if (all_found_ || CancelRequested()) return false;
    tree_->WaitForMore(kCancelPoll);
  }
}

void Scan::ReadAhead() {
  if (cancelled_) return;
  TakeFoundFolders();
  // The next folders are opened to read their images. They are taken in
  // order, so the search for the first one not yet opened starts where the
  // last one ended: a tree of many folders costs no look at every folder
  // before it. A folder with no image to read is not opened at all.
  const std::size_t listings_end =
      std::min(plans_.size(), folder_being_taken_ + 1 + kListingsAhead);
  for (; next_listing_ < listings_end; ++next_listing_) {
    FolderPlan& plan = plans_[next_listing_];
    if (plan.listing_submitted) continue;
    plan.listing_submitted = true;
    // Its image list stays where it is, and is all the consumer gets.
    if (!plan.list_again &&
        std::none_of(plan.found_images.begin(), plan.found_images.end(), MayHoldDisk)) {
      continue;
    }
    std::vector<PFILES> images = std::move(plan.found_images);
    plan.found_images = std::vector<PFILES>();
    const std::atomic<bool>* stop = &pool_->stop_flag();
    plan.listing = pool_->Submit<ListedFolder>([route = plan.route, images = std::move(images),
                                                list_again = plan.list_again, stop]() mutable {
                          int error = 0;
                          ListedFolder listed{route->Open(&error), {}};
                          // A folder gone since it was listed has no images left.
                          if (listed.folder != nullptr) {
                            listed.images = list_again
                                                ? ListImages(*listed.folder, stop, SizesWanted::kAtOpen)
                                                : std::move(images);
                          }
                          return listed;
                        }).share();
  }
  // The sizes the consumer shows are asked for as soon as a folder opened
  // ahead is listed: on a share each is a request, and requests in several
  // folders go on at once where the server takes those of one folder in turn.
  if (sizes_ == SizesWanted::kAll) {
    for (std::size_t index = folder_being_taken_; index < listings_end; ++index) {
      FolderPlan& plan = plans_[index];
      if (!plan.sizes_asked && plan.listing.valid() && IsReady(plan.listing)) AskForSizes(plan);
    }
  }
  // Runs of images, in list order, across folders whose listing is at hand;
  // a run never leaves its folder, whose open handle its reader uses.
  // Every reader keeps a run going. Runs that ended wait in the window for
  // the consumer, but do not keep their reader from the next run: when the
  // first run is slow (a read the share answers late), the others go on.
  while (RunsGoingOn() < runs_allowed_ && images_in_window_ + images_per_run_ <= ImagesAheadAtMost() &&
         next_folder_ < plans_.size()) {
    FolderPlan& plan = plans_[next_folder_];
    if (!plan.listing_submitted) return;
    if (!plan.listing.valid()) {  // not opened: no image to read
      ++next_folder_;
      next_image_ = 0;
      continue;
    }
    if (!IsReady(plan.listing)) return;
    // The sizes the consumer shows are asked for before the folder's images
    // are read, as the consumer needs them first.
    if (sizes_ == SizesWanted::kAll && !plan.sizes_asked) AskForSizes(plan);
    const ListedFolder& listed = plan.listing.get();
    const std::vector<PFILES>& images = listed.images;
    if (next_image_ >= images.size()) {
      ++next_folder_;
      next_image_ = 0;
      continue;
    }
    const std::size_t first = next_image_;
    const std::size_t end = std::min(images.size(), first + images_per_run_);
    next_image_ = end;
    const bool any_image = std::any_of(images.begin() + static_cast<std::ptrdiff_t>(first),
                                       images.begin() + static_cast<std::ptrdiff_t>(end),
                                       MayHoldDisk);
    if (!any_image) continue;  // folders and empty files only: nothing to read
    const std::atomic<bool>* stop = &pool_->stop_flag();
    // The run's own promise is kept first and its end told after, so that a
    // consumer woken by the end finds the result there. A run dropped
    // unstarted (the scan stopped) leaves a broken promise.
    auto promise = std::make_shared<std::promise<RunResult>>();
    std::future<RunResult> outcome = promise->get_future();
    ++runs_submitted_;
    images_in_window_ += end - first;
    in_flight_.push_back({next_folder_, first, end, std::move(outcome), {}, false});
    pool_->Submit<void>([this, promise, listing = plan.listing, first, end, stop] {
           const ListedFolder& listed_folder = listing.get();
           const std::vector<PFILES>& run_images = listed_folder.images;
           const FolderHandle& folder = *listed_folder.folder;
           RunResult result;
           const std::int64_t wall_start = WallNanoseconds();
           const std::int64_t cpu_start = ThreadCpuNanoseconds();
           result.records.resize(end - first);
           for (std::size_t K = first; K < end; ++K) {
             if (stop->load(std::memory_order_relaxed)) break;
             if (!MayHoldDisk(run_images[K])) continue;
             try {
               examiner_(folder, run_images[K], result.records[K - first], stop);
             } catch (...) {
               result.failure = std::current_exception();
               result.failed_at = K;
               break;
             }
           }
           result.wall_ns = WallNanoseconds() - wall_start;
           result.cpu_ns = ThreadCpuNanoseconds() - cpu_start;
           promise->set_value(std::move(result));
           runs_ended_.fetch_add(1);
           {
             // Taken and let go at once: a consumer between its look at the
             // count and its wait cannot miss the wake-up.
             std::lock_guard<std::mutex> lock(run_end_mutex_);
           }
           run_ended_.notify_one();
         });
  }
}

std::size_t Scan::ImagesAheadAtMost() const {
  return images_per_run_ == kImagesPerRunWhileBlocked ? kImagesAheadWhileBlocked : kImagesAhead;
}

std::size_t Scan::RunsGoingOn() const { return runs_submitted_ - runs_ended_.load(); }

void Scan::PopRun() {
  images_in_window_ -= in_flight_.front().end_image - in_flight_.front().first_image;
  in_flight_.pop_front();
}

bool Scan::WaitForFirstRun() {
  RunInFlight& run = in_flight_.front();
  // While it waits, every run that ends gives its reader the next one.
  for (;;) {
    if (IsReady(run.result)) return !CancelRequested();
    if (CancelRequested()) return false;
    const std::size_t ended = runs_ended_.load();
    {
      std::unique_lock<std::mutex> lock(run_end_mutex_);
      run_ended_.wait_for(lock, kCancelPoll, [&] { return runs_ended_.load() != ended; });
    }
    ReadAhead();
  }
}

std::size_t Scan::RunLengthAfter(std::size_t run_length, std::int64_t wall_ns, std::int64_t cpu_ns) {
  const double waited_share =
      wall_ns > 0 ? 1.0 - static_cast<double>(cpu_ns) / static_cast<double>(wall_ns) : 0.0;
  // Reads that come at once (a warm cache) go in long runs, with few
  // hand-offs; reads that wait (a cold cache, a share) in short ones, so
  // that every reader has one in flight. A short run that waited keeps the
  // length as it is: short runs on a cold cache take about a millisecond and
  // would otherwise flip it back and forth.
  if (waited_share < kBlockedShare) return kImagesPerRun;
  if (wall_ns >= kShortestTellingRunNs) return kImagesPerRunWhileBlocked;
  return run_length;
}

void Scan::AdaptToMedium(const RunResult& result) {
  images_per_run_ = RunLengthAfter(images_per_run_, result.wall_ns, result.cpu_ns);
  runs_allowed_ = RunsAtOnce(images_per_run_, readers_, cores_);
}

std::size_t Scan::RunsAtOnce(std::size_t run_length, std::size_t readers, std::size_t cores) {
  // Runs that keep their cores busy go on one a core: more would only wait
  // for one, and take turns with the consumer. Runs that wait for their reads
  // go on one a reader, so that many reads are in flight.
  readers = std::max<std::size_t>(readers, 1);
  return run_length == kImagesPerRun ? std::min(readers, std::max<std::size_t>(cores, 1)) : readers;
}

void Scan::AskForSizes(FolderPlan& plan) {
  plan.sizes_asked = true;
  const std::vector<PFILES>& images = plan.listing.get().images;
  plan.sizes = std::make_shared<std::vector<std::int64_t>>(images.size(), 0);
  for (std::size_t first = 0; first < images.size(); first += kSizesPerTask) {
    const std::size_t end = std::min(images.size(), first + kSizesPerTask);
    if (std::none_of(images.begin() + static_cast<std::ptrdiff_t>(first),
                     images.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const PFILES& image) { return image.SIZE == kSizeAtOpen; })) {
      continue;
    }
    // Each part writes its own entries of the sizes.
    plan.size_parts.push_back(
        pool_->Submit<void>([listing = plan.listing, sizes = plan.sizes, first, end] {
          const ListedFolder& listed = listing.get();
          for (std::size_t k = first; k < end; ++k) {
            if (listed.images[k].SIZE == kSizeAtOpen) {
              (*sizes)[k] = RegularFileSize(*listed.folder, listed.images[k].NAME);
            }
          }
        }));
  }
}

bool Scan::SizedImages(FolderPlan& plan, std::vector<PFILES>& sized) {
  if (!plan.sizes_asked) AskForSizes(plan);
  for (std::future<void>& part : plan.size_parts) {
    if (!WaitFor(part)) return false;
    part.get();
  }
  plan.size_parts.clear();
  sized = plan.listing.get().images;
  for (std::size_t k = 0; k < sized.size(); ++k) {
    if (sized[k].SIZE == kSizeAtOpen) sized[k].SIZE = (*plan.sizes)[k];
  }
  return true;
}

void Scan::TakeFolder(std::size_t folder_index, ScanConsumer& consumer) {
  // The listing stays valid while its images are taken: its shared state is
  // kept by the plan until the folder is done. A folder that was not opened
  // has no image to read, and so no records.
  FolderPlan& plan = plans_[folder_index];
  const ListedFolder* listed = plan.listing.valid() ? &plan.listing.get() : nullptr;
  // The runs read the list as it was made; the consumer gets it with the
  // sizes it shows, where an empty file is no image to read.
  std::vector<PFILES> sized;
  const bool with_sizes = listed != nullptr && sizes_ == SizesWanted::kAll;
  if (with_sizes && !SizedImages(plan, sized)) return;
  const std::vector<PFILES>& images =
      listed == nullptr ? plan.found_images : with_sizes ? sized : listed->images;
  const std::string relative = RelativeFolder(plans_[folder_index].path);
  consumer.FolderReached(folder_index, plans_[folder_index].path, images);
  for (std::size_t K = 0; K < images.size(); ++K) {
    if (CancelRequested()) return;
    consumer.ListEntryReached(K);
    if (!MayHoldDisk(images[K])) continue;  // folders, and empty files that hold no disk
    ReadAhead();
    // Runs whose images are all taken (the rest of them folders or empty
    // files) are done with.
    while (!in_flight_.empty() && in_flight_.front().folder_index == folder_index &&
           in_flight_.front().end_image <= K) {
      PopRun();
    }
    // ReadAhead has started the run holding this image at the latest now, as
    // the first one not yet taken: the front of the queue.
    if (in_flight_.empty()) return;  // only when cancelled
    RunInFlight& run = in_flight_.front();
    if (!run.is_taken) {
      if (!WaitForFirstRun()) return;
      run.taken = run.result.get();
      run.is_taken = true;
      AdaptToMedium(run.taken);
    }
    if (run.taken.failure != nullptr && K == run.taken.failed_at) {
      std::rethrow_exception(run.taken.failure);
    }
    std::vector<ImageRecord> records = std::move(run.taken.records[K - run.first_image]);
    if (K + 1 >= run.end_image) PopRun();
    for (ImageRecord& record : records) {
      // A folder removed while its images were read is passed over, rather
      // than a box shown for every image it held.
      if (record.grade == ImageGrade::kIoError && listed->folder->Removed()) continue;
      record.identity.folder = relative;
      consumer.RecordReady(std::move(record));
    }
  }
  while (!in_flight_.empty() && in_flight_.front().folder_index == folder_index) PopRun();
}

}  // namespace brenvik
