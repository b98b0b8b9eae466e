#include "tests/helpers/small_file_system.h"

#include <cerrno>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace brenvik::testing {

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
#ifdef __linux__
  if (::geteuid() != 0) {
    skip_reason_ = "mounting a small tmpfs needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              options.c_str()) != 0) {
    skip_reason_ = "cannot mount a tmpfs: " + std::generic_category().message(errno);
  }
#else
  (void)bytes;
  skip_reason_ = "no tmpfs on this system";
#endif
}

SmallFileSystem::~SmallFileSystem() {
#ifdef __linux__
  if (skip_reason_.empty()) ::umount2(path().c_str(), MNT_DETACH);
#endif
}

void SmallFileSystem::FillUp() const {
#ifdef __linux__
  const std::string filler = (path() / "filler").string();
  const int file = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  const std::vector<char> block(4096, 0);
  // Whole blocks first, then single bytes for what is left of the last one.
  while (::write(file, block.data(), block.size()) > 0) {
  }
  while (::write(file, block.data(), 1) > 0) {
  }
  ::close(file);
#endif
}

}  // namespace brenvik::testing
