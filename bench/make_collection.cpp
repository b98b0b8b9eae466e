// Writes a collection of disk images into nested folders for the benchmark:
// single, enhanced and double density ATR images and XFD images, with files
// in the root directory and in sub-directories.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/helpers/disk_image_builder.h"

namespace fs = std::filesystem;
using brenvik::testing::Bytes;
using brenvik::testing::DiskImageBuilder;

namespace {

std::string RandomName(std::mt19937& random, std::size_t max_length) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> length(1, max_length);
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  std::string name(length(random), 'A');
  for (char& c : name) c = kLetters[letter(random)];
  return name;
}

void Fill(DiskImageBuilder& disk, std::mt19937& random) {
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
    const int kind = static_cast<int>(n % 5);
    DiskImageBuilder disk = kind == 0   ? DiskImageBuilder::SingleDensity()
                            : kind == 1 ? DiskImageBuilder::EnhancedDensity()
                            : kind == 2 ? DiskImageBuilder::DoubleDensity(true)
                            : kind == 3 ? DiskImageBuilder::SingleDensity()
                                        : DiskImageBuilder::DoubleDensity(false);
    Fill(disk, random);
    const bool xfd = kind >= 3;
    const Bytes bytes = xfd ? disk.Xfd() : disk.Atr();
    const fs::path file = folder / ("DISK" + std::to_string(n) + (xfd ? ".XFD" : ".ATR"));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
