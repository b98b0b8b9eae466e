// Reading and replacing a small file that the user keeps (the settings), with
// care for what may lie at its name: a FIFO or device is never waited on, a
// symbolic link is followed to the file it names, and a replacement is whole
// or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace brenvik {

// What went wrong, and with which file.
struct FileProblem {
  int error_number = 0;  // the errno value, 0 when the reason is none of the system's
  std::string reason;    // for the user; empty when all went well
  std::string path;      // the file the reason is about
  bool ok() const { return reason.empty(); }
};

// Reads up to MAX_BYTES from the start of the regular file at PATH (links
// followed) into TEXT. Anything but a regular file is a problem; a missing
// file is one with error_number ENOENT.
FileProblem ReadFileStart(const std::string& path, std::size_t max_bytes, std::string& text);

// Gives the file at PATH the contents TEXT. The bytes go to a new temporary
// file in the same folder, reach the disk and then take the old file's place,
// so the file holds either the old or the new contents, never a part.
// A symbolic link at PATH stays: the file it finally names is replaced, in its
// own folder. An existing file must be a regular file the user may write, and
// keeps its permission bits; a new file is for its owner only.
FileProblem ReplaceFileContents(const std::string& path, const std::string& text);

}  // namespace brenvik
