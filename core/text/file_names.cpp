#include "core/text/file_names.h"

namespace brenvik {

std::string BytesFromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  const auto utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

std::filesystem::path PathFromBytes(const std::string& bytes) {
#ifdef _WIN32
  return std::filesystem::u8path(bytes);
#else
  return std::filesystem::path(bytes);
#endif
}

std::string WithTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kPathSeparator) folder.push_back(kPathSeparator);
  return folder;
}

}  // namespace brenvik
