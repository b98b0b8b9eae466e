// The texts of the hit list and the image contents window: the entries of
// their table, and the words for sizes and for what went wrong with an image.
#pragma once

#include <QString>
#include <cstdint>

#include "core/fs/file_system.h"
#include "core/image/decoded_image.h"
#include "core/search/image_record.h"
#include "lang/language_tables.h"

namespace brenvik {

// Entries of TextTable::HIT_LIST.
enum HitListText : int {
  kHitListTitle = 1,
  kHitListHint,
  kHitsTab,
  kProblemsTab,
  kFilterLabel,
  kFolderColumn,
  kImageColumn,
  kPathColumn,
  kNameColumn,
  kSizeColumn,
  kFileSystemColumn,
  kUnitColumn,
  kSectorOne,
  kSectorMany,
  kByteOne,
  kByteMany,
  kBlockOne,
  kBlockMany,
  kProblemImageColumn,
  kReasonColumn,
  kNotSearchedReason,
  kNotReadableReason,
  kPartlyReadReason,
  kSearchedReason,
  kNoKnownImageDetail,
  kRootUnreadableDetail,
  kDirectoryDamagedDetail,
  kSaveFileCommand,
  kImageContentsCommand,
  kOpenFolderCommand,
  kCopyPathCommand,
  kExportCsvCommand,
  kCloseCommand,
  kShownOfAllHits,
  kDamagedFileSaved,
  kImageGoneOrChanged,
  kContentsTitle,
  kFormatAndFileSystem,
  kKindColumn,
  kDateColumn,
  kFileKind,
  kDirectoryKind,
  kAllFilesFilter,
  kCsvFilter,
  kNoFileSystem,
  kFolderNotOpened,
  kFilterPlaceholder,
  kFileNotSaved,
  kCsvFileName,
  kOtherCopiesCommand,
  kNoOtherCopies,
  kUseIndexCommand,
  kUseIndexHint,
  kFromIndexNote,
  kFromIndexTip,
  kCopyTitle,
  kMoreImagesThanWindows,
  kShownOfAllProblems,
  kSearchCaption,
  kFromEarlierFolder,
  kHitMenu,
  kFilterCommand,
  kDiskGeometry,
  kSingleDensity,
  kEnhancedDensity,
  kDoubleDensity,
  kSectorUse,
  kVolumeNameLine,
  kFormattedOn,
  kDamagedMark,
  kCheckStoppedNote,
  kUncheckedHitsTip,
};

// Entry K of the hit list's table in the language in force.
QString HitListString(const Language& language, int k);

// The word for UNIT, in the singular when SIZE is 1.
QString SizeUnitWord(const Language& language, SizeUnit unit, std::uint32_t size);
// "12 sectors", "1 byte", "3 KiB blocks".
QString SizeText(const Language& language, std::uint32_t size, SizeUnit unit);

// Why an image is on the Problems tab, in words: how far it was read, and
// what was wrong with it ("not readable: unknown size").
QString ProblemReason(const Language& language, ImageGrade grade, ImageProblem problem,
                      int io_code, bool has_format);

}  // namespace brenvik
