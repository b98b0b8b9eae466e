#include "core/fs/sparta_fs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/search/entry_display.h"
#include "tests/helpers/sparta_image_builder.h"

namespace brenvik {
namespace {

using testing::SpartaImageBuilder;

// What a walk handed on: one line per entry, "path|name", with "/" after a
// directory's name when the entry says it is one.
struct Listing {
  WalkResult result = WalkResult::kComplete;
  std::vector<std::string> lines;
};

Listing WalkAll(Disk& disk) {
  Listing listing;
  std::vector<DirectoryEntry> entries;
  listing.result = SpartaFileSystem().Walk(disk, [&entries](const DirectoryEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  const std::vector<ShownEntry> shown = ShowEntries(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    listing.lines.push_back(shown[i].path + "|" + shown[i].name +
                            (entries[i].is_directory ? "/" : ""));
  }
  return listing;
}

// A disk that counts the sectors read from it.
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

// Entries that fill every data sector of COUNT maps of a directory but the
// last few bytes: the directory needs all of them, and no zero entry follows.
int EntriesFillingMaps(const SpartaImageBuilder& disk, int count) {
  return count * disk.EntriesPerMap() * disk.sector_length() / 23 - 1;
}

// Adds COUNT files named F0000.DAT, F0001.DAT, ... to DIRECTORY, all sharing
// the map of FILE_MAP (no sectors spent on them), and returns their lines.
std::vector<std::string> AddManyFiles(SpartaImageBuilder& disk, int directory, int count,
                                      int file_map, const std::string& path) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, 4 - number.size(), '0');
    disk.AddEntry(directory, 0x08, file_map, "F" + number, "DAT", 1);
    lines.push_back(path + "|F" + number + ".DAT");
  }
  return lines;
}

// Fills the rest of DIRECTORY's last data sector behind its entries with
// stale bytes (deleted-entry status) instead of zeros, so that only the
// header's length says where the directory ends.
void FillBehindEntries(SpartaImageBuilder& disk, int directory, std::uint32_t length) {
  const auto sector_length = static_cast<std::uint32_t>(disk.sector_length());
  const int sector = disk.DirectorySector(directory, static_cast<int>((length - 1) / sector_length));
  for (std::uint32_t at = length % sector_length; at != 0 && at < sector_length; ++at) {
    disk.SetByte(sector, static_cast<int>(at), 0x10);
  }
}

std::uint32_t HeaderLength(const SpartaImageBuilder& disk, int directory) {
  const int first = disk.DirectorySector(directory, 0);
  return static_cast<std::uint32_t>(disk.Byte(first, 3) | (disk.Byte(first, 4) << 8) |
                                    (disk.Byte(first, 5) << 16));
}

// ---------------------------------------------------------------------------
// Every sector size SpartaDOS writes.

struct Geometry {
  int sector_length;
  int sector_count;
};

class SpartaGeometryTest : public ::testing::TestWithParam<Geometry> {
 protected:
  SpartaImageBuilder disk{GetParam().sector_length, GetParam().sector_count};
};

TEST_P(SpartaGeometryTest, ListsNestedDirectoriesDepthFirstWithFullPaths) {
  disk.AddFile(disk.root(), "AUTORUN", "SYS");
  const int games = disk.AddDirectory(disk.root(), "GAMES");
  disk.AddFile(games, "PACMAN", "COM");
  const int arcade = disk.AddDirectory(games, "ARCADE");
  disk.AddFile(arcade, "JOUST", "XEX");
  disk.AddDirectory(arcade, "EMPTY");
  disk.AddFile(games, "README", "");
  disk.AddDirectory(disk.root(), "TOOLS");
  disk.AddFile(disk.root(), "LAST", "BAS");

  const auto image = disk.Disk();
  EXPECT_TRUE(SpartaFileSystem().Detect(*image));
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  const std::vector<std::string> expected = {
      "|AUTORUN.SYS",
      "|GAMES>/",
      " GAMES>|PACMAN.COM",
      " GAMES>|ARCADE>/",
      " GAMES> ARCADE>|JOUST.XEX",
      " GAMES> ARCADE>|EMPTY>/",
      " GAMES>|README.",
      "|TOOLS>/",
      "|LAST.BAS",
  };
  EXPECT_EQ(listing.lines, expected);
}

TEST_P(SpartaGeometryTest, ReadsEntriesAcrossSectorsAndMaps) {
  // Enough entries for a second map sector; 23-byte entries straddle the
  // sector boundaries on every sector size.
  const int file_map = disk.AddFile(disk.root(), "FIRST", "COM");
  const int count = EntriesFillingMaps(disk, 1) + 20;
  std::vector<std::string> expected = {"|FIRST.COM"};
  const std::vector<std::string> many = AddManyFiles(disk, disk.root(), count, file_map, "");
  expected.insert(expected.end(), many.begin(), many.end());
  ASSERT_NE(disk.DirectoryMap(disk.root(), disk.EntriesPerMap()), 0);

  const auto image = disk.Disk();
  EXPECT_TRUE(SpartaFileSystem().Detect(*image));
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SectorSizes, SpartaGeometryTest,
    ::testing::Values(Geometry{128, 720}, Geometry{128, 1040}, Geometry{256, 720},
                      Geometry{256, 1440}, Geometry{512, 720}),
    [](const ::testing::TestParamInfo<Geometry>& case_info) {
      return std::to_string(case_info.param.sector_length) + "x" + std::to_string(case_info.param.sector_count);
    });

// ---------------------------------------------------------------------------
// Which entries a directory lists and where it ends.

TEST(SpartaWalk, ListsEntriesInUseAndNotDeleted) {
  struct Case { std::uint8_t status; bool listed; };
  const Case cases[] = {
      {0x08, true},   // file
      {0x09, true},   // protected
      {0x0A, true},   // hidden (SpartaDOS X)
      {0x0C, true},   // archived
      {0x88, true},   // open for write
      {0x10, false},  // deleted
      {0x18, false},  // deleted, in-use bit left set
      {0x02, false},  // not in use
      {0x30, false},  // deleted directory: not entered either
  };
  for (const Case& c : cases) {
    SpartaImageBuilder disk(128, 720);
    const int map = disk.AddFile(disk.root(), "BEFORE", "COM");
    disk.AddEntry(disk.root(), c.status, map, "TESTED", "COM", 1);
    disk.AddFile(disk.root(), "AFTER", "COM");
    const auto image = disk.Disk();
    const Listing listing = WalkAll(*image);
    std::vector<std::string> expected = {"|BEFORE.COM", "|AFTER.COM"};
    if (c.listed) expected.insert(expected.begin() + 1, "|TESTED.COM");
    EXPECT_EQ(listing.result, WalkResult::kComplete) << int{c.status};
    EXPECT_EQ(listing.lines, expected) << int{c.status};
  }
}

TEST(SpartaWalk, ZeroEntryEndsDirectoryBeforeItsLength) {
  SpartaImageBuilder disk(128, 720);
  disk.AddFile(disk.root(), "ONE", "COM");
  disk.AddFile(disk.root(), "TWO", "COM");
  disk.AddEntry(disk.root(), 0x00, 0, "", "", 0);
  disk.AddFile(disk.root(), "STALE", "COM");  // behind the zero entry
  const auto image = disk.Disk();
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, (std::vector<std::string>{"|ONE.COM", "|TWO.COM"}));
}

TEST(SpartaWalk, LengthEndsDirectoryBeforeStaleEntries) {
  SpartaImageBuilder disk(256, 720);
  disk.AddFile(disk.root(), "ONE", "COM");
  disk.AddFile(disk.root(), "GONE", "COM");
  disk.SetDirectoryLength(disk.root(), HeaderLength(disk, disk.root()) - 23);
  const auto image = disk.Disk();
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kComplete);
  EXPECT_EQ(listing.lines, (std::vector<std::string>{"|ONE.COM"}));
}

TEST(SpartaWalk, SinkStopsTheWalk) {
  SpartaImageBuilder disk(128, 720);
  const int sub = disk.AddDirectory(disk.root(), "SUB");
  disk.AddFile(sub, "A", "COM");
  disk.AddFile(disk.root(), "B", "COM");
  const auto image = disk.Disk();
  int calls = 0;
  const WalkResult result = SpartaFileSystem().Walk(*image, [&calls](const DirectoryEntry&) {
    ++calls;
    return calls < 2;
  });
  EXPECT_EQ(result, WalkResult::kStopped);
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// Detection.

TEST(SpartaDetect, AcceptsWhatSpartaDosWriters) {
  struct Case { const char* what; std::function<void(SpartaImageBuilder&)> change; };
  const Case cases[] = {
      {"files in the root", [](SpartaImageBuilder&) {}},
      {"an empty root", nullptr},
      {"only a boot file",
       [](SpartaImageBuilder& d) { d.SetWord(1, 40, d.AddFile(d.root(), "XBW130", "DOS")); }},
      {"boot flag set and no boot sector count, as tool-made images have",
       [](SpartaImageBuilder& d) { d.SetByte(1, 0, 0x28).SetByte(1, 1, 0); }},
      {"SpartaDOS 1.1 without a sector size code",
       [](SpartaImageBuilder& d) { d.SetByte(1, 32, 0x11).SetByte(1, 31, 0x55); }},
      {"more sectors in the table than in the image (cut-off image)",
       [](SpartaImageBuilder& d) { d.SetWord(1, 11, 1000); }},
      {"an empty file without a map",
       [](SpartaImageBuilder& d) { d.AddEntry(d.root(), 0x08, 0, "EMPTY", "TXT", 0); }},
  };
  for (const Case& c : cases) {
    SpartaImageBuilder disk(128, 720);
    if (c.change) {
      disk.AddFile(disk.root(), "DOS", "SYS");
      c.change(disk);
    }
    EXPECT_TRUE(SpartaFileSystem().Detect(*disk.Disk())) << c.what;
  }
}

TEST(SpartaDetect, RejectsBrokenTablesAndRoots) {
  struct Case { const char* what; std::function<void(SpartaImageBuilder&)> change; };
  const auto root_header = [](SpartaImageBuilder& d) { return d.DirectorySector(d.root(), 0); };
  const auto first_entry = [root_header](SpartaImageBuilder& d) { return root_header(d); };
  const Case cases[] = {
      {"no SpartaDOS loader jump", [](SpartaImageBuilder& d) { d.SetByte(1, 7, 0x00); }},
      {"the 512-byte jump on a 128-byte disk", [](SpartaImageBuilder& d) { d.SetByte(1, 7, 0x40); }},
      {"sector size code of 256 on a 128-byte disk", [](SpartaImageBuilder& d) { d.SetByte(1, 31, 0x00); }},
      {"root map 0", [](SpartaImageBuilder& d) { d.SetWord(1, 9, 0); }},
      {"root map in sector 1", [](SpartaImageBuilder& d) { d.SetWord(1, 9, 1); }},
      {"root map past the disk", [](SpartaImageBuilder& d) { d.SetWord(1, 9, 721); }},
      {"first bitmap 0", [](SpartaImageBuilder& d) { d.SetWord(1, 16, 0); }},
      {"bitmap count not fitting the total", [](SpartaImageBuilder& d) { d.SetByte(1, 15, 2); }},
      {"bitmap run past the disk",
       [](SpartaImageBuilder& d) { d.SetWord(1, 11, 1040).SetByte(1, 15, 2).SetWord(1, 16, 720); }},
      {"root map with a previous map", [](SpartaImageBuilder& d) { d.SetWord(d.root(), 2, 9); }},
      {"root map naming no data sector", [](SpartaImageBuilder& d) { d.SetWord(d.root(), 4, 0); }},
      {"root map naming a sector past the disk", [](SpartaImageBuilder& d) { d.SetWord(d.root(), 4, 800); }},
      {"root header with a parent", [=](SpartaImageBuilder& d) { d.SetWord(root_header(d), 1, 5); }},
      {"root length 0", [](SpartaImageBuilder& d) { d.SetDirectoryLength(d.root(), 0); }},
      {"root length shorter than the header", [](SpartaImageBuilder& d) { d.SetDirectoryLength(d.root(), 22); }},
      {"root length no multiple of 23", [](SpartaImageBuilder& d) { d.SetDirectoryLength(d.root(), 47); }},
      {"root entry named with control bytes",
       [=](SpartaImageBuilder& d) { d.SetByte(first_entry(d), 23 + 8, 0x1B); }},
      {"root entry named with zeros",
       [=](SpartaImageBuilder& d) { for (int i = 6; i < 17; ++i) d.SetByte(first_entry(d), 23 + i, 0); }},
      {"root entry with a map past the disk", [=](SpartaImageBuilder& d) { d.SetWord(first_entry(d), 24, 9000); }},
      {"root sub-directory without a map",
       [](SpartaImageBuilder& d) { d.AddEntry(d.root(), 0x28, 0, "SUB", "", 0); }},
  };
  for (const Case& c : cases) {
    SpartaImageBuilder disk(128, 720);
    disk.AddFile(disk.root(), "DOS", "SYS");
    disk.AddFile(disk.root(), "GAME", "COM");
    ASSERT_TRUE(SpartaFileSystem().Detect(*disk.Disk())) << c.what;
    c.change(disk);
    EXPECT_FALSE(SpartaFileSystem().Detect(*disk.Disk())) << c.what;
  }
}

TEST(SpartaDetect, RejectsBootDisksThatOnlyBorrowTheLoader) {
  // Game disks made from a SpartaDOS disk's boot sectors with their own data
  // behind, and disks of arbitrary bytes whose byte 7 happens to be $80.
  for (const int sector_length : {128, 256, 512}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 random(seed);
      SpartaImageBuilder borrowed(sector_length, 720);
      SpartaImageBuilder garbage(sector_length, 720);
      const int first_data = sector_length == 512 ? 2 : 4;
      for (int n = 1; n <= 720; ++n) {
        const int bytes = (sector_length == 256 && n <= 3) ? 128 : sector_length;
        for (int i = 0; i < bytes; ++i) {
          const auto value = static_cast<std::uint8_t>(random());
          if (n >= first_data) borrowed.SetByte(n, i, value);
          garbage.SetByte(n, i, value);
        }
      }
      garbage.SetByte(1, 7, 0x80);
      EXPECT_FALSE(SpartaFileSystem().Detect(*borrowed.Disk())) << sector_length << " " << seed;
      EXPECT_FALSE(SpartaFileSystem().Detect(*garbage.Disk())) << sector_length << " " << seed;
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged disks: each walk ends, hands on what it could read and says so.

TEST(SpartaDamage, MapChainThatLoops) {
  // The last of one or two full map sectors leads back to the first one,
  // and the length asks for more than the maps hold.
  for (const int maps : {1, 2}) {
    SpartaImageBuilder disk(128, 720);
    const int file_map = disk.AddFile(disk.root(), "A", "COM");
    const int loop = disk.AddDirectory(disk.root(), "LOOP");
    disk.AddFile(disk.root(), "AFTER", "COM");
    std::vector<std::string> expected = {"|A.COM", "|LOOP>/"};
    const std::vector<std::string> many =
        AddManyFiles(disk, loop, EntriesFillingMaps(disk, maps), file_map, " LOOP>");
    expected.insert(expected.end(), many.begin(), many.end());
    expected.push_back("|AFTER.COM");
    const int last_map = disk.DirectoryMap(loop, maps * disk.EntriesPerMap() - 1);
    ASSERT_EQ(disk.DirectoryMap(loop, maps * disk.EntriesPerMap()), 0);
    disk.SetWord(last_map, 0, loop);
    disk.SetDirectoryLength(loop, HeaderLength(disk, loop) + 23 * 40);

    const auto image = disk.Disk();
    const Listing listing = WalkAll(*image);
    EXPECT_EQ(listing.result, WalkResult::kDamaged) << maps;
    EXPECT_EQ(listing.lines, expected) << maps;
  }
}

TEST(SpartaDamage, DirectoryLengthPastTheEndOfTheDisk) {
  // Stale bytes instead of a zero entry behind the last entry: only the data
  // running out ends these directories.
  SpartaImageBuilder disk(128, 720);
  disk.AddFile(disk.root(), "ONE", "COM");
  const int sub = disk.AddDirectory(disk.root(), "SUB");
  disk.AddFile(sub, "INNER", "COM");
  disk.AddFile(disk.root(), "TWO", "COM");
  FillBehindEntries(disk, sub, HeaderLength(disk, sub));
  disk.SetDirectoryLength(sub, 0xFFFFFF);
  const std::vector<std::string> expected = {"|ONE.COM", "|SUB>/", " SUB>|INNER.COM", "|TWO.COM"};
  {
    const auto image = disk.Disk();
    EXPECT_TRUE(SpartaFileSystem().Detect(*image));
    const Listing listing = WalkAll(*image);
    EXPECT_EQ(listing.result, WalkResult::kDamaged);
    EXPECT_EQ(listing.lines, expected);
  }
  // The root too, with the largest length that detection still takes.
  FillBehindEntries(disk, disk.root(), HeaderLength(disk, disk.root()));
  disk.SetDirectoryLength(disk.root(), 0xFFFFFC);
  const auto image = disk.Disk();
  EXPECT_TRUE(SpartaFileSystem().Detect(*image));
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  EXPECT_EQ(listing.lines, expected);
}

TEST(SpartaDamage, DirectoryMapNamingABadSector) {
  // Header and four entries fill the first 128-byte sector but 13 bytes; the
  // fifth entry straddles into the second data sector, which the map spoils.
  for (const int bad : {0xFFFF, 721, 1, 0}) {
    SpartaImageBuilder disk(128, 720);
    std::vector<std::string> names;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) disk.AddFile(disk.root(), name, "COM");
    ASSERT_NE(disk.DirectorySector(disk.root(), 1), 0);
    disk.SetWord(disk.root(), 4 + 2, bad);
    const auto image = disk.Disk();
    const Listing listing = WalkAll(*image);
    EXPECT_EQ(listing.result, WalkResult::kDamaged) << bad;
    EXPECT_EQ(listing.lines, (std::vector<std::string>{"|A.COM", "|B.COM", "|C.COM", "|D.COM"})) << bad;
  }
}

TEST(SpartaDamage, EntryStraddlingTheLastSectorOfACutOffImage) {
  SpartaImageBuilder disk(128, 720);
  for (const char* name : {"A", "B", "C", "D", "E"}) disk.AddFile(disk.root(), name, "COM");
  // The root's second data sector, holding the end of E, was handed out last.
  ASSERT_EQ(disk.DirectorySector(disk.root(), 1), disk.LastAllocated());
  const auto image = disk.Disk(disk.LastAllocated() - 1);
  EXPECT_TRUE(SpartaFileSystem().Detect(*image));
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  EXPECT_EQ(listing.lines, (std::vector<std::string>{"|A.COM", "|B.COM", "|C.COM", "|D.COM"}));
}

TEST(SpartaDamage, SubDirectoryPointingAtAnAncestor) {
  for (const bool at_root : {true, false}) {
    SpartaImageBuilder disk(256, 720);
    disk.AddFile(disk.root(), "A", "COM");
    const int outer = disk.AddDirectory(disk.root(), "OUTER");
    disk.AddFile(outer, "X", "COM");
    disk.AddDirectory(outer, "BACK");  // entry 2 of OUTER
    disk.AddFile(outer, "Y", "COM");
    disk.AddFile(disk.root(), "Z", "COM");
    disk.SetWord(disk.DirectorySector(outer, 0), 2 * 23 + 1, at_root ? disk.root() : outer);
    const auto image = disk.Disk();
    const Listing listing = WalkAll(*image);
    EXPECT_EQ(listing.result, WalkResult::kDamaged) << at_root;
    EXPECT_EQ(listing.lines, (std::vector<std::string>{"|A.COM", "|OUTER>/", " OUTER>|X.COM",
                                                       " OUTER>|BACK>/", " OUTER>|Y.COM", "|Z.COM"}))
        << at_root;
  }
}

TEST(SpartaDamage, RootThatCannotBeRead) {
  struct Case { const char* what; std::function<std::unique_ptr<MemoryDisk>(SpartaImageBuilder&)> make; };
  const Case cases[] = {
      {"no sector 1", [](SpartaImageBuilder& d) { return d.Disk(0); }},
      {"root map past the disk", [](SpartaImageBuilder& d) { d.SetWord(1, 9, 5000); return d.Disk(); }},
      {"root map 0", [](SpartaImageBuilder& d) { d.SetWord(1, 9, 0); return d.Disk(); }},
      {"root map cut off", [](SpartaImageBuilder& d) { return d.Disk(d.root() - 1); }},
      {"root header cut off",
       [](SpartaImageBuilder& d) { return d.Disk(d.DirectorySector(d.root(), 0) - 1); }},
      {"root length shorter than the header",
       [](SpartaImageBuilder& d) { d.SetDirectoryLength(d.root(), 5); return d.Disk(); }},
  };
  for (const Case& c : cases) {
    SpartaImageBuilder disk(128, 720);
    const auto image = c.make(disk);
    EXPECT_EQ(WalkAll(*image).result, WalkResult::kRootUnreadable) << c.what;
  }
}

TEST(SpartaDamage, StopsDescendingBelowTheDepthLimit) {
  SpartaImageBuilder disk(128, 720);
  int directory = disk.root();
  for (int level = 1; level <= kMaxDepth + 2; ++level) {
    directory = disk.AddDirectory(directory, "D" + std::to_string(level));
  }
  const auto image = disk.Disk();
  const Listing listing = WalkAll(*image);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  // The root lists D1; the directory 15 levels down lists D16, which is not entered.
  ASSERT_EQ(listing.lines.size(), static_cast<std::size_t>(kMaxDepth + 1));
  EXPECT_EQ(listing.lines.back().substr(listing.lines.back().find('|')), "|D16>/");
  EXPECT_LE(listing.lines.back().find('|'), kInImagePathLimit);
}

TEST(SpartaDamage, ReadsNoMoreSectorsThanTheDiskHas) {
  // Behind the root's first data sector, a chain of 600 map sectors names
  // one sector of stale entries 62 times each, under a length of $FFFFFC.
  SpartaImageBuilder disk(128, 720);
  disk.AddFile(disk.root(), "A", "COM");
  FillBehindEntries(disk, disk.root(), HeaderLength(disk, disk.root()));
  disk.SetDirectoryLength(disk.root(), 0xFFFFFC);
  const int stale = 90;
  for (int i = 0; i < disk.sector_length(); ++i) disk.SetByte(stale, i, 0x10);
  int map = disk.root();
  for (int next = 100; next <= 700; ++next) {
    for (int i = map == disk.root() ? 1 : 0; i < disk.EntriesPerMap(); ++i) disk.SetWord(map, 4 + 2 * i, stale);
    disk.SetWord(map, 0, next == 700 ? 0 : next);
    map = next;
  }
  CountingDisk image(disk.Disk());
  const Listing listing = WalkAll(image);
  EXPECT_EQ(listing.result, WalkResult::kDamaged);
  EXPECT_LE(image.reads, 720);
  EXPECT_EQ(listing.lines, (std::vector<std::string>{"|A.COM"}));
}

}  // namespace
}  // namespace brenvik
