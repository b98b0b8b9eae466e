// Writes a collection of disk images into nested folders for the benchmark:
// DOS 2 / MyDOS disks in single, enhanced and double density as ATR and XFD
// images, with files in the root directory and in sub-directories; SpartaDOS
// disks of 128- and 256-byte sectors with sub-directories; and DOS 3 disks.
// With --filled, DOS 2 / MyDOS disks only, whose sectors 4 to 359 (below the
// table of contents and the directory) are filled with varied bytes, as the
// files of a real disk fill it: gzip-compressed, such an image keeps about
// half its size (bench/run_benchmark.sh compresses them).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/collection_disks.h"

namespace fs = std::filesystem;
using brenvik::bench::Bytes;
using brenvik::bench::Dos2Disk;
using brenvik::bench::Dos3Disk;
using brenvik::bench::SpartaDisk;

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

void FillDos2(Dos2Disk& disk, std::mt19937& random) {
  std::uniform_int_distribution<int> files(3, 40);
  const int root_files = files(random);
  int sub_start = 400;
  for (int i = 0; i < root_files && i < 56; ++i) {
    if (i % 9 == 4 && sub_start < 700) {
      disk.SubDirectory(361, RandomName(random, 8), sub_start);
      for (int j = 0; j < 12; ++j) disk.File(sub_start, RandomName(random, 8), RandomName(random, 3));
      sub_start += 8;
    } else {
      disk.File(361, RandomName(random, 8), RandomName(random, 3));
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
Bytes SpartaAtr(int sector_length, std::mt19937& random) {
  SpartaDisk disk(sector_length, 720);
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
  return disk.Atr();
}

// A DOS 3 disk, as an ATR or an XFD image.
Bytes Dos3Image(int sector_count, bool xfd, std::mt19937& random) {
  Dos3Disk disk(sector_count);
  std::uniform_int_distribution<int> files(3, 40);
  const int count = files(random);
  for (int i = 0; i < count; ++i) disk.File(RandomName(random, 8), RandomName(random, 3));
  return xfd ? disk.Xfd() : disk.Atr();
}

// Sectors 4 to 359 of DISK (SECTOR_LENGTH bytes each) filled with varied bytes.
void FillBelowDirectory(Dos2Disk& disk, int sector_length, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int sector = 4; sector < 360; ++sector) {
    for (int offset = 0; offset < sector_length; ++offset) {
      disk.SetByte(sector, offset, static_cast<std::uint8_t>(byte(random)));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_collection FOLDER [COUNT] [SEED] [--filled]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const long count = argc > 2 ? std::atol(argv[2]) : 10000;
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1985u);
  const bool filled = argc > 4 && std::string(argv[4]) == "--filled";
  // The DOS 2 kinds only: their directory lies at sector 361 on every density.
  const int kinds = filled ? kSpartaKind : kKinds;
  for (long n = 0; n < count; ++n) {
    // 20 top folders with 10 sub-folders each, and some images at every level.
    fs::path folder = root / ("SET" + std::to_string(n % 20));
    if (n % 3 != 0) folder /= "PART" + std::to_string((n / 20) % 10);
    fs::create_directories(folder);
    const int kind = static_cast<int>(n % kinds);
    Bytes bytes;
    bool xfd = false;
    if (kind == kSpartaKind) {
      // Single and double density in turn.
      const int sector_length = (n / kKinds) % 2 == 0 ? 128 : 256;
      bytes = SpartaAtr(sector_length, random);
    } else if (kind == kDos3Kind) {
      // Single density as ATR, enhanced density as XFD, in turn.
      xfd = (n / kKinds) % 2 == 1;
      bytes = Dos3Image(xfd ? 1040 : 720, xfd, random);
    } else {
      // Single, enhanced and double density (short boot sectors) as ATR;
      // single and double density as XFD.
      Dos2Disk disk = kind == 0   ? Dos2Disk(128, 720)
                      : kind == 1 ? Dos2Disk(128, 1040)
                      : kind == 2 ? Dos2Disk(256, 720, true)
                      : kind == 3 ? Dos2Disk(128, 720)
                                  : Dos2Disk(256, 720);
      FillDos2(disk, random);
      if (filled) FillBelowDirectory(disk, kind == 2 || kind == 4 ? 256 : 128, random);
      xfd = kind >= 3;
      bytes = xfd ? disk.Xfd() : disk.Atr();
    }
    const fs::path file = folder / ("DISK" + std::to_string(n) + (xfd ? ".XFD" : ".ATR"));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
