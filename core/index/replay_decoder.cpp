/*
 * Splits the images of a replay into runs of 64 and decodes them on worker threads, while one
 * taker reads them back in order. A worker claims the next run number, waits until that run's slot
 * in a ring of 32 is free, decodes without the lock and publishes the run. Next hands out the
 * images one by one and frees the slot after a run's last. The mutex guards the ring and the run
 * counters.
 */
#include "core/index/replay_decoder.h"

#include <algorithm>

#include "core/search/search_report.h"

namespace brenvik {

ReplayDecoder::ReplayDecoder(const IndexSnapshot& snapshot,
                             const std::vector<ReplayFolder>& folders, const std::string& top,
                             const NameMatcher* counter, std::size_t threads)
    : snapshot_(snapshot), folders_(folders), top_(top), counter_(counter), runs_(kRunsAhead) {
  for (std::size_t f = 0; f < folders.size(); ++f) {
    for (std::size_t k = 0; k < folders[f].images.size(); ++k) {
      order_.emplace_back(static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(k));
    }
  }
  // Rounded up: 130 images make (130 + 63) / 64 = 3 runs, the last holding 2.
  run_count_ = (order_.size() + kImagesPerRun - 1) / kImagesPerRun;
  threads = std::max<std::size_t>(1, std::min(threads, run_count_));
  if (run_count_ == 0) return;
  // The workers start last, since they read run_count_ and order_ at once.
  for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

ReplayDecoder::~ReplayDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that a worker about to wait on room_ cannot miss the wake-up.
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ReplayDecoder::Decode(std::size_t run, std::vector<ReplayedImage>& out) const {
  const std::size_t first = run * kImagesPerRun;
  const std::size_t end = std::min(order_.size(), first + kImagesPerRun);
  out.assign(end - first, ReplayedImage());
  for (std::size_t i = first; i < end; ++i) {
    const ReplayFolder& folder = folders_[order_[i].first];
    ReplayedImage& image = out[i - first];
    image.decoded = snapshot_.Records(*folder.images[order_[i].second], image.records);
    for (ImageRecord& record : image.records) {
      record.identity.folder = folder.path.substr(top_.size());
      if (counter_ != nullptr) image.hits.push_back(ReportHitCount(record, *counter_));
    }
  }
}

void ReplayDecoder::Work() {
  for (;;) {
    std::size_t run = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (next_run_ >= run_count_) return;
      run = next_run_++;
      // No further ahead of the taker than the ring holds.
      room_.wait(lock, [&] { return stopping_ || run < taken_runs_ + kRunsAhead; });
      if (stopping_) return;
    }
    std::vector<ReplayedImage> images;
    std::exception_ptr failure;
    try {
      Decode(run, images);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Run 32 shares slot 0 with run 0, but got past the wait only once taken_runs_ had reached
      // 1, so the slot has been emptied by now.
      Run& slot = runs_[run % kRunsAhead];
      slot.images = std::move(images);
      slot.failure = failure;
      slot.ready = true;
    }
    ready_.notify_all();
  }
}

ReplayedImage ReplayDecoder::Next() {
  const std::size_t run = next_image_ / kImagesPerRun;
  const std::size_t within = next_image_ % kImagesPerRun;
  ReplayedImage image;
  bool run_done = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    Run& slot = runs_[run % kRunsAhead];
    ready_.wait(lock, [&] { return slot.ready; });
    // next_image_ has not moved on, so a further call throws the same failure again.
    if (slot.failure != nullptr) std::rethrow_exception(slot.failure);
    image = std::move(slot.images[within]);
    if (within + 1 == slot.images.size()) {
      slot.images.clear();
      slot.ready = false;
      ++taken_runs_;
      run_done = true;
    }
  }
  ++next_image_;
  if (run_done) room_.notify_all();
  return image;
}

}  // namespace brenvik
