// How the numbers and names the index keeps of records and entries are
// turned back into the program's own values, refusing any no version writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/fs/file_system.h"
#include "core/search/image_record.h"

namespace brenvik {

// False for a unit number no version of the program writes.
bool UnitFromColumn(std::int64_t column, SizeUnit& unit);
bool GradeFromColumn(std::int64_t column, ImageGrade& grade);
bool ProblemFromColumn(std::int64_t column, ImageProblem& problem);

// The format name as the image readers spell it ("ATR", ...; empty for none),
// as the text the readers hand out; null for a name they do not use.
const char* FormatFromColumn(const std::string& name);

}  // namespace brenvik
