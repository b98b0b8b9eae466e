// All state of one program run, created once by the program (and anew by every
// test): what the main window shows, the image list, the result lists, the
// loader with its working copy, the walk's stack and the language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/atari_directory.h"
#include "core/disk_image.h"
#include "core/image_list.h"
#include "core/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

// What the main window holds and shows.
struct MainWindowState {
  std::string WORK_DIR;          // current folder, ending in the separator, or empty
  std::string LabelPcDirectory;  // WORK_DIR without its last character; the image folder
  std::string SUCHTEXT;          // search text of the last search
  std::int32_t PLIST_LN = 0;     // entries of the image list shown
  std::int64_t IMGCNT = 0;       // images whose root directory was read
  std::int64_t FUND = 0;         // hit lines written
};

struct ProgramState {
  Language language;
  ProgramFolders folders;
  MainWindowState main;
  ImageList images;
  ResultLists results;
  DiskImageLoader loader;
  std::vector<SUBDIR> STAPEL = std::vector<SUBDIR>(kStackFrames);
};

}  // namespace brenvik
