/*
 * Turns an Atari name field into a PC name in two steps. SafePcName cleans name and extension
 * separately and joins them with the only dot a result can hold. Claim relies on that dot to put
 * its number before the extension, and remembers what it has given out.
 */
#include "core/export/pc_names.h"

#include <cstring>

#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

bool KeptAsIs(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the terminating zero of its list, so a zero byte must be ruled out first.
  return c != '\0' && std::strchr("_-!#$%&()@^~+=", c) != nullptr;
}

// The part's bytes, bit 7 cleared, trailing blanks dropped, each byte that
// is not kept as it is made "_".
std::string SafePart(const std::string& raw, std::size_t from, std::size_t length) {
  std::string part;
  // The second bound lets a short field give a shorter or empty part.
  for (std::size_t k = from; k < from + length && k < raw.size(); ++k) {
    part += static_cast<char>(raw[k] & 0x7F);
  }
  while (!part.empty() && part.back() == ' ') part.pop_back();
  for (char& c : part) {
    if (!KeptAsIs(c)) c = '_';
  }
  return part;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, whatever
// their extension.
bool IsWindowsDeviceName(const std::string& base) {
  const std::string upper = AsciiUpperCase(base);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string SafePcName(const std::string& raw_name) {
  std::string base = SafePart(raw_name, 0, 8);
  const std::string extension = SafePart(raw_name, 8, 3);
  if (base.empty() && extension.empty()) return "_";
  // An extension alone gives "_.TXT", so no result starts with a dot; "CON" with "TXT" gives
  // "_CON.TXT".
  if (base.empty() || base[0] == '-' || IsWindowsDeviceName(base)) base = "_" + base;
  return extension.empty() ? base : base + "." + extension;
}

std::string FolderNames::Claim(const std::string& name) {
  std::string candidate = name;
  const std::size_t dot = name.find('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  // The insert both tests and reserves: after "a.txt", "A.TXT" becomes "A_2.TXT", and a later real
  // "A_2.TXT" becomes "A_2_2.TXT".
  for (int number = 2; !taken_.insert(AsciiUpperCase(candidate)).second; ++number) {
    candidate = base + "_" + std::to_string(number) + extension;
  }
  return candidate;
}

}  // namespace brenvik
