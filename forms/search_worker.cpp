#include "forms/search_worker.h"

#include <exception>
#include <new>
#include <utility>

#include "core/index/cached_answer.h"
#include "core/index/index_session.h"
#include "core/program_state.h"
#include "core/text/file_names.h"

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

void SearchWorker::Search() {
  SearchRun run(state_, recorder_, &cancel_);
  run.set_record_sink(record_sink_);
  std::unique_ptr<IndexSession> session;
  if (examiner_) {
    run.set_examiner(examiner_);
  } else if (index_.has_value()) {
    const std::string top = WithTrailingSeparator(state_.main.WORK_DIR);
    const std::string& SUCHTEXT = state_.main.SUCHTEXT;
    std::string notice;
    // The first answer comes from the index alone, before any image is
    // looked at; the search then checks it image by image.
    if (answer_sink_ != nullptr) {
      ReplayHitsFromIndex(top, SUCHTEXT, *index_, *answer_sink_, &notice, &cancel_);
    }
    answer_done_.store(true);
    if (answer_done_call_) answer_done_call_();
    // A notice of the answer (the index cannot be used) is the first one.
    session = IndexSession::Begin(*index_, top, EntriesWanted::Matching(SUCHTEXT), &notice);
    index_notice_ = notice;
    if (session != nullptr) {
      session->SetMemory(&state_.memory);
      run.set_examiner(session->Examiner());
    }
  }
  answer_done_.store(true);
  run.Run();
  if (session != nullptr) {
    std::string notice;
    session->End(run.searched_whole(), &notice);
    if (index_notice_.empty()) index_notice_ = notice;
  }
}

void SearchWorker::RunOnThread() {
  try {
    Search();
  } catch (const std::bad_alloc&) {
    // What was found so far stays; the box says why the search ended, in
    // the program's words rather than the library's.
    failure_ = state_.language.Text(TextTable::ERRMSG, kNotEnoughMemoryMessage);
  } catch (const std::exception&) {
    failure_ = state_.language.Text(TextTable::ERRMSG, kSearchFailedMessage);
  }
  answer_done_.store(true);
  done_.store(true);
  if (finished_) finished_();
}

}  // namespace brenvik
