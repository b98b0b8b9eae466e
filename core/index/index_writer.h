// Writes what a search read into the index, on a thread of its own, so that
// the readers never wait for the database: images read anew replace what was
// kept of them, images gone are dropped. Writes are gathered into
// transactions of many images. When the database cannot be written (a full
// disk, a lock held too long by another program, damage) the writer stops
// writing and says so once; the search goes on as before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/image_hashes.h"
#include "core/index/sqlite_database.h"
#include "core/search/image_record.h"

namespace brenvik {

// One image file as read: its records with their digests, or none to forget it.
struct ImageToStore {
  std::string folder;  // the whole path, ending in the separator
  std::string name;
  FileIdentity identity;
  std::vector<ImageRecord> records;  // empty: drop what is kept of the file
  std::vector<ImageHashes> hashes;   // one per record
};

class IndexWriter {
 public:
  explicit IndexWriter(std::unique_ptr<Database> database);
  // Waits for what is queued (see Finish).
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Queues IMAGE; waits while many images are queued, unless writing failed.
  void Store(ImageToStore image);

  // Queues the removal of the images IDS and of the folders below TOP that
  // are then left without images.
  void Drop(std::vector<std::int64_t> ids, const std::string& top);

  // True once an image was queued by Store.
  bool stored_any() const { return stored_any_.load(); }

  // Writes everything queued, then ends the thread. The first error met, or
  // kNone; *NOTICE gets SQLite's words for it.
  // After a write that failed, the log is folded into the file and
  // emptied; see log_left.
  DatabaseError Finish(std::string* notice = nullptr);

  // True after Finish when a write failed and the log could not be emptied
  // (the disk is full): it would stay behind when the program ends.
  bool log_left() const { return log_left_; }

  // Images queued at most before Store waits: room for what the readers
  // read while a commit folds the log into the file (a few milliseconds),
  // so that they do not wait for it (64 held a first search of 10,000
  // images at 0.39 s; 1,024 takes 0.30 s, and about a megabyte).
  static constexpr std::size_t kQueueLimit = 1024;
  // Images written in one transaction at most.
  static constexpr std::size_t kImagesPerTransaction = 500;

 private:
  struct Job {
    std::string folder;
    std::string name;
    std::string packed;  // empty: forget the image
    std::vector<std::int64_t> drop;
    std::string drop_top;
    bool is_drop = false;
  };
  class Statements;

  void Run();
  bool Commit();
  bool Write(Job& job);
  bool DropImages(const std::vector<std::int64_t>& ids, const std::string& top);
  std::int64_t FolderId(const std::string& path);
  void Fail();

  std::unique_ptr<Database> database_;
  std::unique_ptr<Statements> statements_;

  std::mutex mutex_;
  std::condition_variable work_;  // jobs queued, or closing
  std::condition_variable room_;  // room in the queue, or writing stopped
  std::deque<Job> jobs_;
  bool closing_ = false;
  std::atomic<bool> stored_any_{false};
  bool log_left_ = false;
  bool log_checked_ = false;
  bool failed_ = false;  // writing has stopped: jobs are dropped
  DatabaseError error_ = DatabaseError::kNone;
  std::string message_;
  std::thread thread_;
};

}  // namespace brenvik
