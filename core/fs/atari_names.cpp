#include "core/fs/atari_names.h"

#include "core/fs/file_system.h"
#include "core/text/text_helpers.h"

namespace brenvik {

namespace {

// How KONVTEXT shows each byte of a name field: bit 7 cleared, and a dot for
// what is no printable character.
struct ShownBytes {
  char of[256];
  constexpr ShownBytes() : of() {
    for (int byte = 0; byte < 256; ++byte) {
      const int plain = byte & 0x7F;
      of[byte] = (plain < 0x20 || plain > 0x7A) ? '.' : static_cast<char>(plain);
    }
  }
};
constexpr ShownBytes kShown;

}  // namespace

std::string AtariDisplayName(std::string_view eleven_bytes, bool is_directory) {
  // The name field as KONVTEXT shows it, padded with blanks to 11 bytes, its
  // blanks left out: every byte is written and counted only when it is no
  // blank, without a branch, since every entry of every image comes here.
  char showable[11];
  for (std::size_t k = 0; k < sizeof showable; ++k) {
    showable[k] = k < eleven_bytes.size() ? kShown.of[static_cast<unsigned char>(eleven_bytes[k])] : ' ';
  }
  char name[12];
  std::size_t length = 0;
  const auto put_without_blanks = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      name[length] = showable[k];
      length += showable[k] != ' ' ? 1 : 0;
    }
  };
  if (showable[0] == ' ') {
    put_without_blanks(0, 11);
    // An all-blank name shows as one blank.
    return length == 0 ? std::string(" ") : std::string(name, length);
  }
  put_without_blanks(0, is_directory ? 11 : 8);
  if (is_directory) {
    name[length++] = '>';
  } else {
    name[length++] = '.';
    put_without_blanks(8, 11);
  }
  return std::string(name, length);
}

char AtariShownByte(unsigned char byte) { return kShown.of[byte]; }

char AtariDisplayFirst(std::string_view eleven_bytes) {
  // A name that begins with a blank shows its first byte that is none.
  for (std::size_t k = 0; k < 11 && k < eleven_bytes.size(); ++k) {
    const char shown = kShown.of[static_cast<unsigned char>(eleven_bytes[k])];
    if (shown != ' ') return shown;
  }
  return ' ';
}

std::string ChildPath(const std::string& parent_path, const std::string& directory_name) {
  std::string path = parent_path + " " + directory_name;
  if (path.size() > kInImagePathLimit) path.resize(kInImagePathLimit);
  return path;
}

}  // namespace brenvik
