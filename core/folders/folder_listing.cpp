#include "core/folders/folder_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;

unsigned char FoldCase(unsigned char c) {
  return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
}

// Names ascending with a-z folded to A-Z, ties by raw bytes; ".." first.
bool ComesBefore(const FolderEntry& left, const FolderEntry& right) {
  if (left.name == "..") return right.name != "..";
  if (right.name == "..") return false;
  const auto& a = left.name;
  const auto& b = right.name;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char fa = FoldCase(static_cast<unsigned char>(a[i]));
    const unsigned char fb = FoldCase(static_cast<unsigned char>(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool IsFileSystemRoot(const fs::path& folder) { return folder.relative_path().empty(); }

}  // namespace

std::string GETFILESYSTEM(const std::string& path) {
#if defined(__linux__)
  constexpr long kUdfMagic = 0x15013346;
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return std::string();
  if (static_cast<long>(info.f_type) == kUdfMagic) return "UDF";
  return "FS" + std::to_string(static_cast<unsigned long>(info.f_type));
#else
  (void)path;
  return std::string();
#endif
}

bool MatchesExtensionMask(const std::string& name, const std::string& extension) {
  if (name.size() < extension.size() + 1) return false;
  const std::size_t start = name.size() - extension.size();
  if (name[start - 1] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(name[start + i])) !=
        FoldCase(static_cast<unsigned char>(extension[i]))) {
      return false;
    }
  }
  return true;
}

FolderListing ListFolder(const std::string& folder, SizesWanted sizes) {
  FolderListing listing;
  std::vector<FolderEntry>& entries = listing.entries;
  const fs::path folder_path = PathFromBytes(folder);
  std::error_code error;
  if (!fs::is_directory(folder_path, error)) return listing;

  // Windows reports folders on UDF volumes as read-only; the same is done here
  // so that the image list's UDF rule applies.
  const bool udf = GETFILESYSTEM(folder) == "UDF";
  const std::uint32_t folder_attributes =
      attribute::kDirectory | (udf ? attribute::kReadOnly : 0);
  listing.folder_attribute = folder_attributes;

  if (!IsFileSystemRoot(folder_path)) entries.push_back({"..", folder_attributes, 0});

  fs::directory_iterator it(folder_path, fs::directory_options::skip_permission_denied, error);
  if (error) return listing;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *it;
    FolderEntry item{BytesFromPath(entry.path().filename()), 0, 0};
    std::error_code entry_error;
    if (entry.is_symlink(entry_error)) {
      item.attributes |= attribute::kLink;
      if (sizes == SizesWanted::kAll && entry.is_regular_file(entry_error)) {
        const auto size = entry.file_size(entry_error);
        item.size = entry_error ? 0 : static_cast<std::int64_t>(size);
      }
    } else if (entry.is_directory(entry_error)) {
      item.attributes |= folder_attributes;
    } else if (sizes == SizesWanted::kAll && entry.is_regular_file(entry_error)) {
      const auto size = entry.file_size(entry_error);
      item.size = entry_error ? 0 : static_cast<std::int64_t>(size);
    }
    if (!item.name.empty() && item.name[0] == '.') item.attributes |= attribute::kHidden;
    entries.push_back(std::move(item));
  }
  std::sort(entries.begin(), entries.end(), ComesBefore);
  return listing;
}

}  // namespace brenvik
