// The hit list as CSV in the catalogue's columns (see CatalogColumns): UTF-8,
// a header row, then the rows as the list shows them (filtered and in its
// order). Fields holding a comma, a quote or a line break are quoted; lines
// end in CR LF.
#pragma once

#include <string>

namespace brenvik {

class HitTableModel;
class StoredHashes;

// HASHES, when given, names each file's content digest as the index keeps it.
std::string HitListCsv(const HitTableModel& model, StoredHashes* hashes);

}  // namespace brenvik
