#include "core/image/byte_source.h"

#include <algorithm>
#include <cstring>

#include "core/folders/folder_handle.h"

namespace brenvik {

const std::vector<unsigned char>& ByteSource::Head() {
  if (!head_read_) {
    head_read_ = true;
    const std::size_t wanted =
        static_cast<std::size_t>(std::clamp<std::int64_t>(Size(), 0, kHeadLength));
    head_.resize(wanted);
    int error = 0;
    const std::int64_t got = wanted == 0 ? 0 : ReadAt(0, head_.data(), wanted, &error);
    if (got < 0) {
      head_error_ = error;
      head_.clear();
    } else {
      head_.resize(static_cast<std::size_t>(got));
    }
  }
  return head_;
}

FileByteSource::FileByteSource(const std::string& path) { error_ = file_.OpenForReading(path); }

FileByteSource::FileByteSource(const FolderHandle& folder, const std::string& name)
    : FileByteSource(folder, name, folder.on_network() ? FirstRead::kWholeFile : FirstRead::kAsAsked) {}

FileByteSource::FileByteSource(const FolderHandle& folder, const std::string& name,
                               FirstRead first_read)
    : whole_tried_(first_read == FirstRead::kAsAsked) {
  error_ = file_.OpenAt(folder, name);
}

std::int64_t FileByteSource::ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                                    int* error) {
  if (!whole_tried_) {
    whole_tried_ = true;
    const std::int64_t size = file_.SizeAtOpen();
    if (size > 0 && size <= kReadWholeUpTo) {
      // Not zero-filled: only the bytes the read wrote are ever used.
      whole_.reset(new unsigned char[static_cast<std::size_t>(size)]);
      int whole_error = 0;
      whole_length_ = std::max<std::int64_t>(
          file_.ReadAt(0, whole_.get(), static_cast<std::size_t>(size), &whole_error), 0);
    }
  }
  if (offset >= 0 && offset + static_cast<std::int64_t>(length) <= whole_length_) {
    *error = 0;
    if (length > 0) std::memcpy(buffer, whole_.get() + offset, length);
    return static_cast<std::int64_t>(length);
  }
  return file_.ReadAt(offset, buffer, length, error);
}

std::int64_t MemoryByteSource::ReadAt(std::int64_t offset, unsigned char* buffer,
                                      std::size_t length, int* error) {
  *error = 0;
  if (offset < 0) return -1;
  if (offset >= Size()) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::int64_t>(Size() - offset, static_cast<std::int64_t>(length)));
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

WholeRead ReadWholeSource(ByteSource& source, std::int64_t limit, ImageBuffer& out, int* error,
                          const std::atomic<bool>* stop) {
  // A piece takes a few requests on a slow share, so a stop is seen soon.
  constexpr std::size_t kPiece = 256 * 1024;
  *error = 0;
  const std::int64_t size = source.Size();
  if (size < 0 || size > limit) return WholeRead::kTooLarge;
  switch (out.Reserve(static_cast<std::size_t>(size), stop)) {
    case MemoryAnswer::kGranted: break;
    case MemoryAnswer::kStopped: return WholeRead::kStopped;
    case MemoryAnswer::kNoRoom: return WholeRead::kNotEnoughMemory;
  }
  std::int64_t done = 0;
  while (done < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return WholeRead::kStopped;
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::int64_t>(size - done, static_cast<std::int64_t>(kPiece)));
    const std::int64_t got = source.ReadAt(done, out.data() + done, piece, error);
    if (got < 0) return WholeRead::kIoError;
    if (got == 0) break;  // the file shrank since it was opened
    done += got;
  }
  out.Resize(static_cast<std::size_t>(done));
  return WholeRead::kRead;
}

}  // namespace brenvik
