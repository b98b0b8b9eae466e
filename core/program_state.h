// All state of one program run, created once by the program (and anew by every
// test): what the main window shows, the image list, the result lists and the
// language.
#pragma once

#include <cstdint>
#include <string>

#include "core/folders/enter_folder.h"
#include "core/folders/image_list.h"
#include "core/image/memory_budget.h"
#include "core/search/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

// The program's home folder, where the settings file and the help files lie.
struct ProgramFolders {
  std::string STAMMPFAD;

  // Takes the process's current folder as the home folder.
  void TMPPFAD();
};

// What the main window holds and shows: the folder shown (WORK_DIR, its
// label, PLIST_LN) and the last search.
struct MainWindowState : ShownFolder {
  std::string SUCHTEXT;          // search text of the last search
  std::int64_t IMGCNT = 0;       // images whose root directory was read
  std::int64_t FUND = 0;         // hit lines written
};

struct ProgramState {
  Language language;
  ProgramFolders folders;
  MainWindowState main;
  ImageList images;
  ResultLists results;
  // What the readers of a search may hold of image data at once.
  MemoryBudget memory;
};

}  // namespace brenvik
