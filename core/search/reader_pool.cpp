#include "core/search/reader_pool.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "core/image/image_formats.h"
#include "core/image/memory_budget.h"

namespace brenvik {
namespace {

// The address space one more reader needs under a limit: its stack, an image
// to read, and the reserve that the image buffers leave for everything else.
std::int64_t RoomForAReader() { return ThreadStackBytes() + kLargestImageBytes + kAddressSpaceReserve; }

}  // namespace

ReaderPool::ReaderPool(std::size_t threads, ThreadStarter starter)
    : starter_(std::move(starter)), max_threads_(std::max<std::size_t>(threads, 1)) {
  try {
    threads_.reserve(max_threads_);
  } catch (const std::bad_alloc&) {
    max_threads_ = 0;  // tasks run on the consumer's thread
  }
}

std::size_t ReaderPool::started_threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

bool ReaderPool::StartReader() {
  if (start_failed_ || threads_.size() >= max_threads_) return false;
  // Under a limit on the address space, a reader beyond the first starts only
  // while there is room for it to work in: more readers would only take the
  // room the images need.
  if (!threads_.empty()) {
    const std::int64_t left = AddressSpaceLeft();
    if (left >= 0 && left < RoomForAReader()) {
      start_failed_ = true;
      return false;
    }
  }
  try {
    std::function<void()> body = [this] { ReaderLoop(); };
    threads_.push_back(starter_ ? starter_(std::move(body)) : std::thread(std::move(body)));
    return true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // The system has no thread (or no memory for its stack) left: the readers
  // running go on alone, and none is tried again.
  start_failed_ = true;
  return false;
}

ReaderPool::~ReaderPool() {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReaderPool::Stop() {
  stop_.store(true);
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(jobs_);
  }
  // Destroying the dropped jobs breaks their promises, which wakes any waiter.
}

void ReaderPool::Enqueue(std::function<void()> job) {
  bool here = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load()) return;  // dropped at once: the promise breaks
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size()) StartReader();
    here = threads_.empty();
  }
  if (here) {
    RunQueuedHere();
    return;
  }
  wake_.notify_one();
}

void ReaderPool::RunQueuedHere() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void ReaderPool::ReaderLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace brenvik
