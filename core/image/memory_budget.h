// The memory that all readers of one search may hold at once for image data
// (archive entries unpacked, decoded images, nested containers): one budget
// that the program creates once and hands down to every reading, and the
// grants that the readings take from it.
//
// A reading asks for room before it allocates, and waits while the others
// hold too much. Readers that already hold some of the budget go first, so
// that work in progress finishes before new work starts. Should every reader
// that holds memory wait for more, none could ever give any back: the one
// whose request closes that circle is refused (its image is named "not enough
// memory") and the others go on.
//
// A process may also be held to less address space than the budget (a limit
// set with ulimit -v or prlimit --as). A buffer is then only mapped while
// kAddressSpaceReserve stays free for everything else (thread stacks, the
// allocator, libarchive's own state); otherwise the reader waits for another
// to give memory back, as for the budget, and is refused when none can.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace brenvik {

// What an image buffer leaves free of a limited address space, for the
// allocations of everything else.
constexpr std::int64_t kAddressSpaceReserve = std::int64_t{16} << 20;

// The address space this process may still map (its RLIMIT_AS less what it
// has mapped), or -1 when it has no such limit.
std::int64_t AddressSpaceLeft();

// The address space a new thread's stack takes: the stack limit (ulimit -s),
// 8 MiB where there is none or it cannot be read.
std::int64_t ThreadStackBytes();

// The answer to a request for memory.
enum class MemoryAnswer {
  kGranted,
  kStopped,  // the stop flag was set while the request waited
  kNoRoom,   // the request can never be met (larger than the budget, or every holder waits)
};

class MemoryBudget {
 public:
  // All readers of a search together: 256 MiB.
  static constexpr std::int64_t kDefaultBytes = std::int64_t{256} << 20;

  explicit MemoryBudget(std::int64_t limit = kDefaultBytes) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  std::int64_t limit() const;
  std::int64_t in_use() const;
  // The most held at once since the budget was made or reset.
  std::int64_t peak() const;

  // For tests: a new limit, and the peak forgotten. Only while nothing is held.
  void Reset(std::int64_t limit = kDefaultBytes);

 private:
  friend class MemoryGrant;

  struct Holder {
    std::int64_t bytes = 0;
    bool waiting = false;
  };

  // Takes BYTES more for the reader HOLDER (a thread), waiting for room while
  // STOP is clear.
  MemoryAnswer Take(std::int64_t bytes, std::thread::id holder, const std::atomic<bool>* stop);
  // Gives back BYTES that HOLDER took.
  void Give(std::int64_t bytes, std::thread::id holder);
  // For HOLDER, whom the system refused memory the budget had granted: waits
  // until another reader gives some back (kGranted: try again), while STOP
  // is clear. kNoRoom when no other reader holds any, or all of them wait.
  MemoryAnswer AwaitGive(std::thread::id holder, const std::atomic<bool>* stop);
  void SetWaiting(Holder& holder, bool waiting);
  void ForgetIfIdle(std::thread::id id);

  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::int64_t limit_;
  std::int64_t in_use_ = 0;
  std::int64_t peak_ = 0;
  std::unordered_map<std::thread::id, Holder> holders_;
  std::size_t holding_ = 0;          // holders with bytes > 0
  std::size_t holders_waiting_ = 0;  // of those, the ones waiting for more
  std::uint64_t gives_ = 0;          // counts Give calls
};

// Memory taken from a budget for one buffer; given back when the grant is
// destroyed. A grant without a budget grants everything: the reading is then
// bounded by its own caps only.
class MemoryGrant {
 public:
  MemoryGrant() = default;
  explicit MemoryGrant(MemoryBudget* budget) : budget_(budget) {}
  // A grant that one thread takes for another reader, HOLDER, which the
  // budget then counts as holding it (a zip helper inflating a member ahead
  // for the thread that reads the archive).
  MemoryGrant(MemoryBudget* budget, std::thread::id holder)
      : budget_(budget), holder_(holder), holder_given_(true) {}
  ~MemoryGrant() { Release(); }
  MemoryGrant(MemoryGrant&& other) noexcept;
  MemoryGrant& operator=(MemoryGrant&& other) noexcept;
  MemoryGrant(const MemoryGrant&) = delete;
  MemoryGrant& operator=(const MemoryGrant&) = delete;

  MemoryBudget* budget() const { return budget_; }
  std::int64_t bytes() const { return bytes_; }

  // Grows the grant to BYTES in all, waiting for room while STOP is clear.
  MemoryAnswer GrowTo(std::int64_t bytes, const std::atomic<bool>* stop);
  // Gives back all above BYTES.
  void ShrinkTo(std::int64_t bytes);
  void Release() { ShrinkTo(0); }
  // After the system refused memory that the grant covered (and the grant was
  // shrunk again): waits for another reader of the budget to give memory back.
  // kGranted means: try again. kNoRoom at once without a budget.
  MemoryAnswer AwaitOthers(const std::atomic<bool>* stop);

 private:
  MemoryBudget* budget_ = nullptr;
  std::thread::id holder_;  // the reader charged, set by the first take
  bool holder_given_ = false;  // HOLDER_ was named at the start, not by the take
  std::int64_t bytes_ = 0;
};

}  // namespace brenvik
