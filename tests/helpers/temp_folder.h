// A fresh folder for one test, removed with its contents afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brenvik::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the program keeps it: raw bytes ending in the separator.
  std::string Folder() const;

  // Writes BYTES to RELATIVE (folders are created) and returns the full path.
  std::filesystem::path Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  std::filesystem::path MakeFolder(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace brenvik::testing
