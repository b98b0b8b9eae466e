// Collects the hit list's rows on the search's worker thread: each record's
// hits (the entries whose shown name matches the search text, as the report
// counts them) and its problems go into a batch that the window takes on its
// own thread, at its own pace.
#pragma once

#include <mutex>
#include <string>

#include "core/search/search_run.h"
#include "forms/hit_store.h"

namespace brenvik {

class HitCollector : public RecordSink {
 public:
  // SUCHTEXT: the completed, upper-cased search text.
  explicit HitCollector(std::string search_text) : SUCHTEXT(std::move(search_text)) {}

  // On the worker thread.
  void TakeRecord(ImageRecord record) override;

  // On the window's thread: what was collected since the last take.
  HitStore TakeBatch();

 private:
  const std::string SUCHTEXT;
  std::mutex mutex_;
  HitStore batch_;
};

}  // namespace brenvik
