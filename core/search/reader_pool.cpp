#include "core/search/reader_pool.h"

#include <algorithm>

namespace brenvik {

ReaderPool::ReaderPool(std::size_t threads) : max_threads_(std::max<std::size_t>(threads, 1)) {
  threads_.reserve(max_threads_);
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load()) return;  // dropped at once: the promise breaks
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back([this] { ReaderLoop(); });
    }
  }
  wake_.notify_one();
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
