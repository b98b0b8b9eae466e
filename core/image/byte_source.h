// The bytes of one image file: a file on disk read with positioned reads, or
// bytes already in memory (an entry unpacked from an archive).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_buffer.h"
#include "core/image/platform_file.h"

namespace brenvik {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Size in bytes, taken when the source was opened.
  virtual std::int64_t Size() const = 0;

  // Reads up to LENGTH bytes at OFFSET; fewer only at the end. Returns the
  // count read, or -1 with the errno value in *ERROR. May be called from two
  // threads at once (the members of a zip are read on two).
  virtual std::int64_t ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                              int* error) = 0;

  // The bytes of a source that lies in memory (Size() of them), else null.
  virtual const unsigned char* InMemory() const { return nullptr; }

  // The first bytes of the source (up to kHeadLength), read once: enough for
  // every format's header test and the boot sectors of most disks.
  static constexpr std::size_t kHeadLength = 4096;
  const std::vector<unsigned char>& Head();
  // The errno value of a failed read of the head, 0 if none.
  int head_error() const { return head_error_; }

 private:
  bool head_read_ = false;
  int head_error_ = 0;
  std::vector<unsigned char> head_;
};

class FileByteSource : public ByteSource {
 public:
  // Opens PATH for reading; error() tells whether that failed.
  explicit FileByteSource(const std::string& path);
  // Opens the file NAME of the open folder FOLDER. A file of a folder on the
  // network is read whole with the first read when it is small enough.
  FileByteSource(const FolderHandle& folder, const std::string& name);
  // The same, with the first read chosen by the caller.
  enum class FirstRead { kAsAsked, kWholeFile };
  FileByteSource(const FolderHandle& folder, const std::string& name, FirstRead first_read);
  int error() const { return error_; }

  std::int64_t Size() const override { return file_.SizeAtOpen(); }
  const FileIdentity& Identity() const { return file_.IdentityAtOpen(); }
  std::int64_t ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                      int* error) override;

  // A file on the network of at most this many bytes (most disk images) is
  // read whole with the first read: one request instead of a head and then
  // blocks, each of which waits for the server. On a local disk that would
  // read far more than the search needs.
  static constexpr std::int64_t kReadWholeUpTo = 256 * 1024;

 private:
  PlatformFile file_;
  int error_ = 0;
  bool whole_tried_ = true;  // false while a whole read is yet to be tried
  // The file's first bytes as the whole read gave them; reads past them (a
  // read that failed or came short) go to the file as asked.
  std::unique_ptr<unsigned char[]> whole_;
  std::int64_t whole_length_ = 0;
};

class MemoryByteSource : public ByteSource {
 public:
  // Takes BYTES, with the memory grant they carry.
  explicit MemoryByteSource(ImageBuffer bytes) : bytes_(std::move(bytes)) {}
  // A copy of BYTES, outside any memory budget (tests, fuzzers).
  explicit MemoryByteSource(const std::vector<unsigned char>& bytes)
      : bytes_(ImageBuffer::CopyOf(bytes.data(), bytes.size())) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                      int* error) override;
  const unsigned char* InMemory() const override { return bytes_.data(); }

 private:
  ImageBuffer bytes_;
};

// How reading a whole source ended.
enum class WholeRead {
  kRead,
  kTooLarge,   // the source holds more than the limit
  kIoError,    // a read failed: the errno value is in *ERROR
  kStopped,    // the stop flag was set
  kNotEnoughMemory,   // no room in the memory budget, or none from the system
};

// Every byte of SOURCE, when it holds at most LIMIT bytes, into OUT (whose
// room comes from OUT's memory budget). The file is read in pieces, and STOP,
// when set, ends the reading between two of them.
WholeRead ReadWholeSource(ByteSource& source, std::int64_t limit, ImageBuffer& out, int* error,
                          const std::atomic<bool>* stop = nullptr);

}  // namespace brenvik
