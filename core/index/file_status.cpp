#include "core/index/file_status.h"

#ifdef _WIN32
#include <sys/stat.h>
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace brenvik {

#ifdef _WIN32

bool StatImageFile(const FolderHandle& folder, const std::string& name, FileIdentity& identity) {
  // The same fields, in the same resolution, as PlatformFile takes from an open file.
  struct _stat64 info {};
  const std::wstring path = std::filesystem::u8path(folder.path() + name).native();
  if (_wstat64(path.c_str(), &info) != 0 || (info.st_mode & _S_IFREG) == 0) return false;
  identity.size = info.st_size;
  identity.modified_ns = static_cast<std::int64_t>(info.st_mtime) * 1000000000;
  identity.changed_ns = static_cast<std::int64_t>(info.st_ctime) * 1000000000;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

#else

bool StatImageFile(const FolderHandle& folder, const std::string& name, FileIdentity& identity) {
  struct stat info {};
  if (::fstatat(folder.descriptor(), name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // The same fields, in the same resolution, as PlatformFile takes from an open file.
  identity.size = static_cast<std::int64_t>(info.st_size);
#ifdef __APPLE__
  const struct timespec& modified = info.st_mtimespec;
  const struct timespec& changed = info.st_ctimespec;
#else
  const struct timespec& modified = info.st_mtim;
  const struct timespec& changed = info.st_ctim;
#endif
  identity.modified_ns =
      static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
  identity.changed_ns = static_cast<std::int64_t>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

#endif

}  // namespace brenvik
