#include "core/search/scan.h"

#include <algorithm>
#include <chrono>

#include "core/folders/folder_scan.h"

namespace brenvik {
namespace {

// How often a waiting scan looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPoll(10);

template <typename Future>
bool IsReady(const Future& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

Scan::Scan(std::shared_ptr<const FolderHandle> top, std::size_t readers,
           const std::atomic<bool>* cancel)
    : top_(std::move(top)),
      readers_(readers),
      cancel_(cancel),
      examiner_([](const FolderHandle& folder, const PFILES& image, std::vector<ImageRecord>& out,
                   const std::atomic<bool>* stop) { ExamineImageFile(folder, image, out, stop); }) {}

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
  in_flight_.clear();
  next_folder_ = next_image_ = folder_being_taken_ = 0;
  pool_ = std::make_unique<ReaderPool>(readers_);
  try {
    RunFolders(consumer);
  } catch (...) {
    // The readers may still be running tasks that use this scan: they end
    // before the exception goes on.
    in_flight_.clear();
    pool_.reset();
    throw;
  }
  in_flight_.clear();
  pool_.reset();  // the readers end here, a cancelled scan's too
}

void Scan::RunFolders(ScanConsumer& consumer) {
  // The folders below are listed by a reader while the top folder's images
  // are read. Every folder is reached through open handles from the top
  // down, so depth has no limit and no folder is entered through a link.
  using Routes = std::vector<std::shared_ptr<const FolderRoute>>;
  std::future<Routes> folders_below = pool_->Submit<Routes>([top = top_] {
    Routes DLISTE;
    FINDDIR(FolderRoute::ToRoot(top), "*.*", DLISTE);
    return DLISTE;
  });

  std::promise<ListedFolder> top_listing;
  top_listing.set_value({top_, ListImages(*top_)});
  plans_.push_back({top_->path(), nullptr, top_listing.get_future().share(), true});
  TakeFolder(0, consumer);

  if (cancelled_ || !WaitFor(folders_below)) return;
  for (std::shared_ptr<const FolderRoute>& route : folders_below.get()) {
    plans_.push_back({route->path(), std::move(route), {}, false});
  }
  for (std::size_t index = 1; index < plans_.size() && !CancelRequested(); ++index) {
    folder_being_taken_ = index;
    ReadAhead();
    if (!WaitFor(plans_[index].listing)) return;
    TakeFolder(index, consumer);
    if (cancelled_) return;
    // Its images are taken: the folder's handle is closed, so that a tree of
    // any size keeps only the folders read ahead open.
    std::promise<ListedFolder> done;
    done.set_value({});
    plans_[index].listing = done.get_future().share();
  }
}

void Scan::ReadAhead() {
  if (cancelled_) return;
  // Listings of the next folders.
  const std::size_t listings_end =
      std::min(plans_.size(), folder_being_taken_ + 1 + kListingsAhead);
  for (std::size_t index = 1; index < listings_end; ++index) {
    FolderPlan& plan = plans_[index];
    if (plan.listing_submitted) continue;
    plan.listing_submitted = true;
    plan.listing = pool_->Submit<ListedFolder>([route = plan.route] {
                          int error = 0;
                          ListedFolder listed{route->Open(&error), {}};
                          if (listed.folder != nullptr) listed.images = ListImages(*listed.folder);
                          return listed;
                        }).share();
  }
  // Images, in list order, across folders whose listing is at hand.
  while (in_flight_.size() < kImagesInFlight && next_folder_ < plans_.size()) {
    FolderPlan& plan = plans_[next_folder_];
    if (!plan.listing_submitted || !IsReady(plan.listing)) return;
    const ListedFolder& listed = plan.listing.get();
    const std::vector<PFILES>& images = listed.images;
    if (next_image_ >= images.size()) {
      ++next_folder_;
      next_image_ = 0;
      continue;
    }
    const PFILES& image = images[next_image_];
    if (image.SIZE > 0) {
      const std::atomic<bool>* stop = &pool_->stop_flag();
      in_flight_.push_back(
          {next_folder_, next_image_,
           pool_->Submit<std::vector<ImageRecord>>([this, folder = listed.folder, image, stop] {
             std::vector<ImageRecord> records;
             examiner_(*folder, image, records, stop);
             return records;
           })});
    }
    ++next_image_;
  }
}

void Scan::TakeFolder(std::size_t folder_index, ScanConsumer& consumer) {
  // The listing stays valid while its images are taken: its shared state is
  // kept by the plan until the folder is done.
  const ListedFolder& listed = plans_[folder_index].listing.get();
  const std::vector<PFILES>& images = listed.images;
  const std::string relative = RelativeFolder(plans_[folder_index].path);
  consumer.FolderReached(folder_index, plans_[folder_index].path, images);
  for (std::size_t K = 0; K < images.size(); ++K) {
    if (CancelRequested()) return;
    consumer.ListEntryReached(K);
    if (images[K].SIZE <= 0) continue;  // folders, and empty files that hold no disk
    ReadAhead();
    // ReadAhead has started this image at the latest now, as the first one
    // not yet taken: the front of the queue.
    if (in_flight_.empty()) return;  // only when cancelled
    ImageInFlight& next = in_flight_.front();
    if (!WaitFor(next.records)) return;
    std::vector<ImageRecord> records = next.records.get();
    in_flight_.pop_front();
    for (ImageRecord& record : records) {
      // A folder removed while its images were read is passed over, rather
      // than a box shown for every image it held.
      if (record.grade == ImageGrade::kIoError && listed.folder->Removed()) continue;
      record.identity.folder = relative;
      consumer.RecordReady(std::move(record));
    }
  }
}

}  // namespace brenvik
