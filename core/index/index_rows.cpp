#include "core/index/index_rows.h"

namespace brenvik {

bool UnitFromColumn(std::int64_t column, SizeUnit& unit) {
  switch (column) {
    case static_cast<std::int64_t>(SizeUnit::kBytes):
      unit = SizeUnit::kBytes;
      return true;
    case static_cast<std::int64_t>(SizeUnit::kSectors):
      unit = SizeUnit::kSectors;
      return true;
    case static_cast<std::int64_t>(SizeUnit::kBlocks):
      unit = SizeUnit::kBlocks;
      return true;
    default:
      return false;
  }
}

bool GradeFromColumn(std::int64_t column, ImageGrade& grade) {
  for (ImageGrade known : {ImageGrade::kSearched, ImageGrade::kPartlySearched,
                           ImageGrade::kNotSearchable, ImageGrade::kRejected,
                           ImageGrade::kIoError}) {
    if (column == static_cast<std::int64_t>(known)) {
      grade = known;
      return true;
    }
  }
  return false;
}

bool ProblemFromColumn(std::int64_t column, ImageProblem& problem) {
  for (ImageProblem known :
       {ImageProblem::kNone, ImageProblem::kUnknownSize, ImageProblem::kDamaged,
        ImageProblem::kEncrypted, ImageProblem::kUnsupportedCompression,
        ImageProblem::kTooLarge, ImageProblem::kNotEnoughMemory,
        ImageProblem::kShorterThanHeader}) {
    if (column == static_cast<std::int64_t>(known)) {
      problem = known;
      return true;
    }
  }
  return false;
}

const char* FormatFromColumn(const std::string& name) {
  // The records point at texts that live as long as the program.
  static const char* const kFormats[] = {"", "ATR", "XFD", "DCM", "ATX", "PRO"};
  for (const char* format : kFormats) {
    if (name == format) return format;
  }
  return nullptr;
}

}  // namespace brenvik
