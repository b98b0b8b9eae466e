#include "core/image/byte_source.h"

#include <algorithm>
#include <cstring>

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

FileByteSource::FileByteSource(const FolderHandle& folder, const std::string& name) {
  error_ = file_.OpenAt(folder, name);
}

std::int64_t FileByteSource::ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                                    int* error) {
  return file_.ReadAt(offset, buffer, length, error);
}

std::int64_t MemoryByteSource::ReadAt(std::int64_t offset, unsigned char* buffer,
                                      std::size_t length, int* error) {
  *error = 0;
  if (offset < 0) return -1;
  if (offset >= Size()) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::int64_t>(Size() - offset, static_cast<std::int64_t>(length)));
  std::memcpy(buffer, bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

bool ReadWholeSource(ByteSource& source, std::int64_t limit, std::vector<unsigned char>& out,
                     int* error) {
  *error = 0;
  const std::int64_t size = source.Size();
  if (size < 0 || size > limit) return false;
  out.resize(static_cast<std::size_t>(size));
  std::int64_t done = 0;
  while (done < size) {
    const std::int64_t got = source.ReadAt(done, out.data() + done,
                                           static_cast<std::size_t>(size - done), error);
    if (got < 0) return false;
    if (got == 0) break;  // the file shrank since it was opened
    done += got;
  }
  out.resize(static_cast<std::size_t>(done));
  return true;
}

}  // namespace brenvik
