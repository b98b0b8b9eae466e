#include "core/search/search_run.h"

#include <algorithm>

#include "core/folders/enter_folder.h"
#include "core/text/text_helpers.h"

namespace brenvik {

SearchRun::SearchRun(ProgramState& state, SearchRunWindow& window,
                     const std::atomic<bool>* cancel, std::size_t threads)
    : state_(state), window_(window), cancel_(cancel), threads_(threads) {}

void SearchRun::Run() {
  MainWindowState& main = state_.main;
  WDIR = main.WORK_DIR;
  state_.results.LISTENINIT();
  cancelled_ = false;
  top_opened_ = false;
  folder_below_reached_ = false;
  report_ = std::make_unique<SearchReport>(state_.language, window_, state_.results, main.SUCHTEXT,
                                           WDIR);
  report_->IMGCNT = main.IMGCNT;
  report_->FUND = main.FUND;

  // A work folder that cannot be opened (gone since it was listed) has
  // nothing to search.
  int open_error = 0;
  std::shared_ptr<const FolderHandle> top = FolderHandle::Open(WDIR, &open_error);
  if (top != nullptr) {
    top_opened_ = true;
    Scan scan(std::move(top), threads_, cancel_, &state_.memory);
    if (examiner_) scan.set_examiner(examiner_);
    scan.Run(*this);
    cancelled_ = scan.cancelled();
  }
  state_.results.cancelled = cancelled_;
  if (!folder_below_reached_ && !cancelled_) return;  // no folder below: the run stays here

  EnterFolder(main, state_.images, WDIR);
  window_.ShowFolder(main.LabelPcDirectory);
  ShowCurrentFolderList();
}

void SearchRun::FolderReached(std::size_t index, const std::string& path,
                              const std::vector<PFILES>& images) {
  MainWindowState& main = state_.main;
  if (index > 0) {
    folder_below_reached_ = true;
    EnterFolder(main, state_.images, path, images);
    window_.ShowFolder(main.LabelPcDirectory);
    if (main.PLIST_LN > 0) ShowCurrentFolderList();
  } else {
    // The work folder is shown already; its list is shown anew only when the
    // folder changed since it was read.
    const std::vector<PFILES>& shown = state_.images.PLISTE();
    const std::size_t shown_length =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0, main.PLIST_LN)), shown.size());
    const bool same = shown_length == images.size() &&
                      std::equal(images.begin(), images.end(), shown.begin(),
                                 [](const PFILES& a, const PFILES& b) {
                                   return a.NAME == b.NAME && a.SIZE == b.SIZE;
                                 });
    if (!same) {
      EnterFolder(main, state_.images, path, images);
      ShowCurrentFolderList();
    }
  }
  report_->StartFolder(path);
}

void SearchRun::ListEntryReached(std::size_t k) { window_.SelectListLine(static_cast<int>(k)); }

void SearchRun::RecordReady(ImageRecord record) {
  const std::int64_t hits_before = report_->FUND;
  report_->Take(record);
  MainWindowState& main = state_.main;
  main.IMGCNT = report_->IMGCNT;
  main.FUND = report_->FUND;
  if (!record.entries.empty()) {
    const ResultLists& results = state_.results;
    window_.ShowHitCount(ZKZAHL(main.FUND));
    window_.EnableDisplayCommand(main.FUND > 0 || !results.EXCLISTE.empty() ||
                                 !results.ERRLISTE.empty());
  }
  if (record_sink_ != nullptr) {
    record_sink_->TakeRecord(std::move(record), report_->FUND - hits_before);
  }
}

void SearchRun::ShowCurrentFolderList() {
  window_.ShowImageList(ZEIGEPCFILES(state_.images.PLISTE(),
                                     static_cast<std::size_t>(state_.main.PLIST_LN)));
  if (state_.main.PLIST_LN > 0) window_.SelectListLine(0);
}

}  // namespace brenvik
