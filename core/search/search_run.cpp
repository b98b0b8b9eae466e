#include "core/search/search_run.h"

#include <algorithm>
#include <chrono>

#include "core/folders/enter_folder.h"
#include "core/folders/folder_scan.h"
#include "core/search/name_match.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// How often a waiting run looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPoll(10);

// ERRMSG entry of the box for a FIFO or a device in an image's place.
constexpr int kNotAFileMessage = 10;

template <typename Future>
bool IsReady(const Future& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

SearchRun::SearchRun(ProgramState& state, SearchRunWindow& window,
                     const std::atomic<bool>* cancel, std::size_t threads)
    : state_(state),
      window_(window),
      cancel_(cancel),
      threads_(threads),
      examiner_([&state](const FolderHandle& folder, const PFILES& image,
                         std::vector<ImageOutcome>& out, const std::atomic<bool>* stop) {
        ExamineImageFile(folder, image, out, stop, &state.memory);
      }) {}

SearchRun::~SearchRun() = default;

bool SearchRun::CancelRequested() {
  if (!cancelled_ && cancel_ != nullptr && cancel_->load()) {
    cancelled_ = true;
    if (pool_ != nullptr) pool_->Stop();
  }
  return cancelled_;
}

template <typename Future>
bool SearchRun::WaitFor(Future& future) {
  while (future.wait_for(kCancelPoll) != std::future_status::ready) {
    if (CancelRequested()) return false;
  }
  return !CancelRequested();
}

void SearchRun::Run() {
  MainWindowState& main = state_.main;
  WDIR = main.WORK_DIR;
  WDIR_LN = static_cast<std::int64_t>(WDIR.size());
  state_.results.LISTENINIT();
  cancelled_ = false;
  plans_.clear();
  in_flight_.clear();
  next_folder_ = next_image_ = folder_being_searched_ = 0;
  pool_ = std::make_unique<ReaderPool>(threads_);

  // Every folder is read through open handles from the work folder down, so
  // depth has no limit and no folder is entered through a link. A work folder
  // that cannot be opened (gone since it was listed) has nothing to search.
  using Routes = std::vector<std::shared_ptr<const FolderRoute>>;
  int open_error = 0;
  const std::shared_ptr<const FolderHandle> root = FolderHandle::Open(WDIR, &open_error);

  // The folders below are listed by a reader while the first folder's images
  // are searched.
  std::future<Routes> folders_below = pool_->Submit<Routes>([root] {
    Routes DLISTE;
    if (root != nullptr) FINDDIR(FolderRoute::ToRoot(root), "*.*", DLISTE);
    return DLISTE;
  });

  const std::vector<PFILES>& shown = state_.images.PLISTE();
  std::promise<ListedFolder> first_listing;
  ListedFolder first{root, {}};
  if (root != nullptr) {
    first.images.assign(shown.begin(),
                        shown.begin() + std::min<std::size_t>(
                                            static_cast<std::size_t>(std::max(0, main.PLIST_LN)),
                                            shown.size()));
  }
  first_listing.set_value(std::move(first));
  plans_.push_back({WDIR, nullptr, first_listing.get_future().share(), true});

  FINDFILES(0);

  if (!cancelled_ && WaitFor(folders_below)) {
    for (std::shared_ptr<const FolderRoute>& route : folders_below.get()) {
      plans_.push_back({route->path(), std::move(route), {}, false});
    }
    for (std::size_t index = 1; index < plans_.size() && !CancelRequested(); ++index) {
      folder_being_searched_ = index;
      ReadAhead();
      FolderPlan& plan = plans_[index];
      if (!WaitFor(plan.listing)) break;
      EnterFolder(main, state_.images, plan.folder, plan.listing.get().images);
      window_.ShowFolder(main.LabelPcDirectory);
      if (main.PLIST_LN > 0) {
        ShowCurrentFolderList();
        FINDFILES(index);
      }
      // Its images are taken: the folder's handle is closed, so that a tree of
      // any size keeps only the folders read ahead open.
      std::promise<ListedFolder> done;
      done.set_value({});
      plan.listing = done.get_future().share();
    }
  }
  in_flight_.clear();
  pool_.reset();  // the readers end here, a cancelled run's too
  state_.results.cancelled = cancelled_;
  if (plans_.size() <= 1 && !cancelled_) return;  // no folder below: the run stays here

  EnterFolder(main, state_.images, WDIR);
  window_.ShowFolder(main.LabelPcDirectory);
  ShowCurrentFolderList();
}

void SearchRun::ReadAhead() {
  if (cancelled_) return;
  // Listings of the next folders.
  const std::size_t listings_end =
      std::min(plans_.size(), folder_being_searched_ + 1 + kListingsAhead);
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
           pool_->Submit<std::vector<ImageOutcome>>([this, folder = listed.folder, image, stop] {
             std::vector<ImageOutcome> outcomes;
             examiner_(*folder, image, outcomes, stop);
             return outcomes;
           })});
    }
    ++next_image_;
  }
}

void SearchRun::ShowCurrentFolderList() {
  window_.ShowImageList(ZEIGEPCFILES(state_.images.PLISTE(),
                                     static_cast<std::size_t>(state_.main.PLIST_LN)));
  if (state_.main.PLIST_LN > 0) window_.SelectListLine(0);
}

void SearchRun::FINDFILES(std::size_t folder_index) {
  PFD = ShownName(PATHCUT(state_.main.WORK_DIR, WDIR_LN));
  DRPFAD = true;
  // The run works on the list as it was read: a message box in the middle of
  // the run lets the main window re-read and redisplay the list.
  const ListedFolder& listed = plans_[folder_index].listing.get();
  const std::vector<PFILES>& images = listed.images;
  for (std::size_t K = 0; K < images.size(); ++K) {
    if (CancelRequested()) return;
    window_.SelectListLine(static_cast<int>(K));
    if (images[K].SIZE <= 0) continue;  // folders, and empty files that hold no disk
    ReadAhead();
    // ReadAhead has started this image at the latest now, as the first one
    // not yet taken: the front of the queue.
    if (in_flight_.empty()) return;  // only when cancelled
    ImageInFlight& next = in_flight_.front();
    if (!WaitFor(next.outcomes)) return;
    const std::vector<ImageOutcome> outcomes = next.outcomes.get();
    in_flight_.pop_front();
    for (const ImageOutcome& outcome : outcomes) {
      // A folder removed while its images were read is passed over, rather
      // than a box shown for every image it held.
      if (outcome.grade == ImageGrade::kIoError && listed.folder->Removed()) continue;
      TakeOutcome(outcome);
    }
  }
}

void SearchRun::TakeOutcome(const ImageOutcome& outcome) {
  ResultLists& results = state_.results;
  // Names are shown with their control bytes made visible, so that no name
  // can break a line of the report or a message.
  const std::string shown_name = ShownName(outcome.name);
  if (outcome.grade == ImageGrade::kIoError) {
    window_.ShowErrorAndWait(ShownName(outcome.path),
                             outcome.io_code == io_code::kNotAFile
                                 ? state_.language.Text(TextTable::ERRMSG, kNotAFileMessage)
                                 : IoErrorText(outcome.io_code));
    return;
  }
  if (outcome.message != 0) {
    window_.ShowErrorAndWait(ShownName(outcome.path),
                             state_.language.Text(TextTable::ERRMSG, outcome.message));
  }
  switch (outcome.grade) {
    case ImageGrade::kRejected:
      results.ERRLISTE.push_back(shown_name);
      return;
    case ImageGrade::kNotSearchable:
      results.EXCLISTE.push_back(shown_name);
      return;
    case ImageGrade::kIoError:
      return;
    case ImageGrade::kSearched:
    case ImageGrade::kPartlySearched:
      break;
  }
  ++state_.main.IMGCNT;
  if (!outcome.entries.empty()) {
    IMG_NAME = ZKNORM(shown_name);
    LESEVERZEICHNIS(outcome);
  }
  if (outcome.grade == ImageGrade::kPartlySearched) results.ERRLISTE.push_back(shown_name);
  if (!outcome.entries.empty()) {
    window_.ShowHitCount(ZKZAHL(state_.main.FUND));
    window_.EnableDisplayCommand(state_.main.FUND > 0 || !results.EXCLISTE.empty() ||
                                 !results.ERRLISTE.empty());
  }
}

void SearchRun::LESEVERZEICHNIS(const ImageOutcome& outcome) {
  ResultLists& results = state_.results;
  const std::string& SUCHTEXT = state_.main.SUCHTEXT;
  std::string name;
  for (const DirectoryEntry& entry : outcome.entries) {
    name = entry.name;
    if (!VERGLNAMEN(SUCHTEXT, name)) continue;
    if (DRPFAD) {
      results.RLISTE.emplace_back();
      results.RLISTE.push_back(PFD);
      DRPFAD = false;
    }
    std::string& line = results.RLISTE.emplace_back();
    line.reserve(IMG_NAME.size() + entry.path.size() + name.size() + 2);
    line.append(IMG_NAME).append(1, ':').append(entry.path).append(1, ' ').append(name);
    ++state_.main.FUND;
  }
}

}  // namespace brenvik
