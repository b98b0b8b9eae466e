// brenvik-find held to a small address space (prlimit --as): too little for
// its 16 readers' stacks, or for more than one image at a time. The search
// still ends with every image listed and exit status 0, and no text of a
// library's exception reaches the terminal.
//
// A sanitizer's shadow memory does not fit any such limit: these tests are
// skipped in the sanitizer builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/helpers/program_run.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRENVIK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define BRENVIK_UNDER_SANITIZER 1
#endif
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::Quote;
using testing::ReadText;
using testing::Bytes;
using testing::DiskImageBuilder;

constexpr long long kMiB = 1024 * 1024;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class ResourceLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(BRENVIK_UNDER_SANITIZER) || defined(_WIN32)
    GTEST_SKIP() << "an address-space limit leaves no room for a sanitizer's shadow memory";
#else
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
#endif
  }

  // Runs brenvik-find on FOLDER for '*.*', held to ADDRESS_SPACE bytes of
  // address space (0: no limit) and 8 MiB stacks.
  // WITH_INDEX: the search keeps a collection index, in a cache folder of the test's own.
  Outcome Find(const std::string& folder, long long address_space, bool with_index = false) {
    const std::string limit =
        address_space > 0
            ? "prlimit --as=" + std::to_string(address_space) + " --stack=8388608 -- "
            : "";
    const std::string index =
        with_index ? "env XDG_CACHE_HOME=" + Quote((scratch.path() / "cache").string()) + " "
                   : std::string();
    return testing::Run(index + limit + Quote(BRENVIK_FIND_PROGRAM) +
                            (with_index ? " --lang en " : " --no-index --lang en ") +
                            Quote(folder) + " '*.*'",
                        scratch.path());
  }

  testing::TempFolder scratch;
};

// 64 MiB of address space: 16 readers' stacks alone would take 128 MiB. The
// search runs with the readers there is room for, and reports exactly what a
// search without the limit reports.
TEST_F(ResourceLimitsTest, TooLittleRoomForSixteenReadersChangesNothing) {
  testing::TempFolder tree;
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < 12; ++i) {
      DiskImageBuilder disk = i % 2 == 0 ? DiskImageBuilder::SingleDensity()
                                         : DiskImageBuilder::DoubleDensity();
      disk.RootFile("F" + std::to_string(f) + "I" + std::to_string(i), "COM");
      tree.Write("F" + std::to_string(f) + "/D" + std::to_string(i) + ".ATR", disk.Atr());
    }
    tree.Write("F" + std::to_string(f) + "/PACK.ZIP",
               testing::ZipArchive({{"IN.ATR", DiskImageBuilder::SingleDensity().RootFile("Z", "COM").Atr()}}));
  }
  std::vector<std::string> folders = {tree.Folder()};
  // The shared collection of real images, where it lies beside the repository.
  const std::string corpus = std::string(BRENVIK_SHARED_FOLDER) + "/corpus/";
  if (fs::is_directory(corpus)) folders.push_back(corpus);
  for (const std::string& folder : folders) {
    const Outcome free = Find(folder, 0);
    ASSERT_EQ(free.status, 0) << folder << free.err;
    const Outcome limited = Find(folder, 64 * kMiB);
    EXPECT_EQ(limited.status, 0) << folder << limited.err;
    EXPECT_EQ(limited.out, free.out) << folder;
    EXPECT_EQ(limited.err, free.err) << folder;
  }
}

// A folder of gzip bombs (a small file that unpacks to far more than the
// largest image) beside ordinary images. With room for one image buffer at a
// time, each bomb is refused as too large; with room for none, as "not enough
// memory". Either way every image is listed and the search ends normally.
TEST_F(ResourceLimitsTest, GzipBombsUnderALimitAreListedAndTheSearchGoesOn) {
  testing::TempFolder folder;
  const Bytes bomb = testing::GzipFile(
      {"", DiskImageBuilder::SingleDensity().RootFile("BOMB", "COM").Atr(), 64 * kMiB});
  ASSERT_LT(bomb.size(), 200u * 1024);
  constexpr int kBombs = 8;
  for (int i = 0; i < kBombs; ++i) folder.Write("B" + std::to_string(i) + ".ATR.GZ", bomb);
  folder.Write("PLAIN.ATR", DiskImageBuilder::SingleDensity().RootFile("PLAIN", "COM").Atr());
  folder.Write("SMALL.ATZ",
               testing::GzipFile({"", DiskImageBuilder::SingleDensity().RootFile("SMALL", "COM").Atr()}));
  // Which of the two messages a bomb gets depends on how many readers hold
  // memory at that moment; each bomb gets one of them, once. The images read
  // for the index are held within the same bound.
  const struct {
    long long address_space;
    bool with_index;
  } runs[] = {{128 * kMiB, false}, {64 * kMiB, false}, {128 * kMiB, true}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.with_index ? "with the index" : "without the index");
    const Outcome outcome = Find(folder.Folder(), run.address_space, run.with_index);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("PLAIN.ATR    : PLAIN.COM"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("SMALL.ATZ    : SMALL.COM"), std::string::npos) << outcome.out;
    for (int i = 0; i < kBombs; ++i) {
      const std::string name = "B" + std::to_string(i) + ".ATR.GZ";
      EXPECT_EQ(Count(outcome.out, "\n" + name + "\n"), 1u) << name << "\n" << outcome.out;
      EXPECT_EQ(Count(outcome.err, name + ": image too large\n") +
                    Count(outcome.err, name + ": not enough memory\n"),
                1u)
          << name << "\n" << outcome.err;
    }
    EXPECT_EQ(Count(outcome.err, "\n"), static_cast<std::size_t>(kBombs)) << outcome.err;
    EXPECT_EQ(outcome.err.find("std::"), std::string::npos);
    EXPECT_EQ(outcome.err.find("terminate"), std::string::npos);
  }
}

// The images a search with the index reads take their room from the same
// budget as those of a search without it: over many gzip bombs read at once,
// the peak stays near the budget (256 MiB) instead of growing with the readers.
TEST_F(ResourceLimitsTest, ASearchWithTheIndexKeepsToTheMemoryBudget) {
  testing::TempFolder folder;
  const Bytes bomb = testing::GzipFile(
      {"", DiskImageBuilder::SingleDensity().RootFile("BOMB", "COM").Atr(), 64 * kMiB});
  for (int i = 0; i < 32; ++i) folder.Write("B" + std::to_string(i) + ".ATR.GZ", bomb);
  const fs::path peak = scratch.path() / "peak";
  const std::string command = "env XDG_CACHE_HOME=" + Quote((scratch.path() / "cache").string()) +
                              " /usr/bin/time -f %M -o " + Quote(peak.string()) + " " +
                              Quote(BRENVIK_FIND_PROGRAM) + " " + Quote(folder.Folder()) +
                              " '*.*' >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  const std::string kib = ReadText(peak);
  ASSERT_FALSE(kib.empty());
  EXPECT_LT(std::stoll(kib), 350LL * 1024) << kib;
}

}  // namespace
}  // namespace brenvik
