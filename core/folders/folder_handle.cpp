#include "core/folders/folder_handle.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/text/file_names.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#elif defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace brenvik {
namespace {

bool IsFileSystemRoot(const std::string& path) {
  return PathFromBytes(path).relative_path().empty();
}

#if defined(__linux__)
// The file system types (statfs f_type) of network shares and of FUSE, whose
// mounts are mostly remote (sshfs, rclone, s3fs).
bool IsNetworkFileSystemType(unsigned long type) {
  constexpr unsigned long kTypes[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x01021997,  // 9P
      0x6B414653,  // AFS
      0x00C36400,  // Ceph
      0x73757245,  // Coda
      0x564C,      // NCP
  };
  for (const unsigned long known : kTypes) {
    if (type == known) return true;
  }
  return false;
}
#endif

#ifndef _WIN32
bool OnNetwork(int descriptor) {
#if defined(__linux__)
  struct statfs info {};
  return ::fstatfs(descriptor, &info) == 0 &&
         IsNetworkFileSystemType(static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL);
#elif defined(__APPLE__)
  struct statfs info {};
  return ::fstatfs(descriptor, &info) == 0 && (info.f_flags & MNT_LOCAL) == 0;
#else
  (void)descriptor;
  return false;
#endif
}
#endif

}  // namespace

#ifndef _WIN32

std::shared_ptr<const FolderHandle> FolderHandle::Open(const std::string& path, int* error) {
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  const std::string folder = WithTrailingSeparator(path);
  // The folder the user chose may itself be reached through a link.
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::shared_ptr<const FolderHandle>(
      new FolderHandle(descriptor, folder, IsFileSystemRoot(folder), OnNetwork(descriptor)));
}

std::shared_ptr<const FolderHandle> FolderHandle::OpenChild(const std::string& name,
                                                            int* error) const {
  const int descriptor =
      ::openat(descriptor_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::shared_ptr<const FolderHandle>(
      new FolderHandle(descriptor, path_ + name + kPathSeparator, false, on_network_));
}

FolderHandle::~FolderHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool FolderHandle::Removed() const {
  // A removed folder keeps its open descriptor but has no link left.
  struct stat info {};
  return ::fstat(descriptor_, &info) != 0 || info.st_nlink == 0;
}

bool FolderHandle::Readable() const {
  return ::faccessat(descriptor_, ".", R_OK | X_OK, AT_EACCESS) == 0;
}

bool FolderHandle::HoldsEmptyFile(const std::string& name) const {
  struct stat info {};
  return ::fstatat(descriptor_, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
         info.st_size == 0;
}

#else

// Without descriptors for folders, a folder is reached by its path.
std::shared_ptr<const FolderHandle> FolderHandle::Open(const std::string& path, int* error) {
  const std::string folder = WithTrailingSeparator(path);
  std::error_code failure;
  if (path.empty() || !std::filesystem::is_directory(PathFromBytes(folder), failure)) {
    *error = failure ? failure.value() : ENOTDIR;
    return nullptr;
  }
  *error = 0;
  // A folder named by its server (\\server\share) lies on the network.
  const bool on_network = folder.size() > 2 && (folder[0] == '\\' || folder[0] == '/') &&
                          folder[1] == folder[0];
  return std::shared_ptr<const FolderHandle>(
      new FolderHandle(-1, folder, IsFileSystemRoot(folder), on_network));
}

std::shared_ptr<const FolderHandle> FolderHandle::OpenChild(const std::string& name,
                                                            int* error) const {
  const std::string folder = path_ + name + kPathSeparator;
  std::error_code failure;
  const auto status = std::filesystem::symlink_status(PathFromBytes(path_ + name), failure);
  if (failure || !std::filesystem::is_directory(status)) {
    *error = failure ? failure.value() : ENOTDIR;
    return nullptr;
  }
  *error = 0;
  return std::shared_ptr<const FolderHandle>(new FolderHandle(-1, folder, false, on_network_));
}

FolderHandle::~FolderHandle() = default;

bool FolderHandle::Removed() const {
  std::error_code failure;
  return !std::filesystem::is_directory(PathFromBytes(path_), failure);
}

bool FolderHandle::Readable() const {
  std::error_code failure;
  const std::filesystem::directory_iterator entries(PathFromBytes(path_), failure);
  return !failure;
}

bool FolderHandle::HoldsEmptyFile(const std::string& name) const {
  std::error_code failure;
  const std::filesystem::path file = PathFromBytes(path_ + name);
  return std::filesystem::is_regular_file(file, failure) &&
         std::filesystem::file_size(file, failure) == 0 && !failure;
}

#endif

std::shared_ptr<const FolderRoute> FolderRoute::ToRoot(std::shared_ptr<const FolderHandle> root) {
  std::shared_ptr<FolderRoute> route(new FolderRoute());
  route->path_ = root->path();
  route->root_ = std::move(root);
  return route;
}

std::shared_ptr<const FolderRoute> FolderRoute::ToChild(std::shared_ptr<const FolderRoute> parent,
                                                        const std::string& name) {
  std::shared_ptr<FolderRoute> route(new FolderRoute());
  route->path_ = parent->path_ + name + kPathSeparator;
  route->name_ = name;
  route->parent_ = std::move(parent);
  return route;
}

std::shared_ptr<const FolderHandle> FolderRoute::Open(int* error) const {
  // The names from the root down; only one handle below the root is open at a time.
  std::vector<const FolderRoute*> steps;
  const FolderRoute* route = this;
  for (; route->parent_ != nullptr; route = route->parent_.get()) steps.push_back(route);
  std::shared_ptr<const FolderHandle> folder = route->root_;
  *error = 0;
  for (auto step = steps.rbegin(); step != steps.rend() && folder != nullptr; ++step) {
    folder = folder->OpenChild((*step)->name_, error);
  }
  return folder;
}

}  // namespace brenvik
