#include "core/index/index_snapshot.h"

#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core/index/packed_image.h"
#include "core/index/stored_records.h"

namespace brenvik {

namespace {

constexpr std::size_t kMaxStoredPathBytes = 65536;

}  // namespace

std::string PathRangeEnd(const std::string& prefix) {
  std::string end = prefix;
  while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
  if (end.empty()) return std::string(prefix.size() + 1, '\xFF');
  end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  return end;
}

bool ReadStoredFolders(Database& database, const std::string& top,
                       const std::function<void(StoredFolder folder)>& take) {
  std::unordered_set<std::string> met;
  Statement folders(database, "SELECT id, path FROM folder WHERE path >= ?1 AND path < ?2");
  folders.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
  while (folders.Step()) {
    const std::string_view path = folders.BlobView(1);
    // Longer than any path a system names, or not ending in the separator
    // as every folder path does (the top's too): no folder a search meets.
    if (path.size() > kMaxStoredPathBytes || path.empty() || path.back() != top.back()) continue;
    StoredFolder folder{folders.Integer(0), std::string(path)};
    if (!met.insert(folder.path).second) continue;
    take(std::move(folder));
  }
  return !folders.failed();
}

std::unique_ptr<IndexSnapshot> IndexSnapshot::Load(std::unique_ptr<Database> database,
                                                   const std::string& top,
                                                   const EntriesWanted& wanted,
                                                   DatabaseError* error, bool leave_quiet,
                                                   std::size_t readers,
                                                   const ConnectionOpener& open_connection) {
  std::unique_ptr<IndexSnapshot> snapshot(new IndexSnapshot());
  snapshot->top_ = top;
  snapshot->wanted_ = wanted;
  if (wanted.kind == EntriesWanted::kMatching) {
    snapshot->matcher_ = std::make_unique<NameMatcher>(wanted.SUCHTEXT);
    snapshot->first_character_ = FirstCharacterOfMatches(wanted.SUCHTEXT);
  }
  Database& db = *database;
  // One read transaction: folders and images belong together.
  DatabaseError helper_error = DatabaseError::kNone;
  bool good = db.Execute("BEGIN") &&
              snapshot->LoadImages(db, readers, open_connection, top, leave_quiet, &helper_error);
  db.Execute(good ? "COMMIT" : "ROLLBACK");
  if (!good || !db.ok()) {
    *error = !db.ok() ? db.error()
             : helper_error != DatabaseError::kNone ? helper_error
                                                    : DatabaseError::kOther;
    return nullptr;
  }
  return snapshot;
}

bool IndexSnapshot::LoadImages(Database& db, std::size_t readers,
                               const ConnectionOpener& open_connection, const std::string& top,
                               bool leave_quiet, DatabaseError* helper_error) {
  std::unordered_map<std::int64_t, std::uint32_t> folder_by_id;
  const bool folders_read = ReadStoredFolders(db, top, [&](StoredFolder folder) {
    const auto position = static_cast<std::uint32_t>(folders_.size());
    folder_by_path_.emplace(folder.path, position);
    folder_by_id.emplace(folder.id, position);
    folders_.push_back(std::move(folder.path));
  });
  if (!folders_read) return false;
  // Checking and copying the values takes most of the time: with further
  // connections, a large index is read on one thread for each, every thread
  // reading its own range of ids. Each image lies in one range whatever
  // another program writes meanwhile (an image rewritten keeps its id; one
  // added since is read by the search).
  const std::int64_t last_id = db.QueryInteger("SELECT max(id) FROM image", 0);
  constexpr std::int64_t kIdsForSeveralThreads = 4096;
  std::vector<std::unique_ptr<Database>> helpers;
  if (last_id >= kIdsForSeveralThreads && open_connection) {
    while (helpers.size() + 1 < readers) {
      std::unique_ptr<Database> helper = open_connection();
      if (helper == nullptr) break;
      helpers.push_back(std::move(helper));
    }
  }
  const std::size_t part_count = helpers.size() + 1;
  // Part P reads the ids from first_ids[P] to first_ids[P + 1] - 1; the last
  // one every id above.
  std::vector<std::int64_t> first_ids(part_count + 1);
  for (std::size_t p = 0; p < part_count; ++p) {
    first_ids[p] = p == 0 ? 0 : last_id / static_cast<std::int64_t>(part_count) *
                                     static_cast<std::int64_t>(p);
  }
  first_ids[part_count] = std::numeric_limits<std::int64_t>::max();
  std::vector<LoadedPart> parts(part_count);
  std::vector<char> part_good(part_count, 1);
  std::vector<DatabaseError> part_error(part_count, DatabaseError::kNone);
  std::vector<std::thread> threads;
  for (std::size_t p = 1; p < part_count; ++p) {
    threads.emplace_back([&, p] {
      Database& helper = *helpers[p - 1];
      const std::int64_t last = p + 1 == part_count ? first_ids[p + 1] : first_ids[p + 1] - 1;
      bool good = helper.Execute("BEGIN") &&
                  ReadImages(helper, top, first_ids[p], last, folder_by_id, leave_quiet, parts[p]);
      helper.Execute(good ? "COMMIT" : "ROLLBACK");
      good = good && helper.ok();
      if (!good) part_error[p] = helper.ok() ? DatabaseError::kOther : helper.error();
      part_good[p] = good ? 1 : 0;
    });
  }
  const std::int64_t lower_last =
      part_count == 1 ? std::numeric_limits<std::int64_t>::max() : first_ids[1] - 1;
  part_good[0] = ReadImages(db, top, 0, lower_last, folder_by_id, leave_quiet, parts[0]) ? 1 : 0;
  for (std::thread& thread : threads) thread.join();
  for (std::size_t p = 1; p < part_count; ++p) {
    if (!part_good[p]) {
      *helper_error = part_error[p];
      return false;
    }
  }
  if (!part_good[0]) return false;
  // The parts keep their buffers; their images are appended in id order.
  std::size_t image_count = 0;
  for (const LoadedPart& part : parts) image_count += part.images.size();
  images_.reserve(image_count);
  for (std::size_t p = 0; p < part_count; ++p) {
    LoadedPart& part = parts[p];
    for (StoredImage image : part.images) {
      image.part = static_cast<std::uint32_t>(p);
      images_.push_back(image);
    }
    part.images = std::vector<StoredImage>();
    quiet_records_ += part.quiet_records;
    damaged_count_ += part.damaged_count;
  }
  parts_ = std::move(parts);
  return true;
}

bool IndexSnapshot::ReadImages(Database& db, const std::string& top, std::int64_t first_id,
                               std::int64_t last_id,
                               const std::unordered_map<std::int64_t, std::uint32_t>& folder_by_id,
                               bool leave_quiet, LoadedPart& part) const {
  Statement images(db,
                   "SELECT i.id, i.folder, i.name, i.packed FROM folder f"
                   " JOIN image i ON i.folder = f.id WHERE f.path >= ?1 AND f.path < ?2"
                   " AND i.id >= ?3 AND i.id <= ?4");
  images.BindBlob(1, top).BindBlob(2, PathRangeEnd(top)).Bind(3, first_id).Bind(4, last_id);
  while (images.Step()) {
    const auto folder = folder_by_id.find(images.Integer(1));
    if (folder == folder_by_id.end()) continue;
    Keep(images.Integer(0), folder->second, images.BlobView(2), images.BlobView(3), leave_quiet,
         part);
  }
  return !images.failed();
}

void IndexSnapshot::Keep(std::int64_t id, std::uint32_t folder, std::string_view name,
                         std::string_view packed, bool leave_quiet, LoadedPart& part) const {
  // Longer than any file name a system allows: no image a search meets.
  if (name.size() > kMaxStoredPathBytes) return;
  StoredImage image;
  image.id = id;
  image.folder = folder;
  PackedNames names(packed);
  if (!PackedImageIsSound(packed) || !names.ok() || name.empty()) {
    // Kept by name only, so that the search reads the image and writes it anew.
    image.damaged = true;
    ++part.damaged_count;
  } else {
    image.identity = names.identity();
    bool wanted = wanted_.kind == EntriesWanted::kAll;
    if (wanted_.kind == EntriesWanted::kMatching) {
      wanted = AnyStoredNameMatches(names, *matcher_, first_character_);
      if (!names.ok()) {
        image.damaged = true;
        ++part.damaged_count;
      }
    }
    if (!image.damaged && leave_quiet && !wanted) {
      if (names.all_quiet()) {
        part.quiet_records += static_cast<std::int64_t>(names.record_count());
        return;
      }
    }
    if (!image.damaged) {
      const std::string_view kept = wanted ? packed : packed.substr(0, names.heads_end());
      image.whole = wanted;
      image.packed_at = part.packed.size();
      image.packed_length = static_cast<std::uint32_t>(kept.size());
      part.packed.append(kept.data(), kept.size());
    }
  }
  image.name_at = part.names.size();
  image.name_length = static_cast<std::uint32_t>(name.size());
  part.names.append(name.data(), name.size());
  part.images.push_back(image);
}

std::size_t IndexSnapshot::Slot(std::uint32_t folder, std::string_view name) const {
  const std::size_t hash = std::hash<std::string_view>()(name) ^ (std::size_t{folder} * 0x9E3779B97F4A7C15ull);
  return hash & (table_.size() - 1);
}

void IndexSnapshot::MakeTable() const {
  std::size_t size = 16;
  while (size < images_.size() * 2) size *= 2;
  table_.assign(size, 0);
  for (std::size_t i = 0; i < images_.size(); ++i) {
    const StoredImage& image = images_[i];
    std::size_t slot = Slot(image.folder, NameView(image));
    while (table_[slot] != 0) slot = (slot + 1) & (table_.size() - 1);
    table_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

const StoredImage* IndexSnapshot::Find(const std::string& folder, const std::string& name) const {
  const auto found = folder_by_path_.find(folder);
  if (found == folder_by_path_.end()) return nullptr;
  // The table is made for the first look only: the answers from the index
  // go through the images in order and never need it.
  std::call_once(table_made_, [this] { MakeTable(); });
  for (std::size_t slot = Slot(found->second, name); table_[slot] != 0;
       slot = (slot + 1) & (table_.size() - 1)) {
    const StoredImage& image = images_[table_[slot] - 1];
    if (image.folder == found->second && NameView(image) == name) {
      return &image;
    }
  }
  return nullptr;
}

bool IndexSnapshot::Records(const StoredImage& stored, std::vector<ImageRecord>& out,
                            std::vector<std::vector<FileHash>>* file_hashes) const {
  if (stored.damaged) return false;
  const std::string_view bytes = PackedView(stored);
  const PackedParts parts = !stored.whole ? PackedParts::kHeads
                            : file_hashes != nullptr ? PackedParts::kEverything
                                                     : PackedParts::kEntries;
  const std::string name = NameOf(stored);
  return AppendStoredRecords(bytes, parts, {FolderOf(stored), name, stored.identity},
                             matcher_.get(), out, file_hashes);
}

}  // namespace brenvik
