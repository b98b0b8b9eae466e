// A fixed set of reader threads that run tasks ahead of a consumer which takes
// their results strictly in the order the tasks were given (like the in-order
// commit of a processor's reorder buffer). Used to open and walk the next
// images, and list the next folders, while the search takes the results one by
// one; everything a window sees stays on the consumer's thread.
//
// A reader that cannot be started (the system has no thread, or no memory for
// its stack, left) is done without: the tasks go to the readers that could be
// started, and while there is none at all, each task runs on the consumer's
// thread as it is submitted. So every task is run, with any number of readers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace brenvik {

class ReaderPool {
 public:
  // Starts one reader running BODY; throws std::system_error (or
  // std::bad_alloc) when it cannot. Tests put a failing one in its place.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  // At most THREADS readers (at least one), started as tasks arrive and no
  // reader is idle: a search of a few images starts only a few. STARTER, when
  // given, starts them instead of std::thread.
  explicit ReaderPool(std::size_t threads, ThreadStarter starter = {});
  // Stops the readers: tasks not yet started are dropped, running ones finish.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  // Queues TASK; its result (or exception) arrives through the future. After
  // Stop(), a queued task is never started and its future holds a broken promise.
  // With no reader running (none could be started), TASK runs here, before
  // Submit returns.
  template <typename Result>
  std::future<Result> Submit(std::function<Result()> task) {
    auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
    std::future<Result> result = packaged->get_future();
    Enqueue([packaged] { (*packaged)(); });
    return result;
  }

  // Asks every task to end: queued tasks are dropped, and long tasks that
  // watch stop_flag() end early.
  void Stop();
  const std::atomic<bool>& stop_flag() const { return stop_; }

  // Readers started so far.
  std::size_t started_threads() const;

  // Readers for a search: enough requests in flight for a slow share, and
  // no more than that.
  static constexpr std::size_t kDefaultThreads = 16;

 private:
  void Enqueue(std::function<void()> job);
  void ReaderLoop();
  // Starts one more reader; false when it could not be started. Called with
  // mutex_ held.
  bool StartReader();
  // Runs the queued tasks on the calling thread, for a pool without readers.
  void RunQueuedHere();

  ThreadStarter starter_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::size_t idle_ = 0;  // readers waiting for a task
  std::size_t max_threads_;
  bool start_failed_ = false;  // no more readers are tried after a failure
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace brenvik
