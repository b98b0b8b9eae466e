#include "core/index/index_session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/search/usable_cores.h"
#include "core/text/file_names.h"

namespace brenvik {
namespace {

// Past this many threads the snapshot's read gains little more.
constexpr std::size_t kMostSnapshotReaders = 8;

void Tell(std::string* notice, const std::string& line) {
  if (notice != nullptr && notice->empty()) *notice = line;
}

std::string Why(DatabaseError error, const std::string& message) {
  switch (error) {
    case DatabaseError::kBusy:
      return "it is locked by another program";
    case DatabaseError::kFull:
      return "the disk is full";
    case DatabaseError::kReadOnly:
    case DatabaseError::kCantOpen:
      return "it cannot be written (" + message + ")";
    default:
      return message.empty() ? std::string("an unknown error") : message;
  }
}

}  // namespace

void GiveUpIndex(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(PathFromBytes(path), error);
  RemoveIndexJournals(path);
}

namespace {

// Opens the index and reads it with MAKE(database, &error), which gives the
// reader of it; a database found damaged on the way is moved aside and a
// fresh one read. Null, with *NOTICE, when there is no usable index.
template <typename Reader, typename Make>
std::unique_ptr<Reader> ReadIndex(const IndexOptions& options, std::string* notice,
                                  const Make& make) {
  const std::string path = IndexPath(options);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string opened_notice;
    std::unique_ptr<Database> database = OpenIndexDatabase(options, &opened_notice);
    if (!opened_notice.empty()) Tell(notice, opened_notice);
    if (database == nullptr) return nullptr;
    DatabaseError error = DatabaseError::kNone;
    std::unique_ptr<Reader> reader = make(std::move(database), &error);
    if (reader != nullptr) return reader;
    if (error != DatabaseError::kCorrupt || attempt > 0) {
      Tell(notice, IndexNotice(path, "not used: " + Why(error, "it cannot be read")));
      return nullptr;
    }
    // Damage found only now, in the tables: the file is made anew.
    MoveDamagedIndexAside(path);
    Tell(notice, IndexNotice(path, "damaged: moved to " + path + ".damaged and made anew"));
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<IndexSnapshot> LoadIndexSnapshot(const IndexOptions& options,
                                                 const std::string& top,
                                                 const EntriesWanted& wanted,
                                                 std::string* notice, bool leave_quiet) {
  const std::string path = IndexPath(options);
  // Further connections, opened only for a large index, read parts of it
  // on threads of their own. Each reads pages from a mapping of the file
  // rather than copies of them (see IndexLookup).
  const auto open_connection = [&]() -> std::unique_ptr<Database> {
    auto helper = std::make_unique<Database>(path, false, options.busy_timeout_ms);
    if (!helper->ok() || !helper->Execute("PRAGMA cache_size=-8192") ||
        !helper->Execute("PRAGMA mmap_size=" + std::to_string(kIndexMapBytes))) {
      return nullptr;
    }
    return helper;
  };
  const std::size_t readers = std::min<std::size_t>(UsableCores(), kMostSnapshotReaders);
  return ReadIndex<IndexSnapshot>(
      options, notice, [&](std::unique_ptr<Database> database, DatabaseError* error) {
        database->Execute("PRAGMA mmap_size=" + std::to_string(kIndexMapBytes));
        return IndexSnapshot::Load(std::move(database), top, wanted, error, leave_quiet, readers,
                                   open_connection);
      });
}

std::unique_ptr<IndexLookup> OpenIndexLookup(const IndexOptions& options, const std::string& top,
                                             const EntriesWanted& wanted, std::string* notice) {
  const std::string path = IndexPath(options);
  return ReadIndex<IndexLookup>(
      options, notice, [&](std::unique_ptr<Database> database, DatabaseError* error) {
        return IndexLookup::Open(std::move(database), path, options.busy_timeout_ms, top, wanted,
                                 error);
      });
}

std::unique_ptr<IndexSession> IndexSession::Begin(const IndexOptions& options,
                                                  const std::string& top,
                                                  const EntriesWanted& wanted,
                                                  std::string* notice) {
  std::unique_ptr<IndexSession> session(new IndexSession());
  session->path_ = IndexPath(options);
  session->top_ = top;
  session->lookup_ = OpenIndexLookup(options, top, wanted, notice);
  if (session->lookup_ == nullptr) return nullptr;
  // The writer has a connection of its own; without one the index still
  // answers, and is only not updated.
  std::string writer_notice;
  std::unique_ptr<Database> writing = OpenIndexDatabase(options, &writer_notice);
  if (writing != nullptr) {
    session->writer_ = std::make_unique<IndexWriter>(std::move(writing));
  } else {
    session->writer_missing_ = true;
    Tell(notice, writer_notice);
  }
  session->examiner_ =
      std::make_unique<IndexedExaminer>(*session->lookup_, session->writer_.get());
  return session;
}

IndexSession::~IndexSession() { End(false, nullptr); }

bool IndexSession::End(bool complete, std::string* notice) {
  if (ended_ || lookup_ == nullptr) return false;
  ended_ = true;
  // The lookups end first, so that the writer's last step can fold the
  // whole log into the file.
  std::vector<std::int64_t> unseen;
  const bool listed = lookup_->FinishLookups(unseen);
  DatabaseError write_error = DatabaseError::kNone;
  std::string message;
  if (writer_ != nullptr) {
    // Nothing gone and nothing written: no folder can have been left empty.
    if (complete && listed && (!unseen.empty() || writer_->stored_any())) {
      writer_->Drop(std::move(unseen), top_);
    }
    write_error = writer_->Finish(&message);
  }
  const bool log_left = writer_ != nullptr && writer_->log_left();
  const std::size_t damaged = lookup_->damaged_count();
  // A read of the file that failed as a damaged file does: it is made anew.
  if (lookup_->found_damage() && write_error == DatabaseError::kNone) {
    write_error = DatabaseError::kCorrupt;
  }
  answered_ = examiner_->answered();
  read_ = examiner_->read();
  examiner_.reset();
  writer_.reset();
  lookup_.reset();
  if (log_left) {
    // The disk is too full to fold the log into the file: the index is given
    // up, so that it takes no room and leaves no log.
    GiveUpIndex(path_);
    Tell(notice, IndexNotice(path_, "not updated: " + Why(write_error, message) +
                                        "; removed, it is made anew at the next search"));
    return false;
  }
  if (damaged > 0 && write_error == DatabaseError::kNone) {
    Tell(notice, IndexNotice(path_, std::to_string(damaged) +
                                        (damaged == 1 ? " image was" : " images were") +
                                        " kept damaged: read again and kept anew"));
  }
  if (write_error == DatabaseError::kCorrupt) {
    // Found while the search ran (which then read the images itself): the
    // next search starts on a fresh file.
    MoveDamagedIndexAside(path_);
    Tell(notice, IndexNotice(path_, "damaged: moved to " + path_ +
                                        ".damaged; it is made anew at the next search"));
    return false;
  }
  if (write_error != DatabaseError::kNone || writer_missing_) {
    if (write_error != DatabaseError::kNone) {
      Tell(notice, IndexNotice(path_, "not updated: " + Why(write_error, message)));
    }
    return false;
  }
  return true;
}

}  // namespace brenvik
