// One search over the work folder and every folder below it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/search/error_box.h"
#include "core/search/reader_pool.h"
#include "core/search/scan.h"
#include "core/search/search_report.h"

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

// Takes each image's record after the report has taken it, on the run's
// thread and in the report's order: the main window's hit list collects its
// rows this way. HITS is the number of hit lines the report wrote for the
// record (0 when none of its entries matched, all of them when every one did).
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void TakeRecord(ImageRecord record, std::int64_t hits) = 0;
};

// One search of the main window over its work folder and every folder below
// it: the scan's records become the report's lists, and the window follows
// the search from folder to folder.
class SearchRun : public ScanConsumer {
 public:
  // CANCEL, when given, may be set from any thread to stop the search; the
  // readers then stop within a few milliseconds. THREADS readers open and walk
  // the next images ahead of the run.
  SearchRun(ProgramState& state, SearchRunWindow& window,
            const std::atomic<bool>* cancel = nullptr,
            std::size_t threads = ReaderPool::kDefaultThreads);
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Searches state.main.WORK_DIR and every folder below it for
  // state.main.SUCHTEXT (completed and upper-cased, not empty), filling the
  // three result lists anew. Every window call and every change of STATE
  // happens on the calling thread, in list order. A cancelled run keeps what
  // it found and returns to WORK_DIR.
  void Run();

  // True when the last Run ended because it was cancelled.
  bool cancelled() const { return cancelled_; }
  // True when the last Run met every image below the work folder: it was
  // not cancelled and the work folder could be opened.
  bool searched_whole() const { return top_opened_ && !cancelled_; }

  void set_examiner(Scan::ImageExaminer examiner) { examiner_ = std::move(examiner); }
  // SINK, when set, gets every record after the report; it leaves the report
  // as it is.
  void set_record_sink(RecordSink* sink) { record_sink_ = sink; }

  void FolderReached(std::size_t index, const std::string& path,
                     const std::vector<PFILES>& images) override;
  void ListEntryReached(std::size_t k) override;
  void RecordReady(ImageRecord record) override;
  // The main window's list box shows each folder's image list with its sizes.
  bool ShowsListSizes() const override { return true; }

 private:
  void ShowCurrentFolderList();

  ProgramState& state_;
  SearchRunWindow& window_;
  const std::atomic<bool>* cancel_;
  std::size_t threads_;
  Scan::ImageExaminer examiner_;
  RecordSink* record_sink_ = nullptr;
  bool cancelled_ = false;
  bool top_opened_ = false;
  bool folder_below_reached_ = false;
  std::string WDIR;
  std::unique_ptr<SearchReport> report_;
};

}  // namespace brenvik
