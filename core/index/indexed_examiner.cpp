#include "core/index/indexed_examiner.h"

#include "core/index/content_hash.h"
#include "core/index/file_status.h"
#include "core/index/image_hashes.h"

namespace brenvik {
namespace {

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.size == b.size && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns &&
         a.device == b.device && a.inode == b.inode;
}

bool Stopped(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// True when RECORD is what any later read of the same file would give: not a
// failed read, not a lack of memory, and taken from a file whose identity is known.
bool Lasting(const ImageRecord& record) {
  return record.grade != ImageGrade::kIoError &&
         record.problem != ImageProblem::kNotEnoughMemory && record.identity.file.size >= 0;
}

}  // namespace

Scan::ImageExaminer IndexedExaminer::AsExaminer() {
  return [this](const FolderHandle& folder, const PFILES& image, std::vector<ImageRecord>& out,
                const std::atomic<bool>* stop) { Examine(folder, image, out, stop); };
}

void IndexedExaminer::Examine(const FolderHandle& folder, const PFILES& image,
                              std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
  // A file listed without its size (kSizeAtOpen) may turn out empty: it holds
  // no disk and is passed over, neither seen nor read, as a listing that
  // looked at its size passes it over.
  const bool size_at_open = image.SIZE == kSizeAtOpen;
  FoundImage found;
  const bool stored = lookup_.Find(folder.path(), image.NAME, found);
  if (stored) {
    FileIdentity now;
    const bool known = StatImageFile(folder, image.NAME, now);
    if (size_at_open && known && now.size == 0) return;
    lookup_.MarkSeen(found);
    const std::size_t first = out.size();
    if (known && !found.damaged && SameIdentity(now, found.identity) &&
        lookup_.Records(found, folder.path(), image.NAME, out)) {
      for (std::size_t r = first; r < out.size(); ++r) out[r].from_index = true;
      ++answered_;
      return;
    }
  }
  const std::size_t before = out.size();
  ReadAndStore(folder, image, stored, out, stop);
  if (out.size() != before || !size_at_open || Stopped(stop)) ++read_;
}

void IndexedExaminer::ReadAndStore(const FolderHandle& folder, const PFILES& image,
                                   bool was_stored, std::vector<ImageRecord>& out,
                                   const std::atomic<bool>* stop) {
  std::vector<ImageRecord> records;
  std::vector<ImageHashes> hashes;
  bool lasting = true;
  ContentHasher hasher;
  ExamineImageFile(folder, image, records, stop, memory_, [&](std::size_t index, Disk& disk) {
    if (writer_ == nullptr || Stopped(stop)) return;
    const ImageRecord& record = records[index];
    if (hashes.size() <= index) hashes.resize(index + 1);
    ImageHashes& hash = hashes[index];
    hash.disk = HashDisk(disk, hasher);
    if (record.file_system != nullptr && (record.grade == ImageGrade::kSearched ||
                                          record.grade == ImageGrade::kPartlySearched)) {
      hash.files = HashFiles(disk, *record.file_system, record.entries, hasher);
    }
    // A read that failed while hashing may not fail next time.
    if (disk.io_error() != 0) lasting = false;
  });
  if (writer_ != nullptr && !Stopped(stop) && !records.empty()) {
    for (const ImageRecord& record : records) lasting = lasting && Lasting(record);
    ImageToStore job;
    job.folder = folder.path();
    job.name = image.NAME;
    if (lasting) {
      job.identity = records.front().identity.file;
      job.records = records;
      hashes.resize(records.size());
      job.hashes = std::move(hashes);
    }
    // An image that cannot be kept is forgotten, so that nothing older stands in for it.
    if (lasting || was_stored) writer_->Store(std::move(job));
  }
  for (ImageRecord& record : records) out.push_back(std::move(record));
}

}  // namespace brenvik
