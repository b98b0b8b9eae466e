#include "core/image/platform_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/folders/folder_handle.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenvik {

#ifdef _WIN32

namespace {
std::wstring Wide(const std::string& utf8) {
  return std::filesystem::u8path(utf8).native();
}
}  // namespace

int PlatformFile::OpenForReading(const std::string& path) {
  Close();
  const errno_t error =
      _wsopen_s(&handle_, Wide(path).c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
  if (error != 0) {
    handle_ = -1;
    return error;
  }
  struct _stat64 info {};
  if (_fstat64(handle_, &info) != 0) {
    const int size_error = errno;
    Close();
    return size_error;
  }
  identity_ = FileIdentity();
  identity_.size = info.st_size;
  identity_.modified_ns = static_cast<std::int64_t>(info.st_mtime) * 1000000000;
  identity_.changed_ns = static_cast<std::int64_t>(info.st_ctime) * 1000000000;
  identity_.device = static_cast<std::uint64_t>(info.st_dev);
  identity_.inode = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

int PlatformFile::OpenAt(const FolderHandle& folder, const std::string& name) {
  return OpenForReading(folder.path() + name);
}

void PlatformFile::Close() {
  if (handle_ >= 0) _close(handle_);
  handle_ = -1;
  identity_ = FileIdentity();
}

std::int64_t PlatformFile::ReadAt(std::int64_t offset, void* buffer, std::size_t length,
                                  int* error) const {
  if (_lseeki64(handle_, offset, SEEK_SET) < 0) {
    *error = errno;
    return -1;
  }
  std::size_t done = 0;
  while (done < length) {
    const int got = _read(handle_, static_cast<char*>(buffer) + done,
                          static_cast<unsigned>(std::min<std::size_t>(length - done, 1 << 30)));
    if (got < 0) {
      *error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

#else

// Non-blocking, so that a FIFO put in an image's place cannot stall the search.
int PlatformFile::OpenForReading(const std::string& path) {
  Close();
  return Adopt(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int PlatformFile::OpenAt(const FolderHandle& folder, const std::string& name) {
  Close();
  return Adopt(::openat(folder.descriptor(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int PlatformFile::Adopt(int handle) {
  if (handle < 0) return errno;
  struct stat info {};
  int error = 0;
  if (::fstat(handle, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = ENXIO;  // a FIFO or a device: no image, whatever its name says
  }
  if (error != 0) {
    ::close(handle);
    return error;
  }
  handle_ = handle;
  identity_.size = static_cast<std::int64_t>(info.st_size);
#ifdef __APPLE__
  const struct timespec& modified = info.st_mtimespec;
  const struct timespec& changed = info.st_ctimespec;
#else
  const struct timespec& modified = info.st_mtim;
  const struct timespec& changed = info.st_ctim;
#endif
  identity_.modified_ns = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
  identity_.changed_ns = static_cast<std::int64_t>(changed.tv_sec) * 1000000000 + changed.tv_nsec;
  identity_.device = static_cast<std::uint64_t>(info.st_dev);
  identity_.inode = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

void PlatformFile::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  identity_ = FileIdentity();
}

std::int64_t PlatformFile::ReadAt(std::int64_t offset, void* buffer, std::size_t length,
                                  int* error) const {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(handle_, static_cast<char*>(buffer) + done, length - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

#endif

}  // namespace brenvik
