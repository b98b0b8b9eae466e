// Opening one image again to read its files: by the path a user types
// (IMAGE, or ARCHIVE/inner/path for an image inside a zip, 7z or gzip file),
// or by a scan's record.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/file_system.h"
#include "core/image/disk.h"
#include "core/search/image_record.h"

namespace brenvik {

// One image with its disk kept open: its record (grade, problem, format, file
// system, entries) and the disk its files are read from.
struct OpenImage {
  ImageRecord record;
  std::unique_ptr<Disk> disk;  // null when the image could not be opened

  // The bytes of entry INDEX of record.entries; empty and damaged when there
  // is no disk, no file system or no such entry.
  FileData ReadFile(std::size_t index) const;
};

// Opens every disk image the file at PATH holds: one for a disk image or a
// gzip file, one for each image in a zip or 7z archive (named PATH/inner/path),
// or one record telling why there is none. PATH is raw bytes.
std::vector<OpenImage> OpenImagesOfFile(const std::string& path,
                                        const std::atomic<bool>* stop = nullptr);

// Opens the image FILE_PATH names, or the image MEMBER inside it when MEMBER
// is not empty. Null when the file holds no such image.
std::unique_ptr<OpenImage> OpenImageMember(const std::string& file_path, const std::string& member,
                                           const std::atomic<bool>* stop = nullptr);

// Splits a path as the report names images, "FOLDER/GAMES.ZIP/inner/X.ATR",
// into the file on this computer and the member inside it: the longest
// leading part that is a file (not a folder) is the file. False when no part is.
bool SplitImagePath(const std::string& path, std::string& file_path, std::string& member);

}  // namespace brenvik
