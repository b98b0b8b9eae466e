// A thin wrapper around the operating system's file calls for reading an image
// with positioned reads. Every call reports failure as an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenvik {

class FolderHandle;

// What identifies one version of a file: taken from the open file, so that a
// later look at the same name can tell whether it still holds the same bytes.
struct FileIdentity {
  std::int64_t size = -1;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since 1970
  std::int64_t changed_ns = 0;   // status change time (0 where the system has none)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class PlatformFile {
 public:
  PlatformFile() = default;
  ~PlatformFile() { Close(); }
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;

  // Opens an existing regular file for reading only; other programs may go on
  // reading and writing it. Returns 0 or an errno value: EISDIR for a folder,
  // ENXIO for a FIFO, a device or a socket (as the system says for the latter).
  int OpenForReading(const std::string& path);

  // The same for the file NAME of the open folder FOLDER, whatever the length
  // of the folder's path. A link named NAME is followed.
  int OpenAt(const FolderHandle& folder, const std::string& name);

  void Close();
  bool IsOpen() const { return handle_ >= 0; }

  // Size of a file opened for reading, taken when it was opened.
  std::int64_t SizeAtOpen() const { return identity_.size; }
  // Size, times, device and inode of the open file, taken when it was opened.
  const FileIdentity& IdentityAtOpen() const { return identity_; }

  // Reads up to LENGTH bytes at OFFSET; fewer only at the end of the file.
  // Returns the count read, or -1 with the errno value in *error.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t length, int* error) const;

 private:
#ifndef _WIN32
  // Takes HANDLE (the result of an open call) when it is a regular file.
  int Adopt(int handle);
#endif

  int handle_ = -1;
  FileIdentity identity_;
};

}  // namespace brenvik
