// Writing every file of an image into a folder of the PC, its directories as
// folders, names made safe by SafePcName. Nothing is written outside the
// folder or through a link: every step goes from the folder's descriptor one
// name at a time, and a link met on the way is refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/fs/file_system.h"

namespace brenvik {

struct OpenImage;

struct ExtractionOptions {
  bool overwrite = false;  // replace existing regular files
  bool as_text = false;    // write each file as PC text (AtasciiToUtf8Text)
};

// What became of one entry of the image.
struct ExtractedEntry {
  std::size_t entry = 0;  // index in the image's entries
  std::string pc_path;    // below the folder, "/" between the parts
  bool is_directory = false;
  std::size_t bytes = 0;  // written
  bool damaged = false;   // written up to the break
  // 0 when written; EEXIST when a file was there and kept; EINVAL or EISDIR
  // when something not a regular file is in the way; ELOOP when a link is in
  // the way; else the errno value of the step that failed.
  int error = 0;
};

struct ExtractionResult {
  int folder_error = 0;  // the folder could not be made or opened: nothing written
  std::vector<ExtractedEntry> entries;  // in walk order
};

// The PC path of each entry below the folder, index by index: names numbered
// where they repeat inside one directory.
std::vector<std::string> PlanPcPaths(const std::vector<DirectoryEntry>& entries);

// Writes every entry of IMAGE below FOLDER (raw bytes; made when missing,
// one level). Each file goes to a temporary file in its folder first, which
// then takes its name.
ExtractionResult ExtractImage(const OpenImage& image, const std::string& folder,
                              const ExtractionOptions& options);

}  // namespace brenvik
