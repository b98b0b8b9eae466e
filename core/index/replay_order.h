// The order in which a search meets the images the index holds, worked out
// from their paths alone: folders as FINDDIR finds them (the top folder, then
// each folder's sub-folders listed before the scan descends into the first
// of them), images in the order of their folder's image list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/index/index_snapshot.h"

namespace brenvik {

struct ReplayFolder {
  std::string path;                        // the whole path, ending in the separator
  std::vector<const StoredImage*> images;  // in image-list order
};

// The folders of the images of SNAPSHOT (all below TOP, a path ending in the separator) in
// search order, the top folder always first, each with its images.
std::vector<ReplayFolder> ReplayOrder(const IndexSnapshot& snapshot, const std::string& top);

// True when the folder listing puts NAME_A before NAME_B: letters compared
// with a-z folded to A-Z, a shorter name first, ties by raw bytes.
bool ListedBefore(const std::string& name_a, const std::string& name_b);

// The group of the image list an image file's name falls in: 0 to 4 for
// *.ATR, *.XFD, *.DCM, *.ATX, *.PRO, 5 for gzip-compressed images, 6 for
// archives; 7 for a name of none of them.
int ImageListGroup(const std::string& name);

}  // namespace brenvik
