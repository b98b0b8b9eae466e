// Dates as file systems keep them, written so that no reader can take the
// day for the month: ISO 8601, "2025-03-26 16:10".
#pragma once

#include <string>

#include "core/fs/file_system.h"

namespace brenvik {

// The full year of a year kept in two digits (SpartaDOS: 0-99) or in seven
// bits counted from 1900 (DOS XE): below 78 it is 20xx, as SpartaDOS reads it.
int FullYear(std::uint8_t stored_year);

// "2025-03-26 16:10", or "2025-03-26" without WITH_TIME; empty when DATE is
// not present or its day or month is 0.
std::string IsoDateText(const EntryDate& date, bool with_time);

}  // namespace brenvik
