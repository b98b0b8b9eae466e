#include "core/index/index_writer.h"

#include <chrono>
#include <unordered_map>
#include <utility>

#include "core/index/index_database.h"
#include "core/index/packed_image.h"
#include "core/index/index_snapshot.h"

namespace brenvik {

// The writer's prepared statements, made once per search.
class IndexWriter::Statements {
 public:
  explicit Statements(Database& db)
      : folder_find(db, "SELECT id FROM folder WHERE path = ?1"),
        folder_insert(db, "INSERT INTO folder(path) VALUES(?1)"),
        image_write(db,
                    "INSERT INTO image(folder, name, packed) VALUES(?1, ?2, ?3)"
                    " ON CONFLICT(folder, name) DO UPDATE SET packed = excluded.packed"),
        image_forget(db, "DELETE FROM image WHERE folder = ?1 AND name = ?2"),
        image_delete(db, "DELETE FROM image WHERE id = ?1"),
        folders_clean(db,
                      "DELETE FROM folder WHERE path >= ?1 AND path < ?2 AND NOT EXISTS"
                      " (SELECT 1 FROM image WHERE image.folder = folder.id)") {}

  Statement folder_find;
  Statement folder_insert;
  Statement image_write;
  Statement image_forget;
  Statement image_delete;
  Statement folders_clean;
  // Folder ids met in the open transaction.
  std::unordered_map<std::string, std::int64_t> folder_ids;
};

IndexWriter::IndexWriter(std::unique_ptr<Database> database) : database_(std::move(database)) {
  statements_ = std::make_unique<Statements>(*database_);
  if (!database_->ok()) {
    failed_ = true;
    error_ = database_->error();
    message_ = database_->message();
  }
  thread_ = std::thread([this] { Run(); });
}

IndexWriter::~IndexWriter() { Finish(); }

void IndexWriter::Store(ImageToStore image) {
  stored_any_.store(true);
  // Packed here, on the reader, so that the writer only writes.
  Job job;
  job.folder = std::move(image.folder);
  job.name = std::move(image.name);
  // An image whose value would be too large is forgotten rather than kept.
  if (!image.records.empty()) {
    job.packed = EncodePackedImage(image.identity, image.records, image.hashes);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return failed_ || closing_ || jobs_.size() < kQueueLimit; });
  if (failed_ || closing_) return;
  jobs_.push_back(std::move(job));
  if (jobs_.size() == 1) work_.notify_one();
}

void IndexWriter::Drop(std::vector<std::int64_t> ids, const std::string& top) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || closing_) return;
  Job job;
  job.is_drop = true;
  job.drop = std::move(ids);
  job.drop_top = top;
  jobs_.push_back(std::move(job));
  work_.notify_one();
}

DatabaseError IndexWriter::Finish(std::string* notice) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    work_.notify_all();
    room_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  statements_.reset();
  if (error_ != DatabaseError::kNone && error_ != DatabaseError::kBusy && !log_checked_) {
    // What was committed before the failure is moved from the log into the
    // file and the log emptied; where the disk has no room even for that,
    // the caller gives the index up.
    log_checked_ = true;
    database_->ClearError();
    Statement checkpoint(*database_, "PRAGMA wal_checkpoint(TRUNCATE)");
    log_left_ = !(checkpoint.Step() && checkpoint.Integer(0) == 0) || !database_->ok();
  }
  if (notice != nullptr && error_ != DatabaseError::kNone) *notice = message_;
  return error_;
}

void IndexWriter::Fail() {
  std::lock_guard<std::mutex> lock(mutex_);
  failed_ = true;
  if (error_ == DatabaseError::kNone) {
    error_ = database_->ok() ? DatabaseError::kOther : database_->error();
    message_ = database_->message();
  }
  jobs_.clear();
  room_.notify_all();
}

bool IndexWriter::Commit() {
  const bool good = database_->Execute("COMMIT");
  if (!good) database_->Execute("ROLLBACK");
  statements_->folder_ids.clear();
  return good;
}

void IndexWriter::Run() {
  // A transaction stays open a moment for the next images, never longer, so
  // that another program's writer does not wait long for its turn.
  constexpr auto kGatherTime = std::chrono::milliseconds(50);
  bool in_transaction = false;
  std::size_t written = 0;
  std::deque<Job> batch;
  bool closing = false;
  while (!closing || in_transaction) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto ready = [this] { return !jobs_.empty() || closing_; };
      if (in_transaction) {
        work_.wait_for(lock, kGatherTime, ready);
      } else {
        work_.wait(lock, ready);
      }
      // All that is queued is taken at once; the readers may queue more meanwhile.
      batch.swap(jobs_);
      room_.notify_all();
      closing = closing_ && jobs_.empty();
      if (failed_) {
        batch.clear();
        in_transaction = false;
        continue;
      }
    }
    if (batch.empty()) {
      // Nothing came for a moment (or the work is done): what is written counts.
      if (in_transaction && !Commit()) Fail();
      in_transaction = false;
      written = 0;
      continue;
    }
    for (Job& job : batch) {
      if (!in_transaction && !database_->Execute("BEGIN IMMEDIATE")) {
        Fail();
        break;
      }
      in_transaction = true;
      if (!Write(job)) {
        database_->Execute("ROLLBACK");
        statements_->folder_ids.clear();
        in_transaction = false;
        Fail();
        break;
      }
      if (++written >= kImagesPerTransaction || job.is_drop) {
        in_transaction = false;
        written = 0;
        if (!Commit()) {
          Fail();
          break;
        }
      }
    }
    batch.clear();
  }
}

bool IndexWriter::Write(Job& job) {
  if (job.is_drop) return DropImages(job.drop, job.drop_top);
  Statements& s = *statements_;
  const std::int64_t folder = FolderId(job.folder);
  if (folder < 0) return false;
  if (job.packed.empty()) return s.image_forget.Bind(1, folder).BindBlob(2, job.name).Run();
  return s.image_write.Bind(1, folder).BindBlob(2, job.name).BindBlob(3, job.packed).Run();
}

std::int64_t IndexWriter::FolderId(const std::string& path) {
  auto& known = statements_->folder_ids;
  const auto found = known.find(path);
  if (found != known.end()) return found->second;
  Statement& find = statements_->folder_find;
  find.BindBlob(1, path);
  std::int64_t id = find.Step() ? find.Integer(0) : 0;
  const bool failed = find.failed();
  find.Reset();
  if (failed) return -1;
  if (id == 0) {
    if (!statements_->folder_insert.BindBlob(1, path).Run()) return -1;
    id = database_->LastInsertId();
  }
  known.emplace(path, id);
  return id;
}

bool IndexWriter::DropImages(const std::vector<std::int64_t>& ids, const std::string& top) {
  for (std::int64_t id : ids) {
    if (!statements_->image_delete.Bind(1, id).Run()) return false;
  }
  if (top.empty()) return true;
  return statements_->folders_clean.BindBlob(1, top).BindBlob(2, PathRangeEnd(top)).Run();
}

}  // namespace brenvik
