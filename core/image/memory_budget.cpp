#include "core/image/memory_budget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

// How often a waiting request looks at its stop flag.
constexpr std::chrono::milliseconds kStopPoll(20);

}  // namespace

std::int64_t AddressSpaceLeft() {
#if defined(__linux__)
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  // The first field of statm: the pages mapped, all of them counted by the limit.
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return -1;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  if (!read) return -1;
  const std::int64_t mapped = static_cast<std::int64_t>(pages) * ::sysconf(_SC_PAGESIZE);
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(limit.rlim_cur) - mapped);
#else
  return -1;
#endif
}

std::int64_t ThreadStackBytes() {
  std::int64_t stack = std::int64_t{8} << 20;
#if defined(__linux__)
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    stack = static_cast<std::int64_t>(limit.rlim_cur);
  }
#endif
  return stack;
}

std::int64_t MemoryBudget::limit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

std::int64_t MemoryBudget::in_use() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_use_;
}

std::int64_t MemoryBudget::peak() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

void MemoryBudget::Reset(std::int64_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = limit;
  peak_ = in_use_;
  room_.notify_all();
}

void MemoryBudget::SetWaiting(Holder& holder, bool waiting) {
  if (holder.waiting == waiting) return;
  holder.waiting = waiting;
  if (waiting) {
    ++holders_waiting_;
  } else {
    --holders_waiting_;
  }
}

void MemoryBudget::ForgetIfIdle(std::thread::id id) {
  const auto found = holders_.find(id);
  if (found != holders_.end() && found->second.bytes == 0 && !found->second.waiting) {
    holders_.erase(found);
  }
}

MemoryAnswer MemoryBudget::Take(std::int64_t bytes, std::thread::id id,
                                const std::atomic<bool>* stop) {
  if (bytes <= 0) return MemoryAnswer::kGranted;
  std::unique_lock<std::mutex> lock(mutex_);
  Holder& me = holders_[id];  // stays valid while other holders come and go
  const auto leave = [&](MemoryAnswer answer) {
    SetWaiting(me, false);
    ForgetIfIdle(id);
    room_.notify_all();
    return answer;
  };
  for (;;) {
    // More than the whole budget, with what this reader holds, never fits.
    if (bytes > limit_ - me.bytes) return leave(MemoryAnswer::kNoRoom);
    const bool holds = me.bytes > 0;
    if (!holds) SetWaiting(me, false);
    const std::size_t others_waiting = holders_waiting_ - (me.waiting ? 1 : 0);
    const bool fits = in_use_ + bytes <= limit_;
    // A reader that holds nothing yet lets the waiting holders go first.
    if (fits && (holds || others_waiting == 0)) {
      SetWaiting(me, false);
      if (!holds) ++holding_;
      me.bytes += bytes;
      in_use_ += bytes;
      peak_ = std::max(peak_, in_use_);
      return MemoryAnswer::kGranted;
    }
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return leave(MemoryAnswer::kStopped);
    }
    if (holds) {
      // Every reader that holds memory would wait for more: none would ever
      // give any back, so this request is refused.
      if (others_waiting + 1 >= holding_) return leave(MemoryAnswer::kNoRoom);
      if (!me.waiting) {
        SetWaiting(me, true);
        room_.notify_all();  // the other waiters look at the circle again
      }
    }
    room_.wait_for(lock, kStopPoll);
  }
}

void MemoryBudget::Give(std::int64_t bytes, std::thread::id id) {
  if (bytes <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = holders_.find(id);
  if (found != holders_.end()) {
    Holder& holder = found->second;
    const std::int64_t given = std::min(bytes, holder.bytes);
    holder.bytes -= given;
    in_use_ -= given;
    if (holder.bytes == 0) {
      --holding_;
      SetWaiting(holder, false);
      ForgetIfIdle(id);
    }
  }
  ++gives_;
  room_.notify_all();
}

MemoryAnswer MemoryBudget::AwaitGive(std::thread::id id, const std::atomic<bool>* stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t gives_before = gives_;
  Holder& me = holders_[id];
  const auto leave = [&](MemoryAnswer answer) {
    SetWaiting(me, false);
    ForgetIfIdle(id);
    room_.notify_all();
    return answer;
  };
  for (;;) {
    if (gives_ != gives_before) return leave(MemoryAnswer::kGranted);
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return leave(MemoryAnswer::kStopped);
    }
    const bool holds = me.bytes > 0;
    const std::size_t others = holding_ - (holds ? 1 : 0);
    const std::size_t others_waiting = holders_waiting_ - (me.waiting ? 1 : 0);
    // Nobody who could give memory back, or everybody waiting for it.
    if (others == 0 || others_waiting == others) return leave(MemoryAnswer::kNoRoom);
    if (holds && !me.waiting) {
      SetWaiting(me, true);
      room_.notify_all();
    }
    room_.wait_for(lock, kStopPoll);
  }
}

MemoryGrant::MemoryGrant(MemoryGrant&& other) noexcept
    : budget_(other.budget_),
      holder_(other.holder_),
      holder_given_(other.holder_given_),
      bytes_(other.bytes_) {
  other.bytes_ = 0;
}

MemoryGrant& MemoryGrant::operator=(MemoryGrant&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = other.budget_;
    holder_ = other.holder_;
    holder_given_ = other.holder_given_;
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

MemoryAnswer MemoryGrant::GrowTo(std::int64_t bytes, const std::atomic<bool>* stop) {
  if (bytes <= bytes_) return MemoryAnswer::kGranted;
  if (budget_ == nullptr) {
    bytes_ = bytes;
    return MemoryAnswer::kGranted;
  }
  if (bytes_ == 0 && !holder_given_) holder_ = std::this_thread::get_id();
  const MemoryAnswer answer = budget_->Take(bytes - bytes_, holder_, stop);
  if (answer == MemoryAnswer::kGranted) bytes_ = bytes;
  return answer;
}

MemoryAnswer MemoryGrant::AwaitOthers(const std::atomic<bool>* stop) {
  if (budget_ == nullptr) return MemoryAnswer::kNoRoom;
  return budget_->AwaitGive(bytes_ > 0 || holder_given_ ? holder_ : std::this_thread::get_id(), stop);
}

void MemoryGrant::ShrinkTo(std::int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes >= bytes_) return;
  if (budget_ != nullptr) budget_->Give(bytes_ - bytes, holder_);
  bytes_ = bytes;
}

}  // namespace brenvik
