#include "core/index/index_lookup.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "core/index/index_database.h"
#include "core/index/packed_image.h"
#include "core/index/stored_records.h"

namespace brenvik {
namespace {

// Lookups made in one read transaction: one for each lookup would take a
// lock of the file each time, one for all would keep the writer from folding
// its log into the file until the search ends (the log growing as large as
// the index).
constexpr std::size_t kLookupsPerRead = 256;

// Lookups at once, at most. A lookup is a small part of a reader's work on an
// image, so a few connections serve many readers; each maps the file on its
// own, and pays for every page it touches and, at its end, for unmapping it
// (100,000 images, *.* with 11 readers: 0.61 s with 8, 0.57 s with 4; 2 are
// too few for 10,000).
constexpr std::size_t kSlots = 4;

// Lists the images of the folders FOLDER_IDS into IDS, in DATABASE's read
// transaction, which it ends. The names' index holds every id, so the values
// themselves are not read.
bool ListImages(Database& database, const std::vector<std::int64_t>& folder_ids,
                std::vector<std::int64_t>& ids) {
  bool good = true;
  {
    Statement images(database, "SELECT id FROM image WHERE folder = ?1");
    for (std::int64_t folder : folder_ids) {
      images.Bind(1, folder);
      while (images.Step()) ids.push_back(images.Integer(0));
      good = good && !images.failed();
      images.Reset();
      if (!good) break;
    }
  }
  database.Execute(good ? "COMMIT" : "ROLLBACK");
  std::sort(ids.begin(), ids.end());
  return good && database.ok();
}

}  // namespace

struct IndexLookup::Connection {
  std::unique_ptr<Database> database;
  std::unique_ptr<Statement> find;
  std::size_t lookups = 0;
};

std::unique_ptr<IndexLookup> IndexLookup::Open(std::unique_ptr<Database> database,
                                               const std::string& path, int busy_timeout_ms,
                                               const std::string& top,
                                               const EntriesWanted& wanted,
                                               DatabaseError* error) {
  std::unique_ptr<IndexLookup> lookup(new IndexLookup());
  lookup->path_ = path;
  lookup->busy_timeout_ms_ = busy_timeout_ms;
  lookup->wanted_ = wanted;
  if (wanted.kind == EntriesWanted::kMatching) {
    lookup->matcher_ = std::make_unique<NameMatcher>(wanted.SUCHTEXT);
    lookup->first_character_ = FirstCharacterOfMatches(wanted.SUCHTEXT);
  }
  // The folders and the listing of their images come from one snapshot of
  // the file, taken before this search writes anything: an image it adds is
  // never taken for one it did not meet.
  Database& db = *database;
  std::vector<std::int64_t> folder_ids;
  const bool good = db.Execute("BEGIN") && ReadStoredFolders(db, top, [&](StoredFolder folder) {
    folder_ids.push_back(folder.id);
    lookup->folder_ids_.emplace(std::move(folder.path), folder.id);
  });
  if (!good || !db.ok()) {
    db.Execute("ROLLBACK");
    *error = db.ok() ? DatabaseError::kOther : db.error();
    return nullptr;
  }
  lookup->database_ = std::move(database);
  lookup->slots_ = std::vector<Slot>(kSlots);
  lookup->listing_ = std::async(std::launch::async, [raw = lookup.get(), folder_ids] {
    // A listing that fails (even for want of memory) only means that no
    // image is dropped after this search.
    try {
      return ListImages(*raw->database_, folder_ids, raw->listed_);
    } catch (...) {
      return false;
    }
  });
  return lookup;
}

IndexLookup::~IndexLookup() {
  if (listing_.valid()) listing_.wait();
  if (closer_.joinable()) closer_.join();
}

IndexLookup::Slot& IndexLookup::TakeSlot() {
  // The first free slot: as few connections are opened as lookups overlap.
  for (std::size_t k = 0;; ++k) {
    Slot& slot = slots_[k % slots_.size()];
    if (!slot.busy.load(std::memory_order_relaxed) &&
        !slot.busy.exchange(true, std::memory_order_acquire)) {
      return slot;
    }
    if (k % slots_.size() == slots_.size() - 1) std::this_thread::yield();
  }
}

IndexLookup::Connection* IndexLookup::ConnectionOf(Slot& slot) {
  if (slot.connection != nullptr) return slot.connection.get();
  if (slot.open_failed) return nullptr;
  // A reader's first lookup opens the connection of its slot. Its lookups
  // share read transactions (see kLookupsPerRead).
  auto connection = std::make_unique<Connection>();
  connection->database = std::make_unique<Database>(path_, false, busy_timeout_ms_);
  // Pages are read from a mapping of the file, not copied into a cache of
  // the connection's own: half the time of a lookup.
  if (connection->database->ok() && connection->database->Execute("PRAGMA mmap_size=" + std::to_string(kIndexMapBytes)) &&
      connection->database->Execute("BEGIN")) {
    connection->find = std::make_unique<Statement>(
        *connection->database, "SELECT id, packed FROM image WHERE folder = ?1 AND name = ?2");
  }
  if (connection->find == nullptr || !connection->find->ok() || !connection->database->ok()) {
    Failed(*connection->database);
    slot.open_failed = true;
    return nullptr;
  }
  slot.connection = std::move(connection);
  return slot.connection.get();
}

void IndexLookup::Failed(const Database& database) {
  if (database.error() == DatabaseError::kCorrupt) found_damage_.store(true);
  // Whatever failed would fail again: the rest of the images are read.
  broken_.store(true);
}

bool IndexLookup::Find(const std::string& folder, const std::string& name, FoundImage& found) {
  found = FoundImage();
  if (broken_.load(std::memory_order_relaxed)) return false;
  const auto folder_id = folder_ids_.find(folder);
  if (folder_id == folder_ids_.end()) return false;
  Slot& slot = TakeSlot();
  // Let go however the lookup ends, a lack of memory included: a slot kept
  // would leave the other readers waiting for it.
  struct Release {
    Slot& slot;
    ~Release() { slot.busy.store(false, std::memory_order_release); }
  };
  found.slot = static_cast<std::size_t>(&slot - slots_.data());
  bool held = false;
  bool failed = false;
  {
    const Release release{slot};
    Connection* connection = ConnectionOf(slot);
    failed = connection == nullptr;
    if (connection != nullptr) {
      Statement& find = *connection->find;
      find.Bind(1, folder_id->second).BindBlob(2, name);
      held = find.Step();
      if (held) {
        found.id = find.Integer(0);
        const std::string_view packed = find.BlobView(1);
        try {
          if (packed.size() <= kMaxPackedBytes) found.packed.assign(packed.data(), packed.size());
        } catch (...) {
          find.Reset();  // ready for the next lookup
          throw;
        }
      }
      failed = find.failed();
      find.Reset();
      if (!failed && ++connection->lookups % kLookupsPerRead == 0) {
        // A new read transaction, so that the writer's log can be folded
        // into the file behind it.
        failed = !connection->database->Execute("COMMIT") ||
                 !connection->database->Execute("BEGIN");
      }
      if (failed) Failed(*connection->database);
    }
  }
  if (failed) return false;
  if (!held) return false;

  bool sound = !found.packed.empty() && PackedImageIsSound(found.packed);
  if (sound) {
    PackedNames names(found.packed);
    found.identity = names.identity();
    found.matches = wanted_.kind == EntriesWanted::kAll;
    if (names.ok() && matcher_ != nullptr) {
      found.matches = AnyStoredNameMatches(names, *matcher_, first_character_);
    }
    sound = names.ok();
  }
  if (!sound) {
    found.damaged = true;
    found.packed.clear();
    found.identity = FileIdentity();
    damaged_count_.fetch_add(1);
  }
  return true;
}

bool IndexLookup::Records(const FoundImage& found, const std::string& folder,
                          const std::string& name, std::vector<ImageRecord>& out) const {
  if (found.damaged) return false;
  const PackedParts parts = found.matches ? PackedParts::kEntries : PackedParts::kHeads;
  return AppendStoredRecords(found.packed, parts, {folder, name, found.identity}, matcher_.get(),
                             out);
}

void IndexLookup::MarkSeen(const FoundImage& found) {
  Slot& slot = slots_[found.slot];
  while (slot.busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  try {
    slot.seen.push_back(found.id);
  } catch (...) {
    slot.busy.store(false, std::memory_order_release);
    throw;
  }
  slot.busy.store(false, std::memory_order_release);
}

bool IndexLookup::FinishLookups(std::vector<std::int64_t>& unseen) {
  unseen.clear();
  broken_.store(true);
  std::vector<std::int64_t> seen;
  // The connections' reads end here; closing them takes a while (each
  // unmaps the file), and goes on beside the writer's last step.
  std::vector<std::unique_ptr<Connection>> closing;
  for (Slot& slot : slots_) {
    seen.insert(seen.end(), slot.seen.begin(), slot.seen.end());
    slot.seen = std::vector<std::int64_t>();
    if (slot.connection == nullptr) continue;
    slot.connection->find.reset();
    slot.connection->database->Execute("COMMIT");
    closing.push_back(std::move(slot.connection));
  }
  if (!closing.empty()) {
    closer_ = std::thread([connections = std::move(closing)]() mutable { connections.clear(); });
  }
  const bool listed = listing_.valid() && listing_.get();
  database_.reset();
  if (!listed) return false;
  std::sort(seen.begin(), seen.end());
  std::set_difference(listed_.begin(), listed_.end(), seen.begin(), seen.end(),
                      std::back_inserter(unseen));
  return true;
}

}  // namespace brenvik
