/*
 * Looks texts up in the language passed in at each call, so a caller has to ask again after the
 * language changes.
 */
#include "forms/file_view_texts.h"

namespace brenvik {

QString FileViewString(const Language& language, int k) {
  return QString::fromStdString(language.Text(TextTable::FILE_VIEW, k));
}

QString ViewName(const Language& language, ViewKind kind) {
  switch (kind) {
    case ViewKind::kText: return FileViewString(language, kTextViewName);
    case ViewKind::kBasic: return FileViewString(language, kBasicViewName);
    case ViewKind::kBinary: return FileViewString(language, kBinaryViewName);
    case ViewKind::kHex: return FileViewString(language, kHexViewName);
  }
  // Reached only by a value outside the four kinds.
  return QString();
}

}  // namespace brenvik
