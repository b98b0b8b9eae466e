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

std::string ShownName(const std::string& name) {
  constexpr bool kBackslashSeparates = kPathSeparator == '\\';
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\\' && !kBackslashSeparates) {
      const bool doubled =
          i + 1 < name.size() && StartsEscape(static_cast<unsigned char>(name[i + 1]));
      shown.append(doubled ? "\\\\" : "\\");
    } else if (c == '\n') {
      shown.append("\\n");
    } else if (c == '\r') {
      shown.append("\\r");
    } else if (c == '\t') {
      shown.append("\\t");
    } else if (IsControlByte(c)) {
      static const char kHex[] = "0123456789ABCDEF";
      shown.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 0x0F]);
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

}  // namespace brenvik
