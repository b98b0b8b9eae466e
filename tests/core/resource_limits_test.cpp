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
  Outcome Find(const std::string& folder, long long address_space) {
    const fs::path out = scratch.path() / "out";
    const fs::path err = scratch.path() / "err";
    const std::string limit =
        address_space > 0
            ? "prlimit --as=" + std::to_string(address_space) + " --stack=8388608 -- "
            : "";
    const std::string command = limit + Quote(BRENVIK_FIND_PROGRAM) + " --no-index --lang en " +
                                Quote(folder) + " '*.*' >" + Quote(out.string()) + " 2>" +
                                Quote(err.string());
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    return outcome;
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
  // memory at that moment; each bomb gets one of them, once.
  for (const long long address_space : {128 * kMiB, 64 * kMiB}) {
    const Outcome outcome = Find(folder.Folder(), address_space);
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

}  // namespace
}  // namespace brenvik
