#include "core/index/index_snapshot.h"

#include <unordered_set>

#include "core/fs/atari_names.h"
#include "core/fs/file_systems.h"
#include "core/index/index_database.h"
#include "core/index/index_rows.h"
#include "core/search/name_match.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.size == b.size && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns &&
         a.device == b.device && a.inode == b.inode;
}

FileIdentity IdentityFromColumns(const Statement& row, int first) {
  FileIdentity identity;
  identity.size = row.Integer(first);
  identity.modified_ns = row.Integer(first + 1);
  identity.changed_ns = row.Integer(first + 2);
  identity.device = static_cast<std::uint64_t>(row.Integer(first + 3));
  identity.inode = static_cast<std::uint64_t>(row.Integer(first + 4));
  return identity;
}

// The literal start every name matching SUCHTEXT begins with (see VERGLNAMEN:
// the name part is compared from its first character unless the pattern
// begins with a star). Empty when a matching name may begin with anything.
std::string LiteralStart(const std::string& SUCHTEXT) {
  const std::string name_part = SUCHENAM(SUCHTEXT).substr(0, 8);
  if (name_part.empty() || name_part[0] == '*') return std::string();
  return AsciiUpperCase(name_part.substr(0, name_part.find('*')));
}

}  // namespace

std::string PathRangeEnd(const std::string& prefix) {
  std::string end = prefix;
  while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
  if (end.empty()) return std::string(prefix.size() + 1, '\xFF');
  end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  return end;
}

std::unique_ptr<IndexSnapshot> IndexSnapshot::Load(std::unique_ptr<Database> database,
                                                   const std::string& top,
                                                   const EntriesWanted& wanted,
                                                   DatabaseError* error, bool leave_quiet) {
  std::unique_ptr<IndexSnapshot> snapshot(new IndexSnapshot());
  snapshot->top_ = top;
  snapshot->database_ = std::move(database);
  Database& db = *snapshot->database_;
  // One read transaction: the records and the names that match belong together.
  std::unordered_set<std::int64_t> matching;
  bool good = db.Execute("BEGIN") && snapshot->FindMatching(wanted, matching) &&
              snapshot->LoadImages(top, wanted, matching, leave_quiet);
  db.Execute(good ? "COMMIT" : "ROLLBACK");
  if (!good || !db.ok()) {
    *error = db.ok() ? DatabaseError::kOther : db.error();
    return nullptr;
  }
  snapshot->seen_ = std::make_unique<std::atomic<bool>[]>(snapshot->images_.size());
  return snapshot;
}

bool IndexSnapshot::FindMatching(const EntriesWanted& wanted,
                                 std::unordered_set<std::int64_t>& records) {
  if (wanted.kind != EntriesWanted::kMatching) return true;
  // The name index narrows the rows to those that begin as a match must;
  // the search's own comparison then decides, as the report will.
  const std::string start = LiteralStart(wanted.SUCHTEXT);
  Statement query(*database_,
                  start.empty() ? std::string("SELECT id >> 17, name, kind FROM entry")
                                : std::string("SELECT id >> 17, name, kind FROM entry"
                                              " WHERE brenvik_name_key(name, kind) >= ?1"
                                              " AND brenvik_name_key(name, kind) < ?2"));
  if (!start.empty()) query.BindBlob(1, start).BindBlob(2, PathRangeEnd(start));
  const NameMatcher matcher(wanted.SUCHTEXT);
  std::int64_t last = -1;
  while (query.Step()) {
    const std::int64_t record = query.Integer(0);
    if (record == last) continue;  // one match per record is enough
    std::string name = AtariDisplayName(query.Blob(1), (query.Integer(2) & 1) != 0);
    if (matcher.Matches(name)) {
      records.insert(record);
      last = record;
    }
  }
  return !query.failed();
}

bool IndexSnapshot::LoadImages(const std::string& top, const EntriesWanted& wanted,
                               const std::unordered_set<std::int64_t>& matching,
                               bool leave_quiet) {
  // A quiet record: an image searched whole, without a problem.
  const std::string quiet = "r.grade = " + std::to_string(static_cast<int>(ImageGrade::kSearched)) +
                            " AND r.problem = " +
                            std::to_string(static_cast<int>(ImageProblem::kNone));
  std::string filter;
  if (leave_quiet) {
    // Quiet records without a match are only counted; the matching ones are
    // named in a table of this connection's own.
    if (!database_->Execute("CREATE TEMP TABLE IF NOT EXISTS matching(id INTEGER PRIMARY KEY);"
                            " DELETE FROM temp.matching")) {
      return false;
    }
    Statement insert(*database_, "INSERT INTO temp.matching(id) VALUES(?1)");
    for (std::int64_t record : matching) {
      if (!insert.Bind(1, record).Run()) return false;
    }
    filter = " AND NOT (" + quiet + " AND r.id NOT IN (SELECT id FROM temp.matching))";
    Statement count(*database_,
                    "SELECT count(*) FROM folder f JOIN image i ON i.folder = f.id"
                    " JOIN record r ON r.image = i.id WHERE f.path >= ?1 AND f.path < ?2 AND " +
                        quiet + " AND r.id NOT IN (SELECT id FROM temp.matching)");
    count.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
    if (!count.Step()) return false;
    quiet_records_ = count.Integer(0);
  }
  Statement query(*database_,
                  "SELECT f.path, i.id, i.name, i.size, i.modified_ns, i.changed_ns, i.device,"
                  " i.inode, r.id, r.member, r.format, r.file_system, r.grade, r.problem,"
                  " r.io_code, r.entry_count"
                  " FROM folder f JOIN image i ON i.folder = f.id JOIN record r ON r.image = i.id"
                  " WHERE f.path >= ?1 AND f.path < ?2" +
                      filter + " ORDER BY i.id, r.seq");
  query.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
  while (query.Step()) {
    const std::int64_t image_id = query.Integer(1);
    if (images_.empty() || images_.back().id != image_id) {
      StoredImage& image = images_.emplace_back();
      image.id = image_id;
      image.folder = query.Blob(0);
      image.name = query.Blob(2);
      image.identity = IdentityFromColumns(query, 3);
      by_path_[image.folder + image.name] = images_.size() - 1;
    }
    StoredRecord& record = images_.back().records.emplace_back();
    record.id = query.Integer(8);
    record.member = query.Blob(9);
    record.format = query.Blob(10);
    record.file_system = query.Blob(11);
    record.grade = query.Integer(12);
    record.problem = query.Integer(13);
    record.io_code = query.Integer(14);
    record.entry_count = query.Integer(15);
    record.wanted = wanted.kind == EntriesWanted::kAll || matching.count(record.id) != 0;
  }
  return !query.failed();
}

const StoredImage* IndexSnapshot::Find(const std::string& folder, const std::string& name) const {
  const auto found = by_path_.find(folder + name);
  if (found == by_path_.end()) return nullptr;
  const StoredImage& image = images_[found->second];
  // The key joins folder and name; a name never holds a separator, but a
  // mismatch here must not hand out another image's records.
  if (image.folder != folder || image.name != name) return nullptr;
  return &image;
}

void IndexSnapshot::MarkSeen(const StoredImage& stored) {
  seen_[static_cast<std::size_t>(&stored - images_.data())].store(true);
}

std::vector<std::int64_t> IndexSnapshot::UnseenImages() const {
  std::vector<std::int64_t> unseen;
  for (std::size_t i = 0; i < images_.size(); ++i) {
    if (!seen_[i].load()) unseen.push_back(images_[i].id);
  }
  return unseen;
}

DatabaseError IndexSnapshot::error() const {
  std::lock_guard<std::mutex> lock(database_mutex_);
  return database_->error();
}

bool IndexSnapshot::Records(const StoredImage& stored, std::vector<ImageRecord>& out,
                            std::vector<std::vector<FileHash>>* file_hashes) {
  std::vector<ImageRecord> records;
  std::vector<std::vector<FileHash>> hashes;
  for (const StoredRecord& stored_record : stored.records) {
    ImageRecord& record = records.emplace_back();
    const char* format = FormatFromColumn(stored_record.format);
    const FileSystem* file_system =
        stored_record.file_system.empty() ? nullptr : FileSystemByName(stored_record.file_system);
    if (format == nullptr || !GradeFromColumn(stored_record.grade, record.grade) ||
        !ProblemFromColumn(stored_record.problem, record.problem) ||
        (file_system == nullptr && !stored_record.file_system.empty())) {
      return false;
    }
    record.format = format;
    record.file_system = file_system;
    record.io_code = static_cast<int>(stored_record.io_code);
    record.name = stored_record.member.empty() ? stored.name
                                               : stored.name + "/" + stored_record.member;
    record.path = stored.folder + record.name;
    record.identity.file_name = stored.name;
    record.identity.member = stored_record.member;
    record.identity.file = stored.identity;
    std::vector<FileHash>& record_hashes = hashes.emplace_back();
    if (stored_record.wanted &&
        !LoadEntries(stored, stored_record, record.entries,
                     file_hashes != nullptr ? &record_hashes : nullptr)) {
      return false;
    }
  }
  for (ImageRecord& record : records) out.push_back(std::move(record));
  if (file_hashes != nullptr) {
    for (std::vector<FileHash>& record_hashes : hashes) file_hashes->push_back(std::move(record_hashes));
  }
  return true;
}

bool IndexSnapshot::LoadEntries(const StoredImage& stored, const StoredRecord& record,
                                std::vector<DirectoryEntry>& entries,
                                std::vector<FileHash>* hashes) {
  std::lock_guard<std::mutex> lock(database_mutex_);
  Database& db = *database_;
  if (!db.ok()) return false;
  // The record must still be the one loaded: the same image in the same
  // version with the same count of entries (another program may have
  // replaced it since).
  if (!db.Execute("BEGIN")) return false;
  if (owner_query_ == nullptr) {
    owner_query_ = std::make_unique<Statement>(
        db,
        "SELECT r.image, r.entry_count, i.size, i.modified_ns, i.changed_ns, i.device, i.inode"
        " FROM record r JOIN image i ON i.id = r.image WHERE r.id = ?1");
    entries_query_ = std::make_unique<Statement>(
        db,
        "SELECT id & 131071, name, kind, parent, flags, size, unit, date, key, hash, length"
        " FROM entry WHERE id >= ?1 AND id < ?2 ORDER BY id");
    // Most answers want no digests: a blob fewer to copy per entry.
    entries_only_query_ = std::make_unique<Statement>(
        db,
        "SELECT id & 131071, name, kind, parent, flags, size, unit, date, key"
        " FROM entry WHERE id >= ?1 AND id < ?2 ORDER BY id");
  }
  Statement& owner = *owner_query_;
  owner.Bind(1, record.id);
  bool good = owner.Step() && owner.Integer(0) == stored.id &&
              owner.Integer(1) == record.entry_count &&
              SameIdentity(IdentityFromColumns(owner, 2), stored.identity);
  owner.Reset();
  if (good) {
    Statement& rows = hashes != nullptr ? *entries_query_ : *entries_only_query_;
    rows.Bind(1, EntryRowId(record.id, 0)).Bind(2, EntryRowId(record.id + 1, 0));
    entries.reserve(static_cast<std::size_t>(record.entry_count));
    while (good && rows.Step()) {
      DirectoryEntry& entry = entries.emplace_back();
      good = rows.Integer(0) == static_cast<std::int64_t>(entries.size() - 1) &&
             UnitFromColumn(rows.Integer(6), entry.size_unit);
      entry.raw_name = rows.Blob(1);
      entry.is_directory = (rows.Integer(2) & 1) != 0;
      entry.parent = static_cast<std::int32_t>(rows.Integer(3));
      entry.flags = static_cast<std::uint8_t>(rows.Integer(4));
      entry.size = static_cast<std::uint32_t>(rows.Integer(5));
      if (!rows.IsNull(7)) entry.date = UnpackDate(rows.Integer(7));
      entry.key = static_cast<std::uint64_t>(rows.Integer(8));
      if (hashes != nullptr) {
        FileHash& hash = hashes->emplace_back();
        hash.present = HashFromBytes(rows.Blob(9), hash.hash);
        hash.length = rows.Integer(10);
      }
    }
    good = good && !rows.failed() &&
           static_cast<std::int64_t>(entries.size()) == record.entry_count;
    rows.Reset();
  }
  db.Execute("COMMIT");
  if (!good) {
    entries.clear();
    if (hashes != nullptr) hashes->clear();
  }
  return good;
}

}  // namespace brenvik
