// Writes a collection of disk images into nested folders for the benchmark:
// DOS 2 / MyDOS disks in single, enhanced and double density as ATR and XFD
// images, with files in the root directory and in sub-directories; SpartaDOS
// disks of 128- and 256-byte sectors with sub-directories; and DOS 3 disks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/image/memory_disk.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/sparta_image_builder.h"

namespace fs = std::filesystem;
using brenvik::MemoryDisk;
using brenvik::testing::AtrHeader;
using brenvik::testing::Bytes;
using brenvik::testing::DiskImageBuilder;
using brenvik::testing::Dos3ImageBuilder;
using brenvik::testing::SpartaImageBuilder;

namespace {

// Kinds of disk, one after the other: the five DOS 2 kinds, then SpartaDOS
// and DOS 3.
constexpr int kKinds = 7;
constexpr int kSpartaKind = 5;
constexpr int kDos3Kind = 6;

std::string RandomName(std::mt19937& random, std::size_t max_length) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> length(1, max_length);
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  std::string name(length(random), 'A');
  for (char& c : name) c = kLetters[letter(random)];
  return name;
}

void FillDos2(DiskImageBuilder& disk, std::mt19937& random) {
  std::uniform_int_distribution<int> files(3, 40);
  const int root_files = files(random);
  int sub_start = 400;
  for (int i = 0; i < root_files && i < 56; ++i) {
    if (i % 9 == 4 && sub_start < 700) {
      disk.SubDirectory(361, RandomName(random, 8), sub_start);
      for (int j = 0; j < 12; ++j) disk.File(sub_start, RandomName(random, 8), RandomName(random, 3));
      sub_start += 8;
    } else {
      disk.RootFile(RandomName(random, 8), RandomName(random, 3));
    }
  }
  // Some data in the file sectors, as a real disk has.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int sector = 4; sector < 300; sector += 3) {
    for (int offset = 0; offset < 125; offset += 5) {
      disk.SetByte(sector, offset, static_cast<std::uint8_t>(byte(random)));
    }
  }
}

// A SpartaDOS disk with files in the root and a few sub-directories, some of
// them nested one level deeper.
Bytes SpartaSectorData(int sector_length, std::mt19937& random) {
  SpartaImageBuilder disk(sector_length, 720);
  std::uniform_int_distribution<int> files(3, 40);
  const int root_files = files(random);
  for (int i = 0; i < root_files; ++i) {
    if (i % 9 == 4) {
      const int sub = disk.AddDirectory(disk.root(), RandomName(random, 8));
      for (int j = 0; j < 10; ++j) disk.AddFile(sub, RandomName(random, 8), RandomName(random, 3));
      if (i % 2 == 0) {
        const int deeper = disk.AddDirectory(sub, RandomName(random, 8));
        for (int j = 0; j < 4; ++j) disk.AddFile(deeper, RandomName(random, 8), RandomName(random, 3));
      }
    } else {
      disk.AddFile(disk.root(), RandomName(random, 8), RandomName(random, 3));
    }
  }
  // The builder keeps its bytes behind a disk; they are read back sector by sector.
  const std::unique_ptr<MemoryDisk> image = disk.Disk();
  Bytes data;
  std::vector<unsigned char> sector;
  for (std::int64_t n = 1; n <= image->geometry().sector_count; ++n) {
    image->ReadSector(n, sector);
    data.insert(data.end(), sector.begin(), sector.end());
  }
  return data;
}

Bytes Dos3SectorData(int sector_count, std::mt19937& random) {
  Dos3ImageBuilder disk(sector_count);
  std::uniform_int_distribution<int> files(3, 40);
  const int count = files(random);
  for (int i = 0; i < count; ++i) disk.File(RandomName(random, 8), RandomName(random, 3));
  return disk.data();
}

Bytes WithAtrHeader(const Bytes& data, int sector_length) {
  Bytes image = AtrHeader(static_cast<std::int64_t>(data.size()), sector_length);
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_collection FOLDER [COUNT] [SEED]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const long count = argc > 2 ? std::atol(argv[2]) : 10000;
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1985u);
  for (long n = 0; n < count; ++n) {
    // 20 top folders with 10 sub-folders each, and some images at every level.
    fs::path folder = root / ("SET" + std::to_string(n % 20));
    if (n % 3 != 0) folder /= "PART" + std::to_string((n / 20) % 10);
    fs::create_directories(folder);
    const int kind = static_cast<int>(n % kKinds);
    Bytes bytes;
    bool xfd = false;
    if (kind == kSpartaKind) {
      // Single and double density in turn.
      const int sector_length = (n / kKinds) % 2 == 0 ? 128 : 256;
      bytes = WithAtrHeader(SpartaSectorData(sector_length, random), sector_length);
    } else if (kind == kDos3Kind) {
      // Single density as ATR, enhanced density as XFD, in turn.
      xfd = (n / kKinds) % 2 == 1;
      const Bytes data = Dos3SectorData(xfd ? 1040 : 720, random);
      bytes = xfd ? data : WithAtrHeader(data, 128);
    } else {
      DiskImageBuilder disk = kind == 0   ? DiskImageBuilder::SingleDensity()
                              : kind == 1 ? DiskImageBuilder::EnhancedDensity()
                              : kind == 2 ? DiskImageBuilder::DoubleDensity(true)
                              : kind == 3 ? DiskImageBuilder::SingleDensity()
                                          : DiskImageBuilder::DoubleDensity(false);
      FillDos2(disk, random);
      xfd = kind >= 3;
      bytes = xfd ? disk.Xfd() : disk.Atr();
    }
    const fs::path file = folder / ("DISK" + std::to_string(n) + (xfd ? ".XFD" : ".ATR"));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
