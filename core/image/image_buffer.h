// The bytes of one image, or of one container nested in an archive, held in
// memory: taken from the search's memory budget before they are allocated,
// and never larger than the room asked for.
//
// A large buffer grows without copying where the system allows it (Linux:
// mapped pages moved with mremap), so growing never holds the old and the new
// bytes at once; elsewhere it grows with realloc. A buffer below
// kMappedFrom comes from the allocator, which hands the memory of one image
// to the next: no pages mapped, faulted in and unmapped for each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/image/memory_budget.h"

namespace brenvik {

class ImageBuffer {
 public:
  ImageBuffer() = default;
  // A buffer whose room comes out of BUDGET (none: no shared bound).
  explicit ImageBuffer(MemoryBudget* budget) : grant_(budget) {}
  // A buffer that the budget counts as held by the reader HOLDER, whichever
  // thread reserves its room.
  ImageBuffer(MemoryBudget* budget, std::thread::id holder) : grant_(budget, holder) {}
  ~ImageBuffer() { Clear(); }
  ImageBuffer(ImageBuffer&& other) noexcept;
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  // A buffer outside any budget holding a copy of SIZE bytes at DATA (tests,
  // fuzzers). Throws std::bad_alloc when there is no memory for it.
  static ImageBuffer CopyOf(const unsigned char* data, std::size_t size);

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Makes room for CAPACITY bytes in all, first from the budget (waiting
  // there while STOP is clear), then from the system. On any answer but
  // kGranted the buffer is unchanged; kNoRoom also when the system refuses.
  MemoryAnswer Reserve(std::size_t capacity, const std::atomic<bool>* stop);
  // Sets the count of bytes held, at most the capacity.
  void Resize(std::size_t size);
  // Gives back the room above the bytes held.
  void ShrinkToFit();
  // Gives back everything.
  void Clear();

 private:
  // Moves the bytes into a block of CAPACITY bytes (0: frees them); false
  // when the system has no memory for it.
  bool Remap(std::size_t capacity);

 public:
  // Buffers of at least this many bytes are mapped where the system allows.
  static constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

 private:

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // DATA_ is mapped pages, not the allocator's
  MemoryGrant grant_;
};

}  // namespace brenvik
