#include "core/index/duplicates.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "core/index/index_rows.h"
#include "core/index/index_snapshot.h"
#include "core/index/stored_hashes.h"
#include "core/search/entry_lookup.h"

namespace brenvik {
namespace {

// The paths of the entries of records (UniqueEntryPaths), made once per record.
class AtariPaths {
 public:
  explicit AtariPaths(Database& db)
      : rows_(db, "SELECT name, kind, parent FROM entry WHERE id >= ?1 AND id < ?2 ORDER BY id") {}

  std::string Of(std::int64_t record, std::int64_t n) {
    std::vector<std::string>& paths = loaded_[record];
    if (paths.empty()) {
      std::vector<DirectoryEntry> entries;
      rows_.Bind(1, EntryRowId(record, 0)).Bind(2, EntryRowId(record + 1, 0));
      while (rows_.Step()) {
        DirectoryEntry& entry = entries.emplace_back();
        entry.raw_name = rows_.Blob(0);
        entry.is_directory = (rows_.Integer(1) & 1) != 0;
        entry.parent = static_cast<std::int32_t>(rows_.Integer(2));
      }
      rows_.Reset();
      paths = UniqueEntryPaths(entries);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= paths.size()) return std::string();
    return paths[static_cast<std::size_t>(n)];
  }

 private:
  Statement rows_;
  std::map<std::int64_t, std::vector<std::string>> loaded_;
};

ImagePlace PlaceFromColumns(const Statement& row, int first) {
  return {row.Blob(first), row.Blob(first + 1), row.Blob(first + 2)};
}

bool FileGroups(Database& db, const std::string& top, std::vector<FileCopies>& groups) {
  Statement rows(db,
                 "SELECT e.hash, e.length, f.path, i.name, r.member, r.id, e.id & 131071"
                 " FROM folder f JOIN image i ON i.folder = f.id JOIN record r ON r.image = i.id"
                 " JOIN entry e ON e.id >= (r.id << 17) AND e.id < ((r.id + 1) << 17)"
                 " WHERE f.path >= ?1 AND f.path < ?2 AND e.hash IS NOT NULL AND e.length > 0"
                 " ORDER BY e.hash, f.path, i.name, r.seq, e.id");
  rows.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
  AtariPaths paths(db);
  // Rows come sorted by digest: a group is kept once it has a second copy.
  FileCopies group;
  std::vector<std::pair<std::int64_t, std::int64_t>> entries;  // record, n
  auto close_group = [&] {
    if (group.copies.size() > 1) {
      for (std::size_t i = 0; i < group.copies.size(); ++i) {
        group.copies[i].atari_path = paths.Of(entries[i].first, entries[i].second);
      }
      groups.push_back(std::move(group));
    }
    group = FileCopies();
    entries.clear();
  };
  while (rows.Step()) {
    ContentHash hash{};
    if (!HashFromBytes(rows.Blob(0), hash)) continue;
    if (hash != group.hash || group.copies.empty()) {
      close_group();
      group.hash = hash;
      group.length = rows.Integer(1);
    }
    EntryPlace& place = group.copies.emplace_back();
    place.image = PlaceFromColumns(rows, 2);
    place.entry_index = static_cast<std::size_t>(rows.Integer(6));
    entries.emplace_back(rows.Integer(5), rows.Integer(6));
  }
  close_group();
  return !rows.failed();
}

bool DiskGroups(Database& db, const std::string& top, std::vector<DiskCopies>& groups) {
  Statement rows(db,
                 "SELECT r.disk_hash, r.disk_bytes, f.path, i.name, r.member, r.format"
                 " FROM folder f JOIN image i ON i.folder = f.id JOIN record r ON r.image = i.id"
                 " WHERE f.path >= ?1 AND f.path < ?2 AND r.disk_hash IS NOT NULL"
                 " ORDER BY r.disk_hash, f.path, i.name, r.seq");
  rows.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
  DiskCopies group;
  auto close_group = [&] {
    if (group.copies.size() > 1) groups.push_back(std::move(group));
    group = DiskCopies();
  };
  while (rows.Step()) {
    ContentHash hash{};
    if (!HashFromBytes(rows.Blob(0), hash)) continue;
    if (hash != group.hash || group.copies.empty()) {
      close_group();
      group.hash = hash;
      group.bytes = rows.Integer(1);
    }
    group.copies.push_back(PlaceFromColumns(rows, 2));
    group.formats.push_back(rows.Blob(5));
  }
  close_group();
  return !rows.failed();
}

template <typename Group>
void LargestWasteFirst(std::vector<Group>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.Waste() > b.Waste();
  });
}

}  // namespace

std::string ImagePlace::Path() const {
  return folder + file_name + (member.empty() ? std::string() : "/" + member);
}

bool FindDuplicates(const IndexOptions& options, const std::string& top, Duplicates& found,
                    std::string* notice) {
  std::unique_ptr<Database> db = OpenIndexDatabase(options, notice);
  if (db == nullptr) return false;
  found = Duplicates();
  const bool good = db->Execute("BEGIN") && DiskGroups(*db, top, found.disks) &&
                    FileGroups(*db, top, found.files);
  db->Execute(good ? "COMMIT" : "ROLLBACK");
  if (!good) {
    *notice = IndexNotice(IndexPath(options), "cannot be read: " + db->message());
    return false;
  }
  LargestWasteFirst(found.disks);
  LargestWasteFirst(found.files);
  return true;
}

std::vector<EntryPlace> OtherCopies(const IndexOptions& options, const ImagePlace& image,
                                    std::size_t entry_index, std::string* notice) {
  std::vector<EntryPlace> copies;
  std::unique_ptr<Database> db = OpenIndexDatabase(options, notice);
  if (db == nullptr) return copies;
  db->Execute("BEGIN");
  ContentHash digest{};
  std::int64_t own_record = 0;
  if (StoredHashes(*db).Find(image.folder, image.file_name, image.member, entry_index, digest,
                             &own_record)) {
    const std::string hash = HashBytes(digest);
    Statement others(*db,
                     "SELECT f.path, i.name, r.member, r.id, e.id & 131071 FROM entry e"
                     " JOIN record r ON r.id = (e.id >> 17) JOIN image i ON i.id = r.image"
                     " JOIN folder f ON f.id = i.folder WHERE substr(e.hash, 1, 8) = substr(?1, 1, 8)"
                     " AND e.hash = ?1 AND e.hash IS NOT NULL"
                     " ORDER BY f.path, i.name, r.seq, e.id");
    others.BindBlob(1, hash);
    AtariPaths paths(*db);
    while (others.Step()) {
      const std::int64_t record = others.Integer(3);
      const std::int64_t n = others.Integer(4);
      if (record == own_record && n == static_cast<std::int64_t>(entry_index)) continue;
      EntryPlace& place = copies.emplace_back();
      place.image = PlaceFromColumns(others, 0);
      place.entry_index = static_cast<std::size_t>(n);
      place.atari_path = paths.Of(record, n);
    }
  }
  db->Execute("COMMIT");
  return copies;
}

}  // namespace brenvik
