#include "core/fs/dosxe_fs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/walk_listing.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;
using testing::DosXeImageBuilder;
using testing::ListEntries;
using testing::MakeCutDisk;
using Lines = std::vector<std::string>;

const DosXeFileSystem kDosXe;
constexpr int kRoot = DosXeImageBuilder::kRoot;

// A disk that counts the sector reads made through it.
class CountingDisk : public Disk {
 public:
  explicit CountingDisk(std::unique_ptr<MemoryDisk> inner)
      : Disk(inner->geometry()), inner_(std::move(inner)) {}
  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override {
    ++reads;
    return inner_->ReadSector(n, out, length);
  }
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override { return inner_->StoredBytes(); }

  std::int64_t reads = 0;

 private:
  std::unique_ptr<MemoryDisk> inner_;
};

struct Density {
  int sector_length;
  int sector_count;
};
const Density kDensities[] = {{128, 720}, {256, 720}};

// The last sector before cluster C on a disk with SECTOR_LENGTH-byte sectors.
int LastSectorBefore(int cluster, int sector_length) {
  return sector_length == 128 ? 2 * cluster - 1 : cluster - 1;
}

TEST(DosXeWalk, ListsNestedDirectoriesDepthFirst) {
  for (const Density& density : kDensities) {
    DosXeImageBuilder builder(density.sector_length, density.sector_count);
    builder.File(kRoot, "A", "COM");
    const int dir1 = builder.SubDirectory(kRoot, "DIR1");
    for (const char* name : {"R1", "R2", "R3", "R4"}) builder.File(kRoot, name, "");
    builder.File(kRoot, "Z", "BAS");  // in the root's second cluster
    for (const char* name : {"B1", "B2", "B3", "B4"}) builder.File(dir1, name, "");
    const int dir2 = builder.SubDirectory(dir1, "DIR2");  // last slot of DIR1's first cluster
    builder.File(dir1, "B5", "");                         // DIR1's second cluster
    builder.File(dir2, "C", "DAT");
    builder.SubDirectory(dir2, "EMPTY");

    auto disk = builder.Disk();
    ASSERT_TRUE(kDosXe.Detect(*disk)) << density.sector_length;
    const auto listing = ListEntries(kDosXe, *disk);
    EXPECT_EQ(listing.result, WalkResult::kComplete) << density.sector_length;
    EXPECT_EQ(listing.lines, (Lines{
                                 " A.COM",
                                 " DIR1> (dir)",
                                 " DIR1> B1.",
                                 " DIR1> B2.",
                                 " DIR1> B3.",
                                 " DIR1> B4.",
                                 " DIR1> DIR2> (dir)",
                                 " DIR1> DIR2> C.DAT",
                                 " DIR1> DIR2> EMPTY> (dir)",
                                 " DIR1> B5.",
                                 " R1.",
                                 " R2.",
                                 " R3.",
                                 " R4.",
                                 " Z.BAS",
                             }))
        << density.sector_length;
  }
}

TEST(DosXeWalk, SkipsDeletedEntriesAndEndsAtAnEmptyOne) {
  DosXeImageBuilder builder(128, 720);
  const int gone = builder.NewCluster();
  builder.File(gone, "HIDDEN", "");
  builder.File(kRoot, "KEEP", "")
      .Entry(kRoot, DosXeImageBuilder::kDeleted, "OLD", "")
      .Entry(kRoot, 0xC1, "OLDDIR", "", gone)  // a deleted directory is not entered
      .Entry(kRoot, 0x42, "LOCKED", "")
      .File(kRoot, "FIFTH", "")
      .File(kRoot, "SIXTH", "")  // the chain's second cluster, slots 0, 1 and 2
      .File(kRoot, "GAP", "")
      .File(kRoot, "STALE", "");
  const int second = gone + 1;
  builder.SetClusterByte(second, 49, 0);  // the directory ends at GAP's slot
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDosXe, *disk);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, (Lines{" KEEP.", " LOCKED.", " FIFTH.", " SIXTH."}));
}

TEST(DosXeWalk, StopsWhenTheSinkAsks) {
  DosXeImageBuilder builder(256, 720);
  const int dir = builder.SubDirectory(kRoot, "DIR");
  builder.File(dir, "INSIDE", "").File(kRoot, "AFTER", "");
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDosXe, *disk, 2);
  EXPECT_EQ(listing.result, WalkResult::kStopped);
  EXPECT_EQ(listing.lines, (Lines{" DIR> (dir)", " DIR> INSIDE."}));
}

TEST(DosXeWalk, EntersAtMostFifteenLevelsBelowTheRoot) {
  DosXeImageBuilder builder(128, 720);
  int directory = kRoot;
  for (int level = 1; level <= 17; ++level) {
    const int child = builder.SubDirectory(directory, "L" + std::to_string(level));
    builder.File(child, "IN" + std::to_string(level), "");
    directory = child;
  }
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDosXe, *disk);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  // L1 .. L15 are entered and show their file; L16 is listed in L15 but not entered.
  ASSERT_EQ(listing.lines.size(), 16u + 15u);
  EXPECT_NE(listing.lines[listing.lines.size() - 2].find("IN15."), std::string::npos);
  EXPECT_NE(listing.lines.back().find("L16> (dir)"), std::string::npos);
  for (const std::string& line : listing.lines) {
    EXPECT_EQ(line.find("IN16."), std::string::npos) << line;
    EXPECT_EQ(line.find("L17>"), std::string::npos) << line;
  }
}

TEST(DosXeWalk, StopsAtTheEntryLimit) {
  // A 256-byte disk whose main directory chain holds 100 005 entries.
  constexpr int kClusters = 20001;
  DosXeImageBuilder builder(256, kRoot + kClusters + 4);
  for (int c = kRoot; c < kRoot + kClusters; ++c) {
    for (int slot = 0; slot < 5; ++slot) {
      builder.SetClusterByte(c, slot * 49, DosXeImageBuilder::kFile);
      builder.SetClusterByte(c, slot * 49 + 1, 'F');
    }
    if (c + 1 < kRoot + kClusters) builder.Link(c, c + 1);
  }
  auto disk = builder.Disk();
  const auto listing = ListEntries(kDosXe, *disk);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  EXPECT_EQ(listing.lines.size(), kMaxEntriesPerImage);
}

// A damaged tree: the disk, the entries still readable and the outcome.
struct Damage {
  std::unique_ptr<MemoryDisk> disk;
  Lines lines;
  WalkResult result = WalkResult::kDamaged;
};

// Main directory: A, the sub-directory DIR1 (B, then whatever EXTRA adds, then
// C) and Z. EXTRA gets the builder and DIR1's cluster.
DosXeImageBuilder Tree(const Density& density,
                       const std::function<void(DosXeImageBuilder&, int)>& extra) {
  DosXeImageBuilder builder(density.sector_length, density.sector_count);
  builder.File(kRoot, "A", "");
  const int dir1 = builder.SubDirectory(kRoot, "DIR1");
  builder.File(kRoot, "Z", "");
  builder.File(dir1, "B", "");
  extra(builder, dir1);
  builder.File(dir1, "C", "");
  return builder;
}

std::vector<std::pair<std::string, std::function<Damage(const Density&)>>> DamageCases() {
  const Lines with_bad = {" A.",       " DIR1> (dir)", " DIR1> B.", " DIR1> BAD> (dir)",
                          " DIR1> C.", " Z."};
  const auto bad_directory = [with_bad](int first_cluster) {
    return [with_bad, first_cluster](const Density& density) {
      auto builder = Tree(density, [first_cluster](DosXeImageBuilder& b, int dir1) {
        b.Entry(dir1, DosXeImageBuilder::kDirectory, "BAD", "",
                first_cluster < 0 ? b.cluster_limit() : first_cluster);
      });
      return Damage{builder.Disk(), with_bad};
    };
  };
  const auto five_then = [](int next) {
    return [next](const Density& density) {
      DosXeImageBuilder builder(density.sector_length, density.sector_count);
      Lines lines;
      for (int i = 1; i <= 5; ++i) {
        builder.File(kRoot, "F" + std::to_string(i), "");
        lines.push_back(" F" + std::to_string(i) + ".");
      }
      builder.Link(kRoot, next < 0 ? builder.cluster_limit() : next);
      return Damage{builder.Disk(), lines};
    };
  };
  return {
      {"main directory links to itself", five_then(kRoot)},
      {"main directory links to cluster 2", five_then(2)},
      {"main directory links past the last cluster", five_then(-1)},
      {"main directory links to cluster $FFFF", five_then(0xFFFF)},
      {"chain loops back to its first cluster",
       [](const Density& density) {
         DosXeImageBuilder builder(density.sector_length, density.sector_count);
         Lines lines;
         for (int i = 1; i <= 10; ++i) {
           builder.File(kRoot, "F" + std::to_string(i), "");
           lines.push_back(" F" + std::to_string(i) + ".");
         }
         builder.Link(kRoot + 1, kRoot);
         return Damage{builder.Disk(), lines};
       }},
      {"sub-directory without a cluster", bad_directory(0)},
      {"sub-directory in the boot clusters", bad_directory(3)},
      {"sub-directory past the last cluster", bad_directory(-1)},
      {"sub-directory pointing at the main directory", bad_directory(kRoot)},
      {"sub-directory pointing at its parent", bad_directory(kRoot + 1)},
      {"sub-directory beyond the end of a cut-off disk",
       [](const Density& density) {
         auto builder = Tree(density, [](DosXeImageBuilder&, int) {});
         // The cut leaves the main directory (cluster 5) and loses DIR1 (cluster 6).
         return Damage{MakeCutDisk(builder.geometry(), builder.data(),
                                   LastSectorBefore(kRoot + 1, density.sector_length)),
                       {" A.", " DIR1> (dir)", " Z."}};
       }},
      {"main directory beyond the end of a cut-off disk",
       [](const Density& density) {
         auto builder = Tree(density, [](DosXeImageBuilder&, int) {});
         return Damage{MakeCutDisk(builder.geometry(), builder.data(),
                                   LastSectorBefore(kRoot, density.sector_length)),
                       {},
                       WalkResult::kRootUnreadable};
       }},
      {"main directory cluster out of range",
       [](const Density& density) {
         auto builder = Tree(density, [](DosXeImageBuilder&, int) {});
         builder.SetSectorByte(1, 29, 200).SetSectorByte(1, 24, 100).SetSectorByte(1, 25, 0);
         builder.SetClusterByte(4, 2, 100).SetClusterByte(4, 3, 0);
         return Damage{builder.Disk(), {}, WalkResult::kRootUnreadable};
       }},
  };
}

TEST(DosXeWalk, DamagedTreesListWhatIsReadableAndEnd) {
  for (const Density& density : kDensities) {
    for (const auto& [what, make] : DamageCases()) {
      Damage damage = make(density);
      const std::int64_t sector_count = damage.disk->geometry().sector_count;
      CountingDisk disk(std::move(damage.disk));
      const auto listing = ListEntries(kDosXe, disk);
      EXPECT_EQ(listing.result, damage.result) << what << ", " << density.sector_length;
      EXPECT_EQ(listing.lines, damage.lines) << what << ", " << density.sector_length;
      EXPECT_LE(disk.reads, sector_count) << what;
    }
  }
}

TEST(DosXeDetect, RejectsNearMisses) {
  struct Case {
    const char* what;
    std::function<void(DosXeImageBuilder&)> change;
    bool detected;
  };
  const Case cases[] = {
      {"as formatted", [](DosXeImageBuilder&) {}, true},
      {"fast read command", [](DosXeImageBuilder& b) { b.SetSectorByte(1, 34, 'R' | 0x80); }, true},
      {"lower-case x", [](DosXeImageBuilder& b) { b.SetSectorByte(1, 0, 'x'); }, false},
      {"one boot sector", [](DosXeImageBuilder& b) { b.SetSectorByte(1, 1, 1); }, false},
      {"continuation $0731", [](DosXeImageBuilder& b) { b.SetSectorByte(1, 7, 0x31); }, false},
      {"continuation $3007",
       [](DosXeImageBuilder& b) { b.SetSectorByte(1, 7, 0x07).SetSectorByte(1, 8, 0x30); }, false},
      {"write command for reading", [](DosXeImageBuilder& b) { b.SetSectorByte(1, 34, 'W'); },
       false},
      {"sector length little-endian",
       [](DosXeImageBuilder& b) {
         const std::uint8_t high = b.data()[46];
         const std::uint8_t low = b.data()[47];
         b.SetSectorByte(1, 46, low).SetSectorByte(1, 47, high);
       },
       false},
      {"VTOC disagrees on the cluster count",
       [](DosXeImageBuilder& b) { b.SetClusterByte(4, 2, 0x11); }, false},
      {"main directory in the VTOC cluster",
       [](DosXeImageBuilder& b) { b.SetSectorByte(1, 29, 4); }, false},
      {"main directory past the last cluster",
       [](DosXeImageBuilder& b) {
         b.SetSectorByte(1, 29, 9).SetSectorByte(1, 24, 9).SetSectorByte(1, 25, 0);
         b.SetClusterByte(4, 2, 9).SetClusterByte(4, 3, 0);
       },
       false},
  };
  for (const Density& density : kDensities) {
    for (const Case& c : cases) {
      DosXeImageBuilder builder(density.sector_length, density.sector_count);
      c.change(builder);
      auto disk = builder.Disk();
      EXPECT_EQ(kDosXe.Detect(*disk), c.detected) << c.what << ", " << density.sector_length;
    }
  }

  // A 128-byte disk read as 512-byte sectors.
  DosXeImageBuilder builder(128, 720);
  DiskGeometry big = builder.geometry();
  big.sector_length = 512;
  EXPECT_FALSE(kDosXe.Detect(*testing::MakeDisk(big, builder.data())));
}

TEST(DosXeDetect, RejectsDosTwoDisks) {
  // An XDOS-like DOS 2 disk also starts with 'X' and three boot sectors.
  auto x_boot = testing::Dos2Disk(
      DiskImageBuilder::SingleDensity().SetByte(1, 0, 'X').SetByte(1, 1, 3).RootFile("DOS", "SYS"));
  auto enhanced = testing::Dos2Disk(DiskImageBuilder::EnhancedDensity().SetByte(1, 1, 3));
  auto double_density = testing::Dos2Disk(DiskImageBuilder::DoubleDensity().SetByte(1, 1, 3));
  EXPECT_FALSE(kDosXe.Detect(*x_boot));
  EXPECT_FALSE(kDosXe.Detect(*enhanced));
  EXPECT_FALSE(kDosXe.Detect(*double_density));
}

}  // namespace
}  // namespace brenvik
