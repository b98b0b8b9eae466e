#include "tests/helpers/sample_images.h"

namespace brenvik::testing {
namespace {

constexpr int kRoot = 361;

// DOS.SYS, DUP.SYS and a few games in the root; GAMES/OLD/DEEP below it.
DiskImageBuilder WithNestedTree(DiskImageBuilder disk, int first_sub_directory) {
  const int games = first_sub_directory;
  const int old = games + 8;
  const int deep = old + 8;
  disk.RootFile("DOS", "SYS").RootFile("DUP", "SYS").RootFile("AUTORUN", "SYS", 0x03);
  disk.SubDirectory(kRoot, "GAMES", games).RootFile("README", "").RootFile("ZAXXON", "COM", 0x62);
  disk.File(games, "PACMAN", "XEX").File(games, "DIGDUG", "COM").SubDirectory(games, "OLD", old);
  disk.File(old, "PONG", "BAS", 0x23).SubDirectory(old, "DEEP", deep);
  disk.File(deep, "FOUND", "ME");
  return disk;
}

// A chain of 18 sub-directories, deeper than the walk follows.
DiskImageBuilder WithDeepChain(DiskImageBuilder disk) {
  disk.RootFile("TOP", "TXT");
  int parent = kRoot;
  for (int level = 0; level < 18; ++level) {
    const int child = 400 + 8 * level;
    disk.SubDirectory(parent, "L" + std::to_string(level), child);
    disk.File(child, "F" + std::to_string(level), "DAT");
    parent = child;
  }
  return disk;
}

}  // namespace

std::vector<SampleImage> SampleImages() {
  std::vector<SampleImage> images;
  images.push_back({"SINGLE.ATR", WithNestedTree(DiskImageBuilder::SingleDensity(), 400).Atr()});
  images.push_back({"ENHANCED.ATR", WithNestedTree(DiskImageBuilder::EnhancedDensity(), 1000).Atr()});
  images.push_back({"DOUBLE.ATR", WithNestedTree(DiskImageBuilder::DoubleDensity(true), 500).Atr()});
  images.push_back({"DOUBLEFULL.ATR", WithNestedTree(DiskImageBuilder::DoubleDensity(false), 600).Atr()});
  images.push_back({"SINGLE.XFD", WithNestedTree(DiskImageBuilder::SingleDensity(), 700).Xfd()});
  images.push_back({"DOUBLE.XFD", WithNestedTree(DiskImageBuilder::DoubleDensity(false), 420).Xfd()});
  images.push_back({"DEEP.ATR", WithDeepChain(DiskImageBuilder::SingleDensity()).Atr()});

  // DOS 1 and MyDOS flags on a large double-density disk.
  DiskImageBuilder mydos(256, 1440, false);
  mydos.RootFile("OLDDOS", "COM", 0x40).RootFile("LOCKED", "COM", 0x60);
  mydos.RootFile("BIGFILE", "DAT", 0x46).RootFile("BIGLOCK", "DAT", 0x66);
  mydos.Entry(kRoot, 4, 0x30, "LOCKDIR", "", 8, 1400);
  mydos.File(1400, "INSIDE", "TXT");
  images.push_back({"MYDOS.XFD", mydos.Xfd()});

  DiskImageBuilder sparta = DiskImageBuilder::SingleDensity();
  sparta.SpartaMark();  // a boot disk with the SpartaDOS loader and no file system
  images.push_back({"SPARTA.ATR", sparta.Atr()});
  return images;
}

}  // namespace brenvik::testing
