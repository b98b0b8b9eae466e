// A reader or the consumer that throws in the middle of a scan: the exception
// reaches the caller of Run only after every reader has ended, so nothing the
// readers use (the examiner, the scan's queues) is destroyed while they run.
// The sanitizer build runs these tests too, where a reader outliving its scan
// shows as a use after free.
#include "core/search/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/search/folder_search.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_boxes.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;
using testing::TempFolder;

constexpr int kImages = 40;
// The images up to this one are examined at once; the readers of the later
// ones can be held (see Examiner).
constexpr const char* kLastQuickImage = "D03.ATR";
// Longest a reader is held, or waits for the others.
constexpr std::chrono::seconds kLongestWait(2);

std::string ImageName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "D%02d.ATR", i);
  return name;
}

// kImages images, four in each folder: the top folder and SUB0, SUB1, ...
// Readers take a folder's images as one run, so the quick images of the top
// folder and the held ones below are read by different readers.
void WriteImages(const TempFolder& tree) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("GAME", "COM");
  for (int i = 0; i < kImages; ++i) {
    const std::string folder = i < 4 ? "" : "SUB" + std::to_string(i / 4 - 1) + "/";
    tree.Write(folder + ImageName(i), disk.Atr());
  }
}

// Waits until DONE holds or kLongestWait has passed.
template <typename Condition>
void WaitUntil(Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + kLongestWait;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The readers inside the examiner, and those of them held.
struct Readers {
  std::atomic<int> running{0};
  std::atomic<int> held{0};
};

// An examiner that counts the readers inside it. With HOLD, the readers of
// the images after kLastQuickImage stay inside until the scan stops them (at
// most kLongestWait), so that they are still at work when the scan ends by
// an exception. The reader of FAILING (none when empty) throws once two
// readers are held. A held reader reads its copy of FAILING after the wait:
// freed under it, the sanitizer reports it.
Scan::ImageExaminer Examiner(Readers& readers, std::string failing, bool hold) {
  return [&readers, failing, hold](const FolderHandle& folder, const PFILES& image,
                                   std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
    struct Inside {
      explicit Inside(std::atomic<int>& counter) : n(counter) { ++n; }
      ~Inside() { --n; }
      std::atomic<int>& n;
    } inside(readers.running);
    if (hold && image.NAME > std::string(kLastQuickImage)) {
      Inside held(readers.held);
      WaitUntil([stop] { return stop->load(); });
    }
    if (image.NAME == failing) {
      WaitUntil([&readers] { return readers.held.load() >= 2; });
      throw std::runtime_error("reader failed");
    }
    ExamineImageFile(folder, image, out, stop);
  };
}

// Keeps the names of the images handed on. THROW_AT, when not negative, is
// the record on which it throws (from 0), once two readers are held.
class NameConsumer : public ScanConsumer {
 public:
  NameConsumer(Readers& readers, int throw_at) : readers_(readers), throw_at_(throw_at) {}
  void FolderReached(std::size_t, const std::string&, const std::vector<PFILES>&) override {}
  void RecordReady(ImageRecord record) override {
    if (static_cast<int>(names.size()) == throw_at_) {
      WaitUntil([this] { return readers_.held.load() >= 2; });
      throw std::runtime_error("consumer failed");
    }
    names.push_back(record.identity.file_name);
  }
  std::vector<std::string> names;

 private:
  Readers& readers_;
  int throw_at_;
};

std::shared_ptr<const FolderHandle> OpenTop(const TempFolder& tree) {
  int error = 0;
  auto top = FolderHandle::Open(tree.Folder(), &error);
  EXPECT_NE(top, nullptr) << error;
  return top;
}

TEST(ScanFailure, AThrowingReaderEndsTheRunAfterEveryOtherReader) {
  TempFolder tree;
  WriteImages(tree);
  Readers readers;
  auto scan = std::make_unique<Scan>(OpenTop(tree), 8);
  scan->set_examiner(Examiner(readers, kLastQuickImage, true));
  NameConsumer consumer(readers, -1);
  try {
    scan->Run(consumer);
    ADD_FAILURE() << "the reader's exception did not reach the caller";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "reader failed");
  }
  EXPECT_EQ(readers.running.load(), 0) << "readers still at work after Run ended";
  // The images before the failing one were handed on, in order.
  EXPECT_EQ(consumer.names, (std::vector<std::string>{"D00.ATR", "D01.ATR", "D02.ATR"}));

  // The same scan runs again in full once the reader no longer fails.
  scan->set_examiner(Examiner(readers, "", false));
  NameConsumer again(readers, -1);
  scan->Run(again);
  EXPECT_EQ(again.names.size(), static_cast<std::size_t>(kImages));
  scan.reset();
  EXPECT_EQ(readers.running.load(), 0);
}

TEST(ScanFailure, AThrowingConsumerEndsTheRunAfterEveryReader) {
  TempFolder tree;
  WriteImages(tree);
  Readers readers;
  auto scan = std::make_unique<Scan>(OpenTop(tree), 8);
  scan->set_examiner(Examiner(readers, "", true));
  NameConsumer consumer(readers, 3);
  EXPECT_THROW(scan->Run(consumer), std::runtime_error);
  EXPECT_EQ(readers.running.load(), 0) << "readers still at work after Run ended";
  EXPECT_EQ(consumer.names.size(), 3u);
  scan.reset();
}

// The whole search passes the reader's exception on to its caller (the main
// window's worker catches it there), its readers ended.
TEST(ScanFailure, TheSearchPassesAReadersExceptionOn) {
  TempFolder tree;
  WriteImages(tree);
  Language language;
  language.INITSPRACHEN();
  language.SPRACHEWAEHLEN();
  testing::RecordingBoxes boxes;
  Readers readers;
  EXPECT_THROW(SearchFolder(tree.Folder(), "*.*", language, boxes, nullptr, 8,
                            Examiner(readers, kLastQuickImage, true)),
               std::runtime_error);
  EXPECT_EQ(readers.running.load(), 0);
}

// A reader held on the first image of the report (a read the share answers
// late) keeps neither the other readers idle nor the folders after it
// unread: readers that finish go on with the next images, folders ahead.
TEST(ScanReadAhead, ASlowFirstImageDoesNotHoldTheOtherReadersBack) {
  constexpr int kFolders = 30;
  constexpr int kOthersWanted = 12;  // more than the readers, and than four folders
  TempFolder tree;
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("GAME", "COM");
  for (int i = 0; i < kFolders; ++i) tree.Write("SUB" + std::to_string(i) + "/" + ImageName(i), disk.Atr());
  Readers unused;
  NameConsumer in_order(unused, -1);
  Scan(OpenTop(tree), 4).Run(in_order);
  ASSERT_EQ(in_order.names.size(), static_cast<std::size_t>(kFolders));
  const std::string first = in_order.names.front();

  std::atomic<int> others_examined{0};
  std::atomic<int> others_seen_by_first{-1};
  Scan scan(OpenTop(tree), 4);
  scan.set_examiner([&](const FolderHandle& folder, const PFILES& image,
                        std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
    if (image.NAME == first) {
      WaitUntil([&] { return others_examined.load() >= kOthersWanted; });
      others_seen_by_first = others_examined.load();
    }
    ExamineImageFile(folder, image, out, stop);
    if (image.NAME != first) ++others_examined;
  });
  NameConsumer consumer(unused, -1);
  scan.Run(consumer);
  EXPECT_GE(others_seen_by_first.load(), kOthersWanted);
  EXPECT_EQ(consumer.names, in_order.names) << "the order of the report changed";
}

// How long the next runs are after a run that took so long (wall) and kept
// its core so busy (cpu). A short run that waited must not flip the length:
// on a cold cache short runs take about a millisecond, and flipping to long
// runs there left most readers idle behind the first one.
TEST(ScanReadAhead, TheRunLengthFollowsWhetherReadsBlock) {
  constexpr std::int64_t kMs = 1000000;
  const std::size_t kLong = Scan::kImagesPerRun;
  const std::size_t kShort = Scan::kImagesPerRunWhileBlocked;
  struct Case {
    const char* what;
    std::size_t before;
    std::int64_t wall_ns, cpu_ns;
    std::size_t after;
  } cases[] = {
      {"a warm run stays long", kLong, kMs / 10, kMs / 10, kLong},
      {"a short warm run makes them long", kShort, kMs / 20, kMs / 20, kLong},
      {"a long run that waited makes them short", kLong, 12 * kMs, 3 * kMs, kShort},
      {"a short run that waited keeps them short", kShort, kMs * 14 / 10, kMs * 3 / 10, kShort},
      {"a short run that waited keeps them long", kLong, kMs, kMs / 10, kLong},
      {"a run that took no time says the reads came at once", kShort, 0, 0, kLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan::RunLengthAfter(c.before, c.wall_ns, c.cpu_ns), c.after) << c.what;
  }
}

// Warm runs go on one a core, runs that wait for their reads one a reader,
// however few the cores: a share needs many requests in flight even on two.
TEST(ScanReadAhead, RunsGoOnOneACoreWhileWarmAndOneAReaderWhileBlocked) {
  const std::size_t kLong = Scan::kImagesPerRun;
  const std::size_t kShort = Scan::kImagesPerRunWhileBlocked;
  struct Case {
    std::size_t run_length, readers, cores, runs;
  } cases[] = {
      {kLong, 16, 2, 2}, {kLong, 16, 15, 15}, {kLong, 4, 15, 4}, {kLong, 16, 0, 1},
      {kShort, 16, 2, 16}, {kShort, 16, 64, 16}, {kShort, 0, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan::RunsAtOnce(c.run_length, c.readers, c.cores), c.runs)
        << c.run_length << " images a run, " << c.readers << " readers, " << c.cores << " cores";
  }

  // On one core, reads that block (2 ms each) still reach the eight readers.
  TempFolder tree;
  for (int i = 0; i < 160; ++i) tree.Write("SUB" + std::to_string(i / 40) + "/" + ImageName(i), {0x96});
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  Scan scan(OpenTop(tree), 8);
  scan.set_cores(1);
  scan.set_examiner([&](const FolderHandle&, const PFILES&, std::vector<ImageRecord>& out,
                        const std::atomic<bool>*) {
    const int now = ++inside;
    int most = most_inside.load();
    while (now > most && !most_inside.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    out.emplace_back();
    --inside;
  });
  Readers unused;
  NameConsumer consumer(unused, -1);
  scan.Run(consumer);
  EXPECT_EQ(consumer.names.size(), 160u);
  EXPECT_EQ(most_inside.load(), 8);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every folder reached with its list (and the sizes shown), and every
// record, in order.
class ListRecorder : public ScanConsumer {
 public:
  explicit ListRecorder(bool shows_sizes) : shows_sizes_(shows_sizes) {}
  void FolderReached(std::size_t, const std::string& path, const std::vector<PFILES>& images) override {
    seen.push_back("folder " + path);
    for (const PFILES& image : images) {
      seen.push_back("  " + image.NAME + " " + std::to_string(image.SIZE));
      listed.push_back({path, image});
    }
  }
  void RecordReady(ImageRecord record) override {
    seen.push_back("record " + record.identity.folder + record.identity.file_name + " " +
                   std::to_string(record.entries.size()));
  }
  bool ShowsListSizes() const override { return shows_sizes_; }
  std::vector<std::string> seen;
  std::vector<std::pair<std::string, PFILES>> listed;

 private:
  bool shows_sizes_;
};

// A folder is read as soon as it is found: the images of EARLY are read while
// the listing of LATE, found beside it, is held (until one of them has been
// read, at most kLongestWait). What the consumer sees stays as with no
// listing held, and a consumer that shows the sizes gets each file's size
// (0 for an empty file).
TEST(ScanReadAhead, FirstFoldersAreReadWhileLaterOnesAreStillListed) {
  TempFolder tree;
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("GAME", "COM");
  for (const char* folder : {"EARLY/", "LATE/", "LATE/IN/", "MORE/"}) {
    for (int i = 0; i < 3; ++i) tree.Write(folder + ImageName(i), disk.Atr());
  }
  tree.Write("EARLY/EMPTY.ATR", {});
  tree.Write("TOP.ATR", disk.Atr());
  for (const bool shows_sizes : {false, true}) {
    ListRecorder unheld(shows_sizes);
    Scan(OpenTop(tree), 4).Run(unheld);

    std::atomic<bool> early_read{false};
    std::atomic<bool> late_held_until_then{false};
    Scan scan(OpenTop(tree), 4);
    scan.set_folder_lister([&](const FolderHandle& folder, SizesWanted sizes, const std::atomic<bool>* stop) {
      if (EndsWith(folder.path(), "/LATE/")) {
        WaitUntil([&] { return early_read.load(); });
        late_held_until_then = early_read.load();
      }
      return ListFolder(folder, sizes, stop);
    });
    scan.set_examiner([&](const FolderHandle& folder, const PFILES& image, std::vector<ImageRecord>& out,
                          const std::atomic<bool>* stop) {
      if (EndsWith(folder.path(), "/EARLY/")) early_read = true;
      ExamineImageFile(folder, image, out, stop);
    });
    ListRecorder held(shows_sizes);
    scan.Run(held);
    EXPECT_TRUE(late_held_until_then.load()) << "EARLY was not read before LATE was listed";
    EXPECT_EQ(held.seen, unheld.seen) << (shows_sizes ? "with" : "without") << " sizes";
    EXPECT_EQ(std::count_if(held.seen.begin(), held.seen.end(),
                            [](const std::string& line) { return line.rfind("record ", 0) == 0; }),
              13);
    if (!shows_sizes) continue;
    for (const auto& [path, image] : held.listed) {
      if (image.NAME.front() == '[') continue;  // a folder
      EXPECT_EQ(image.SIZE, static_cast<std::int64_t>(std::filesystem::file_size(path + image.NAME)))
          << path << image.NAME;
    }
  }
}

// A tree of more images than the scan keeps listed: the folders whose lists
// it let go are listed again when reached, and the consumer sees the same
// folders, lists and records in the same order as with every list kept.
TEST(ScanReadAhead, FoldersWhoseListsWereLetGoAreListedAgain) {
  TempFolder tree;
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("GAME", "COM");
  for (int i = 0; i < 12; ++i) {
    const std::string folder = "SUB" + std::to_string(i % 4) + "/IN" + std::to_string(i) + "/";
    for (int k = 0; k < 3; ++k) tree.Write(folder + ImageName(i * 3 + k), disk.Atr());
    tree.Write(folder + "EMPTY.ATR", {});
  }
  // Every folder reached with its list, and every record, in order.
  class Recorder : public ScanConsumer {
   public:
    void FolderReached(std::size_t, const std::string& path,
                       const std::vector<PFILES>& images) override {
      seen.push_back("folder " + path);
      for (const PFILES& image : images) seen.push_back("  " + image.NAME);
    }
    void RecordReady(ImageRecord record) override {
      seen.push_back("record " + record.identity.file_name + " " +
                     std::to_string(record.entries.size()));
    }
    std::vector<std::string> seen;
  };
  Recorder all_kept;
  Scan(OpenTop(tree), 4).Run(all_kept);
  for (const std::size_t kept : {std::size_t{0}, std::size_t{5}}) {
    Recorder few_kept;
    Scan scan(OpenTop(tree), 4);
    scan.set_images_kept(kept);
    scan.Run(few_kept);
    EXPECT_EQ(few_kept.seen, all_kept.seen) << kept << " images kept";
  }
  EXPECT_EQ(std::count_if(all_kept.seen.begin(), all_kept.seen.end(),
                          [](const std::string& line) { return line.rfind("record ", 0) == 0; }),
            36);
}

}  // namespace
}  // namespace brenvik
