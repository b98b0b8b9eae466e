// What brenvik-dupes and brenvik-catalog share: their arguments, and an index
// of the folder brought up to date before they read it (the user's index, or
// one of their own for this run when that cannot be used or --no-index is given).
#pragma once

#include <string>

#include "core/index/index_database.h"
#include "core/index/temporary_index.h"

namespace brenvik {

struct CollectionArguments {
  std::string folder;  // the whole path, ending in the separator
  bool no_index = false;
};

// Reads PROGRAM's arguments ([--no-index] FOLDER, --help). Returns the exit
// status when the program is to end here (help printed, wrong arguments, a
// folder that cannot be read), or -1 to go on.
int ReadCollectionArguments(int argc, char** argv, const char* program, const char* help,
                            CollectionArguments& arguments);

// Brings an index of the folder up to date, reading the images that changed
// since (or all, for a temporary index); messages about images and about the
// index go to standard error. Sets *OPTIONS to the index to read: the user's,
// or TEMPORARY's when that cannot be used. False when there is none.
bool UpToDateIndex(const CollectionArguments& arguments, const char* program,
                   TemporaryIndex& temporary, IndexOptions* options);

// Writes LINE and a line end to standard output; false once a write failed.
bool PrintOutputLine(const std::string& line);

// Writes "PROGRAM: TEXT" to standard error, TEXT in its shown form.
void PrintNotice(const char* program, const std::string& text);

}  // namespace brenvik
