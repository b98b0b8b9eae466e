#include "core/fs/atari_names.h"

#include "core/fs/file_system.h"
#include "core/text/text_helpers.h"

namespace brenvik {

std::string AtariDisplayName(const std::string& eleven_bytes, bool is_directory) {
  // The name field as KONVTEXT shows it, padded with blanks to 11 bytes; one
  // pass into a buffer and one string made of it, since every entry of every
  // image comes through here.
  char showable[11];
  for (std::size_t k = 0; k < sizeof showable; ++k) {
    const unsigned char c = k < eleven_bytes.size() ? static_cast<unsigned char>(eleven_bytes[k]) : ' ';
    const unsigned char plain = c & 0x7F;
    showable[k] = (plain < 0x20 || plain > 0x7A) ? '.' : static_cast<char>(plain);
  }
  char name[12];
  std::size_t length = 0;
  const auto put_without_blanks = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (showable[k] != ' ') name[length++] = showable[k];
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

std::string ChildPath(const std::string& parent_path, const std::string& directory_name) {
  std::string path = parent_path + " " + directory_name;
  if (path.size() > kInImagePathLimit) path.resize(kInImagePathLimit);
  return path;
}

}  // namespace brenvik
