#include "tests/helpers/temp_folder.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/text/file_names.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenvik::testing {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

// Removes NAME of the folder PARENT with all it holds, through handles, so
// that trees deeper than the longest path go too. Permissions a test took
// from a folder are given back first.
void RemoveTreeAt(int parent, const char* name) {
  int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0 && errno == EACCES) {
    ::fchmodat(parent, name, S_IRWXU, 0);
    folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (folder < 0) {
    ::unlinkat(parent, name, 0);
    return;
  }
  ::fchmod(folder, S_IRWXU);
  std::vector<std::string> names;
  if (DIR* entries = ::fdopendir(::dup(folder))) {
    while (const dirent* entry = ::readdir(entries)) {
      const std::string entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
    }
    ::closedir(entries);
  }
  for (const std::string& entry_name : names) {
    struct stat info {};
    if (::fstatat(folder, entry_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
      RemoveTreeAt(folder, entry_name.c_str());
    } else {
      ::unlinkat(folder, entry_name.c_str(), 0);
    }
  }
  ::close(folder);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace
#endif

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
#ifndef _WIN32
  const auto process = static_cast<long>(::getpid());
#else
  const long process = 0;
#endif
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("brenvik-test-" + std::to_string(process) + "-" +
                          std::to_string(counter++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
#ifndef _WIN32
  RemoveTreeAt(AT_FDCWD, path_.c_str());
#endif
  std::error_code error;
  // Give back permissions a test may have taken away, so that all is removed.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(path_, error);
}

std::string TempFolder::Folder() const { return WithTrailingSeparator(BytesFromPath(path_)); }

fs::path TempFolder::Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  const fs::path target = path_ / PathFromBytes(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
  return target;
}

fs::path TempFolder::MakeFolder(const std::string& relative) const {
  const fs::path target = path_ / PathFromBytes(relative);
  fs::create_directories(target);
  return target;
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brenvik::testing
