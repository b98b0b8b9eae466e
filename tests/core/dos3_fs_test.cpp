#include "core/fs/dos3_fs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/walk_listing.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;
using testing::Dos3ImageBuilder;
using testing::ListEntries;
using testing::MakeCutDisk;
using testing::MakeDisk;
using Lines = std::vector<std::string>;

const Dos3FileSystem kDos3;

TEST(Dos3Walk, ListsLiveFilesInDirectoryOrderAcrossSectors) {
  Dos3ImageBuilder builder;
  builder.File("AUTORUN", "SYS")
      .File("OLD", "BAS", Dos3ImageBuilder::kDeleted)
      .File("LOCKED", "COM", 0xC2)
      .File("DELLOCK", "COM", 0x82)  // deleted, lock bit left behind
      .File("WRITING", "DAT", 0xC1)  // still open for writing
      .File("NOEXT", "")
      .File("SEVEN", "TXT")                                // last slot of sector 16
      .File("EIGHT", "TXT")                                // first slot of sector 17
      .Entry(63, Dos3ImageBuilder::kFile, "LAST", "ONE");  // last slot of sector 23
  // Entries 9 .. 62 are zero: the directory ends at entry 9.
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDos3, *disk);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines,
            (Lines{" AUTORUN.SYS", " LOCKED.COM", " NOEXT.", " SEVEN.TXT", " EIGHT.TXT"}));
}

TEST(Dos3Walk, ReadsAllEightSectorsOfAFullDirectory) {
  Dos3ImageBuilder builder(1040);
  Lines expected;
  for (int index = 1; index <= 63; ++index) {
    builder.File("F" + std::to_string(index), "");
    expected.push_back(" F" + std::to_string(index) + ".");
  }
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDos3, *disk);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, expected);
}

TEST(Dos3Walk, StopsWhenTheSinkAsks) {
  auto disk = Dos3ImageBuilder().File("A", "").File("B", "").File("C", "").Disk();
  const auto listing = ListEntries(kDos3, *disk, 2);
  EXPECT_EQ(listing.result, WalkResult::kStopped);
  EXPECT_EQ(listing.lines, (Lines{" A.", " B."}));
}

TEST(Dos3Walk, CutOffDirectoryListsWhatIsReadable) {
  Dos3ImageBuilder builder;
  for (int index = 1; index <= 30; ++index) builder.File("F" + std::to_string(index), "");

  // Sectors 16 and 17 hold entries 1 .. 15; sector 18 is gone.
  auto cut = MakeCutDisk(builder.geometry(), builder.data(), 17);
  const auto damaged = ListEntries(kDos3, *cut);
  EXPECT_EQ(damaged.result, WalkResult::kDamaged);
  EXPECT_EQ(damaged.lines.size(), 15u);

  auto no_root = MakeCutDisk(builder.geometry(), builder.data(), 15);
  const auto unreadable = ListEntries(kDos3, *no_root);
  EXPECT_EQ(unreadable.result, WalkResult::kRootUnreadable);
  EXPECT_TRUE(unreadable.lines.empty());
}

TEST(Dos3Detect, AcceptsBothDensitiesAndRejectsNearMisses) {
  struct Case {
    const char* what;
    std::function<Dos3ImageBuilder()> build;
    int sector_length;
    bool detected;
  };
  const Case cases[] = {
      {"single density", [] { return Dos3ImageBuilder(720); }, 128, true},
      {"enhanced density", [] { return Dos3ImageBuilder(1040); }, 128, true},
      {"enhanced count on a single-density disk",
       [] { return Dos3ImageBuilder(720).SetByte(16, 14, 0x7F); }, 128, false},
      {"720 sectors not counted", [] { return Dos3ImageBuilder(700); }, 128, false},
      {"no $A5 mark", [] { return Dos3ImageBuilder().SetByte(16, 15, 0xA4); }, 128, false},
      {"signature byte 0 set", [] { return Dos3ImageBuilder().SetByte(16, 0, 0x40); }, 128, false},
      {"signature byte 13 set", [] { return Dos3ImageBuilder().SetByte(16, 13, 1); }, 128, false},
      {"256-byte sectors", [] { return Dos3ImageBuilder(720); }, 256, false},
  };
  for (const Case& c : cases) {
    const Dos3ImageBuilder builder = c.build();
    DiskGeometry geometry = builder.geometry();
    testing::Bytes data = builder.data();
    if (c.sector_length != 128) {
      geometry.sector_length = c.sector_length;
      data.resize(data.size() * 2);
    }
    auto disk = MakeDisk(geometry, data);
    EXPECT_EQ(kDos3.Detect(*disk), c.detected) << c.what;
  }
}

TEST(Dos3Detect, RejectsDosTwoDisks) {
  auto single = testing::Dos2Disk(
      DiskImageBuilder::SingleDensity().RootFile("DOS", "SYS").RootFile("GAME", "BAS"));
  auto enhanced = testing::Dos2Disk(DiskImageBuilder::EnhancedDensity().RootFile("DOS", "SYS"));
  // A DOS 2 disk whose sector 16 happens to carry the cluster count but no mark.
  auto almost = testing::Dos2Disk(DiskImageBuilder::SingleDensity().SetByte(16, 14, 0x57));
  EXPECT_FALSE(kDos3.Detect(*single));
  EXPECT_FALSE(kDos3.Detect(*enhanced));
  EXPECT_FALSE(kDos3.Detect(*almost));
}

}  // namespace
}  // namespace brenvik
