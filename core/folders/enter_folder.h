// Making a folder the current one: the work folder, its label and its image list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/folders/image_list.h"

namespace brenvik {

// The folder the main window shows, and how much of its image list.
struct ShownFolder {
  std::string WORK_DIR;          // current folder, ending in the separator, or empty
  std::string LabelPcDirectory;  // WORK_DIR without its last character; the image folder
  std::int32_t PLIST_LN = 0;     // entries of the image list shown
};

// Sets WORK_DIR to FOLDER (a path ending in the separator), LabelPcDirectory
// to the same without its last character, and reads the folder's image list
// anew into IMAGES; PLIST_LN receives its length, which is also returned.
std::int32_t EnterFolder(ShownFolder& shown, ImageList& images, const std::string& folder);

// The same with the folder's image list already read (by ListImages).
std::int32_t EnterFolder(ShownFolder& shown, ImageList& images, const std::string& folder,
                         const std::vector<PFILES>& listed);

// TEXT without its last character (empty stays empty).
std::string WithoutLastCharacter(const std::string& text);

}  // namespace brenvik
