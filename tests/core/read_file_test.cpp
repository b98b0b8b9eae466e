// Reading a file's bytes on every file system: disks built with the test
// builders, each holding the bytes a case expects back, sound or with the
// chain broken in one place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/dos2_fs.h"
#include "core/fs/dos3_fs.h"
#include "core/fs/dosxe_fs.h"
#include "core/fs/litedos_fs.h"
#include "core/fs/sparta_fs.h"
#include "core/search/entry_display.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/reader_checks.h"
#include "tests/helpers/sparta_image_builder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using testing::Dos3ImageBuilder;
using testing::DosXeImageBuilder;
using testing::LiteDosImageBuilder;
using testing::SpartaImageBuilder;

const Dos2FileSystem kDos2;
const SpartaFileSystem kSparta;
const Dos3FileSystem kDos3;
const LiteDosFileSystem kLiteDos;
const DosXeFileSystem kDosXe;

// LENGTH bytes that differ from file to file (SEED) and do not repeat with
// any sector or cluster size, so a piece read from the wrong place shows.
Bytes Pattern(std::size_t length, unsigned seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 253 + seed * 13 + 1) & 0xFF);
  }
  return bytes;
}

Bytes Prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// A built disk and the bytes the case's file should give back.
struct Built {
  std::unique_ptr<Disk> disk;
  Bytes expected;
};

struct ReadCase {
  const char* label;
  const FileSystem& file_system;
  std::string path;  // as AtariPath gives it: "DIR/NAME.EXT"
  bool damaged;
  std::function<Built()> build;
};

// DOS 2 family ------------------------------------------------------------

// A single-density disk with a first file, so that the file under test has
// file number 1, and the file under test (GAME.BAS, 600 bytes from sector
// 400: five sectors).
DiskImageBuilder Dos2WithGame(const Bytes& content) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, Pattern(130, 9));
  disk.StoredFile(361, "GAME", "BAS", 0x42, 400, content);
  return disk;
}

const Bytes kGame = Pattern(600, 1);

std::vector<ReadCase> Dos2Cases() {
  return {
      {"DOS 2.0S file over five sectors, file number 1", kDos2, "GAME.BAS", false,
       [] { return Built{testing::Dos2Disk(Dos2WithGame(kGame)), kGame}; }},
      {"DOS 2 empty file: one sector counting 0 bytes", kDos2, "EMPTY", false,
       [] {
         DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
         disk.StoredFile(361, "EMPTY", "", 0x42, 400, Bytes());
         return Built{testing::Dos2Disk(disk), Bytes()};
       }},
      {"DOS 1 file: full sectors numbered in the count byte, bit 7 on the last", kDos2, "OLD.BAS",
       false,
       [] {
         const Bytes content = Pattern(400, 2);
         DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
         disk.StoredFile(361, "OLD", "BAS", 0x40, 300, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"DOS 1 locked file of exactly three sectors", kDos2, "FULL.DAT", false,
       [] {
         const Bytes content = Pattern(375, 3);
         DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
         disk.StoredFile(361, "FULL", "DAT", 0x60, 300, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"DOS 2.0D double density, short boot sectors", kDos2, "DD.COM", false,
       [] {
         const Bytes content = Pattern(700, 4);
         DiskImageBuilder disk = DiskImageBuilder::DoubleDensity();
         disk.StoredFile(361, "DD", "COM", 0x42, 20, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"DOS 2.5 enhanced density, links up to sector 1019", kDos2, "HIGH.DAT", false,
       [] {
         const Bytes content = Pattern(600, 5);
         DiskImageBuilder disk = DiskImageBuilder::EnhancedDensity();
         disk.StoredFile(361, "HIGH", "DAT", 0x42, 1015, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"MyDOS 16-bit links on a disk of 1440 sectors", kDos2, "LONG.DAT", false,
       [] {
         const Bytes content = Pattern(2000, 6);
         DiskImageBuilder disk(256, 1440, true);
         disk.StoredFile(361, "LONG", "DAT", 0x46, 1300, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"MyDOS file two sub-directories down", kDos2, "UTILS/MORE/DEEP.TXT", false,
       [] {
         const Bytes content = Pattern(300, 7);
         DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
         disk.SubDirectory(361, "UTILS", 400).SubDirectory(400, "MORE", 420);
         disk.StoredFile(420, "FIRST", "", 0x42, 500, Pattern(10, 8));
         disk.StoredFile(420, "DEEP", "TXT", 0x42, 510, content);
         return Built{testing::Dos2Disk(disk), content};
       }},
      {"MyDOS sub-directory entry gives no bytes", kDos2, "UTILS", false,
       [] {
         DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
         disk.SubDirectory(361, "UTILS", 400).StoredFile(400, "A", "", 0x42, 500, Pattern(10, 8));
         return Built{testing::Dos2Disk(disk), Bytes()};
       }},
      {"DOS 2 file-number mismatch in the third sector", kDos2, "GAME.BAS", true,
       [] {
         DiskImageBuilder disk = Dos2WithGame(kGame);
         disk.SetByte(402, 125, static_cast<std::uint8_t>(5 << 2 | 0x01));
         return Built{testing::Dos2Disk(disk), Prefix(kGame, 250)};
       }},
      {"DOS 2 link beyond the disk", kDos2, "GAME.BAS", true,
       [] {
         DiskImageBuilder disk = Dos2WithGame(kGame);
         disk.SetByte(401, 125, static_cast<std::uint8_t>(1 << 2 | 0x03)).SetByte(401, 126, 0xE8);
         return Built{testing::Dos2Disk(disk), Prefix(kGame, 250)};
       }},
      {"DOS 2 chain looping back to its first sector", kDos2, "GAME.BAS", true,
       [] {
         DiskImageBuilder disk = Dos2WithGame(kGame);
         disk.SetByte(402, 125, static_cast<std::uint8_t>(1 << 2 | 0x01)).SetByte(402, 126, 400 - 256);
         return Built{testing::Dos2Disk(disk), Prefix(kGame, 375)};
       }},
      {"DOS 2 chain into the part of the image cut off", kDos2, "GAME.BAS", true,
       [] {
         DiskImageBuilder disk = Dos2WithGame(kGame);
         const Bytes data = disk.SectorData();
         DiskGeometry geometry;
         geometry.sector_count = 720;
         return Built{testing::MakeCutDisk(geometry, data, 401), Prefix(kGame, 250)};
       }},
      {"DOS 2 count over 125 on single density", kDos2, "GAME.BAS", true,
       [] {
         DiskImageBuilder disk = Dos2WithGame(kGame);
         disk.SetByte(401, 127, 0x85);
         return Built{testing::Dos2Disk(disk), Prefix(kGame, 250)};
       }},
  };
}

// SpartaDOS family --------------------------------------------------------

std::unique_ptr<Disk> SpartaDisk(const SpartaImageBuilder& builder) { return builder.Disk(); }

// A 128-byte disk with a file of three sector maps (62 sectors each) and a
// little more.
struct ThreeMapFile {
  SpartaImageBuilder disk{128, 720};
  Bytes content = Pattern(2 * 62 * 128 + 300, 11);
  int first_map = disk.AddStoredFile(disk.root(), "LONG", "DAT", content);
  int second_map = disk.Byte(first_map, 0) | disk.Byte(first_map, 1) << 8;
};

std::vector<ReadCase> SpartaCases() {
  return {
      {"SpartaDOS file over several sectors", kSparta, "TEXT.TXT", false,
       [] {
         const Bytes content = Pattern(500, 12);
         SpartaImageBuilder disk(128, 720);
         disk.AddFile(disk.root(), "FIRST", "");
         disk.AddStoredFile(disk.root(), "TEXT", "TXT", content);
         return Built{SpartaDisk(disk), content};
       }},
      {"SpartaDOS empty file with no map", kSparta, "EMPTY", false,
       [] {
         SpartaImageBuilder disk(128, 720);
         disk.AddStoredFile(disk.root(), "EMPTY", "", Bytes());
         return Built{SpartaDisk(disk), Bytes()};
       }},
      {"SpartaDOS file in a nested directory, 256-byte sectors", kSparta, "TOOLS/OLD/PONG.BAS",
       false,
       [] {
         const Bytes content = Pattern(1000, 13);
         SpartaImageBuilder disk(256, 720);
         const int tools = disk.AddDirectory(disk.root(), "TOOLS");
         const int old = disk.AddDirectory(tools, "OLD");
         disk.AddStoredFile(old, "PONG", "BAS", content);
         return Built{SpartaDisk(disk), content};
       }},
      {"SpartaDOS file longer than two sector maps", kSparta, "LONG.DAT", false,
       [] {
         ThreeMapFile file;
         return Built{SpartaDisk(file.disk), file.content};
       }},
      {"SpartaDOS X with 512-byte sectors", kSparta, "SDX.SYS", false,
       [] {
         const Bytes content = Pattern(3000, 14);
         SpartaImageBuilder disk(512, 256);
         disk.AddStoredFile(disk.root(), "SDX", "SYS", content);
         return Built{SpartaDisk(disk), content};
       }},
      {"SpartaDOS hole: a 0 map entry reads as zeros", kSparta, "SPARSE.DAT", false,
       [] {
         Bytes content = Pattern(600, 15);
         std::fill(content.begin() + 256, content.begin() + 384, 0);
         SpartaImageBuilder disk(128, 720);
         disk.AddStoredFile(disk.root(), "SPARSE", "DAT", content, {2});
         return Built{SpartaDisk(disk), content};
       }},
      {"SpartaDOS sub-directory entry gives no bytes", kSparta, "TOOLS", false,
       [] {
         SpartaImageBuilder disk(128, 720);
         disk.AddDirectory(disk.root(), "TOOLS");
         return Built{SpartaDisk(disk), Bytes()};
       }},
      {"SpartaDOS map chain that ends before the length", kSparta, "LONG.DAT", true,
       [] {
         ThreeMapFile file;
         file.disk.SetWord(file.first_map, 0, 0);
         return Built{SpartaDisk(file.disk), Prefix(file.content, 62 * 128)};
       }},
      {"SpartaDOS map chain looping back to its first map", kSparta, "LONG.DAT", true,
       [] {
         ThreeMapFile file;
         file.disk.SetWord(file.second_map, 0, file.first_map);
         return Built{SpartaDisk(file.disk), Prefix(file.content, 2 * 62 * 128)};
       }},
      {"SpartaDOS data sector beyond the disk", kSparta, "LONG.DAT", true,
       [] {
         ThreeMapFile file;
         file.disk.SetWord(file.first_map, 4 + 2 * 3, 721);
         return Built{SpartaDisk(file.disk), Prefix(file.content, 3 * 128)};
       }},
      {"SpartaDOS data sector named twice", kSparta, "LONG.DAT", true,
       [] {
         ThreeMapFile file;
         file.disk.SetWord(file.first_map, 4 + 2 * 3, file.disk.Byte(file.first_map, 4) |
                                                       file.disk.Byte(file.first_map, 5) << 8);
         return Built{SpartaDisk(file.disk), Prefix(file.content, 3 * 128)};
       }},
  };
}

// DOS 3 ------------------------------------------------------------------

const Bytes kDos3File = Pattern(3000, 21);

// Three clusters out of order: 5, then 2, then 9.
Dos3ImageBuilder Dos3WithFile() {
  Dos3ImageBuilder disk;
  disk.StoredFile("FILE", "DAT", kDos3File, {5, 2, 9});
  return disk;
}

std::vector<ReadCase> Dos3Cases() {
  return {
      {"DOS 3 file over three clusters out of order", kDos3, "FILE.DAT", false,
       [] { return Built{Dos3WithFile().Disk(), kDos3File}; }},
      {"DOS 3 empty file still holding a cluster", kDos3, "EMPTY", false,
       [] {
         Dos3ImageBuilder disk;
         disk.StoredFile("EMPTY", "", Bytes(), {3});
         return Built{disk.Disk(), Bytes()};
       }},
      {"DOS 3 file over 64 KiB: the length's low 16 bits and the cluster count", kDos3, "BIG.DAT",
       false,
       [] {
         const Bytes content = Pattern(70000, 22);
         std::vector<int> clusters;
         for (int c = 10; c < 10 + 69; ++c) clusters.push_back(c);
         Dos3ImageBuilder disk;
         disk.StoredFile("BIG", "DAT", content, clusters);
         return Built{disk.Disk(), content};
       }},
      {"DOS 3 chain looping back to its first cluster", kDos3, "FILE.DAT", true,
       [] {
         Dos3ImageBuilder disk = Dos3WithFile();
         disk.SetByte(24, 2, 5);
         return Built{disk.Disk(), Prefix(kDos3File, 2048)};
       }},
      {"DOS 3 link beyond the disk's clusters", kDos3, "FILE.DAT", true,
       [] {
         Dos3ImageBuilder disk = Dos3WithFile();
         disk.SetByte(24, 5, 87);
         return Built{disk.Disk(), Prefix(kDos3File, 1024)};
       }},
      {"DOS 3 chain shorter than the length", kDos3, "FILE.DAT", true,
       [] {
         Dos3ImageBuilder disk = Dos3WithFile();
         disk.SetByte(24, 2, 0xFD);
         return Built{disk.Disk(), Prefix(kDos3File, 2048)};
       }},
  };
}

// LiteDOS ----------------------------------------------------------------

const Bytes kLiteFile = Pattern(400, 31);

// Variant B with a block of 8 sectors: slot 3 of sector 362 is entry 11,
// whose file is stored from sector 30 with file number 11.
LiteDosImageBuilder LiteWithFile() {
  LiteDosImageBuilder disk = LiteDosImageBuilder::VariantB(8);
  for (int slot = 0; slot < 8; ++slot) disk.Entry(361, slot, 0x42, "F" + std::to_string(slot));
  for (int slot = 0; slot < 3; ++slot) disk.Entry(362, slot, 0x42, "G" + std::to_string(slot));
  disk.StoredFile(362, 3, 0x42, "LITE", "DAT", 30, kLiteFile, 11);
  return disk;
}

std::vector<ReadCase> LiteDosCases() {
  return {
      {"LiteDOS file numbered by its entry index", kLiteDos, "LITE.DAT", false,
       [] { return Built{LiteWithFile().Disk(), kLiteFile}; }},
      {"LiteDOS 16-bit links on a disk of 1440 sectors", kLiteDos, "BIG.DAT", false,
       [] {
         const Bytes content = Pattern(1500, 32);
         LiteDosImageBuilder disk = LiteDosImageBuilder::VariantA(1, 256, 1440);
         disk.StoredFile(361, 0, 0x46, "BIG", "DAT", 1200, content, 0);
         return Built{disk.Disk(), content};
       }},
      {"LiteDOS empty file", kLiteDos, "EMPTY", false,
       [] {
         LiteDosImageBuilder disk = LiteDosImageBuilder::VariantA(2);
         disk.StoredFile(361, 0, 0x42, "EMPTY", "", 30, Bytes(), 0);
         return Built{disk.Disk(), Bytes()};
       }},
      {"LiteDOS file-number mismatch", kLiteDos, "LITE.DAT", true,
       [] {
         LiteDosImageBuilder disk = LiteWithFile();
         disk.SetByte(31, 125, static_cast<std::uint8_t>(3 << 2));
         return Built{disk.Disk(), Prefix(kLiteFile, 125)};
       }},
      {"LiteDOS link into a short boot sector of a 256-byte disk", kLiteDos, "BIG.DAT", true,
       [] {
         const Bytes content = Pattern(1500, 32);
         LiteDosImageBuilder disk = LiteDosImageBuilder::VariantA(1, 256, 1440);
         disk.StoredFile(361, 0, 0x46, "BIG", "DAT", 1200, content, 0);
         disk.SetByte(1200, 253, 0).SetByte(1200, 254, 2);
         return Built{disk.Disk(), Prefix(content, 253)};
       }},
  };
}

// DOS XE -----------------------------------------------------------------

std::vector<ReadCase> DosXeCases() {
  constexpr int kRoot = DosXeImageBuilder::kRoot;
  return {
      {"DOS XE file over several clusters, 128-byte sectors", kDosXe, "FILE.DAT", false,
       [] {
         const Bytes content = Pattern(1000, 41);
         DosXeImageBuilder disk(128, 720);
         disk.File(kRoot, "FIRST", "");
         disk.StoredFile(kRoot, "FILE", "DAT", content);
         return Built{disk.Disk(), content};
       }},
      {"DOS XE empty file", kDosXe, "EMPTY", false,
       [] {
         DosXeImageBuilder disk(256, 720);
         disk.StoredFile(kRoot, "EMPTY", "", Bytes());
         return Built{disk.Disk(), Bytes()};
       }},
      {"DOS XE file two sub-directories down", kDosXe, "TOOLS/INNER/DEEP.TXT", false,
       [] {
         const Bytes content = Pattern(600, 42);
         DosXeImageBuilder disk(256, 720);
         const int tools = disk.SubDirectory(kRoot, "TOOLS");
         const int inner = disk.SubDirectory(tools, "INNER");
         disk.StoredFile(inner, "DEEP", "TXT", content);
         return Built{disk.Disk(), content};
       }},
      {"DOS XE file of a multiple of 250 bytes", kDosXe, "EVEN.DAT", false,
       [] {
         const Bytes content = Pattern(750, 43);
         DosXeImageBuilder disk(256, 720);
         disk.StoredFile(kRoot, "EVEN", "DAT", content);
         return Built{disk.Disk(), content};
       }},
      {"DOS XE file over two map clusters", kDosXe, "LONG.DAT", false,
       [] {
         const Bytes content = Pattern(126 * 250 + 100, 44);
         DosXeImageBuilder disk(256, 720);
         disk.StoredFile(kRoot, "LONG", "DAT", content);
         return Built{disk.Disk(), content};
       }},
      {"DOS XE map whose list ends before the length", kDosXe, "LONG.DAT", true,
       [] {
         const Bytes content = Pattern(126 * 250 + 100, 44);
         DosXeImageBuilder disk(256, 720);
         std::vector<int> maps;
         disk.StoredFile(kRoot, "LONG", "DAT", content, &maps);
         disk.SetClusterByte(maps[0], 6, 0).SetClusterByte(maps[0], 7, 0);
         return Built{disk.Disk(), Prefix(content, 3 * 250)};
       }},
      {"DOS XE second map missing from the entry", kDosXe, "LONG.DAT", true,
       [] {
         const Bytes content = Pattern(126 * 250 + 100, 44);
         DosXeImageBuilder disk(128, 720);
         std::vector<int> maps;
         disk.StoredFile(kRoot, "LONG", "DAT", content, &maps);
         // The entry is the root's first: its second map slot at 21.
         disk.SetClusterByte(kRoot, 21, 0).SetClusterByte(kRoot, 22, 0);
         return Built{disk.Disk(), Prefix(content, 125 * 250)};
       }},
      {"DOS XE map naming a data cluster twice", kDosXe, "LONG.DAT", true,
       [] {
         const Bytes content = Pattern(126 * 250 + 100, 44);
         DosXeImageBuilder disk(256, 720);
         std::vector<int> maps;
         disk.StoredFile(kRoot, "LONG", "DAT", content, &maps);
         // Entry 3 repeats entry 1.
         disk.SetClusterByte(maps[0], 6, disk.ClusterByte(maps[0], 2))
             .SetClusterByte(maps[0], 7, disk.ClusterByte(maps[0], 3));
         return Built{disk.Disk(), Prefix(content, 3 * 250)};
       }},
      {"DOS XE data cluster beyond the disk", kDosXe, "LONG.DAT", true,
       [] {
         const Bytes content = Pattern(126 * 250 + 100, 44);
         DosXeImageBuilder disk(256, 720);
         std::vector<int> maps;
         disk.StoredFile(kRoot, "LONG", "DAT", content, &maps);
         disk.SetClusterByte(maps[0], 6, 0xFF).SetClusterByte(maps[0], 7, 0xFF);
         return Built{disk.Disk(), Prefix(content, 3 * 250)};
       }},
  };
}

std::vector<ReadCase> AllCases() {
  std::vector<ReadCase> cases;
  for (auto* group : {Dos2Cases, SpartaCases, Dos3Cases, LiteDosCases, DosXeCases}) {
    for (ReadCase& read_case : group()) cases.push_back(std::move(read_case));
  }
  return cases;
}

TEST(ReadFile, GivesTheStoredBytesOrThoseUpToTheBreak) {
  for (const ReadCase& read_case : AllCases()) {
    SCOPED_TRACE(read_case.label);
    Built built = read_case.build();
    std::int64_t reads = 0;
    testing::CountingDisk disk(*built.disk, reads);

    std::vector<DirectoryEntry> entries;
    read_case.file_system.Walk(disk, [&entries](const DirectoryEntry& entry) {
      entries.push_back(entry);
      return true;
    });
    std::size_t found = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (AtariPath(entries, i) == read_case.path) found = i;
    }
    ASSERT_LT(found, entries.size()) << read_case.path << " not listed";

    reads = 0;
    const FileData data = read_case.file_system.ReadFile(disk, entries[found]);
    EXPECT_EQ(data.damaged, read_case.damaged);
    EXPECT_EQ(data.bytes.size(), built.expected.size());
    EXPECT_TRUE(data.bytes == built.expected) << "the bytes differ";
    EXPECT_LE(reads, disk.geometry().sector_count);
  }
}

}  // namespace
}  // namespace brenvik
