// Reading Atari DOS 2 / MyDOS directories (DOS 1, 2.0S, 2.0D, 2.5, MyDOS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/disk.h"

namespace brenvik {

// One directory entry as the program keeps it.
struct AFILES {
  std::uint32_t NR = 0;    // the record's own index in its list
  std::uint16_t SIZE = 0;  // sector count
  std::uint16_t SECT = 0;  // start sector
  std::uint8_t ATTR = 0;   // flag byte
  std::uint8_t slot = 0;   // position in its directory, 0..63: DOS 2's file number
  std::string NAME;        // the 11 name bytes as stored (8 name, 3 extension)
};

// One frame of the sub-directory stack; each frame keeps the entries of its
// own directory, so that returning to a parent needs no second read.
struct SUBDIR {
  std::int32_t PARENT = -1;  // walk index of the directory entry this frame lists, -1 for the root
  std::int64_t SIZE = 0;   // number of directory sectors
  std::int64_t SECT = 0;   // first directory sector
  std::int64_t J_AKT = 0;  // where the walk goes on when it returns here
  std::vector<AFILES> ALISTE;
  std::int32_t ALIST_LN = -1;  // index of the last entry of ALISTE, -1 for none
  // Entries left out because their start sector or sector count cannot be on
  // the disk: damage, not files.
  std::int32_t impossible_entries = 0;
};

constexpr std::int64_t kRootDirectorySector = 361;
constexpr std::int64_t kRootDirectorySectors = 8;
// The stack has 16 frames: the root and at most 15 levels below it.
constexpr int kStackFrames = 16;

// Flag bytes of the directory entries the reader accepts.
bool GUELTIG(std::uint8_t A);
// True when an entry with flag A, SIZE sectors from start sector SECT, can lie
// on a disk of SECTOR_COUNT sectors. An entry of no sectors (a line of
// "directory art" between real files) may point anywhere.
bool EntryFitsDisk(std::uint8_t A, std::uint16_t SIZE, std::uint16_t SECT,
                   std::int64_t sector_count);
bool IsSubDirectoryFlag(std::uint8_t A);

// The 12-character display name of the 11 name bytes ZK of an entry with flag A.
std::string NORMAL_EINTR(const std::string& ZK, std::uint8_t A);

// Empties the entry list of FRAME.
void APUFFERCLEAR(SUBDIR& frame);

// Reads the directory of FRAME (SIZE sectors from SECT, at least one) into
// FRAME.ALISTE and sets FRAME.ALIST_LN; entries that cannot lie on the disk
// are left out and counted in FRAME.impossible_entries. Only the first 128 bytes (8 entries) of
// every directory sector are used, whatever the sector length: Atari DOS 2.0D,
// 2.5 and MyDOS leave the rest of a 256-byte directory sector unused. Returns
// false when a sector it has to read cannot be read (outside the image). With
// SECTORS_LEFT, every sector read is taken from that budget, and a directory
// that needs a sector when none is left counts as unreadable too.
bool ATLISTE(SUBDIR& frame, Disk& disk, std::int64_t* sectors_left = nullptr);

}  // namespace brenvik
