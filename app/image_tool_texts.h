// What brenvik-ls and brenvik-get print about images and entries: the texts of
// the small image tools, in English, names in their escaped shown form.
#pragma once

#include <string>
#include <vector>

#include "core/fs/file_system.h"
#include "core/search/entry_lookup.h"
#include "core/search/image_record.h"

namespace brenvik {

// "file" or "dir".
const char* KindText(const DirectoryEntry& entry);
// The recorded size with its unit: "39 sectors", "1234 bytes", "3 clusters".
std::string SizeText(const DirectoryEntry& entry);
// Why RECORD's image could not be listed whole, or empty when it could.
std::string ProblemText(const ImageRecord& record);
// Why PATH, which SplitImagePath could not split, names no image: a folder,
// or nothing at all.
std::string MissingImageText(const std::string& path);
// Writes "SUBJECT: MESSAGE" to standard error, SUBJECT in its shown form.
void PrintProblem(const std::string& subject, const std::string& message);

// Where LOOKUP, made for the path TYPED in IMAGE_PATH's ENTRIES, names no
// file to read (no such path, several in letter case only, a directory):
// says so on standard error and returns true.
bool PrintLookupProblem(const std::string& image_path, const std::string& typed,
                        const std::vector<DirectoryEntry>& entries, const EntryLookup& lookup);

}  // namespace brenvik
