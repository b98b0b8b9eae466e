#include "core/folders/folder_listing.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/folders/folder_handle.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

#if defined(__linux__)
#include <sys/vfs.h>
#endif
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool IsSet(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

#if defined(__linux__)
std::string FileSystemName(const struct statfs& info) {
  constexpr long kUdfMagic = 0x15013346;
  if (static_cast<long>(info.f_type) == kUdfMagic) return "UDF";
  return "FS" + std::to_string(static_cast<unsigned long>(info.f_type));
}
#endif

}  // namespace

std::string GETFILESYSTEM(const std::string& path) {
#if defined(__linux__)
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return std::string();
  return FileSystemName(info);
#else
  (void)path;
  return std::string();
#endif
}

FolderListing ListFolder(const std::string& folder, SizesWanted sizes,
                         const std::atomic<bool>* stop) {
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
    if (error || IsSet(stop)) break;
    const fs::directory_entry& entry = *it;
    FolderEntry item{BytesFromPath(entry.path().filename()), 0, 0};
    std::error_code entry_error;
    if (entry.is_symlink(entry_error)) {
      item.attributes |= attribute::kLink;
      if (entry.is_regular_file(entry_error)) {
        const auto size = entry.file_size(entry_error);
        item.size = entry_error ? 0 : static_cast<std::int64_t>(size);
      }
    } else if (entry.is_directory(entry_error)) {
      item.attributes |= folder_attributes;
    } else if (entry.is_regular_file(entry_error)) {
      if (sizes == SizesWanted::kAll) {
        const auto size = entry.file_size(entry_error);
        item.size = entry_error ? 0 : static_cast<std::int64_t>(size);
      } else {
        item.size = kSizeAtOpen;
      }
    }
    if (!item.name.empty() && item.name[0] == '.') item.attributes |= attribute::kHidden;
    entries.push_back(std::move(item));
  }
  std::sort(entries.begin(), entries.end(), ComesBefore);
  return listing;
}

#ifndef _WIN32

std::int64_t RegularFileSize(const FolderHandle& folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return 0;
  }
  return static_cast<std::int64_t>(info.st_size);
}

FolderEntry EntryOfListing(int descriptor, const char* name, unsigned char type,
                           std::uint32_t folder_attributes, SizesWanted sizes) {
  FolderEntry item{name, 0, 0};
  // A regular file's size, or a link's target's: 0 for anything else.
  const auto size_of = [descriptor, name](int flags) -> std::int64_t {
    struct stat info {};
    if (::fstatat(descriptor, name, &info, flags) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::int64_t>(info.st_size);
  };
  bool size_known = false;
  if (type == DT_UNKNOWN) {
    struct stat info {};
    if (::fstatat(descriptor, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR
                                            : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
      if (type == DT_REG) item.size = static_cast<std::int64_t>(info.st_size);
      size_known = true;
    }
  }
  if (type == DT_LNK) {
    item.attributes |= attribute::kLink;
    // A link to an image is listed with its target's size.
    item.size = size_of(0);
  } else if (type == DT_DIR) {
    item.attributes |= folder_attributes;
  } else if (type == DT_REG && !size_known) {
    item.size = sizes == SizesWanted::kAll ? size_of(AT_SYMLINK_NOFOLLOW) : kSizeAtOpen;
  }
  if (item.name[0] == '.') item.attributes |= attribute::kHidden;
  return item;
}

FolderListing ListFolder(const FolderHandle& folder, SizesWanted sizes,
                         const std::atomic<bool>* stop) {
  FolderListing listing;
  // A descriptor of its own, so that reading the entries moves no position
  // that another listing of the same handle shares.
  const int descriptor = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return listing;
  DIR* stream = ::fdopendir(descriptor);
  if (stream == nullptr) {
    ::close(descriptor);
    return listing;
  }

  // The same attribute rules as the listing by path above.
  bool udf = false;
#if defined(__linux__)
  struct statfs volume {};
  udf = ::fstatfs(descriptor, &volume) == 0 && FileSystemName(volume) == "UDF";
#endif
  const std::uint32_t folder_attributes =
      attribute::kDirectory | (udf ? attribute::kReadOnly : 0);
  listing.folder_attribute = folder_attributes;
  std::vector<FolderEntry>& entries = listing.entries;
  if (!folder.is_file_system_root()) entries.push_back({"..", folder_attributes, 0});

  // On a slow share every readdir and fstatat is a request, so a stop is
  // looked at before each entry.
  while (!IsSet(stop)) {
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    entries.push_back(EntryOfListing(descriptor, name, entry->d_type, folder_attributes, sizes));
  }
  ::closedir(stream);
  std::sort(entries.begin(), entries.end(), ComesBefore);
  return listing;
}

#else

FolderListing ListFolder(const FolderHandle& folder, SizesWanted sizes,
                         const std::atomic<bool>* stop) {
  return ListFolder(folder.path(), sizes, stop);
}

#endif

}  // namespace brenvik
