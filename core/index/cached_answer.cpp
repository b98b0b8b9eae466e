#include "core/index/cached_answer.h"

#include <vector>

#include "core/index/index_session.h"
#include "core/index/replay_order.h"
#include "core/search/folder_search.h"
#include "core/search/search_report.h"
#include "core/text/file_names.h"

namespace brenvik {
namespace {

// Message boxes of a replay that only fills a list go nowhere.
class NoBoxes : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string&, const std::string&) override {}
};

// Counts each record's hits through a report of its own and hands the
// records with hits on.
class HitsToSink : public ScanConsumer {
 public:
  HitsToSink(SearchReport& report, RecordSink& sink) : report_(report), sink_(sink) {}
  void FolderReached(std::size_t, const std::string& path, const std::vector<PFILES>&) override {
    report_.StartFolder(path);
  }
  void RecordReady(ImageRecord record) override {
    const std::int64_t before = report_.FUND;
    report_.Take(record);
    const std::int64_t hits = report_.FUND - before;
    if (hits > 0) sink_.TakeRecord(std::move(record), hits);
  }

 private:
  SearchReport& report_;
  RecordSink& sink_;
};

}  // namespace

bool ReplayFromIndex(const IndexOptions& options, const std::string& top_folder,
                     const EntriesWanted& wanted, ScanConsumer& consumer, std::string* notice,
                     std::int64_t* quiet, const std::atomic<bool>* cancel) {
  const std::string top = WithTrailingSeparator(top_folder);
  std::unique_ptr<IndexSnapshot> snapshot =
      LoadIndexSnapshot(options, top, wanted, notice, quiet != nullptr);
  if (snapshot == nullptr) return false;
  if (quiet != nullptr) *quiet = snapshot->quiet_records();
  const std::vector<ReplayFolder> folders = ReplayOrder(*snapshot, top);
  for (std::size_t index = 0; index < folders.size(); ++index) {
    const ReplayFolder& folder = folders[index];
    std::vector<PFILES> listed;
    for (const StoredImage* image : folder.images) listed.push_back({snapshot->NameOf(*image), image->identity.size});
    consumer.FolderReached(index, folder.path, listed);
    for (std::size_t K = 0; K < folder.images.size(); ++K) {
      if (cancel != nullptr && cancel->load()) return true;
      consumer.ListEntryReached(K);
      std::vector<ImageRecord> records;
      // A record this program cannot make again (kept by another version) is left out.
      if (!snapshot->Records(*folder.images[K], records)) continue;
      for (ImageRecord& record : records) {
        record.identity.folder = folder.path.substr(top.size());
        consumer.RecordReady(std::move(record));
      }
    }
  }
  return true;
}

FolderSearchResult CachedSearch(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                const Language& language, ErrorBox& boxes,
                                const IndexOptions& options, std::string* notice) {
  FolderSearchResult result;
  SearchReport report(language, boxes, result.results, SUCHTEXT, WORK_DIR);
  ReportFromScan consumer(report);
  // Images searched whole with nothing to show only count.
  std::int64_t quiet = 0;
  ReplayFromIndex(options, WORK_DIR, EntriesWanted::Matching(SUCHTEXT), consumer, notice, &quiet);
  result.IMGCNT = report.IMGCNT + quiet;
  result.FUND = report.FUND;
  return result;
}

bool ReplayHitsFromIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                         const Language& language, const IndexOptions& options, RecordSink& sink,
                         std::string* notice, const std::atomic<bool>* cancel) {
  ResultLists lists;
  NoBoxes boxes;
  SearchReport report(language, boxes, lists, SUCHTEXT, WORK_DIR);
  HitsToSink consumer(report, sink);
  std::int64_t quiet = 0;
  return ReplayFromIndex(options, WORK_DIR, EntriesWanted::Matching(SUCHTEXT), consumer, notice,
                         &quiet, cancel);
}

}  // namespace brenvik
