// Copies in a collection, from the index's digests: files of the same
// content under any name in any image, and disks of the same sectors in any
// container or image format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/index/content_hash.h"
#include "core/index/index_database.h"

namespace brenvik {

// One image: its file, and the image inside it when the file is an archive.
struct ImagePlace {
  std::string folder;     // the whole path, ending in the separator
  std::string file_name;
  std::string member;     // empty unless inside a zip or 7z archive
  // FOLDER + FILE_NAME, and "/" + MEMBER when there is one: how the report
  // names the image, and what brenvik-ls and brenvik-get take.
  std::string Path() const;
};

// One entry of an image.
struct EntryPlace {
  ImagePlace image;
  std::size_t entry_index = 0;  // among the image's entries, in walk order
  std::string atari_path;       // "DIR/NAME.EXT", as brenvik-ls shows it (UniqueEntryPaths)
};

// The copies of one content. A name that is a hard link to a copy already
// named (the same device and inode) is the same file, not another copy: it
// is named among the links, and counts for no waste.
struct FileCopies {
  ContentHash hash{};
  std::int64_t length = 0;  // bytes of each copy
  std::vector<EntryPlace> copies;
  std::vector<EntryPlace> links;  // further names of the copies' image files
  std::int64_t Waste() const { return length * static_cast<std::int64_t>(copies.size() - 1); }
};

struct DiskCopies {
  ContentHash hash{};
  std::int64_t bytes = 0;  // sector bytes of each copy
  std::vector<ImagePlace> copies;
  std::vector<std::string> formats;  // each copy's image format
  std::vector<ImagePlace> links;     // further names of the copies' image files
  std::int64_t Waste() const { return bytes * static_cast<std::int64_t>(copies.size() - 1); }
};

struct Duplicates {
  std::vector<DiskCopies> disks;  // largest waste first
  std::vector<FileCopies> files;  // largest waste first; empty files left out
};

// The copies among the images below TOP (ending in the separator) as the
// index holds them, from each image file's packed value (a value that fails
// its checks is left out). False, with *NOTICE, when there is no usable index.
bool FindDuplicates(const IndexOptions& options, const std::string& top, Duplicates& found,
                    std::string* notice);

// Every other file the index holds, anywhere, with the content of entry
// ENTRY_INDEX of IMAGE. Empty when there is none, or the index holds no
// digest of that entry (a directory, a file whose chain is broken, an image
// not searched since). The copies are as of the last search of their folders;
// the same entry reached through a hard link to IMAGE's file is no other copy.
std::vector<EntryPlace> OtherCopies(const IndexOptions& options, const ImagePlace& image,
                                    std::size_t entry_index, std::string* notice);

}  // namespace brenvik
