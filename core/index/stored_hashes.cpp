/*
 * Looks up digests in the index one entry at a time, decoding an image's packed value once for
 * successive lookups in the same file. Find calls LoadPackedImage when the folder or file name
 * changes and otherwise answers from image_. Without a usable database or statement lookup_ stays
 * null and Find returns false.
 */
#include "core/index/stored_hashes.h"

#include <cstdint>

#include "core/index/sqlite_database.h"

namespace brenvik {

bool LoadPackedImage(Statement& lookup, const std::string& folder, const std::string& name,
                     PackedImage& image) {
  lookup.Reset();
  lookup.BindBlob(1, folder).BindBlob(2, name);
  bool found = false;
  if (lookup.Step()) {
    // The view points into SQLite's memory, so decoding must end before the Reset below.
    const std::string_view packed = lookup.BlobView(0);
    found = PackedImageIsSound(packed) &&
            DecodePackedImage(packed, PackedParts::kEverything, image);
  }
  lookup.Reset();
  return found;
}

StoredHashes::StoredHashes(const IndexOptions& options) {
  std::string notice;
  database_ = OpenIndexDatabase(options, &notice);
  if (database_ != nullptr) Prepare(*database_);
}

StoredHashes::StoredHashes(Database& database) { Prepare(database); }

void StoredHashes::Prepare(Database& database) {
  lookup_ = std::make_unique<Statement>(
      database,
      "SELECT i.packed FROM folder f JOIN image i ON i.folder = f.id"
      " WHERE f.path = ?1 AND i.name = ?2");
  if (!lookup_->ok()) lookup_.reset();
}

StoredHashes::~StoredHashes() {
  // The statement belongs to the connection and goes first.
  lookup_.reset();
  database_.reset();
}

bool StoredHashes::Find(const std::string& folder, const std::string& file_name,
                        const std::string& member, std::size_t entry_index, ContentHash& hash,
                        FileIdentity* identity, std::size_t* record) {
  if (lookup_ == nullptr) return false;
  // A failed load is remembered as well, so the same missing image is not queried twice in a row.
  if (folder != folder_ || file_name != file_name_) {
    folder_ = folder;
    file_name_ = file_name;
    loaded_ = LoadPackedImage(*lookup_, folder, file_name, image_);
  }
  if (!loaded_) return false;
  for (std::size_t r = 0; r < image_.records.size(); ++r) {
    if (image_.records[r].identity.member != member) continue;
    // hashes runs parallel to records: when the second record matches, r is 1 and hashes[1] holds
    // its files; entry 3 then needs at least 4 of them.
    const std::vector<FileHash>& files = image_.hashes[r].files;
    if (entry_index >= files.size() || !files[entry_index].present) return false;
    hash = files[entry_index].hash;
    if (identity != nullptr) *identity = image_.identity;
    if (record != nullptr) *record = r;
    return true;
  }
  return false;
}

}  // namespace brenvik
