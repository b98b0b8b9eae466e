#include "core/fs/atari_names.h"

#include "core/fs/file_system.h"
#include "core/text/text_helpers.h"

namespace brenvik {

std::string AtariDisplayName(const std::string& eleven_bytes, bool is_directory) {
  std::string padded = eleven_bytes;
  padded.resize(11, ' ');
  const std::string showable = KONVTEXT(padded);
  if (showable[0] == ' ') {
    const std::string name = ENTFLEER(showable);
    return name.empty() ? " " : name;  // an all-blank name shows as one blank
  }
  if (is_directory) return ENTFLEER(showable) + ">";
  return ENTFLEER(showable.substr(0, 8) + "." + showable.substr(8, 3));
}

std::string ChildPath(const std::string& parent_path, const std::string& directory_name) {
  std::string path = parent_path + " " + directory_name;
  if (path.size() > kInImagePathLimit) path.resize(kInImagePathLimit);
  return path;
}

}  // namespace brenvik
