// The texts of the view of a file and of saving all files of an image.
#pragma once

#include <QString>

#include "core/views/file_views.h"
#include "lang/language_tables.h"

namespace brenvik {

// Entries of TextTable::FILE_VIEW.
enum FileViewText : int {
  kViewCommand = 1,
  kSaveAllFilesCommand,
  kViewTitle,
  kViewLabel,
  kTextViewName,
  kBasicViewName,
  kBinaryViewName,
  kHexViewName,
  kDamagedFileShown,
  kViewStopsEarly,
  kReplaceExistingFiles,
  kNotAllFilesSaved,
  kSavedUpToBreak,
  kExistsNotReplaced,
  kNotSaved,
  kFolderNotMade,
  kCloseViewCommand,
};

// Entry K of the table in the language in force.
QString FileViewString(const Language& language, int k);
// The name of the view of KIND, as the window's box offers it.
QString ViewName(const Language& language, ViewKind kind);

}  // namespace brenvik
