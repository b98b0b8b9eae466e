#include "core/fs/dos2_fs.h"

#include <algorithm>
#include <vector>

#include "core/fs/atari_names.h"
#include "core/fs/dos2_directory.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

constexpr std::size_t kSpartaMarkOffset = 7;
constexpr unsigned char kSpartaMark = 0x80;

}  // namespace

bool Dos2FileSystem::Detect(Disk& disk) const {
  const int sector_length = disk.geometry().sector_length;
  if (sector_length != 128 && sector_length != 256) return false;
  unsigned char boot[kSpartaMarkOffset + 1];
  // A disk too short to hold the mark is left to the walk, which finds no root.
  if (!disk.ReadSector(1, boot, sizeof boot)) return true;
  return boot[kSpartaMarkOffset] != kSpartaMark;
}

WalkResult Dos2FileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  std::vector<SUBDIR> STAPEL(kStackFrames);
  SUBDIR& root = STAPEL[0];
  root.SECT = kRootDirectorySector;
  root.SIZE = kRootDirectorySectors;
  if (!ATLISTE(root, disk)) return WalkResult::kRootUnreadable;

  // Start sectors of the directories entered in this image, one flag for each
  // possible start sector, so that the test costs the same for every entry.
  std::vector<bool> walked_sectors(std::size_t{1} << 16, false);
  walked_sectors[kRootDirectorySector] = true;
  // The directories of a real disk occupy sectors of their own, so together
  // they never need more sectors than the disk has, nor more than the image
  // holds (every sector at least 128 bytes), nor more than the 65535 a sector
  // number can address. A damaged image whose sub-directories overlap could
  // otherwise make the walk re-read most of the image once per directory, for
  // time and hits that grow with the square of its size. A sub-directory that
  // finds this budget spent counts as unreadable.
  std::int64_t sectors_left = std::min<std::int64_t>(
      {disk.geometry().sector_count, disk.StoredBytes() / 128, 65535});
  bool sub_directory_unreadable = false;
  int STX = 0;
  DirectoryEntry delivered;

  while (STX >= 0) {
    SUBDIR& frame = STAPEL[static_cast<std::size_t>(STX)];
    const std::int32_t I_MAX = frame.ALIST_LN;
    std::int64_t I_AKT = frame.J_AKT;
    bool entered = false;
    while (I_AKT <= I_MAX) {
      const AFILES& entry = frame.ALISTE[static_cast<std::size_t>(I_AKT)];
      delivered.path = frame.PFAD;
      delivered.name = ENTFLEER(entry.NAME);
      if (delivered.name.empty()) delivered.name = " ";  // an all-blank name
      delivered.is_directory = IsSubDirectoryFlag(entry.ATTR);
      if (!sink(delivered)) return WalkResult::kStopped;
      // A sub-directory already walked in this image, or one deeper than the
      // stack reaches, is not entered: a damaged image can neither loop nor
      // make the walk visit one directory many times.
      if (delivered.is_directory && STX + 1 < kStackFrames && !walked_sectors[entry.SECT]) {
        walked_sectors[entry.SECT] = true;
        SUBDIR& child = STAPEL[static_cast<std::size_t>(STX) + 1];
        APUFFERCLEAR(child);
        child.PFAD = ChildPath(frame.PFAD, delivered.name);
        child.SECT = entry.SECT;
        child.SIZE = entry.SIZE;
        child.J_AKT = 0;
        if (ATLISTE(child, disk, &sectors_left)) {
          frame.J_AKT = I_AKT + 1;
          ++STX;
          entered = true;
          break;
        }
        // A sub-directory outside the image is skipped; the walk goes on here.
        sub_directory_unreadable = true;
      }
      ++I_AKT;
    }
    if (!entered) --STX;
  }
  return sub_directory_unreadable ? WalkResult::kDamaged : WalkResult::kComplete;
}

}  // namespace brenvik
