// The image list of one PC folder: its sub-folders, disk images, gzip-compressed
// images and archives.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/folders/folder_listing.h"

namespace brenvik {

class FolderHandle;

// One entry of the image list.
struct PFILES {
  std::string NAME;       // "[folder]" for a folder, else the file name (raw bytes)
  std::int64_t SIZE = 0;  // bytes; 0 for a folder; kSizeAtOpen when not looked at
};

// True for an entry a reader opens: a file with bytes in it, or one whose size
// the listing left to the open (kSizeAtOpen). Folders, empty files, and links
// to no regular file are passed over.
inline bool MayHoldDisk(const PFILES& entry) { return entry.SIZE != 0; }

class ImageList {
 public:
  // The list of the folder last read; it grows as needed.
  const std::vector<PFILES>& PLISTE() const { return pliste_; }

  // Empties the list.
  void PPUFFERCLEAR() { pliste_.clear(); }

  // Appends entries listed by ListImages. Returns the count.
  std::int32_t Append(const std::vector<PFILES>& entries);

 private:
  std::vector<PFILES> pliste_;
};

// The image list entries of DIR (a path ending in the separator): folders in
// brackets, then the files of each group of ImageListGroups: "*.ATR", "*.XFD",
// "*.DCM", "*.ATX" and "*.PRO" files, then gzip-compressed images ("*.ATR.GZ",
// "*.ATZ", "*.XFD.GZ", "*.XFZ"), then archives ("*.ZIP", "*.7Z"). A folder
// that cannot be read gives none.
std::vector<PFILES> ListImages(const std::string& DIR);

// The same for an open folder, whatever the length of its path. SIZES tells
// whether the files' sizes are looked at (see SizesWanted). STOP, when given,
// ends the listing between two entries (see ListFolder).
std::vector<PFILES> ListImages(const FolderHandle& DIR, const std::atomic<bool>* stop = nullptr,
                               SizesWanted sizes = SizesWanted::kAll);

// The image list entries of a folder listing.
std::vector<PFILES> ImagesOf(const FolderListing& listing);

// The list-box line of an entry: the name in its shown form (see ShownName),
// blanks to 21 characters and the size (one blank at least), or the name alone
// for a size of 0 or less.
std::string PcListLine(const PFILES& entry);

// The list-box lines of the first LAENGE entries.
std::vector<std::string> ZEIGEPCFILES(const std::vector<PFILES>& PLISTE, std::size_t LAENGE);

// "..." followed by ADIR from character position LN (counting from 1) on.
std::string PATHCUT(const std::string& ADIR, std::int64_t LN);

}  // namespace brenvik
