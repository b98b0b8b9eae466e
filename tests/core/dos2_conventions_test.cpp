// Two conventions of real DOS 2-compatible disks: files whose sectors all
// carry file number 0 (read when their chain is intact in every other way,
// damaged when any check fails), and entries flagged as DOS 1 whose sectors
// hold DOS 2 byte counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fs/dos2_fs.h"
#include "core/search/entry_display.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/reader_checks.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::ChainKind;
using testing::DiskImageBuilder;

const Dos2FileSystem kDos2;

Bytes Pattern(std::size_t length, unsigned seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 11 + seed);
  return bytes;
}

const Bytes kGame = Pattern(600, 1);  // five sectors from sector 400: 4 x 125 + 100
const Bytes kDos = Pattern(130, 2);   // two sectors from sector 10

// A single-density disk whose table of contents marks every sector free but
// those of USED (and the boot, table and directory sectors, as DOS 2 does).
void WriteTableOfContents(DiskImageBuilder& disk, const std::vector<int>& used) {
  disk.SetByte(360, 0, 2).SetByte(360, 1, 0xC3).SetByte(360, 2, 0x02);
  for (int offset = 10; offset < 100; ++offset) disk.SetByte(360, offset, 0xFF);
  std::vector<int> all = used;
  for (int n = 0; n <= 3; ++n) all.push_back(n);
  for (int n = 360; n <= 368; ++n) all.push_back(n);
  std::vector<std::uint8_t> bitmap(90, 0xFF);
  for (int n : all) bitmap[static_cast<std::size_t>(n / 8)] &= static_cast<std::uint8_t>(~(0x80 >> (n % 8)));
  for (int k = 0; k < 90; ++k) disk.SetByte(360, 10 + k, bitmap[static_cast<std::size_t>(k)]);
}

std::vector<int> SectorRun(int first, int count) {
  std::vector<int> sectors;
  for (int n = first; n < first + count; ++n) sectors.push_back(n);
  return sectors;
}

// Writes CONTENT as a chain of file number 0 from FIRST and its entry in
// slot SLOT of the root, SECTORS long as the entry counts.
void UnnumberedFile(DiskImageBuilder& disk, int slot, const std::string& name, int first,
                    const Bytes& content, std::uint8_t flag = 0x42) {
  const int sectors = testing::WriteSectorChain(
      [&](int sector, int offset, std::uint8_t value) { disk.SetByte(sector, offset, value); }, 128,
      first, content, 0, (flag & 0x02) != 0 ? ChainKind::kDos2 : ChainKind::kDos1);
  disk.Entry(361, slot, flag, name, "COM", sectors, first);
}

// DOS.SYS (file number 0 by its place) and GAME.COM in slot 1, written with
// file number 0 in every sector, as Top DOS writes its files.
DiskImageBuilder TopDosDisk() {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, kDos);
  UnnumberedFile(disk, 1, "GAME", 400, kGame);
  std::vector<int> used = SectorRun(10, 2);
  for (int n : SectorRun(400, 5)) used.push_back(n);
  WriteTableOfContents(disk, used);
  return disk;
}

// The link of SECTOR (10-bit, file number 0) set to TARGET.
void Link(DiskImageBuilder& disk, int sector, int target) {
  disk.SetByte(sector, 125, static_cast<std::uint8_t>(target >> 8 & 0x03));
  disk.SetByte(sector, 126, static_cast<std::uint8_t>(target & 0xFF));
}

FileData ReadEntry(Disk& disk, const std::string& path) {
  std::vector<DirectoryEntry> entries;
  kDos2.Walk(disk, [&](const DirectoryEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (AtariPath(entries, i) == path) return kDos2.ReadFile(disk, entries[i]);
  }
  ADD_FAILURE() << path << " not listed";
  return FileData();
}

TEST(UnnumberedChains, AnIntactChainIsTheFileAndEachBrokenCheckLeavesItDamaged) {
  struct Case {
    const char* label;
    std::function<void(DiskImageBuilder&)> change;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"intact: every check holds", [](DiskImageBuilder&) {}, true},
      {"a link past the end of the disk", [](DiskImageBuilder& d) { Link(d, 403, 1023); }, false},
      {"a chain that loops back to its first sector", [](DiskImageBuilder& d) { Link(d, 404, 400); }, false},
      {"the entry counts one sector more", [](DiskImageBuilder& d) { d.Entry(361, 1, 0x42, "GAME", "COM", 6, 400); }, false},
      {"the entry counts one sector less", [](DiskImageBuilder& d) { d.Entry(361, 1, 0x42, "GAME", "COM", 4, 400); }, false},
      {"a sector in the middle not full", [](DiskImageBuilder& d) { d.SetByte(402, 127, 100); }, false},
      {"the last sector holding no byte", [](DiskImageBuilder& d) { d.SetByte(404, 127, 0); }, false},
      {"the last sector counting more than a sector holds", [](DiskImageBuilder& d) { d.SetByte(404, 127, 126); }, false},
      {"one sector carrying another file number", [](DiskImageBuilder& d) { d.SetByte(403, 125, 1 << 2 | 0x01); }, false},
      {"a sector marked free in the table of contents", [](DiskImageBuilder& d) { d.SetByte(360, 10 + 402 / 8, 0x20); }, false},
      {"a sector shared with another entry's chain",
       [](DiskImageBuilder& d) { d.Entry(361, 2, 0x42, "COPY", "COM", 2, 403); }, false},
      {"a sector that is a sub-directory's",
       [](DiskImageBuilder& d) { d.Entry(361, 2, 0x10, "SUB", "", 8, 398); }, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.label);
    DiskImageBuilder disk = TopDosDisk();
    each.change(disk);
    const auto memory = testing::Dos2Disk(disk);
    const FileData game = ReadEntry(*memory, "GAME.COM");
    EXPECT_EQ(game.damaged, !each.whole);
    EXPECT_TRUE(game.bytes == (each.whole ? kGame : Bytes())) << game.bytes.size() << " bytes";
    // The file read by the plain rule beside it is not disturbed.
    const FileData dos = ReadEntry(*memory, "DOS.SYS");
    EXPECT_FALSE(dos.damaged);
    EXPECT_TRUE(dos.bytes == kDos);
  }
}

TEST(UnnumberedChains, AChainThroughTheDirectorySectorsIsNoFile) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, kDos);
  // Sectors 364 to 368 lie behind the directory's end mark in sector 361.
  UnnumberedFile(disk, 1, "GAME", 364, kGame);
  WriteTableOfContents(disk, SectorRun(10, 2));
  const FileData game = ReadEntry(*testing::Dos2Disk(disk), "GAME.COM");
  EXPECT_TRUE(game.damaged);
  EXPECT_TRUE(game.bytes.empty());
}

TEST(UnnumberedChains, EachFileOfADiskMixingBothKindsReadsRight) {
  DiskImageBuilder disk = TopDosDisk();
  const Bytes third = Pattern(300, 3);
  disk.StoredFile(361, "NOTES", "TXT", 0x42, 500, third);  // slot 2, numbered
  const Bytes fourth = Pattern(126, 4);
  UnnumberedFile(disk, 3, "TOOL", 600, fourth);
  std::vector<int> used = SectorRun(10, 2);
  for (int first : {400, 500, 600}) {
    for (int n : SectorRun(first, 5)) used.push_back(n);
  }
  WriteTableOfContents(disk, used);
  std::int64_t reads = 0;
  testing::CountingDisk memory(testing::Dos2Disk(disk), reads);
  for (const auto& [path, bytes] : std::vector<std::pair<std::string, Bytes>>{
           {"DOS.SYS", kDos}, {"GAME.COM", kGame}, {"NOTES.TXT", third}, {"TOOL.COM", fourth}}) {
    SCOPED_TRACE(path);
    const FileData data = ReadEntry(memory, path);
    EXPECT_FALSE(data.damaged);
    EXPECT_TRUE(data.bytes == bytes);
  }
  // The chains of the whole disk are followed once, not once for each file.
  EXPECT_LT(reads, 100);
}

TEST(Dos1Flag, AnEntryWithoutDos1sLastSectorMarkIsReadWithDos2Counts) {
  struct Case {
    const char* label;
    std::uint8_t flag;
    ChainKind kind;
    bool damaged;
    std::size_t expected_length;
  };
  const std::vector<Case> cases = {
      {"$40 written with DOS 2 counts", 0x40, ChainKind::kDos2, false, 600},
      {"$60 (locked) written with DOS 2 counts", 0x60, ChainKind::kDos2, false, 600},
      {"$40 written by DOS 1 itself", 0x40, ChainKind::kDos1, false, 600},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.label);
    DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
    disk.StoredFile(361, "DOS", "SYS", 0x42, 10, kDos);
    testing::WriteSectorChain(
        [&](int sector, int offset, std::uint8_t value) { disk.SetByte(sector, offset, value); },
        128, 400, kGame, 1, each.kind);
    disk.Entry(361, 1, each.flag, "GAME", "COM", 5, 400);
    const FileData game = ReadEntry(*testing::Dos2Disk(disk), "GAME.COM");
    EXPECT_EQ(game.damaged, each.damaged);
    EXPECT_TRUE(game.bytes == kGame) << game.bytes.size() << " bytes";
  }
}

TEST(Dos1Flag, ABrokenChainKeepsTheDos1Rule) {
  // Nothing tells how a file cut off before its last sector was written: the
  // flag holds, and the full sectors read before the break are DOS 1's.
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, kDos);
  disk.StoredFile(361, "OLD", "BAS", 0x40, 400, kGame);
  disk.SetByte(402, 125, 1 << 2 | 0x03).SetByte(402, 126, 0xFF);  // link to 1023, past the disk
  const FileData old = ReadEntry(*testing::Dos2Disk(disk), "OLD.BAS");
  EXPECT_TRUE(old.damaged);
  EXPECT_TRUE(old.bytes == Bytes(kGame.begin(), kGame.begin() + 375));
}

}  // namespace
}  // namespace brenvik
