// The scan for every folder below a folder.
#pragma once

#include <atomic>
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
// STOP, when given, is looked at before each folder and between the entries
// of each listing: once it is set, the scan ends with what it found so far.
void FINDDIR(const std::shared_ptr<const FolderRoute>& ADIR, const std::string& AMASKE,
             std::vector<std::shared_ptr<const FolderRoute>>& ALISTE,
             const std::atomic<bool>* stop = nullptr);

}  // namespace brenvik
