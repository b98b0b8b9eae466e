// Conversion between file-system paths and the byte strings the program keeps.
// On POSIX systems a name is kept as its raw bytes, so a name that is not valid
// UTF-8 is still found, opened and reported; elsewhere names are kept as UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace brenvik {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

std::string BytesFromPath(const std::filesystem::path& path);
std::filesystem::path PathFromBytes(const std::string& bytes);

// FOLDER ending in the separator (one is added when missing); the path is
// otherwise left as it is.
std::string WithTrailingSeparator(std::string folder);

}  // namespace brenvik
