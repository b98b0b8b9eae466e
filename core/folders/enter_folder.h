// Making a folder the current one: the work folder, its label and its image list.
#pragma once

#include <cstdint>
#include <string>

#include "core/folders/image_list.h"

namespace brenvik {

struct MainWindowState;

// Sets WORK_DIR to FOLDER (a path ending in the separator), LabelPcDirectory
// to the same without its last character, and reads the folder's image list
// anew into IMAGES; PLIST_LN receives its length, which is also returned.
std::int32_t EnterFolder(MainWindowState& main, ImageList& images, const std::string& folder);

// The same with the folder's image list already read (by ListImages).
std::int32_t EnterFolder(MainWindowState& main, ImageList& images, const std::string& folder,
                         const std::vector<PFILES>& listed);

// TEXT without its last character (empty stays empty).
std::string WithoutLastCharacter(const std::string& text);

}  // namespace brenvik
