// One search run on a thread of its own, so that the main window goes on
// painting and answering while the run goes. Until the run has ended the
// worker owns the program state; the window takes what the run shows from
// the progress recorder, at its own pace.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/index/index_database.h"
#include "core/search/search_progress.h"
#include "core/search/search_run.h"

namespace brenvik {

struct ProgramState;

class SearchWorker {
 public:
  // SHOW_ERROR_AND_WAIT is called on the worker thread for each error box of
  // the run and must return once the box is closed. FINISHED is the worker
  // thread's last call. EXAMINER, when set, examines the images in place of
  // the usual one.
  SearchWorker(ProgramState& state, SearchProgressRecorder::ErrorShower show_error_and_wait,
               std::function<void()> finished, Scan::ImageExaminer examiner = {});
  // Cancels a run still going and waits for its thread.
  ~SearchWorker();
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // SINK, when set before Start, takes every image's record on the worker
  // thread after the report has.
  void set_record_sink(RecordSink* sink) { record_sink_ = sink; }

  // Set before Start: the run searches with the collection index OPTIONS
  // names (unless an examiner was given). The index's answer goes to
  // ANSWER_SINK first, when it is set; then the images are checked, those
  // unchanged answered from the index, and the index is brought up to date.
  // ANSWER_DONE, when set, is called on the worker thread once the answer
  // is whole, so that the window shows it without waiting for its next tick.
  void set_index(const IndexOptions& options, RecordSink* answer_sink,
                 std::function<void()> answer_done = {}) {
    index_ = options;
    answer_sink_ = answer_sink;
    answer_done_call_ = std::move(answer_done);
  }
  // True once the index's answer has been handed to the answer sink whole.
  bool index_answer_done() const { return answer_done_.load(); }
  // After Join: the one line about the index for the user (it could not be
  // used or updated, or a damaged file was moved aside); empty when none.
  const std::string& index_notice() const { return index_notice_; }

  // Starts the run on its thread.
  void Start();
  // Asks the run to stop; it ends within milliseconds. From any thread.
  void Cancel() { cancel_.store(true); }
  bool cancel_requested() const { return cancel_.load(); }
  // True once the run has ended; waits up to TIMEOUT for that.
  bool WaitFinished(std::chrono::milliseconds timeout) const;
  // Waits for the thread to end; the state belongs to the caller again.
  void Join();

  // What the run has shown since the last take.
  SearchProgress TakeProgress() { return recorder_.Take(); }
  // After Join: why the run stopped with an error, empty when it did not.
  const std::string& failure() const { return failure_; }

 private:
  void RunOnThread();
  void Search();

  ProgramState& state_;
  SearchProgressRecorder recorder_;
  std::function<void()> finished_;
  Scan::ImageExaminer examiner_;
  RecordSink* record_sink_ = nullptr;
  std::optional<IndexOptions> index_;
  RecordSink* answer_sink_ = nullptr;
  std::function<void()> answer_done_call_;
  std::atomic<bool> answer_done_{false};
  std::string index_notice_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::string failure_;
  std::thread thread_;
};

}  // namespace brenvik
