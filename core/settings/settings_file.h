// The settings file "brenvik.cfg" in the program's home folder: line 1 holds
// the work directory (raw bytes, UTF-8 on the desktop), line 2 the language code.
#pragma once

#include <string>

#include "lang/language_tables.h"

namespace brenvik {

// What a settings step reports; MESSAGE is the text for the error box.
struct SettingsOutcome {
  bool ok = true;
  std::string message;
};

// STAMMPFAD followed by the separator and "brenvik.cfg".
std::string SettingsFilePath(const std::string& STAMMPFAD);

// Reads the file into WORK_DIR and the language code. Without a file the
// defaults (no work directory, "de") are set and written at once. On a read
// error the values read so far stay and the others keep what they held.
SettingsOutcome ReadSettings(const std::string& STAMMPFAD, std::string& WORK_DIR,
                             Language& language);

// Replaces the file by the two lines, each ended by CR LF. The new contents go
// to a temporary file first, which then takes the old file's place, so that a
// failed write leaves the previous file whole.
SettingsOutcome WriteSettings(const std::string& STAMMPFAD, const std::string& WORK_DIR,
                              const std::string& SPRACHE);

}  // namespace brenvik
