// The identity of an image file looked up by name, without opening it: how a
// search tells that an image is the version the index holds.
#pragma once

#include <string>

#include "core/folders/folder_handle.h"
#include "core/image/platform_file.h"

namespace brenvik {

// Size, times, device and inode of the file NAME of the open folder FOLDER,
// a link followed as opening the file would. False when it cannot be looked
// up or is no regular file.
bool StatImageFile(const FolderHandle& folder, const std::string& name, FileIdentity& identity);

}  // namespace brenvik
