// The records of the images of an index snapshot in the order a search meets
// them, decoded on several threads ahead of the one that hands them on: an
// answer from the index alone spends most of its time decoding values, and
// each image's are its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/index/index_snapshot.h"
#include "core/index/replay_order.h"
#include "core/search/image_record.h"
#include "core/search/name_match.h"

namespace brenvik {

// One image of the replay, decoded.
struct ReplayedImage {
  bool decoded = false;  // false: a value this program cannot make again
  std::vector<ImageRecord> records;  // each with its folder relative to the top
  std::vector<std::int64_t> hits;    // per record, with a hit counter
};

class ReplayDecoder {
 public:
  // Decodes the images of FOLDERS (of SNAPSHOT, below TOP), in their order,
  // on up to THREADS threads. With COUNTER, each record's report hit count
  // (ReportHitCount) is taken there too. All must outlive the decoder.
  ReplayDecoder(const IndexSnapshot& snapshot, const std::vector<ReplayFolder>& folders,
                const std::string& top, const NameMatcher* counter, std::size_t threads);
  ~ReplayDecoder();
  ReplayDecoder(const ReplayDecoder&) = delete;
  ReplayDecoder& operator=(const ReplayDecoder&) = delete;

  // The next image, in the order of the folders and their images; waits
  // until it is decoded. Called once for each image. What decoding it threw
  // (a lack of memory) is thrown here, on the caller's thread.
  ReplayedImage Next();

 private:
  // Images are decoded in runs of this many; at most kRunsAhead runs wait for
  // the taker, which bounds the memory the decoded records hold.
  static constexpr std::size_t kImagesPerRun = 64;
  static constexpr std::size_t kRunsAhead = 32;

  struct Run {
    std::vector<ReplayedImage> images;
    std::exception_ptr failure;  // what decoding the run threw, passed on by Next
    bool ready = false;
  };

  void Work();
  void Decode(std::size_t run, std::vector<ReplayedImage>& out) const;

  const IndexSnapshot& snapshot_;
  const std::vector<ReplayFolder>& folders_;
  const std::string& top_;
  const NameMatcher* counter_;
  // Where each image lies: its folder and position, in replay order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;
  std::size_t run_count_ = 0;

  std::mutex mutex_;
  std::condition_variable ready_;  // a run was decoded
  std::condition_variable room_;   // the taker moved on
  std::vector<Run> runs_;          // a ring of kRunsAhead
  std::size_t next_run_ = 0;       // the next one a worker takes
  std::size_t taken_runs_ = 0;     // runs the taker is done with
  std::size_t next_image_ = 0;     // the taker's place in order_
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace brenvik
