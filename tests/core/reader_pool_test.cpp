// The readers that work ahead of the search: results in list order whatever
// order they finish in, searches side by side, and a stop that ends them fast.
#include "core/search/reader_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/folders/enter_folder.h"
#include "core/program_state.h"
#include "core/search/folder_search.h"
#include "core/search/report_lines.h"
#include "core/search/search_progress.h"
#include "core/search/search_run.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_boxes.h"
#include "tests/helpers/recording_window.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::DiskImageBuilder;
using testing::TempFolder;
using Clock = std::chrono::steady_clock;

int ThreadsOfThisProcess() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(ReaderPool, ResultsArriveInSubmissionOrderWhateverOrderTheyFinishIn) {
  ReaderPool pool(8);
  std::vector<std::future<int>> results;
  for (int i = 0; i < 64; ++i) {
    results.push_back(pool.Submit<int>([i] {
      std::this_thread::sleep_for(std::chrono::microseconds((64 - i) * 50));
      return i * i;
    }));
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
}

TEST(ReaderPool, StopDropsQueuedTasksAndTheirWaitersWakeUp) {
  ReaderPool pool(1);
  std::atomic<bool> started{false};
  std::future<int> running = pool.Submit<int>([&pool, &started] {
    started.store(true);
    while (!pool.stop_flag().load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  });
  std::future<int> queued = pool.Submit<int>([] { return 2; });
  while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = Clock::now();
  pool.Stop();
  EXPECT_EQ(running.get(), 1);
  EXPECT_THROW(queued.get(), std::future_error);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

// Starts COUNT readers, then fails as the system does when it has no thread
// (or no memory for a stack) left.
ReaderPool::ThreadStarter FailingAfter(int count, std::atomic<int>& started) {
  return [count, &started](std::function<void()> body) {
    if (started.load() >= count) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    ++started;
    return std::thread(std::move(body));
  };
}

TEST(ReaderPool, ReadersThatCannotStartAreDoneWithout) {
  std::atomic<int> started{0};
  ReaderPool pool(16, FailingAfter(3, started));
  std::vector<std::future<int>> results;
  for (int i = 0; i < 64; ++i) {
    results.push_back(pool.Submit<int>([i] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return i;
    }));
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i);
  EXPECT_EQ(pool.started_threads(), 3u);
}

// With no reader at all, each task runs on the consumer's thread as it is
// submitted: its result is there when Submit returns.
TEST(ReaderPool, WithNoReaderTheTasksRunOnTheConsumersThread) {
  std::atomic<int> started{0};
  ReaderPool pool(16, FailingAfter(0, started));
  const std::thread::id consumer = std::this_thread::get_id();
  std::vector<std::future<bool>> results;
  for (int i = 0; i < 10; ++i) {
    results.push_back(pool.Submit<bool>([consumer] { return std::this_thread::get_id() == consumer; }));
    EXPECT_EQ(results.back().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  }
  for (auto& result : results) EXPECT_TRUE(result.get());
  EXPECT_EQ(pool.started_threads(), 0u);
  pool.Stop();
  EXPECT_THROW(pool.Submit<int>([] { return 1; }).get(), std::future_error);
}

// A tree of FOLDERS folders with IMAGES_PER_FOLDER images each, every image
// holding one file named after its folder and place.
void WriteTree(TempFolder& tree, int folders, int images_per_folder) {
  for (int f = 0; f < folders; ++f) {
    const std::string folder = "F" + std::to_string(f);
    tree.MakeFolder(folder);
    for (int i = 0; i < images_per_folder; ++i) {
      DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
      disk.RootFile("F" + std::to_string(f) + "I" + std::to_string(i), "COM");
      tree.Write(folder + "/D" + std::to_string(i) + ".ATR", disk.Atr());
    }
  }
}

// The text tables in their first language, German.
const Language& German() {
  static const Language language = [] {
    Language made;
    made.INITSPRACHEN();
    made.SPRACHEWAEHLEN();
    return made;
  }();
  return language;
}

// A search of ROOT for "*.*" without a window, its boxes kept in BOXES.
FolderSearchResult SearchAll(const std::string& root, testing::RecordingBoxes& boxes,
                             std::size_t readers = ReaderPool::kDefaultThreads) {
  return SearchFolder(root, "*.*", German(), boxes, nullptr, readers);
}

// The main window's search of ROOT for "*.*", the window showing ROOT.
struct WindowSearchOf {
  explicit WindowSearchOf(const std::string& root) {
    state.language = German();
    state.main.SUCHTEXT = "*.*";
    EnterFolder(state.main, state.images, root);
  }
  ProgramState state;
};

TEST(ParallelSearch, TwoSearchesAtOnceFromOneStartFolderEachFindTheirOwn) {
  TempFolder first;
  TempFolder second;
  WriteTree(first, 6, 20);
  WriteTree(second, 3, 30);
  testing::RecordingBoxes boxes_alone;
  const FolderSearchResult alone = SearchAll(first.Folder(), boxes_alone);
  ASSERT_EQ(alone.FUND, 120);

  testing::RecordingBoxes boxes_a;
  testing::RecordingBoxes boxes_b;
  FolderSearchResult b;
  std::thread other([&] { b = SearchAll(second.Folder(), boxes_b); });
  const FolderSearchResult a = SearchAll(first.Folder(), boxes_a);
  other.join();
  EXPECT_EQ(a.results.RLISTE, alone.results.RLISTE);
  EXPECT_EQ(a.IMGCNT, 120);
  EXPECT_EQ(b.FUND, 90);
  for (std::string_view line : b.results.RLISTE) {
    EXPECT_EQ(line.find("F3I"), std::string::npos) << line;  // only the first tree has F3..F5
  }
}

TEST(ParallelSearch, OneReaderAndManyGiveTheSameReport) {
  TempFolder tree;
  WriteTree(tree, 4, 10);
  tree.Write("F1/BAD.ATR", testing::Bytes(100, 0x11));  // an error box in the middle
  testing::RecordingBoxes one_boxes;
  const FolderSearchResult one = SearchAll(tree.Folder(), one_boxes, 1);
  testing::RecordingBoxes many_boxes;
  const FolderSearchResult many = SearchAll(tree.Folder(), many_boxes, 16);
  EXPECT_EQ(one.results.RLISTE, many.results.RLISTE);
  EXPECT_EQ(one.results.ERRLISTE, many.results.ERRLISTE);
  EXPECT_EQ(one_boxes.errors, many_boxes.errors);
  EXPECT_EQ(one_boxes.errors.size(), 1u);
}

// Cancels the search when the list line of the third folder is selected.
class CancellingWindow : public testing::RecordingWindow {
 public:
  explicit CancellingWindow(std::atomic<bool>& cancel) : cancel_(cancel) {}
  void ShowFolder(const std::string& label) override {
    RecordingWindow::ShowFolder(label);
    if (folders.size() == 3) {
      cancel_.store(true);
      cancelled_at = Clock::now();
    }
  }
  Clock::time_point cancelled_at;

 private:
  std::atomic<bool>& cancel_;
};

TEST(ParallelSearch, ACancelledSearchStopsItsReadersAndKeepsWhatItFound) {
  TempFolder tree;
  WriteTree(tree, 8, 25);
  {
    // A first pool lets run-time helpers (a sanitizer's own thread) start
    // before the threads are counted.
    ReaderPool warm_up(1);
    warm_up.Submit<int>([] { return 0; }).get();
  }
  const int threads_before = ThreadsOfThisProcess();
  std::atomic<bool> cancel{false};
  WindowSearchOf search(tree.Folder());
  CancellingWindow window(cancel);
  SearchRun run(search.state, window, &cancel);
  run.Run();
  const auto stopped_after = Clock::now() - window.cancelled_at;
  EXPECT_TRUE(run.cancelled());
  EXPECT_LT(stopped_after, std::chrono::milliseconds(100));
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  // Two folders were searched completely before the cancel; the run is back
  // in the start folder.
  EXPECT_GE(search.state.main.FUND, 50);
  EXPECT_LT(search.state.main.FUND, 200);
  EXPECT_EQ(search.state.main.WORK_DIR, tree.Folder());
  EXPECT_EQ(window.folders.back(), tree.Folder().substr(0, tree.Folder().size() - 1));
}

TEST(ParallelSearch, AHugeSparseImageIsSearchedQuicklyWithoutWritingAnything) {
  TempFolder tree;
  TempFolder home;
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("SPARSE", "COM");
  const fs::path image = tree.Write("HUGE.ATR", disk.Atr());
  fs::resize_file(image, std::uintmax_t{16} << 30);  // 16 GiB, holes after the first sectors
  const fs::path cwd = fs::current_path();
  fs::current_path(home.path());
  const auto start = Clock::now();
  testing::RecordingBoxes boxes;
  const FolderSearchResult search = SearchAll(tree.Folder(), boxes);
  const auto took = Clock::now() - start;
  fs::current_path(cwd);
  EXPECT_EQ(search.FUND, 1);
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::is_empty(home.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.path()), fs::directory_iterator()), 1);
}

TEST(ParallelSearch, ACancelledSearchSaysSoInItsReportsFirstLine) {
  TempFolder tree;
  WriteTree(tree, 4, 5);
  std::atomic<bool> cancel{false};
  // A reader that sets the cancel flag, so that the cancel lands in the middle of the run.
  const auto cancelling_examiner = [&cancel](const FolderHandle& folder, const PFILES& image,
                                             std::vector<ImageRecord>& out,
                                             const std::atomic<bool>* stop) {
    ExamineImageFile(folder, image, out, stop);
    if (image.NAME == "D2.ATR") cancel.store(true);
  };
  testing::RecordingBoxes boxes;
  FolderSearchResult search = SearchFolder(tree.Folder(), "*.*", German(), boxes, &cancel,
                                           ReaderPool::kDefaultThreads, cancelling_examiner);
  ASSERT_TRUE(search.cancelled);
  EXPECT_TRUE(search.results.cancelled);
  const std::vector<std::string> report =
      ZEILEN(search.results, search.IMGCNT, search.FUND, "*.*", tree.Folder(), German());
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "Suche abgebrochen");
  EXPECT_EQ(report[1], "Gesucht wurde:      *.*");
  search.results.LISTENINIT();
  EXPECT_FALSE(search.results.cancelled);
}

// The recorder hands the window what changed, and each list only once.
TEST(SearchProgressRecorder, TakesWhatChangedSinceTheLastTake) {
  std::vector<std::string> boxes;
  SearchProgressRecorder recorder(
      [&boxes](const std::string& path, const std::string& message) { boxes.push_back(path + ": " + message); });
  recorder.ShowFolder("/a");
  recorder.ShowImageList({"X.ATR", "Y.ATR"});
  recorder.SelectListLine(1);
  recorder.ShowHitCount("3");
  SearchProgress first = recorder.Take();
  EXPECT_TRUE(first.folder_changed);
  EXPECT_TRUE(first.list_changed);
  EXPECT_EQ(first.list_lines, (std::vector<std::string>{"X.ATR", "Y.ATR"}));
  EXPECT_EQ(first.selected, 1);
  EXPECT_EQ(first.hit_count, "3");
  SearchProgress second = recorder.Take();
  EXPECT_FALSE(second.folder_changed);
  EXPECT_FALSE(second.list_changed);
  EXPECT_TRUE(second.list_lines.empty());
  EXPECT_EQ(second.selected, 1);
  recorder.ShowErrorAndWait("/a/X.ATR", "unknown size");
  EXPECT_EQ(boxes, std::vector<std::string>{"/a/X.ATR: unknown size"});
}

}  // namespace
}  // namespace brenvik
