// A tiny tmpfs mounted on a fresh folder, for tests that need a full disk.
// Mounting needs root (and a system with tmpfs); where it cannot be done the
// test skips and names the reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/helpers/temp_folder.h"

namespace brenvik::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Empty when the file system is mounted, otherwise why it is not.
  const std::string& skip_reason() const { return skip_reason_; }
  const std::filesystem::path& path() const { return folder_.path(); }

  // Takes the free space with one file, so that no further byte fits.
  void FillUp() const;

 private:
  TempFolder folder_;
  std::string skip_reason_;
};

}  // namespace brenvik::testing
