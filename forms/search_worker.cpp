#include "forms/search_worker.h"

#include <exception>
#include <new>
#include <utility>

#include "core/program_state.h"

namespace brenvik {
namespace {

// ERRMSG entries of the box for a search that ended early.
constexpr int kNotEnoughMemoryMessage = 11;
constexpr int kSearchFailedMessage = 12;

}  // namespace

SearchWorker::SearchWorker(ProgramState& state,
                           SearchProgressRecorder::ErrorShower show_error_and_wait,
                           std::function<void()> finished, Scan::ImageExaminer examiner)
    : state_(state),
      recorder_(std::move(show_error_and_wait)),
      finished_(std::move(finished)),
      examiner_(std::move(examiner)) {}

SearchWorker::~SearchWorker() {
  Cancel();
  Join();
}

void SearchWorker::Start() { thread_ = std::thread(&SearchWorker::RunOnThread, this); }

bool SearchWorker::WaitFinished(std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The run ends within milliseconds of a cancel, so a short poll is enough.
  while (!done_.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void SearchWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void SearchWorker::RunOnThread() {
  try {
    SearchRun run(state_, recorder_, &cancel_);
    if (examiner_) run.set_examiner(examiner_);
    run.set_record_sink(record_sink_);
    run.Run();
  } catch (const std::bad_alloc&) {
    // What was found so far stays; the box says why the search ended, in
    // the program's words rather than the library's.
    failure_ = state_.language.Text(TextTable::ERRMSG, kNotEnoughMemoryMessage);
  } catch (const std::exception&) {
    failure_ = state_.language.Text(TextTable::ERRMSG, kSearchFailedMessage);
  }
  done_.store(true);
  if (finished_) finished_();
}

}  // namespace brenvik
