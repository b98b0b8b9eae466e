// How the fields of records and entries are kept in the index's columns, and
// how they are turned back into the program's own values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/fs/file_system.h"
#include "core/search/image_record.h"

namespace brenvik {

// An entry's row id: its record's id above its place in the walk, so that
// a record's entries lie together, in order, and are appended as written.
// In SQL: the record is (id >> 17), the place (id & 131071).
constexpr int kEntryBits = 17;
static_assert(kMaxEntriesPerImage < (std::size_t{1} << kEntryBits),
              "an image's entries must fit below its record's id");
inline std::int64_t EntryRowId(std::int64_t record, std::int64_t n) {
  return (record << kEntryBits) | n;
}

// The kind column: bit 0 marks a directory.
inline std::int64_t KindColumn(const DirectoryEntry& entry) { return entry.is_directory ? 1 : 0; }

// A date packed into one integer (year, month, day, hour, minute, second from
// the high byte down); no date is kept as NULL.
std::int64_t PackDate(const EntryDate& date);
EntryDate UnpackDate(std::int64_t packed);

// False for a unit number no version of the program writes.
bool UnitFromColumn(std::int64_t column, SizeUnit& unit);
bool GradeFromColumn(std::int64_t column, ImageGrade& grade);
bool ProblemFromColumn(std::int64_t column, ImageProblem& problem);

// The format name as the image readers spell it ("ATR", ...; empty for none),
// as the text the readers hand out; null for a name they do not use.
const char* FormatFromColumn(const std::string& name);

}  // namespace brenvik
