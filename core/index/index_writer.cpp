#include "core/index/index_writer.h"

#include <chrono>
#include <unordered_map>
#include <utility>

#include "core/index/index_rows.h"
#include "core/index/index_snapshot.h"

namespace brenvik {

// The writer's prepared statements, made once per search.
class IndexWriter::Statements {
 public:
  explicit Statements(Database& db)
      : folder_find(db, "SELECT id FROM folder WHERE path = ?1"),
        folder_insert(db, "INSERT INTO folder(path) VALUES(?1)"),
        image_find(db, "SELECT id FROM image WHERE folder = ?1 AND name = ?2"),
        entries_delete(db,
                       "DELETE FROM entry WHERE record IN (SELECT id FROM record WHERE image = ?1)"),
        records_delete(db, "DELETE FROM record WHERE image = ?1"),
        image_delete(db, "DELETE FROM image WHERE id = ?1"),
        image_insert(db,
                     "INSERT INTO image(folder, name, size, modified_ns, changed_ns, device, inode)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
        record_insert(db,
                      "INSERT INTO record(image, seq, member, format, file_system, grade, problem,"
                      " io_code, entry_count, disk_hash, disk_bytes)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
        entry_insert(db,
                     "INSERT INTO entry(record, n, name, kind, parent, flags, size, unit, date,"
                     " key, hash, length) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
        folders_clean(db,
                      "DELETE FROM folder WHERE path >= ?1 AND path < ?2 AND NOT EXISTS"
                      " (SELECT 1 FROM image WHERE image.folder = folder.id)") {}

  Statement folder_find;
  Statement folder_insert;
  Statement image_find;
  Statement entries_delete;
  Statement records_delete;
  Statement image_delete;
  Statement image_insert;
  Statement record_insert;
  Statement entry_insert;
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
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || closing_ || jobs_.size() < kQueueLimit; });
  if (failed_ || closing_) return;
  Job job;
  job.image = std::move(image);
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void IndexWriter::Drop(std::vector<std::int64_t> ids, const std::string& top) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || closing_) return;
  Job job;
  job.is_drop = true;
  job.drop = std::move(ids);
  job.drop_top = top;
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

DatabaseError IndexWriter::Finish(std::string* notice) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  statements_.reset();
  if (notice != nullptr && error_ != DatabaseError::kNone) *notice = message_;
  return error_;
}

void IndexWriter::Fail() {
  // Called with the lock held.
  failed_ = true;
  if (error_ == DatabaseError::kNone) {
    error_ = database_->ok() ? DatabaseError::kOther : database_->error();
    message_ = database_->message();
  }
  jobs_.clear();
  changed_.notify_all();
}

void IndexWriter::Run() {
  // A transaction stays open a moment for the next images, never longer, so
  // that another program's writer does not wait long for its turn.
  constexpr auto kGatherTime = std::chrono::milliseconds(50);
  std::unique_lock<std::mutex> lock(mutex_);
  bool in_transaction = false;
  std::size_t written = 0;
  auto commit = [&] {
    lock.unlock();
    const bool good = database_->Execute("COMMIT");
    if (!good) database_->Execute("ROLLBACK");
    statements_->folder_ids.clear();
    lock.lock();
    in_transaction = false;
    written = 0;
    if (!good) Fail();
  };
  while (true) {
    if (jobs_.empty()) {
      if (in_transaction) {
        changed_.wait_for(lock, kGatherTime, [this] { return !jobs_.empty() || closing_; });
        if (jobs_.empty()) commit();
        continue;
      }
      if (closing_) break;
      changed_.wait(lock, [this] { return !jobs_.empty() || closing_; });
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    changed_.notify_all();
    if (failed_) continue;
    lock.unlock();
    bool good = in_transaction || database_->Execute("BEGIN IMMEDIATE");
    if (good) good = Write(job);
    lock.lock();
    if (!good) {
      lock.unlock();
      database_->Execute("ROLLBACK");
      statements_->folder_ids.clear();
      lock.lock();
      in_transaction = false;
      Fail();
      continue;
    }
    in_transaction = true;
    if (++written >= kImagesPerTransaction || job.is_drop) commit();
  }
}

bool IndexWriter::Write(Job& job) {
  if (job.is_drop) return DropImages(job.drop, job.drop_top);
  return WriteImage(job.image);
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

bool IndexWriter::DeleteImage(std::int64_t id) {
  Statements& s = *statements_;
  return s.entries_delete.Bind(1, id).Run() && s.records_delete.Bind(1, id).Run() &&
         s.image_delete.Bind(1, id).Run();
}

bool IndexWriter::WriteImage(const ImageToStore& image) {
  Statements& s = *statements_;
  const std::int64_t folder = FolderId(image.folder);
  if (folder < 0) return false;
  s.image_find.Bind(1, folder).BindBlob(2, image.name);
  const std::int64_t old_id = s.image_find.Step() ? s.image_find.Integer(0) : 0;
  const bool failed = s.image_find.failed();
  s.image_find.Reset();
  if (failed || (old_id != 0 && !DeleteImage(old_id))) return false;
  if (image.records.empty()) return true;

  const FileIdentity& identity = image.identity;
  if (!s.image_insert.Bind(1, folder)
           .BindBlob(2, image.name)
           .Bind(3, identity.size)
           .Bind(4, identity.modified_ns)
           .Bind(5, identity.changed_ns)
           .Bind(6, static_cast<std::int64_t>(identity.device))
           .Bind(7, static_cast<std::int64_t>(identity.inode))
           .Run()) {
    return false;
  }
  const std::int64_t image_id = database_->LastInsertId();
  for (std::size_t r = 0; r < image.records.size(); ++r) {
    const ImageRecord& record = image.records[r];
    const ImageHashes* hashes = r < image.hashes.size() ? &image.hashes[r] : nullptr;
    Statement& insert = s.record_insert;
    insert.Bind(1, image_id)
        .Bind(2, static_cast<std::int64_t>(r))
        .BindBlob(3, record.identity.member)
        .BindText(4, record.format)
        .BindText(5, record.file_system != nullptr ? record.file_system->Name() : "")
        .Bind(6, static_cast<std::int64_t>(record.grade))
        .Bind(7, static_cast<std::int64_t>(record.problem))
        .Bind(8, record.io_code)
        .Bind(9, static_cast<std::int64_t>(record.entries.size()));
    if (hashes != nullptr && hashes->disk.present) {
      insert.BindBlob(10, HashBytes(hashes->disk.hash)).Bind(11, hashes->disk.bytes);
    } else {
      insert.BindNull(10).BindNull(11);
    }
    if (!insert.Run()) return false;
    const std::int64_t record_id = database_->LastInsertId();
    for (std::size_t n = 0; n < record.entries.size(); ++n) {
      const DirectoryEntry& entry = record.entries[n];
      Statement& row = s.entry_insert;
      row.Bind(1, record_id)
          .Bind(2, static_cast<std::int64_t>(n))
          .BindBlob(3, entry.raw_name)
          .Bind(4, KindColumn(entry))
          .Bind(5, entry.parent)
          .Bind(6, entry.flags)
          .Bind(7, entry.size)
          .Bind(8, static_cast<std::int64_t>(entry.size_unit));
      if (entry.date.present) {
        row.Bind(9, PackDate(entry.date));
      } else {
        row.BindNull(9);
      }
      row.Bind(10, static_cast<std::int64_t>(entry.key));
      const FileHash* hash =
          hashes != nullptr && n < hashes->files.size() ? &hashes->files[n] : nullptr;
      if (hash != nullptr && hash->present) {
        row.BindBlob(11, HashBytes(hash->hash)).Bind(12, hash->length);
      } else {
        row.BindNull(11).BindNull(12);
      }
      if (!row.Run()) return false;
    }
  }
  return true;
}

bool IndexWriter::DropImages(const std::vector<std::int64_t>& ids, const std::string& top) {
  for (std::int64_t id : ids) {
    if (!DeleteImage(id)) return false;
  }
  if (top.empty()) return true;
  return statements_->folders_clean.BindBlob(1, top).BindBlob(2, PathRangeEnd(top)).Run();
}

}  // namespace brenvik
