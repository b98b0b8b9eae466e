// The settings file "brenvik.cfg" in the program's home folder: line 1 holds
// the work directory (raw bytes, UTF-8 on the desktop), line 2 the language code.
#pragma once

#include <string>

#include "lang/language_tables.h"

namespace brenvik {

// What a settings step reports; MESSAGE is the text for the error box: the
// reason, a line break and the file it is about.
struct SettingsOutcome {
  bool ok = true;
  std::string message;
};

// STAMMPFAD followed by the separator and "brenvik.cfg".
std::string SettingsFilePath(const std::string& STAMMPFAD);

// Reads the file into WORK_DIR and the language code; lines may end in CR LF,
// LF or CR. Without a file the defaults (no work directory, "de") are set and
// written at once. A file that cannot be read, or is no regular file (a FIFO
// is never waited on), is an error and both values keep what they held.
SettingsOutcome ReadSettings(const std::string& STAMMPFAD, std::string& WORK_DIR,
                             Language& language);

// Replaces the file by the two lines, each ended by CR LF. The new contents go
// to a new temporary file first, which then takes the old file's place, so that
// a failed write leaves the previous file whole. A symbolic link stays and the
// file it leads to is replaced; an existing file keeps its permission bits and
// is not replaced when the user may not write it.
SettingsOutcome WriteSettings(const std::string& STAMMPFAD, const std::string& WORK_DIR,
                              const std::string& SPRACHE);

}  // namespace brenvik
