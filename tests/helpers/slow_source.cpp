#include "tests/helpers/slow_source.h"

#include <thread>

namespace brenvik::testing {

std::int64_t SlowByteSource::ReadAt(std::int64_t offset, unsigned char* buffer,
                                    std::size_t length, int* error) {
  ++reads_;
  std::this_thread::sleep_for(delay_);
  return bytes_.ReadAt(offset, buffer, length, error);
}

}  // namespace brenvik::testing
