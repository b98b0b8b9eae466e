#include "core/index/stored_hashes.h"

#include <cstdint>

#include "core/index/sqlite_database.h"

namespace brenvik {

StoredHashes::StoredHashes(const IndexOptions& options) {
  std::string notice;
  database_ = OpenIndexDatabase(options, &notice);
  if (database_ != nullptr) Prepare(*database_);
}

StoredHashes::StoredHashes(Database& database) { Prepare(database); }

void StoredHashes::Prepare(Database& database) {
  // An entry's row id is its record's id shifted by 17 bits plus its place.
  lookup_ = std::make_unique<Statement>(
      database,
      "SELECT e.hash, r.id FROM folder f JOIN image i ON i.folder = f.id"
      " JOIN record r ON r.image = i.id JOIN entry e ON e.id = (r.id << 17) + ?4"
      " WHERE f.path = ?1 AND i.name = ?2 AND r.member = ?3 AND e.hash IS NOT NULL");
  if (!lookup_->ok()) lookup_.reset();
}

StoredHashes::~StoredHashes() {
  // The statement belongs to the connection and goes first.
  lookup_.reset();
  database_.reset();
}

bool StoredHashes::Find(const std::string& folder, const std::string& file_name,
                        const std::string& member, std::size_t entry_index, ContentHash& hash,
                        std::int64_t* record) {
  if (lookup_ == nullptr) return false;
  lookup_->Reset();
  lookup_->BindBlob(1, folder)
      .BindBlob(2, file_name)
      .BindBlob(3, member)
      .Bind(4, static_cast<std::int64_t>(entry_index));
  const bool found = lookup_->Step() && HashFromBytes(lookup_->Blob(0), hash);
  if (found && record != nullptr) *record = lookup_->Integer(1);
  lookup_->Reset();
  return found;
}

}  // namespace brenvik
