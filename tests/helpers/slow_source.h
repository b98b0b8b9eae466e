// A byte source that answers every read late, like a file on a slow share.
#pragma once

#include <atomic>
#include <chrono>
#include <vector>

#include "core/image/byte_source.h"

namespace brenvik::testing {

class SlowByteSource : public ByteSource {
 public:
  SlowByteSource(const std::vector<unsigned char>& bytes, std::chrono::milliseconds delay)
      : bytes_(bytes), delay_(delay) {}

  std::int64_t Size() const override { return bytes_.Size(); }
  // Waits DELAY, then reads as a file would.
  std::int64_t ReadAt(std::int64_t offset, unsigned char* buffer, std::size_t length,
                      int* error) override;
  // Reads so far.
  int reads() const { return reads_; }

 private:
  MemoryByteSource bytes_;
  std::chrono::milliseconds delay_;
  std::atomic<int> reads_{0};  // read from several threads at once by a zip's helper
};

}  // namespace brenvik::testing
