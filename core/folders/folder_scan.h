// The scan for every folder below a folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"

namespace brenvik {

// Appends the routes to all folders below ADIR to ALISTE: the folders directly
// inside ADIR first, then the same for each of them in turn. AMASKE "*.*" (or
// "*") takes every folder. Links, hidden folders and unreadable folders are not
// entered. Each folder is reached through its parent's handle, so there is no
// limit to the depth, and only the few folders on the way are open at a time.
void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE);

}  // namespace brenvik
