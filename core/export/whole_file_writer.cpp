#include "core/export/whole_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/export/signal_cleanup.h"
#include "core/text/file_names.h"

namespace brenvik {

#ifdef _WIN32

int WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes,
                   bool overwrite) {
  const std::filesystem::path target = PathFromBytes(path);
  std::error_code error;
  if (!overwrite && std::filesystem::exists(target, error)) return EEXIST;
  std::filesystem::path temporary = target;
  temporary += ".brenvik-part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::filesystem::remove(temporary, error);
      return EIO;
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return EIO;
  }
  return 0;
}

#else

int WriteAllAndSync(int descriptor, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return ::fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
}

int WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes,
                   bool overwrite) {
  // A rename would put a regular file in place of a folder, a device such as
  // /dev/null or a pipe: those are never replaced.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (!overwrite) return EEXIST;
    if (S_ISDIR(target.st_mode)) return EISDIR;
    if (!S_ISREG(target.st_mode)) return EINVAL;
  }
  // The temporary name is short, so that a target name of the longest length
  // a folder allows still gets one.
  const std::size_t slash = path.rfind('/');
  std::string temporary =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".brenvik-XXXXXX";
  // Made and marked with the signals held, so that no signal between the
  // two leaves it behind (see RemoveTemporaryFilesOnSignals).
  std::optional<TemporaryFileMark> mark;
  int descriptor = -1;
  {
    const SignalsHeld held;
    descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return errno;
    mark.emplace(temporary);
  }
  // A new file gets the usual permissions of a file the user creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  int error = WriteAllAndSync(descriptor, bytes);
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (overwrite) {
      if (::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    } else if (::link(temporary.c_str(), path.c_str()) != 0) {
      // A link never replaces a file, so an existing one is kept even when it
      // appears meanwhile. Where links are not to be had, the rename is
      // preceded by a look.
      error = errno;
      if (error == EPERM || error == ENOTSUP || error == EXDEV) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
          error = EEXIST;
        } else {
          error = ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
        }
      }
    }
  }
  ::unlink(temporary.c_str());  // gone already after a rename
  return error;
}

#endif

}  // namespace brenvik
