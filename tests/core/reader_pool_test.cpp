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

#include "core/program_state.h"
#include "core/search/report_lines.h"
#include "core/search/search_progress.h"
#include "core/search/search_run.h"
#include "core/text/file_names.h"
#include "tests/helpers/disk_image_builder.h"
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

struct SearchOf {
  explicit SearchOf(const std::string& root) {
    state.language.INITSPRACHEN();
    state.language.SPRACHEWAEHLEN();
    state.main.WORK_DIR = root;
    state.main.LabelPcDirectory = root.substr(0, root.size() - 1);
    state.main.SUCHTEXT = "*.*";
    state.main.PLIST_LN = state.images.GETPCLISTE(root);
  }
  ProgramState state;
  testing::RecordingWindow window;
};

TEST(ParallelSearch, TwoSearchesAtOnceFromOneStartFolderEachFindTheirOwn) {
  TempFolder first;
  TempFolder second;
  WriteTree(first, 6, 20);
  WriteTree(second, 3, 30);
  SearchOf alone(first.Folder());
  SearchRun(alone.state, alone.window).Run();
  ASSERT_EQ(alone.state.main.FUND, 120);

  SearchOf a(first.Folder());
  SearchOf b(second.Folder());
  std::thread other([&b] { SearchRun(b.state, b.window).Run(); });
  SearchRun(a.state, a.window).Run();
  other.join();
  EXPECT_EQ(a.state.results.RLISTE, alone.state.results.RLISTE);
  EXPECT_EQ(a.state.main.IMGCNT, 120);
  EXPECT_EQ(b.state.main.FUND, 90);
  for (const std::string& line : b.state.results.RLISTE) {
    EXPECT_EQ(line.find("F3I"), std::string::npos) << line;  // only the first tree has F3..F5
  }
}

TEST(ParallelSearch, OneReaderAndManyGiveTheSameReport) {
  TempFolder tree;
  WriteTree(tree, 4, 10);
  tree.Write("F1/BAD.ATR", testing::Bytes(100, 0x11));  // an error box in the middle
  SearchOf one(tree.Folder());
  SearchRun(one.state, one.window, nullptr, 1).Run();
  SearchOf many(tree.Folder());
  SearchRun(many.state, many.window, nullptr, 16).Run();
  EXPECT_EQ(one.state.results.RLISTE, many.state.results.RLISTE);
  EXPECT_EQ(one.state.results.ERRLISTE, many.state.results.ERRLISTE);
  EXPECT_EQ(one.window.errors, many.window.errors);
  EXPECT_EQ(one.window.errors.size(), 1u);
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
  SearchOf search(tree.Folder());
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
  SearchOf search(tree.Folder());
  SearchRun(search.state, search.window).Run();
  const auto took = Clock::now() - start;
  fs::current_path(cwd);
  EXPECT_EQ(search.state.main.FUND, 1);
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_TRUE(fs::is_empty(home.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.path()), fs::directory_iterator()), 1);
}

TEST(ParallelSearch, ACancelledSearchSaysSoInItsReportsFirstLine) {
  TempFolder tree;
  WriteTree(tree, 4, 5);
  std::atomic<bool> cancel{false};
  SearchOf search(tree.Folder());
  SearchRun run(search.state, search.window, &cancel);
  // A slow reader, so that the cancel lands in the middle of the run.
  run.set_examiner([&cancel](const FolderHandle& folder, const PFILES& image,
                             std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
    ExamineImageFile(folder, image, out, stop);
    if (image.NAME == "D2.ATR") cancel.store(true);
  });
  run.Run();
  ASSERT_TRUE(run.cancelled());
  EXPECT_TRUE(search.state.results.cancelled);
  const std::vector<std::string> report =
      ZEILEN(search.state.results, search.state.main.IMGCNT, search.state.main.FUND, "*.*",
             search.state.main.WORK_DIR, search.state.language);
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "Suche abgebrochen");
  EXPECT_EQ(report[1], "Gesucht wurde:      *.*");
  search.state.results.LISTENINIT();
  EXPECT_FALSE(search.state.results.cancelled);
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
