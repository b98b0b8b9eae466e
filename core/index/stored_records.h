// An image file's records made from the value the index keeps for it, as a
// scan of the file would hand them on; shared by every reader of the index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/image_hashes.h"
#include "core/index/packed_image.h"
#include "core/search/image_record.h"
#include "core/search/name_match.h"

namespace brenvik {

// Where an image file lies and what the index knows of its file.
struct StoredFile {
  const std::string& folder;  // the whole path, ending in the separator
  const std::string& name;
  const FileIdentity& identity;
};

// True when one of the names NAMES goes through matches MATCHER; a name
// whose first character is not FIRST_CHARACTER (when not 0) is not compared.
// Afterwards NAMES.ok() tells whether the names decoded.
bool AnyStoredNameMatches(PackedNames& names, const NameMatcher& matcher, char first_character);

// Decodes PACKED (checked by PackedImageIsSound already) as far as PARTS says
// and appends its records to OUT, named and placed as FILE says. With
// MATCHER, only the records with a matching name keep their entries, as a
// scan that reads the image hands them on. FILE_HASHES, when given (with
// kEverything), gets the digests of each record's entries. False, with OUT
// unchanged, when the value does not decode.
bool AppendStoredRecords(std::string_view packed, PackedParts parts, const StoredFile& file,
                         const NameMatcher* matcher, std::vector<ImageRecord>& out,
                         std::vector<std::vector<FileHash>>* file_hashes = nullptr);

}  // namespace brenvik
