// A reader or the consumer that throws in the middle of a scan: the exception
// reaches the caller of Run only after every reader has ended, so nothing the
// readers use (the examiner, the scan's queues) is destroyed while they run.
// The sanitizer build runs these tests too, where a reader outliving its scan
// shows as a use after free.
#include "core/search/scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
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
// The image whose reader throws; the readers of the images after it are
// still at work when the scan takes its result.
constexpr const char* kFailingImage = "D03.ATR";

std::string ImageName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "D%02d.ATR", i);
  return name;
}

// kImages images, half in the top folder and half in SUB.
void WriteImages(const TempFolder& tree) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("GAME", "COM");
  for (int i = 0; i < kImages; ++i) {
    tree.Write((i < kImages / 2 ? "" : "SUB/") + ImageName(i), disk.Atr());
  }
}

// Keeps the names of the images handed on; throws on record THROW_AT (from
// 0), never when it is negative.
class NameConsumer : public ScanConsumer {
 public:
  explicit NameConsumer(int throw_at = -1) : throw_at_(throw_at) {}
  void FolderReached(std::size_t, const std::string&, const std::vector<PFILES>&) override {}
  void RecordReady(ImageRecord record) override {
    if (static_cast<int>(names.size()) == throw_at_) throw std::runtime_error("consumer failed");
    names.push_back(record.identity.file_name);
  }
  std::vector<std::string> names;

 private:
  int throw_at_;
};

// An examiner that counts the readers inside it, takes its time over every
// image after kFailingImage and throws for FAILING (none when empty). Its
// copy of FAILING is read after the wait: freed under a running reader, the
// sanitizer reports it.
Scan::ImageExaminer SlowExaminer(std::atomic<int>& running, std::string failing) {
  return [&running, failing](const FolderHandle& folder, const PFILES& image,
                             std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
    struct Count {
      explicit Count(std::atomic<int>& n) : n(n) { ++n; }
      ~Count() { --n; }
      std::atomic<int>& n;
    } count(running);
    if (image.NAME > std::string(kFailingImage)) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (image.NAME == failing) throw std::runtime_error("reader failed");
    ExamineImageFile(folder, image, out, stop);
  };
}

std::shared_ptr<const FolderHandle> OpenTop(const TempFolder& tree) {
  int error = 0;
  auto top = FolderHandle::Open(tree.Folder(), &error);
  EXPECT_NE(top, nullptr) << error;
  return top;
}

TEST(ScanFailure, AThrowingReaderEndsTheRunAfterEveryOtherReader) {
  TempFolder tree;
  WriteImages(tree);
  std::atomic<int> running{0};
  auto scan = std::make_unique<Scan>(OpenTop(tree), 8);
  scan->set_examiner(SlowExaminer(running, kFailingImage));
  NameConsumer consumer;
  try {
    scan->Run(consumer);
    ADD_FAILURE() << "the reader's exception did not reach the caller";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "reader failed");
  }
  EXPECT_EQ(running.load(), 0) << "readers still at work after Run ended";
  // The images before the failing one were handed on, in order.
  EXPECT_EQ(consumer.names, (std::vector<std::string>{"D00.ATR", "D01.ATR", "D02.ATR"}));

  // The same scan runs again in full once the reader no longer fails.
  scan->set_examiner(SlowExaminer(running, ""));
  NameConsumer again;
  scan->Run(again);
  EXPECT_EQ(again.names.size(), static_cast<std::size_t>(kImages));
  scan.reset();
  EXPECT_EQ(running.load(), 0);
}

TEST(ScanFailure, AThrowingConsumerEndsTheRunAfterEveryReader) {
  TempFolder tree;
  WriteImages(tree);
  std::atomic<int> running{0};
  auto scan = std::make_unique<Scan>(OpenTop(tree), 8);
  scan->set_examiner(SlowExaminer(running, ""));
  NameConsumer consumer(5);
  EXPECT_THROW(scan->Run(consumer), std::runtime_error);
  EXPECT_EQ(running.load(), 0) << "readers still at work after Run ended";
  EXPECT_EQ(consumer.names.size(), 5u);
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
  std::atomic<int> running{0};
  EXPECT_THROW(SearchFolder(tree.Folder(), "*.*", language, boxes, nullptr, 8,
                            SlowExaminer(running, kFailingImage)),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace brenvik
