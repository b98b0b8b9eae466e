#include "core/settings/small_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/text/file_names.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;

constexpr int kTemporaryNameAttempts = 100;

FileProblem Problem(int error_number, const std::string& path) {
  if (error_number == 0) error_number = EIO;
  return {error_number, std::generic_category().message(error_number), path};
}

// A folder gets the system's own message; a FIFO, device or socket ours.
FileProblem WrongKind(bool folder, const std::string& path) {
  if (folder) return Problem(EISDIR, path);
  return {0, "not a regular file", path};
}

// PATH with ".tmp-" and eight random hex digits: a name nobody else has chosen,
// most likely; creating it exclusively makes sure.
std::string TemporaryName(const std::string& path) {
  std::random_device source;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", source());
  return path + ".tmp-" + suffix;
}

#ifndef _WIN32

// Closes a file descriptor when it goes out of scope.
class Handle {
 public:
  explicit Handle(int handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ >= 0) ::close(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int get() const { return handle_; }
  // Closes now, so that the error of the last write back is seen. Returns 0 or an errno value.
  int Close() {
    const int result = ::close(handle_);
    handle_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int handle_;
};

// Follows symbolic links from PATH to a name that is no link, or that does not
// exist yet. Returns 0 or an errno value.
int FollowLinks(const std::string& path, std::string& target) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
  target = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    std::error_code error;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return error.value();
    // A relative link is read from the folder the link lies in.
    target = next.is_absolute() ? next.native() : (fs::path(target).parent_path() / next).native();
  }
  return ELOOP;
}

int WriteAll(int handle, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(handle, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Makes the new name itself last through a crash. A folder that cannot be
// synced leaves the file replaced all the same, so errors are ignored.
void SyncFolderOf(const std::string& file) {
  std::string folder = fs::path(file).parent_path().native();
  if (folder.empty()) folder = ".";
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
}

#endif

}  // namespace

#ifndef _WIN32

FileProblem ReadFileStart(const std::string& path, std::size_t max_bytes, std::string& text) {
  text.clear();
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  Handle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return Problem(errno, path);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Problem(errno, path);
  if (!S_ISREG(info.st_mode)) return WrongKind(S_ISDIR(info.st_mode), path);
  char buffer[4096];
  while (text.size() < max_bytes) {
    const ssize_t got =
        ::read(file.get(), buffer, std::min(sizeof buffer, max_bytes - text.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Problem(errno, path);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return {};
}

FileProblem ReplaceFileContents(const std::string& path, const std::string& text) {
  std::string target;
  if (const int error = FollowLinks(path, target)) return Problem(error, path);

  mode_t mode = S_IRUSR | S_IWUSR;
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return WrongKind(S_ISDIR(info.st_mode), target);
    // The new file takes the old one's place by name, which the folder's
    // permissions would allow; the file's own say whether it may change.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return Problem(errno, target);
    }
    mode = info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  } else if (errno != ENOENT) {
    return Problem(errno, target);
  }

  // A new name opened exclusively: nothing lying in wait at a known name (a
  // link, a FIFO, a second name of another file) is ever written through.
  std::string temporary;
  int handle = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && handle < 0; ++attempt) {
    temporary = TemporaryName(target);
    handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    if (handle < 0 && errno != EEXIST) return Problem(errno, target);
  }
  if (handle < 0) return Problem(EEXIST, target);

  Handle file(handle);
  int error = WriteAll(file.get(), text);
  if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int close_error = file.Close();
  if (error == 0) error = close_error;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Problem(error, target);
  }
  SyncFolderOf(target);
  return {};
}

#else

FileProblem ReadFileStart(const std::string& path, std::size_t max_bytes, std::string& text) {
  text.clear();
  std::error_code error;
  const fs::file_status status = fs::status(PathFromBytes(path), error);
  if (status.type() == fs::file_type::not_found) return Problem(ENOENT, path);
  if (error) return {error.value(), error.message(), path};
  if (status.type() != fs::file_type::regular) {
    return WrongKind(status.type() == fs::file_type::directory, path);
  }
  std::ifstream in(PathFromBytes(path), std::ios::binary);
  if (!in) return Problem(EACCES, path);
  text.resize(max_bytes);
  in.read(text.data(), static_cast<std::streamsize>(max_bytes));
  if (in.bad()) return Problem(EIO, path);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return {};
}

FileProblem ReplaceFileContents(const std::string& path, const std::string& text) {
  std::error_code error;
  // Here the name itself is replaced, a link included.
  const fs::file_status status = fs::status(PathFromBytes(path), error);
  if (status.type() != fs::file_type::not_found) {
    if (error) return {error.value(), error.message(), path};
    if (status.type() != fs::file_type::regular) {
      return WrongKind(status.type() == fs::file_type::directory, path);
    }
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
      return Problem(EACCES, path);
    }
  }

  std::string temporary;
  int handle = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && handle < 0; ++attempt) {
    temporary = TemporaryName(path);
    const errno_t open_error =
        _wsopen_s(&handle, PathFromBytes(temporary).c_str(),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (open_error != 0) {
      handle = -1;
      if (open_error != EEXIST) return Problem(open_error, path);
    }
  }
  if (handle < 0) return Problem(EEXIST, path);

  int write_error = 0;
  std::size_t done = 0;
  while (write_error == 0 && done < text.size()) {
    const std::size_t chunk = std::min<std::size_t>(text.size() - done, 1 << 30);
    const int put = _write(handle, text.data() + done, static_cast<unsigned>(chunk));
    if (put <= 0) write_error = put < 0 ? errno : ENOSPC;
    else done += static_cast<std::size_t>(put);
  }
  if (write_error == 0 && _commit(handle) != 0) write_error = errno;
  if (_close(handle) != 0 && write_error == 0) write_error = errno;
  FileProblem problem;
  if (write_error != 0) {
    problem = Problem(write_error, path);
  } else {
    fs::rename(PathFromBytes(temporary), PathFromBytes(path), error);
    if (error) problem = {EIO, error.message(), path};
  }
  if (!problem.ok()) fs::remove(PathFromBytes(temporary), error);
  return problem;
}

#endif

}  // namespace brenvik
