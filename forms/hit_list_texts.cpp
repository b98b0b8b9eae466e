#include "forms/hit_list_texts.h"

#include "core/search/problem_messages.h"
#include "core/text/text_helpers.h"

namespace brenvik {

QString HitListString(const Language& language, int k) {
  return QString::fromStdString(language.Text(TextTable::HIT_LIST, k));
}

QString SizeUnitWord(const Language& language, SizeUnit unit, std::uint32_t size) {
  const bool one = size == 1;
  switch (unit) {
    case SizeUnit::kBytes: return HitListString(language, one ? kByteOne : kByteMany);
    case SizeUnit::kSectors: return HitListString(language, one ? kSectorOne : kSectorMany);
    case SizeUnit::kBlocks: return HitListString(language, one ? kBlockOne : kBlockMany);
  }
  return QString();
}

QString SizeText(const Language& language, std::uint32_t size, SizeUnit unit) {
  return QString::number(size) + QLatin1Char(' ') + SizeUnitWord(language, unit, size);
}

QString ProblemReason(const Language& language, ImageGrade grade, ImageProblem problem,
                      int io_code, bool has_format) {
  if (grade == ImageGrade::kIoError) {
    const std::string text = io_code == io_code::kNotAFile
                                 ? language.Text(TextTable::ERRMSG, kNotAFileMessage)
                                 : IoErrorText(io_code);
    return HitListString(language, kNotReadableReason) + QStringLiteral(": ") +
           QString::fromStdString(text);
  }
  int how = kSearchedReason;
  int detail = 0;
  switch (grade) {
    case ImageGrade::kNotSearchable:
      how = kNotSearchedReason;
      break;
    case ImageGrade::kRejected:
      how = kNotReadableReason;
      detail = has_format ? kRootUnreadableDetail : kNoKnownImageDetail;
      break;
    case ImageGrade::kPartlySearched:
      how = kPartlyReadReason;
      detail = kDirectoryDamagedDetail;
      break;
    case ImageGrade::kSearched:
    case ImageGrade::kIoError:
      break;
  }
  QString reason = HitListString(language, how);
  // The message the search's box showed says best what was wrong.
  const int message = ProblemDescription(problem);
  if (message != 0) {
    reason += QStringLiteral(": ") + QString::fromStdString(language.Text(TextTable::ERRMSG, message));
  } else if (detail != 0) {
    reason += QStringLiteral(": ") + HitListString(language, detail);
  }
  return reason;
}

}  // namespace brenvik
