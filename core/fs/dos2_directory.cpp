#include "core/fs/dos2_directory.h"

#include "core/image/byte_fields.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

constexpr int kEntriesPerDirectorySector = 8;
constexpr int kEntryLength = 16;
constexpr int kNameBytes = 11;
constexpr std::uint8_t kEndOfDirectory = 0x00;

}  // namespace

bool GUELTIG(std::uint8_t A) {
  switch (A) {
    case 0x03: case 0x23: case 0x42: case 0x43: case 0x62:  // DOS 2 files
    case 0x40: case 0x60:                                   // DOS 1 files
    case 0x46: case 0x66:  // MyDOS files with 16-bit sector links
    case 0x10: case 0x30:  // sub-directories, unlocked and locked
      return true;
    default:
      return false;
  }
}

bool IsSubDirectoryFlag(std::uint8_t A) { return A == 0x10 || A == 0x30; }

std::string NORMAL_EINTR(const std::string& ZK, std::uint8_t A) {
  const std::string showable = KONVTEXT(ZK);
  if (!showable.empty() && showable[0] == ' ') return showable + " ";
  if (IsSubDirectoryFlag(A)) return showable + ">";
  return showable.substr(0, 8) + "." + showable.substr(8, 3);
}

void APUFFERCLEAR(SUBDIR& frame) {
  frame.ALISTE.clear();
  frame.ALIST_LN = -1;
}

bool ATLISTE(SUBDIR& frame, Disk& disk, std::int64_t* sectors_left) {
  std::size_t J = 0;
  unsigned char sector[kEntriesPerDirectorySector * kEntryLength];
  bool readable = true;
  std::int64_t K = 1;
  bool at_end = false;
  do {
    if (sectors_left != nullptr && (*sectors_left)-- <= 0) {
      readable = false;
      J = 0;
      break;
    }
    if (!disk.ReadSector(frame.SECT + K - 1, sector, sizeof sector)) {
      readable = false;
      J = 0;
      break;
    }
    for (int L = 0; L < kEntriesPerDirectorySector; ++L) {
      const unsigned char* entry = sector + kEntryLength * L;
      const std::uint8_t A = entry[0];
      if (GUELTIG(A)) {
        if (frame.ALISTE.size() <= J) frame.ALISTE.emplace_back();
        AFILES& record = frame.ALISTE[J];
        record.NAME.assign(reinterpret_cast<const char*>(entry + 5), kNameBytes);
        record.NR = static_cast<std::uint32_t>(J);
        record.ATTR = A;
        record.slot = static_cast<std::uint8_t>((K - 1) * kEntriesPerDirectorySector + L);
        record.SIZE = static_cast<std::uint16_t>(LittleEndian16(entry + 1));
        record.SECT = static_cast<std::uint16_t>(LittleEndian16(entry + 3));
        ++J;
      } else if (A == kEndOfDirectory) {
        at_end = true;
        break;
      }
    }
    ++K;
  } while (!at_end && K <= frame.SIZE);
  frame.ALIST_LN = static_cast<std::int32_t>(J) - 1;
  return readable;
}

}  // namespace brenvik
