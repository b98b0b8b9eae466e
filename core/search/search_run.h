// One search over the work folder and every folder below it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/program_state.h"
#include "core/search/error_box.h"
#include "core/search/image_outcome.h"
#include "core/search/reader_pool.h"

namespace brenvik {

// What the search needs from the main window while it runs.
class SearchRunWindow : public ErrorBox {
 public:
  // LabelPcDirectory: the folder being searched.
  virtual void ShowFolder(const std::string& label) = 0;
  // Replaces the list box's lines by the image list of the folder being searched.
  virtual void ShowImageList(const std::vector<std::string>& lines) = 0;
  // Selects a line of the list box (and gives it the keyboard focus).
  virtual void SelectListLine(int index) = 0;
  // LabelResult: the running hit count.
  virtual void ShowHitCount(const std::string& count) = 0;
  // Enables or disables the display command (menu item and tool button).
  virtual void EnableDisplayCommand(bool enabled) = 0;
};

// A window for a search without a screen (the command line, the fuzzer):
// nothing is displayed; only the messages are left to the subclass.
class HeadlessSearchWindow : public SearchRunWindow {
 public:
  void ShowFolder(const std::string&) override {}
  void ShowImageList(const std::vector<std::string>&) override {}
  void SelectListLine(int) override {}
  void ShowHitCount(const std::string&) override {}
  void EnableDisplayCommand(bool) override {}
};

class SearchRun {
 public:
  // CANCEL, when given, may be set from any thread to stop the search; the
  // readers then stop within a few milliseconds. THREADS readers open and walk
  // the next images ahead of the run.
  SearchRun(ProgramState& state, SearchRunWindow& window,
            const std::atomic<bool>* cancel = nullptr,
            std::size_t threads = ReaderPool::kDefaultThreads);
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Searches state.main.WORK_DIR and every folder below it for
  // state.main.SUCHTEXT (completed and upper-cased, not empty), filling the
  // three result lists anew. The image list must describe WORK_DIR. Every
  // window call and every change of STATE happens on the calling thread, in
  // list order. A cancelled run keeps what it found and returns to WORK_DIR.
  void Run();

  // True when the last Run ended because it was cancelled.
  bool cancelled() const { return cancelled_; }

  // How a reader examines one image file; ExamineImageFile unless a test
  // puts a slow or counting one in its place. Called on the reader threads.
  using ImageExaminer = std::function<void(const FolderHandle& folder, const PFILES& image,
                                           std::vector<ImageOutcome>& out,
                                           const std::atomic<bool>* stop)>;
  void set_examiner(ImageExaminer examiner) { examiner_ = std::move(examiner); }

  // Images opened and walked ahead of the run at most.
  static constexpr std::size_t kImagesInFlight = 32;
  // Folder listings read ahead at most.
  static constexpr std::size_t kListingsAhead = 4;

 private:
  // A folder's image list with the open folder its images are read from;
  // no folder and no images when it could not be opened (gone meanwhile).
  struct ListedFolder {
    std::shared_ptr<const FolderHandle> folder;
    std::vector<PFILES> images;
  };
  struct FolderPlan {
    std::string folder;  // ending in the separator
    std::shared_ptr<const FolderRoute> route;  // null for the work folder itself
    std::shared_future<ListedFolder> listing;
    bool listing_submitted = false;
  };
  struct ImageInFlight {
    std::size_t folder_index;
    std::size_t image_index;
    std::future<std::vector<ImageOutcome>> outcomes;
  };

  void FINDFILES(std::size_t folder_index);
  // Starts listings and images ahead, up to the bounds, without waiting.
  void ReadAhead();
  // Waits for FUTURE; false when the run was cancelled meanwhile.
  template <typename Future>
  bool WaitFor(Future& future);
  bool CancelRequested();
  // Turns one image's outcome into list lines, counts and message boxes.
  void TakeOutcome(const ImageOutcome& outcome);
  void LESEVERZEICHNIS(const ImageOutcome& outcome);
  void ShowCurrentFolderList();

  ProgramState& state_;
  SearchRunWindow& window_;
  const std::atomic<bool>* cancel_;
  std::size_t threads_;
  std::unique_ptr<ReaderPool> pool_;
  ImageExaminer examiner_;
  bool cancelled_ = false;

  std::vector<FolderPlan> plans_;
  std::deque<ImageInFlight> in_flight_;
  std::size_t next_folder_ = 0;  // where ReadAhead goes on: folder and image
  std::size_t next_image_ = 0;
  std::size_t folder_being_searched_ = 0;

  std::string WDIR;
  std::int64_t WDIR_LN = 0;
  std::string PFD;
  bool DRPFAD = true;
  std::string IMG_NAME;
};

}  // namespace brenvik
