#include "core/search/search_run.h"

#include <algorithm>

#include "core/folders/enter_folder.h"
#include "core/folders/folder_scan.h"
#include "core/search/name_match.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

namespace brenvik {

void SearchRun::Run() {
  MainWindowState& main = state_.main;
  WDIR = main.WORK_DIR;
  WDIR_LN = static_cast<std::int64_t>(WDIR.size());
  state_.results.LISTENINIT();

  FINDFILES();

  std::vector<std::string> DLISTE;
  FINDDIR(main.WORK_DIR, "*.*", DLISTE);
  if (DLISTE.empty()) return;

  for (const std::string& folder : DLISTE) {
    EnterAndShowFolder(WithTrailingSeparator(folder));
    if (main.PLIST_LN > 0) {
      ShowCurrentFolderList();
      FINDFILES();
    }
  }

  EnterAndShowFolder(WDIR);
  ShowCurrentFolderList();
}

void SearchRun::EnterAndShowFolder(const std::string& folder) {
  EnterFolder(state_.main, state_.images, folder);
  window_.ShowFolder(state_.main.LabelPcDirectory);
}

void SearchRun::ShowCurrentFolderList() {
  window_.ShowImageList(ZEIGEPCFILES(state_.images.PLISTE(),
                                     static_cast<std::size_t>(state_.main.PLIST_LN)));
  if (state_.main.PLIST_LN > 0) window_.SelectListLine(0);
}

void SearchRun::FINDFILES() {
  PFD = PATHCUT(state_.main.WORK_DIR, WDIR_LN);
  DRPFAD = true;
  // The run works on its own copy of the folder's list: a message box in the
  // middle of the run lets the main window re-read and redisplay the list.
  const std::vector<PFILES> images(
      state_.images.PLISTE().begin(),
      state_.images.PLISTE().begin() +
          std::min<std::size_t>(static_cast<std::size_t>(std::max(0, state_.main.PLIST_LN)),
                                state_.images.PLISTE().size()));
  const std::string folder_label = state_.main.LabelPcDirectory;
  for (std::size_t K = 0; K < images.size(); ++K) {
    window_.SelectListLine(static_cast<int>(K));
    if (images[K].SIZE <= 0) continue;  // folders, and empty files that hold no disk
    outcomes_.clear();
    ExamineImageFile(folder_label, images[K], outcomes_);
    for (const ImageOutcome& outcome : outcomes_) TakeOutcome(outcome);
  }
}

void SearchRun::TakeOutcome(const ImageOutcome& outcome) {
  ResultLists& results = state_.results;
  if (outcome.grade == ImageGrade::kIoError) {
    window_.ShowErrorAndWait(outcome.path, IoErrorText(outcome.io_code));
    return;
  }
  if (outcome.message != 0) {
    window_.ShowErrorAndWait(outcome.path,
                             state_.language.Text(TextTable::ERRMSG, outcome.message));
  }
  switch (outcome.grade) {
    case ImageGrade::kRejected:
      results.ERRLISTE.push_back(outcome.name);
      return;
    case ImageGrade::kNotSearchable:
      results.EXCLISTE.push_back(outcome.name);
      return;
    case ImageGrade::kIoError:
      return;
    case ImageGrade::kSearched:
    case ImageGrade::kPartlySearched:
      break;
  }
  ++state_.main.IMGCNT;
  if (!outcome.entries.empty()) {
    IMG_NAME = ZKNORM(outcome.name);
    LESEVERZEICHNIS(outcome);
  }
  if (outcome.grade == ImageGrade::kPartlySearched) results.ERRLISTE.push_back(outcome.name);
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
