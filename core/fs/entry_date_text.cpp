#include "core/fs/entry_date_text.h"

#include <cstdio>

namespace brenvik {

int FullYear(std::uint8_t stored_year) {
  if (stored_year >= 100) return 1900 + stored_year;
  return stored_year < 78 ? 2000 + stored_year : 1900 + stored_year;
}

std::string IsoDateText(const EntryDate& date, bool with_time) {
  // A day or month of 0 is no date: the fields were never written.
  if (!date.present || date.day == 0 || date.month == 0) return std::string();
  char text[32];
  if (with_time) {
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u", FullYear(date.year), date.month,
                  date.day, date.hour, date.minute);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", FullYear(date.year), date.month, date.day);
  }
  return text;
}

}  // namespace brenvik
