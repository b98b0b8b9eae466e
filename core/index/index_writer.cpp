#include "core/index/index_writer.h"

#include <chrono>
#include <unordered_map>
#include <utility>

#include "core/index/index_database.h"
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
        records_of_image(db, "SELECT id FROM record WHERE image = ?1"),
        entries_delete(db, "DELETE FROM entry WHERE id >= ?1 AND id < ?2"),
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
                     "INSERT INTO entry(id, name, kind, parent, flags, size, unit, date, key, hash,"
                     " length) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
        folders_clean(db,
                      "DELETE FROM folder WHERE path >= ?1 AND path < ?2 AND NOT EXISTS"
                      " (SELECT 1 FROM image WHERE image.folder = folder.id)") {}

  Statement folder_find;
  Statement folder_insert;
  Statement image_find;
  Statement records_of_image;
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
  if (database_->ok()) PrepareEntryIndexes();
  statements_ = std::make_unique<Statements>(*database_);
  if (!database_->ok()) {
    failed_ = true;
    error_ = database_->error();
    message_ = database_->message();
  }
  thread_ = std::thread([this] { Run(); });
}

IndexWriter::~IndexWriter() { Finish(); }

void IndexWriter::PrepareEntryIndexes() {
  // An empty index is filled without the indexes of its entries, which are
  // made in one go at the end: sorting every key once costs far less than
  // placing each entry into them as it comes (and writing the same pages
  // again with every transaction).
  if (database_->QueryInteger("SELECT NOT EXISTS (SELECT 1 FROM entry)", 0) == 1) {
    building_ = database_->Execute(DropEntryIndexesSql());
    return;
  }
  // A first build that did not end left them out: they are made now.
  if (database_->QueryInteger("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"
                              " AND name IN ('entry_name', 'entry_hash')",
                              2) < 2) {
    database_->Execute(EntryIndexesSql());
  }
}

bool IndexWriter::MakeEntryIndexes() {
  if (!database_->Execute("BEGIN IMMEDIATE")) return false;
  if (!database_->Execute(EntryIndexesSql())) {
    database_->Execute("ROLLBACK");
    return false;
  }
  return Commit();
}

void IndexWriter::Store(ImageToStore image) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return failed_ || closing_ || jobs_.size() < kQueueLimit; });
  if (failed_ || closing_) return;
  Job job;
  job.image = std::move(image);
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
  // Also after a failure: what was written is searched by name.
  if (building_) {
    if (failed_) database_->ClearError();
    if (!MakeEntryIndexes()) Fail();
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
  std::vector<std::int64_t> records;
  s.records_of_image.Bind(1, id);
  while (s.records_of_image.Step()) records.push_back(s.records_of_image.Integer(0));
  const bool failed = s.records_of_image.failed();
  s.records_of_image.Reset();
  if (failed) return false;
  for (std::int64_t record : records) {
    if (!s.entries_delete.Bind(1, EntryRowId(record, 0)).Bind(2, EntryRowId(record + 1, 0)).Run()) {
      return false;
    }
  }
  return s.records_delete.Bind(1, id).Run() && s.image_delete.Bind(1, id).Run();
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
      row.Bind(1, EntryRowId(record_id, static_cast<std::int64_t>(n)))
          .BindBlob(2, entry.raw_name)
          .Bind(3, KindColumn(entry))
          .Bind(4, entry.parent)
          .Bind(5, entry.flags)
          .Bind(6, entry.size)
          .Bind(7, static_cast<std::int64_t>(entry.size_unit));
      if (entry.date.present) {
        row.Bind(8, PackDate(entry.date));
      } else {
        row.BindNull(8);
      }
      row.Bind(9, static_cast<std::int64_t>(entry.key));
      const FileHash* hash =
          hashes != nullptr && n < hashes->files.size() ? &hashes->files[n] : nullptr;
      if (hash != nullptr && hash->present) {
        row.BindBlob(10, HashBytes(hash->hash)).Bind(11, hash->length);
      } else {
        row.BindNull(10).BindNull(11);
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
