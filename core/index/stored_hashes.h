// The content digests the index keeps of single files, looked up one entry
// at a time through one open connection: an export of a list of hits names
// each file with the digest the catalogue gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/index/content_hash.h"
#include "core/index/index_database.h"
#include "core/index/packed_image.h"

namespace brenvik {

class Database;
class Statement;

// Reads the value the index keeps of the image file NAME in FOLDER (the whole
// path, ending in the separator) into IMAGE, digests included, through
// LOOKUP ("SELECT packed ... WHERE path = ?1 AND name = ?2", see StoredHashes).
// False when there is none, or it fails its checks.
bool LoadPackedImage(Statement& lookup, const std::string& folder, const std::string& name,
                     PackedImage& image);

class StoredHashes {
 public:
  // Opens the index OPTIONS names; without a usable index every lookup
  // finds nothing.
  explicit StoredHashes(const IndexOptions& options);
  // Looks up in DATABASE, an index already open, which must outlive this.
  explicit StoredHashes(Database& database);
  ~StoredHashes();
  StoredHashes(const StoredHashes&) = delete;
  StoredHashes& operator=(const StoredHashes&) = delete;

  // The digest of entry ENTRY_INDEX of the image FILE_NAME in FOLDER (the
  // whole path, ending in the separator), inside archive member MEMBER when
  // not empty. False when the index holds none: a directory, a broken chain,
  // an image it does not know. *IDENTITY, when given, gets the identity of
  // the image file as the index holds it, and *RECORD the position of the
  // record among the file's records.
  bool Find(const std::string& folder, const std::string& file_name, const std::string& member,
            std::size_t entry_index, ContentHash& hash, FileIdentity* identity = nullptr,
            std::size_t* record = nullptr);

 private:
  void Prepare(Database& database);

  std::unique_ptr<Database> database_;  // when opened here
  std::unique_ptr<Statement> lookup_;
  // The image last looked up: a list's rows come image by image.
  std::string folder_;
  std::string file_name_;
  bool loaded_ = false;
  PackedImage image_;
};

}  // namespace brenvik
