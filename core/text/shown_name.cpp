#include "core/text/shown_name.h"

#include "core/text/file_names.h"

namespace brenvik {
namespace {

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// True when a backslash followed by NEXT would be read as the start of an escape.
bool StartsEscape(unsigned char next) {
  return IsControlByte(next) || next == '\\' || next == 'n' || next == 'r' || next == 't' ||
         next == 'x';
}

}  // namespace

namespace {

// NAME shown with its control bytes escaped, and the bytes ESCAPED picks
// (by position) as "\xHH" too; BACKSLASH_SEPARATES as in ShownName.
template <typename Escaped>
std::string Shown(const std::string& name, bool backslash_separates, Escaped escaped) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\\' && !backslash_separates) {
      const bool doubled = i + 1 < name.size() &&
                           (StartsEscape(static_cast<unsigned char>(name[i + 1])) || escaped(i + 1));
      shown.append(doubled ? "\\\\" : "\\");
    } else if (c == '\n') {
      shown.append("\\n");
    } else if (c == '\r') {
      shown.append("\\r");
    } else if (c == '\t') {
      shown.append("\\t");
    } else if (IsControlByte(c) || escaped(i)) {
      shown.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 0x0F]);
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

}  // namespace

std::string ShownName(const std::string& name) {
  return Shown(name, kPathSeparator == '\\', [](std::size_t) { return false; });
}

std::string ShownPathComponent(const std::string& name) {
  // Where the digits at the end begin: a "#" just before them would read as
  // the number of a repeated name.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const bool number_like = digits < name.size();
  return Shown(name, false, [&](std::size_t i) {
    return name[i] == '/' || (number_like && name[i] == '#' && i + 1 == digits);
  });
}

}  // namespace brenvik
