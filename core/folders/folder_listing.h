// The platform's folder enumeration, delivered the way the image list and the
// folder scan expect it: name, attribute set and size of every entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace brenvik {

class FolderHandle;

// Attribute bits of the PC file systems the program serves.
namespace attribute {
constexpr std::uint32_t kReadOnly = 0x01;
constexpr std::uint32_t kHidden = 0x02;
constexpr std::uint32_t kSystem = 0x04;
constexpr std::uint32_t kDirectory = 0x10;
constexpr std::uint32_t kArchive = 0x20;
// A symbolic link carries a bit of its own (like a Windows reparse point), so
// that no link is ever taken for a folder and no scan can run in a circle.
constexpr std::uint32_t kLink = 0x400;
}  // namespace attribute

struct FolderEntry {
  std::string name;          // raw bytes, no path
  std::uint32_t attributes;  // set of attribute bits
  std::int64_t size;         // bytes; 0 for a folder
};

struct FolderListing {
  std::vector<FolderEntry> entries;
  // The attribute set that marks a plain folder on this volume: $10, or $11 on
  // a UDF volume (Windows reports folders there as read-only).
  std::uint32_t folder_attribute = 0x10;
};

// The size a listing gives a regular file it did not look at: the reader
// takes the file's size from the open file instead.
constexpr std::int64_t kSizeAtOpen = -1;

// Which entries need their size. A regular file's size costs one file-status
// query per file, on a share one request each, so a listing that only hands
// files on to be opened leaves it to the open:
//   kAll     every regular file gets its size
//   kAtOpen  a regular file gets kSizeAtOpen, unless its type had to be
//            looked up (see EntryOfListing), which gives its size as well
// A link gets its target's size either way, and 0 when the target is no
// regular file or missing: a link to a folder, a pipe or nothing is never
// taken for an image. Folders and other entries get 0.
enum class SizesWanted { kAll, kAtOpen };

// Every entry of FOLDER (a path ending in the separator) except "."; ".." is
// delivered for every folder but the file-system root. Entries are sorted by
// name with a-z folded to A-Z, ties by raw bytes, ".." first. A folder that does
// not exist or cannot be read gives an empty list. STOP, when given, is looked
// at between two entries: once it is set, the listing ends with the entries
// read so far (a caller that set it drops them).
FolderListing ListFolder(const std::string& folder, SizesWanted sizes = SizesWanted::kAll,
                         const std::atomic<bool>* stop = nullptr);

// The same for an open folder, whatever the length of its path: entries are
// looked at relative to the handle.
FolderListing ListFolder(const FolderHandle& folder, SizesWanted sizes = SizesWanted::kAll,
                         const std::atomic<bool>* stop = nullptr);

#ifndef _WIN32
// The size of the regular file NAME in the open folder FOLDER as a listing
// that wants every size (SizesWanted::kAll) gives it: 0 for anything else,
// or when it is gone. For an entry listed with kSizeAtOpen.
std::int64_t RegularFileSize(const FolderHandle& folder, const std::string& name);

// The entry NAME of the open folder DESCRIPTOR as a listing delivers it, from
// the type its directory read gave (TYPE, a DT_ value). Only a type the read
// did not tell (DT_UNKNOWN: file systems that keep none in the folder) costs
// a file-status query, which gives the size with it; see SizesWanted for the
// others. FOLDER_ATTRIBUTES is the listing's folder attribute set.
FolderEntry EntryOfListing(int descriptor, const char* name, unsigned char type,
                           std::uint32_t folder_attributes, SizesWanted sizes);
#endif

// Name of the file system that holds PATH ("UDF" for a UDF volume); empty when
// the volume cannot be queried.
std::string GETFILESYSTEM(const std::string& path);

}  // namespace brenvik
