#include "bench/file_crawl.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Work {
  std::string path;
  bool is_folder;
};

// The shared list of work: folders go to the front, so that the tree is
// known early and every worker soon has files to read.
class WorkQueue {
 public:
  explicit WorkQueue(const std::string& root) { items_.push_back({root, true}); }

  // The next item; false when all work is done.
  bool Take(Work& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !items_.empty() || busy_ == 0; });
    if (items_.empty()) return false;
    work = std::move(items_.front());
    items_.pop_front();
    ++busy_;
    return true;
  }

  // Ends the item taken last, adding what a folder held.
  void Finish(std::vector<Work> found) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Work& item : found) {
        if (item.is_folder) {
          items_.push_front(std::move(item));
        } else {
          items_.push_back(std::move(item));
        }
      }
      --busy_;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Work> items_;
  int busy_ = 0;  // items taken and not yet finished
};

void Worker(WorkQueue& queue, int worker,
            const std::function<void(const std::string&, int)>& visit) {
  Work work;
  while (queue.Take(work)) {
    std::vector<Work> found;
    if (work.is_folder) {
      std::error_code error;
      for (fs::directory_iterator it(work.path, error), end; !error && it != end;
           it.increment(error)) {
        if (it->is_directory(error)) {
          found.push_back({it->path().string(), true});
        } else if (it->is_regular_file(error)) {
          found.push_back({it->path().string(), false});
        }
      }
    } else {
      visit(work.path, worker);
    }
    queue.Finish(std::move(found));
  }
}

}  // namespace

void CrawlFiles(const std::string& root, int threads,
                const std::function<void(const std::string& path, int worker)>& visit) {
  WorkQueue queue(root);
  std::vector<std::thread> workers;
  for (int t = 1; t < std::max(threads, 1); ++t) {
    workers.emplace_back([&queue, t, &visit] { Worker(queue, t, visit); });
  }
  Worker(queue, 0, visit);
  for (std::thread& worker : workers) worker.join();
}
