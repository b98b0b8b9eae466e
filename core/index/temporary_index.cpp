#include "core/index/temporary_index.h"

#include <filesystem>
#include <system_error>

#include "core/text/file_names.h"

#ifdef _WIN32
#include <chrono>
#else
#include <cstdlib>
#endif

namespace brenvik {

namespace fs = std::filesystem;

TemporaryIndex::TemporaryIndex() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return;
#ifdef _WIN32
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const fs::path candidate =
        base / ("brenvik-index-" + std::to_string(stamp) + "-" + std::to_string(attempt));
    if (fs::create_directory(candidate, error)) folder_ = BytesFromPath(candidate);
  }
#else
  std::string pattern = BytesFromPath(base / "brenvik-index-XXXXXX");
  if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
#endif
  if (!folder_.empty()) {
    options_.database_path = BytesFromPath(PathFromBytes(folder_) / "index.sqlite");
  }
}

TemporaryIndex::~TemporaryIndex() {
  std::error_code error;
  if (!folder_.empty()) fs::remove_all(PathFromBytes(folder_), error);
}

}  // namespace brenvik
