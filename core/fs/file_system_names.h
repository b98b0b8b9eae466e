// The one place where a file system's name is made for people to read: in
// the hit list, the image contents window, the tools and the catalogue.
#pragma once

#include <string>

#include "core/fs/file_system.h"

namespace brenvik {

// The name of VARIANT of FILE_SYSTEM: "DOS 2.0S", "DOS 2.5", "MyDOS",
// "SpartaDOS 2.x/3.x", "SpartaDOS X", ...; the family's name (Name()) where
// the variant is kFamily or belongs to another family. Empty for no file system.
std::string VariantName(const FileSystem* file_system, FileSystemVariant variant);

// VariantName followed by the volume's name in quotes where there is one:
// "SpartaDOS 2.x/3.x \"BWDOS14\"". VOLUME_NAME is raw bytes as stored.
std::string FileSystemName(const FileSystem* file_system, FileSystemVariant variant,
                           const std::string& volume_name);

// A volume name as it is shown: bit 7 (inverse video) cleared, bytes that
// are no printable ASCII shown as ".", blanks at the end left off.
std::string VolumeNameText(const std::string& volume_name);

}  // namespace brenvik
