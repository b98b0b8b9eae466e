#include "core/search_run.h"

#include <algorithm>

#include "core/file_names.h"
#include "core/folder_scan.h"
#include "core/name_match.h"
#include "core/text_helpers.h"

namespace brenvik {
namespace {

std::string WithoutLastCharacter(const std::string& text) {
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

// Closes the working copy however the run ends.
class WorkingCopyCloser {
 public:
  explicit WorkingCopyCloser(DiskImageLoader& loader) : loader_(loader) {}
  ~WorkingCopyCloser() { loader_.CloseWorkingCopy(); }
  WorkingCopyCloser(const WorkingCopyCloser&) = delete;
  WorkingCopyCloser& operator=(const WorkingCopyCloser&) = delete;

 private:
  DiskImageLoader& loader_;
};

}  // namespace

void SearchRun::Run() {
  MainWindowState& main = state_.main;
  WorkingCopyCloser closer(state_.loader);

  WDIR = main.WORK_DIR;
  WDIR_LN = static_cast<std::int64_t>(WDIR.size());
  state_.results.LISTENINIT();

  FINDFILES();

  std::vector<std::string> DLISTE;
  FINDDIR(main.WORK_DIR, "*.*", DLISTE);
  if (DLISTE.empty()) return;

  for (const std::string& folder : DLISTE) {
    main.WORK_DIR = WithTrailingSeparator(folder);
    main.LabelPcDirectory = WithoutLastCharacter(main.WORK_DIR);
    window_.ShowFolder(main.LabelPcDirectory);
    state_.images.PPUFFERCLEAR();
    main.PLIST_LN = state_.images.GETPCLISTE(main.WORK_DIR);
    if (main.PLIST_LN > 0) {
      ShowCurrentFolderList();
      FINDFILES();
    }
  }

  main.WORK_DIR = WDIR;
  main.LabelPcDirectory = WithoutLastCharacter(main.WORK_DIR);
  window_.ShowFolder(main.LabelPcDirectory);
  state_.images.PPUFFERCLEAR();
  main.PLIST_LN = state_.images.GETPCLISTE(main.WORK_DIR);
  ShowCurrentFolderList();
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
  for (std::size_t K = 0; K < images.size(); ++K) {
    window_.SelectListLine(static_cast<int>(K));
    if (images[K].SIZE > 0 && LADEIMAGE(images[K])) {
      IMG_NAME = ZKNORM(images[K].NAME);
      LESEVERZEICHNIS(images[K]);
      window_.ShowHitCount(ZKZAHL(state_.main.FUND));
      const ResultLists& results = state_.results;
      window_.EnableDisplayCommand(state_.main.FUND > 0 || !results.EXCLISTE.empty() ||
                                   !results.ERRLISTE.empty());
    }
  }
}

bool SearchRun::LADEIMAGE(const PFILES& image) {
  SUBDIR& root = state_.STAPEL[0];
  APUFFERCLEAR(root);
  DiskImageLoader& loader = state_.loader;
  const std::string& folder = state_.main.LabelPcDirectory;
  if (!loader.SEKFORMAT(folder, image.NAME, state_.results.ERRLISTE, window_, state_.language)) {
    return false;
  }
  loader.LESEPCFILE(folder, image.NAME, state_.folders.WorkingCopyPath(), window_);
  if (loader.state().IOSTA > 0) return false;
  // A sector length other than 128 or 256 (for example a 512-byte SpartaDOS X
  // image) holds no DOS 2 directory, just like a SpartaDOS disk.
  const std::int64_t sector_length = loader.state().SEK_LN;
  if (loader.state().SPARTA || (sector_length != 128 && sector_length != 256)) {
    state_.results.EXCLISTE.push_back(image.NAME);
    return false;
  }
  root.PFAD.clear();
  root.SECT = kRootDirectorySector;
  root.SIZE = kRootDirectorySectors;
  root.J_AKT = 0;
  if (!ATLISTE(root, loader)) {
    // The root directory lies beyond the end of the image.
    state_.results.ERRLISTE.push_back(image.NAME);
    return false;
  }
  ++state_.main.IMGCNT;
  return root.ALIST_LN > -1;
}

void SearchRun::LESEVERZEICHNIS(const PFILES& image) {
  std::vector<SUBDIR>& STAPEL = state_.STAPEL;
  ResultLists& results = state_.results;
  const std::string& SUCHTEXT = state_.main.SUCHTEXT;

  walked_sectors_.assign(std::size_t{1} << 16, false);  // a start sector has 16 bits
  walked_sectors_[kRootDirectorySector] = true;
  // The directories of a real disk occupy sectors of their own, so together
  // they never need more sectors than the working copy holds, nor more than the
  // 65535 a sector number can address. A damaged image whose sub-directories
  // overlap could otherwise make the walk re-read most of the image once per
  // directory, for time and hit lines that grow with the square of its size. A
  // sub-directory that finds this budget spent counts as unreadable.
  std::int64_t sectors_left =
      std::min<std::int64_t>(state_.loader.state().copy_length / 128, 65535);
  bool sub_directory_unreadable = false;
  int STX = 0;  // frame 0 holds the root directory that LADEIMAGE has read
  std::string name;

  while (STX >= 0) {
    SUBDIR& frame = STAPEL[static_cast<std::size_t>(STX)];
    const std::int32_t I_MAX = frame.ALIST_LN;
    std::int64_t I_AKT = frame.J_AKT;
    bool entered = false;
    while (I_AKT <= I_MAX) {
      const AFILES& entry = frame.ALISTE[static_cast<std::size_t>(I_AKT)];
      name = ENTFLEER(entry.NAME);
      if (VERGLNAMEN(SUCHTEXT, name)) {
        if (DRPFAD) {
          results.RLISTE.emplace_back();
          results.RLISTE.push_back(PFD);
          DRPFAD = false;
        }
        std::string& line = results.RLISTE.emplace_back();
        line.reserve(IMG_NAME.size() + frame.PFAD.size() + name.size() + 2);
        line.append(IMG_NAME).append(1, ':').append(frame.PFAD).append(1, ' ').append(name);
        ++state_.main.FUND;
      }
      // A sub-directory already walked in this image, or one deeper than the
      // stack reaches, is not entered: a damaged image can neither loop nor
      // make the walk visit one directory many times.
      if (IsSubDirectoryFlag(entry.ATTR) && STX + 1 < kStackFrames &&
          !walked_sectors_[entry.SECT]) {
        walked_sectors_[entry.SECT] = true;
        SUBDIR& child = STAPEL[static_cast<std::size_t>(STX) + 1];
        child.PFAD = frame.PFAD + " " + name;
        if (child.PFAD.size() > kPathLimit) child.PFAD.resize(kPathLimit);
        child.SECT = entry.SECT;
        child.SIZE = entry.SIZE;
        child.J_AKT = 0;
        if (ATLISTE(child, state_.loader, &sectors_left)) {
          frame.J_AKT = I_AKT + 1;
          ++STX;
          entered = true;
          break;
        }
        // A sub-directory outside the image is skipped; the walk goes on here.
        sub_directory_unreadable = true;
      }
      ++I_AKT;
    }
    if (!entered) --STX;
  }
  if (sub_directory_unreadable) results.ERRLISTE.push_back(image.NAME);
}

}  // namespace brenvik
