#include "core/fs/litedos_fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/walk_listing.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;
using testing::ListEntries;
using testing::LiteDosImageBuilder;
using testing::MakeDisk;
using Lines = std::vector<std::string>;

const LiteDosFileSystem kLiteDos;

// Sectors FIRST .. LAST in order.
std::vector<int> Sectors(int first, int last) {
  std::vector<int> sectors;
  for (int s = first; s <= last; ++s) sectors.push_back(s);
  return sectors;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The directory sectors in entry order, as LiteDOS lays them out for each
// block size: from sector 361 to the end of the aligned block, then from the
// block's start up to the VTOC.
struct BlockCase {
  const char* what;
  std::function<LiteDosImageBuilder()> build;
  std::vector<int> sectors;
};

std::vector<BlockCase> BlockCases() {
  return {
      {"A, 1-sector clusters: B = 2", [] { return LiteDosImageBuilder::VariantA(1); },
       Sectors(361, 361)},
      {"B, B = 2", [] { return LiteDosImageBuilder::VariantB(2); }, Sectors(361, 361)},
      {"B, B = 8", [] { return LiteDosImageBuilder::VariantB(8); }, Sectors(361, 367)},
      {"A, 4-sector clusters on 256-byte sectors: B = 8",
       [] { return LiteDosImageBuilder::VariantA(4, 256, 720); }, Sectors(361, 367)},
      {"A, 8-sector clusters: B = 16", [] { return LiteDosImageBuilder::VariantA(8, 128, 1040); },
       Joined(Sectors(361, 367), Sectors(352, 359))},
      {"B, B = 16 on 256-byte sectors", [] { return LiteDosImageBuilder::VariantB(16, 256, 1440); },
       Joined(Sectors(361, 367), Sectors(352, 359))},
      {"B, B = 64", [] { return LiteDosImageBuilder::VariantB(64); },
       Joined(Sectors(361, 383), Sectors(320, 359))},
      {"A, 32-sector clusters: B = 64", [] { return LiteDosImageBuilder::VariantA(32); },
       Joined(Sectors(361, 383), Sectors(320, 359))},
  };
}

std::string FileName(int sector, int slot) {
  return "S" + std::to_string(sector) + "." + std::to_string(slot);
}

TEST(LiteDosWalk, FullDirectoryFollowsTheBlockLayout) {
  for (const BlockCase& c : BlockCases()) {
    LiteDosImageBuilder builder = c.build();
    Lines expected;
    for (int sector : c.sectors) {
      for (int slot = 0; slot < 8; ++slot) {
        builder.Entry(sector, slot, LiteDosImageBuilder::kFile, "S" + std::to_string(sector),
                      std::to_string(slot));
        expected.push_back(" " + FileName(sector, slot));
      }
    }
    // Live-looking entries just outside the block must stay unread.
    const int block_start = std::min(360, *std::min_element(c.sectors.begin(), c.sectors.end()));
    builder.Entry(block_start - 1, 0, LiteDosImageBuilder::kFile, "BEFORE", "");
    builder.Entry(*std::max_element(c.sectors.begin(), c.sectors.end()) + 1, 0,
                  LiteDosImageBuilder::kFile, "AFTER", "");

    auto disk = builder.Disk();
    EXPECT_TRUE(kLiteDos.Detect(*disk)) << c.what;
    const auto listing = ListEntries(kLiteDos, *disk);
    EXPECT_EQ(listing.result, WalkResult::kComplete) << c.what;
    EXPECT_EQ(listing.lines, expected) << c.what;
  }
}

TEST(LiteDosWalk, SkipsDeletedEntriesAndEndsAtAnEmptyOne) {
  // B = 16: the directory runs on from 367 into 352.
  LiteDosImageBuilder builder = LiteDosImageBuilder::VariantB(16);
  for (int sector = 361; sector <= 367; ++sector) {
    for (int slot = 0; slot < 8; ++slot) {
      builder.Entry(sector, slot, LiteDosImageBuilder::kDeleted, "GONE", "");
    }
  }
  builder.Entry(361, 0, LiteDosImageBuilder::kFile, "FIRST", "COM")
      .Entry(361, 1, 0x62, "LOCKED", "")   // locked DOS 2 file
      .Entry(361, 2, 0x46, "BIG", "DAT")   // 16-bit sector links
      .Entry(361, 3, 0x43, "OPEN", "TMP")  // still open for writing
      .Entry(361, 4, 0xC2, "DELETED", "")  // deleted with the in-use bit left
      .Entry(352, 0, LiteDosImageBuilder::kFile, "WRAPPED", "")
      .Entry(352, 2, LiteDosImageBuilder::kFile, "STALE", "");  // after the end at slot 1
  auto disk = builder.Disk();
  const auto listing = ListEntries(kLiteDos, *disk);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, (Lines{" FIRST.COM", " LOCKED.", " BIG.DAT", " OPEN.TMP", " WRAPPED."}));

  const auto stopped = ListEntries(kLiteDos, *disk, 2);
  EXPECT_EQ(stopped.result, WalkResult::kStopped);
  EXPECT_EQ(stopped.lines.size(), 2u);
}

TEST(LiteDosWalk, UnreadableDirectorySectorsEndTheListing) {
  LiteDosImageBuilder builder = LiteDosImageBuilder::VariantB(16);
  for (int sector : Joined(Sectors(361, 367), Sectors(352, 359))) {
    for (int slot = 0; slot < 8; ++slot)
      builder.Entry(sector, slot, LiteDosImageBuilder::kFile, "F", "");
  }
  const auto with_missing = [&](std::vector<int> sectors) {
    std::vector<bool> missing(720, false);
    for (int s : sectors) missing[static_cast<std::size_t>(s - 1)] = true;
    return std::make_unique<MemoryDisk>(builder.geometry(), builder.data(), missing);
  };

  // Sector 352 holds entries 56 .. 63.
  auto damaged = with_missing({352});
  const auto partial = ListEntries(kLiteDos, *damaged);
  EXPECT_EQ(partial.result, WalkResult::kDamaged);
  EXPECT_EQ(partial.lines.size(), 56u);

  auto no_root = with_missing({361});
  const auto unreadable = ListEntries(kLiteDos, *no_root);
  EXPECT_EQ(unreadable.result, WalkResult::kRootUnreadable);
  EXPECT_TRUE(unreadable.lines.empty());
}

TEST(LiteDosWalk, CutOffDiskListsTheEntriesBeforeTheCut) {
  LiteDosImageBuilder builder = LiteDosImageBuilder::VariantB(8);
  for (int sector = 361; sector <= 367; ++sector) {
    for (int slot = 0; slot < 8; ++slot)
      builder.Entry(sector, slot, LiteDosImageBuilder::kFile, "F", "");
  }
  auto cut = testing::MakeCutDisk(builder.geometry(), builder.data(), 364);
  const auto listing = ListEntries(kLiteDos, *cut);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  EXPECT_EQ(listing.lines.size(), 4u * 8u);
}

TEST(LiteDosDetect, RejectsNearMisses) {
  struct Case {
    const char* what;
    std::function<LiteDosImageBuilder()> build;
  };
  const Case cases[] = {
      {"A: byte 7 set", [] { return LiteDosImageBuilder::VariantA(1).SetByte(360, 7, 1); }},
      {"A: more free than total clusters",
       [] { return LiteDosImageBuilder::VariantA(1).SetByte(360, 4, 0x03); }},
      {"A: no clusters",
       [] { return LiteDosImageBuilder::VariantA(1).SetByte(360, 1, 0).SetByte(360, 2, 0); }},
      {"A: more clusters than the disk holds",
       [] { return LiteDosImageBuilder::VariantA(2).SetByte(360, 2, 0x03); }},
      {"A: cluster 0 marked free",
       [] { return LiteDosImageBuilder::VariantA(1).SetByte(360, 10, 0xFF); }},
      {"B: text in capitals",
       [] {
         return LiteDosImageBuilder::VariantB(8)
             .SetByte(360, 4, 'I')
             .SetByte(360, 5, 'T')
             .SetByte(360, 6, 'E');
       }},
      {"B: a block of only the VTOC", [] { return LiteDosImageBuilder::VariantB(1); }},
      {"B: block beyond the disk", [] { return LiteDosImageBuilder::VariantB(64, 128, 370); }},
      {"too few sectors for a VTOC block",
       [] { return LiteDosImageBuilder::VariantB(2, 128, 360); }},
  };
  for (const Case& c : cases) {
    auto disk = c.build().Disk();
    EXPECT_FALSE(kLiteDos.Detect(*disk)) << c.what;
  }

  // The same sectors read as 512-byte sectors.
  const LiteDosImageBuilder builder = LiteDosImageBuilder::VariantB(8);
  DiskGeometry big = builder.geometry();
  big.sector_length = 512;
  testing::Bytes data = builder.data();
  data.resize(data.size() * 4);
  EXPECT_FALSE(kLiteDos.Detect(*MakeDisk(big, data)));
}

TEST(LiteDosDetect, RejectsDosTwoAndMyDosDisks) {
  // VTOC byte 0: 2 for DOS 2 and 2.5, 3 and up for MyDOS.
  auto single = testing::Dos2Disk(
      DiskImageBuilder::SingleDensity().SetByte(360, 0, 2).RootFile("DOS", "SYS"));
  auto dos25 = testing::Dos2Disk(DiskImageBuilder::EnhancedDensity().SetByte(360, 0, 2));
  auto double_density = testing::Dos2Disk(DiskImageBuilder::DoubleDensity().SetByte(360, 0, 2));
  auto mydos = testing::Dos2Disk(DiskImageBuilder(256, 1440, true).SetByte(360, 0, 0x23));
  EXPECT_FALSE(kLiteDos.Detect(*single));
  EXPECT_FALSE(kLiteDos.Detect(*dos25));
  EXPECT_FALSE(kLiteDos.Detect(*double_density));
  EXPECT_FALSE(kLiteDos.Detect(*mydos));
}

}  // namespace
}  // namespace brenvik
