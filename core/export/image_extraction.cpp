#include "core/export/image_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <random>

#include "core/export/pc_names.h"
#include "core/export/signal_cleanup.h"
#include "core/export/whole_file_writer.h"
#include "core/search/entry_display.h"
#include "core/search/image_access.h"
#include "core/views/atascii_text.h"

namespace brenvik {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens the folder NAME inside the folder at PARENT, never through a link.
// Returns the descriptor, or -1 with ERROR set: ELOOP for a link, EINVAL for
// something that is no folder, else the errno value of the open.
int OpenFolderIn(int parent, const std::string& name, int& error) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    error = 0;
    return fd;
  }
  error = errno;
  struct stat found {};
  if (::fstatat(parent, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
    error = S_ISLNK(found.st_mode) ? ELOOP : S_ISDIR(found.st_mode) ? error : EINVAL;
  }
  return -1;
}

// Writes BYTES as NAME in the folder at FOLDER through a temporary file of
// that folder; FOLDER_PATH names the folder for the signal handler, which
// removes the temporary file should a signal end the program meanwhile.
// Returns 0 or the errno value (EEXIST: kept, EISDIR or EINVAL: no regular
// file in the way).
int WriteFileIn(int folder, const std::string& folder_path, const std::string& name,
                const std::vector<unsigned char>& bytes, bool overwrite, std::mt19937& random) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!overwrite) return EEXIST;
    if (S_ISDIR(existing.st_mode)) return EISDIR;
    if (!S_ISREG(existing.st_mode)) return EINVAL;  // a link, a device, a pipe
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string temporary;
  int fd = -1;
  std::optional<TemporaryFileMark> mark;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = ".brenvik-";
    for (int k = 0; k < 6; ++k) temporary += kLetters[random() % (sizeof kLetters - 1)];
    // Made and marked with the signals held: no moment between the two.
    const SignalsHeld held;
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0 && errno != EEXIST) return errno;
    if (fd >= 0) mark.emplace(folder_path + "/" + temporary);
  }
  if (fd < 0) return EEXIST;
  int error = WriteAllAndSync(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (overwrite) {
      if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = errno;
    } else if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
      // A link never replaces what is there; where the file system has no
      // links, a look comes before the rename.
      error = errno;
      if (error == EPERM || error == ENOTSUP || error == EXDEV) {
        error = ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
                : ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0   ? 0
                                                                                      : errno;
      }
    }
  }
  ::unlinkat(folder, temporary.c_str(), 0);  // gone already after a rename
  return error;
}

}  // namespace

std::vector<std::string> PlanPcPaths(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> paths(entries.size());
  std::map<std::int64_t, FolderNames> folders;  // by the parent's index, -1 the root
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const bool inside = HasParent(entries, index);
    const std::int64_t parent = inside ? entries[index].parent : -1;
    const std::string name = folders[parent].Claim(SafePcName(entries[index].raw_name));
    paths[index] = inside ? paths[static_cast<std::size_t>(parent)] + "/" + name : name;
  }
  return paths;
}

ExtractionResult ExtractImage(const OpenImage& image, const std::string& folder,
                              const ExtractionOptions& options) {
  ExtractionResult result;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    result.folder_error = errno;
    return result;
  }
  const Descriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) {
    result.folder_error = errno;
    return result;
  }
  const std::vector<DirectoryEntry>& entries = image.record.entries;
  const std::vector<std::string> paths = PlanPcPaths(entries);
  std::mt19937 random(std::random_device{}());
  // The folder of the last entry written, kept open for the files after it.
  std::int64_t open_parent = -1;
  Descriptor parent_folder;
  std::vector<int> folder_errors(entries.size(), 0);  // per directory entry

  for (std::size_t index = 0; index < entries.size(); ++index) {
    const DirectoryEntry& entry = entries[index];
    ExtractedEntry done;
    done.entry = index;
    done.pc_path = paths[index];
    done.is_directory = entry.is_directory;
    const std::size_t slash = paths[index].rfind('/');
    const std::string name = slash == std::string::npos ? paths[index] : paths[index].substr(slash + 1);
    const std::int64_t parent = HasParent(entries, index) ? entry.parent : -1;

    // The folder the entry goes in, opened from the top one part at a time.
    int in = top.get();
    if (parent >= 0) {
      const int parent_error = folder_errors[static_cast<std::size_t>(parent)];
      if (parent_error != 0) {
        done.error = parent_error;
        if (entry.is_directory) folder_errors[index] = parent_error;
        result.entries.push_back(done);
        continue;
      }
      if (open_parent != parent) {
        parent_folder.Reset(-1);
        open_parent = -1;
        const std::string& parent_path = paths[static_cast<std::size_t>(parent)];
        Descriptor walk(::dup(top.get()));
        int walk_error = walk.get() < 0 ? errno : 0;
        std::size_t from = 0;
        while (walk_error == 0 && from <= parent_path.size()) {
          const std::size_t next = std::min(parent_path.find('/', from), parent_path.size());
          const int fd = OpenFolderIn(walk.get(), parent_path.substr(from, next - from), walk_error);
          walk.Reset(fd);
          from = next + 1;
        }
        if (walk_error != 0) {
          done.error = walk_error;
          if (entry.is_directory) folder_errors[index] = done.error;
          result.entries.push_back(done);
          continue;
        }
        parent_folder.Reset(::dup(walk.get()));
        if (parent_folder.get() < 0) {
          done.error = errno;
          result.entries.push_back(done);
          continue;
        }
        open_parent = parent;
      }
      in = parent_folder.get();
    }

    if (entry.is_directory) {
      if (::mkdirat(in, name.c_str(), 0777) != 0 && errno != EEXIST) {
        done.error = errno;
      } else {
        // What is there must be a folder and no link to one.
        const Descriptor made(OpenFolderIn(in, name, done.error));
      }
      folder_errors[index] = done.error;
    } else {
      FileData data = image.ReadFile(index);
      std::vector<unsigned char> bytes;
      if (options.as_text) {
        const std::string text = AtasciiToUtf8Text(data.bytes);
        bytes.assign(text.begin(), text.end());
      } else {
        bytes = std::move(data.bytes);
      }
      done.damaged = data.damaged;
      const std::string folder_path =
          parent >= 0 ? folder + "/" + paths[static_cast<std::size_t>(parent)] : folder;
      done.error = WriteFileIn(in, folder_path, name, bytes, options.overwrite, random);
      if (done.error == 0) done.bytes = bytes.size();
    }
    result.entries.push_back(done);
  }
  return result;
}

}  // namespace brenvik
