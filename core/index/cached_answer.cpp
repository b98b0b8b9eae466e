#include "core/index/cached_answer.h"

#include <algorithm>
#include <vector>

#include "core/index/index_session.h"
#include "core/index/replay_decoder.h"
#include "core/index/replay_order.h"
#include "core/search/folder_search.h"
#include "core/search/search_report.h"
#include "core/search/usable_cores.h"
#include "core/text/file_names.h"

namespace brenvik {
namespace {

// Past this many threads decoding the answer gains little more.
constexpr std::size_t kMostDecoders = 8;

// Replays what the index holds below TOP_FOLDER in search order, the values
// decoded on several threads: FOLDER_START(index, path, listed images) for
// each folder, IMAGE(K, image) for each of its images. With COUNTER, each
// record comes with its report hit count.
template <typename FolderStart, typename Image>
bool Replay(const IndexOptions& options, const std::string& top_folder,
            const EntriesWanted& wanted, std::string* notice, std::int64_t* quiet,
            const std::atomic<bool>* cancel, const NameMatcher* counter,
            const FolderStart& folder_start, const Image& image) {
  const std::string top = WithTrailingSeparator(top_folder);
  std::unique_ptr<IndexSnapshot> snapshot =
      LoadIndexSnapshot(options, top, wanted, notice, quiet != nullptr);
  if (snapshot == nullptr) return false;
  if (quiet != nullptr) *quiet = snapshot->quiet_records();
  const std::vector<ReplayFolder> folders = ReplayOrder(*snapshot, top);
  ReplayDecoder decoder(*snapshot, folders, top, counter,
                        std::min<std::size_t>(UsableCores(), kMostDecoders));
  for (std::size_t index = 0; index < folders.size(); ++index) {
    const ReplayFolder& folder = folders[index];
    std::vector<PFILES> listed;
    for (const StoredImage* stored : folder.images) {
      listed.push_back({snapshot->NameOf(*stored), stored->identity.size});
    }
    folder_start(index, folder.path, listed);
    for (std::size_t K = 0; K < folder.images.size(); ++K) {
      if (cancel != nullptr && cancel->load()) return true;
      image(K, decoder.Next());
    }
  }
  return true;
}

}  // namespace

bool ReplayFromIndex(const IndexOptions& options, const std::string& top_folder,
                     const EntriesWanted& wanted, ScanConsumer& consumer, std::string* notice,
                     std::int64_t* quiet, const std::atomic<bool>* cancel) {
  return Replay(
      options, top_folder, wanted, notice, quiet, cancel, nullptr,
      [&](std::size_t index, const std::string& path, const std::vector<PFILES>& listed) {
        consumer.FolderReached(index, path, listed);
      },
      [&](std::size_t K, ReplayedImage image) {
        consumer.ListEntryReached(K);
        // A record this program cannot make again (kept by another version) is left out.
        if (!image.decoded) return;
        for (ImageRecord& record : image.records) consumer.RecordReady(std::move(record));
      });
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
                         const IndexOptions& options, RecordSink& sink, std::string* notice,
                         const std::atomic<bool>* cancel) {
  // Each record's hits are counted as the report counts them, on the
  // decoding threads.
  const NameMatcher counter(SUCHTEXT);
  std::int64_t quiet = 0;
  return Replay(
      options, WORK_DIR, EntriesWanted::Matching(SUCHTEXT), notice, &quiet, cancel, &counter,
      [](std::size_t, const std::string&, const std::vector<PFILES>&) {},
      [&](std::size_t, ReplayedImage image) {
        if (!image.decoded) return;
        for (std::size_t r = 0; r < image.records.size(); ++r) {
          if (image.hits[r] > 0) sink.TakeRecord(std::move(image.records[r]), image.hits[r]);
        }
      });
}

}  // namespace brenvik
