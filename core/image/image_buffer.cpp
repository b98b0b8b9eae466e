#include "core/image/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// The sanitizers want to see every block through malloc, with its red zones.
#if defined(__SANITIZE_ADDRESS__)
#define BRENVIK_BUFFER_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BRENVIK_BUFFER_MALLOC 1
#endif
#endif
#if !defined(__linux__)
#define BRENVIK_BUFFER_MALLOC 1
#endif

#ifndef BRENVIK_BUFFER_MALLOC
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

// Growth below this is not weighed against a limit on the address space.
constexpr std::int64_t kSmallGrowth = std::int64_t{1} << 20;

#ifndef BRENVIK_BUFFER_MALLOC
std::size_t PageSize() {
  static const std::size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return page;
}
#endif

// The capacity a request for BYTES gets: whole pages where pages are mapped.
std::size_t Rounded(std::size_t bytes) {
#ifndef BRENVIK_BUFFER_MALLOC
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
#else
  return bytes;
#endif
}

}  // namespace

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      grant_(std::move(other.grant_)) {}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    grant_ = std::move(other.grant_);
  }
  return *this;
}

ImageBuffer ImageBuffer::CopyOf(const unsigned char* data, std::size_t size) {
  ImageBuffer buffer;
  if (buffer.Reserve(size, nullptr) != MemoryAnswer::kGranted) throw std::bad_alloc();
  if (size > 0) std::memcpy(buffer.data_, data, size);
  buffer.size_ = size;
  return buffer;
}

bool ImageBuffer::Remap(std::size_t capacity) {
#ifndef BRENVIK_BUFFER_MALLOC
  const bool map = capacity >= kMappedFrom;
  if (capacity == 0 || map != mapped_) {
    // Between the allocator and mapped pages, or freed: the bytes kept are
    // copied over once, and the old block goes.
    void* block = nullptr;
    if (capacity > 0) {
      block = map ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0)
                  : std::malloc(capacity);
      if (block == MAP_FAILED || block == nullptr) return false;
      if (data_ != nullptr) std::memcpy(block, data_, std::min(capacity, capacity_));
    }
    if (data_ != nullptr) {
      if (mapped_) {
        ::munmap(data_, capacity_);
      } else {
        std::free(data_);
      }
    }
    data_ = static_cast<unsigned char*>(block);
    mapped_ = map && block != nullptr;
    return true;
  }
  void* block = mapped_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                        : std::realloc(data_, capacity);
  if (block == MAP_FAILED || block == nullptr) return false;
#else
  if (capacity == 0) {
    std::free(data_);
    data_ = nullptr;
    return true;
  }
  void* block = std::realloc(data_, capacity);
  if (block == nullptr) return false;
#endif
  data_ = static_cast<unsigned char*>(block);
  return true;
}

MemoryAnswer ImageBuffer::Reserve(std::size_t capacity, const std::atomic<bool>* stop) {
  if (capacity <= capacity_) return MemoryAnswer::kGranted;
  const std::size_t rounded = Rounded(capacity);
  for (;;) {
    const MemoryAnswer answer = grant_.GrowTo(static_cast<std::int64_t>(rounded), stop);
    if (answer != MemoryAnswer::kGranted) return answer;
    // Under a limit on the address space, a large buffer leaves room for the
    // rest; a small one is taken like any other small allocation.
    const std::int64_t growth = static_cast<std::int64_t>(rounded - capacity_);
    const std::int64_t left = growth < kSmallGrowth ? -1 : AddressSpaceLeft();
    const bool room = left < 0 || left - growth >= kAddressSpaceReserve;
    if (room && Remap(rounded)) {
      capacity_ = rounded;
      return MemoryAnswer::kGranted;
    }
    // The system has less than the budget: the grant goes back, and the
    // reader waits for another to give memory back before it tries again.
    grant_.ShrinkTo(static_cast<std::int64_t>(capacity_));
    const MemoryAnswer others = grant_.AwaitOthers(stop);
    if (others != MemoryAnswer::kGranted) return others;
  }
}

void ImageBuffer::Resize(std::size_t size) { size_ = size <= capacity_ ? size : capacity_; }

void ImageBuffer::ShrinkToFit() {
  const std::size_t rounded = Rounded(size_);
  if (rounded >= capacity_) return;
  if (!Remap(rounded)) return;  // kept as it is; the grant still covers it
  capacity_ = rounded;
  grant_.ShrinkTo(static_cast<std::int64_t>(rounded));
}

void ImageBuffer::Clear() {
  Remap(0);
  size_ = 0;
  capacity_ = 0;
  grant_.Release();
}

}  // namespace brenvik
