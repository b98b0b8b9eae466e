// The memory all readers of a search may hold at once: the budget, its grants,
// the image buffers that take their room from it, and a search under a small one.
#include "core/image/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "core/folders/enter_folder.h"
#include "core/image/image_buffer.h"
#include "core/image/image_formats.h"
#include "core/search/search_run.h"
#include "core/text/file_names.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_window.h"
#include "tests/helpers/slow_source.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Bytes;
using testing::DiskImageBuilder;
using Lines = std::vector<std::string>;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Runs TAKE on a thread of its own and hands back its answer.
std::future<MemoryAnswer> OnOtherThread(std::function<MemoryAnswer()> take) {
  return std::async(std::launch::async, std::move(take));
}

bool Waits(std::future<MemoryAnswer>& answer) {
  return answer.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

TEST(MemoryBudget, GrantsUpToTheLimitAndGivesBackOnDestruction) {
  MemoryBudget budget(10 * kMiB);
  {
    MemoryGrant first(&budget);
    EXPECT_EQ(first.GrowTo(4 * kMiB, nullptr), MemoryAnswer::kGranted);
    EXPECT_EQ(first.GrowTo(6 * kMiB, nullptr), MemoryAnswer::kGranted);
    MemoryGrant moved = std::move(first);
    EXPECT_EQ(first.bytes(), 0);
    EXPECT_EQ(budget.in_use(), 6 * kMiB);
    moved.ShrinkTo(2 * kMiB);
    EXPECT_EQ(budget.in_use(), 2 * kMiB);
  }
  EXPECT_EQ(budget.in_use(), 0);
  EXPECT_EQ(budget.peak(), 6 * kMiB);
  budget.Reset(5 * kMiB);
  EXPECT_EQ(budget.peak(), 0);
  EXPECT_EQ(budget.limit(), 5 * kMiB);
  // More than the whole budget never fits: refused at once, not waited for.
  MemoryGrant too_much(&budget);
  EXPECT_EQ(too_much.GrowTo(6 * kMiB, nullptr), MemoryAnswer::kNoRoom);
  EXPECT_EQ(budget.in_use(), 0);
  // A grant without a budget grants everything.
  MemoryGrant free;
  EXPECT_EQ(free.GrowTo(std::int64_t{1} << 40, nullptr), MemoryAnswer::kGranted);
}

TEST(MemoryBudget, AReaderWaitsForRoomAndGetsItWhenAnotherGivesItBack) {
  MemoryBudget budget(10 * kMiB);
  MemoryGrant held(&budget);
  ASSERT_EQ(held.GrowTo(8 * kMiB, nullptr), MemoryAnswer::kGranted);
  MemoryGrant wanted(&budget);
  auto answer = OnOtherThread([&] { return wanted.GrowTo(4 * kMiB, nullptr); });
  EXPECT_TRUE(Waits(answer));
  EXPECT_EQ(budget.in_use(), 8 * kMiB);
  held.Release();
  EXPECT_EQ(answer.get(), MemoryAnswer::kGranted);
  EXPECT_EQ(budget.in_use(), 4 * kMiB);
  EXPECT_LE(budget.peak(), budget.limit());
}

TEST(MemoryBudget, StopEndsAWait) {
  MemoryBudget budget(10 * kMiB);
  MemoryGrant held(&budget);
  ASSERT_EQ(held.GrowTo(8 * kMiB, nullptr), MemoryAnswer::kGranted);
  std::atomic<bool> stop{false};
  MemoryGrant wanted(&budget);
  auto answer = OnOtherThread([&] { return wanted.GrowTo(4 * kMiB, &stop); });
  EXPECT_TRUE(Waits(answer));
  const auto start = Clock::now();
  stop = true;
  EXPECT_EQ(answer.get(), MemoryAnswer::kStopped);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(wanted.bytes(), 0);
  EXPECT_EQ(budget.in_use(), 8 * kMiB);
}

// Two readers that each hold memory and each wait for more would wait for
// ever: the second to wait is refused, and the first gets its room once the
// second has given its memory back.
TEST(MemoryBudget, WhenEveryHolderWouldWaitOneIsRefused) {
  MemoryBudget budget(10 * kMiB);
  std::promise<void> second_holds;
  std::promise<void> first_waits_soon;
  MemoryGrant second(&budget);
  auto first = OnOtherThread([&] {
    MemoryGrant mine(&budget);
    if (mine.GrowTo(6 * kMiB, nullptr) != MemoryAnswer::kGranted) return MemoryAnswer::kNoRoom;
    second_holds.get_future().wait();
    first_waits_soon.set_value();
    const MemoryAnswer answer = mine.GrowTo(9 * kMiB, nullptr);  // waits for the second's 3 MiB
    return answer;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(second.GrowTo(3 * kMiB, nullptr), MemoryAnswer::kGranted);
  second_holds.set_value();
  first_waits_soon.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the first now waits
  EXPECT_EQ(second.GrowTo(5 * kMiB, nullptr), MemoryAnswer::kNoRoom);
  EXPECT_EQ(second.bytes(), 3 * kMiB);
  second.Release();
  EXPECT_EQ(first.get(), MemoryAnswer::kGranted);
  EXPECT_EQ(budget.in_use(), 0);
  EXPECT_LE(budget.peak(), budget.limit());
}

// A reader that holds nothing yet waits while a holder waits: work in
// progress ends before new work starts.
TEST(MemoryBudget, NewReadersLetWaitingHoldersGoFirst) {
  MemoryBudget budget(10 * kMiB);
  MemoryGrant working(&budget);
  ASSERT_EQ(working.GrowTo(5 * kMiB, nullptr), MemoryAnswer::kGranted);
  std::promise<void> holds;
  MemoryGrant growing_grant(&budget);
  auto growing = OnOtherThread([&] {
    if (growing_grant.GrowTo(2 * kMiB, nullptr) != MemoryAnswer::kGranted) {
      return MemoryAnswer::kNoRoom;
    }
    holds.set_value();
    return growing_grant.GrowTo(6 * kMiB, nullptr);  // 5 + 6 > 10: waits for WORKING
  });
  holds.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  MemoryGrant newcomer_grant(&budget);
  auto newcomer = OnOtherThread([&] { return newcomer_grant.GrowTo(1 * kMiB, nullptr); });
  EXPECT_TRUE(Waits(newcomer));  // 1 MiB would fit, but a holder waits
  working.Release();
  EXPECT_EQ(growing.get(), MemoryAnswer::kGranted);
  EXPECT_EQ(newcomer.get(), MemoryAnswer::kGranted);
  EXPECT_LE(budget.peak(), budget.limit());
}

TEST(ImageBuffer, GrowsKeepingItsBytesWithinItsGrant) {
  MemoryBudget budget(64 * kMiB);
  ImageBuffer buffer(&budget);
  ASSERT_EQ(buffer.Reserve(1000, nullptr), MemoryAnswer::kGranted);
  buffer.Resize(1000);
  std::memset(buffer.data(), 0x5A, 1000);
  EXPECT_GE(budget.in_use(), 1000);
  ASSERT_EQ(buffer.Reserve(static_cast<std::size_t>(20 * kMiB), nullptr), MemoryAnswer::kGranted);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(buffer.data()[999], 0x5A);
  EXPECT_EQ(budget.in_use(), static_cast<std::int64_t>(buffer.capacity()));
  buffer.ShrinkToFit();
  EXPECT_LT(budget.in_use(), 64 * 1024);
  EXPECT_EQ(buffer.data()[0], 0x5A);
  ImageBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.size(), 1000u);
  moved.Clear();
  EXPECT_EQ(budget.in_use(), 0);
  // Room beyond the budget is refused, and the buffer stays as it was.
  ImageBuffer big(&budget);
  EXPECT_EQ(big.Reserve(static_cast<std::size_t>(65 * kMiB), nullptr), MemoryAnswer::kNoRoom);
  EXPECT_EQ(big.capacity(), 0u);
}

// A whole-file read is done in pieces, and a stop ends it between two.
TEST(ImageBuffer, WholeReadOfASlowFileStopsBetweenPieces) {
  const Bytes file(4 << 20, 0x11);  // 16 pieces, 50 ms each
  testing::SlowByteSource source(file, std::chrono::milliseconds(50));
  std::atomic<bool> stop{false};
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    stop = true;
  });
  ImageBuffer out;
  int error = 0;
  const auto start = Clock::now();
  EXPECT_EQ(ReadWholeSource(source, kLargestImageBytes, out, &error, &stop), WholeRead::kStopped);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  stopper.join();
  EXPECT_LE(source.reads(), 5);
  // Unstopped, the same read is whole; one larger than the limit is refused unread.
  testing::SlowByteSource quick(file, std::chrono::milliseconds(0));
  EXPECT_EQ(ReadWholeSource(quick, kLargestImageBytes, out, &error), WholeRead::kRead);
  EXPECT_EQ(out.size(), file.size());
  ImageBuffer refused;
  EXPECT_EQ(ReadWholeSource(quick, 1 << 20, refused, &error), WholeRead::kTooLarge);
  EXPECT_EQ(quick.reads(), 16);
}

// A decoded image takes its room from the budget: the packed file while it is
// decoded, then the sectors for as long as the disk lives. With too little
// room it is refused with ERRMSG 11.
TEST(ImageBuffer, DecodedImagesHoldTheirShareOfTheBudget) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("PACKED", "COM");
  const Bytes dcm = testing::EncodeDcm(disk.SectorData(), testing::DcmDensity::kSingle, 720);
  MemoryBudget budget(64 * kMiB);
  {
    OpenedImage opened =
        OpenDiskImage(std::make_shared<MemoryByteSource>(dcm), "D.DCM", nullptr, &budget);
    ASSERT_NE(opened.disk, nullptr);
    EXPECT_GE(budget.in_use(), opened.disk->StoredBytes());
    EXPECT_LE(budget.peak(), 8 * kMiB + 64 * 1024);
  }
  EXPECT_EQ(budget.in_use(), 0);
  MemoryBudget small(1 * kMiB);
  const OpenedImage refused =
      OpenDiskImage(std::make_shared<MemoryByteSource>(dcm), "D.DCM", nullptr, &small);
  EXPECT_EQ(refused.disk, nullptr);
  EXPECT_EQ(refused.problem, ImageProblem::kNotEnoughMemory);
  EXPECT_EQ(small.in_use(), 0);
}

// A search over many gzip files and archives keeps within the program's
// budget, made small here, and still searches every image: readers wait for
// room rather than going past it.
TEST(MemoryBoundedSearch, ReadersTogetherStayWithinTheBudget) {
  testing::TempFolder images;
  testing::TempFolder home;
  DiskImageBuilder disk = DiskImageBuilder::DoubleDensity();  // 183,936 bytes
  disk.RootFile("DOS", "SYS");
  const Bytes atr = disk.Atr();
  // Readers take a folder's images in runs: four folders give runs to read
  // at the same time.
  for (int i = 0; i < 24; ++i) {
    images.Write("D" + std::to_string(i % 4) + "/G" + std::to_string(i) + ".ATR.GZ",
                 testing::GzipFile({"", atr}));
  }
  std::vector<testing::ArchiveFile> files;
  for (int i = 0; i < 8; ++i) files.push_back({"IN" + std::to_string(i) + ".ATR", atr});
  images.Write("PACK.ZIP", testing::ZipArchive(files));
  images.Write("PACK.7Z", testing::SevenZipArchive(files));

  ProgramState state;
  state.language.INITSPRACHEN();
  state.language.SetSPRACHE("en");
  state.language.SPRACHEWAEHLEN();
  state.folders.STAMMPFAD = BytesFromPath(home.path());
  state.memory.Reset(3 * kMiB / 2);  // room for about four images at once
  MainWindowState& main = state.main;
  main.WORK_DIR = images.Folder();
  main.LabelPcDirectory = main.WORK_DIR.substr(0, main.WORK_DIR.size() - 1);
  main.SUCHTEXT = "DOS.SYS";
  EnterFolder(main, state.images, main.WORK_DIR);
  testing::RecordingWindow window;
  SearchRun(state, window).Run();
  EXPECT_EQ(main.IMGCNT, 40);
  EXPECT_EQ(main.FUND, 40);
  EXPECT_EQ(window.errors, Lines{});
  EXPECT_GT(state.memory.peak(), 183936);  // more than one reader held an image
  EXPECT_LE(state.memory.peak(), state.memory.limit());
  EXPECT_EQ(state.memory.in_use(), 0);
}

}  // namespace
}  // namespace brenvik
