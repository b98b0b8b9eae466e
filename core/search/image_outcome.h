// What the search makes of one image, graded once: the run turns it into list
// lines and message boxes. Preparing an outcome touches no window and no list,
// so it can run ahead of the search on another thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/folders/image_list.h"
#include "core/fs/file_system.h"
#include "core/image/opened_image.h"

namespace brenvik {

enum class ImageGrade {
  kSearched,        // every directory read: counted, hits
  kPartlySearched,  // counted, hits, then named among the unreadable images
  kNotSearchable,   // no file system the search reads (EXCLISTE)
  kRejected,        // not an image of a known kind, or its root unreadable (ERRLISTE)
  kIoError,         // the file could not be opened or read: a box only
};

struct ImageOutcome {
  std::string name;  // names the image on the lists
  std::string path;  // names the image in a message box (its path, raw bytes)
  ImageGrade grade = ImageGrade::kRejected;
  int message = 0;   // ERRMSG entry of a box shown before the image's lines, 0 for none
  int io_code = 0;   // with kIoError: the result code whose text the box shows
  std::vector<DirectoryEntry> entries;  // in walk order
};

// Grades the disk of OPENED (named NAME on the lists and PATH in boxes) and
// collects its entries. STOP, when set, ends a walk early.
ImageOutcome ExamineDisk(OpenedImage opened, const std::string& name, const std::string& path,
                         const std::atomic<bool>* stop = nullptr);

// Opens the image file IMAGE of the open folder FOLDER and appends its outcome
// to OUT: one for a disk image, one for each disk image a gzip, zip or 7z file
// holds (named IMAGE/inner/path; the image of a gzip file keeps IMAGE's name).
// Image data held in memory takes its room from MEMORY, when given. When the
// system has no memory left, the image is named "not enough memory" (ERRMSG
// 11) among the unreadable images; no exception leaves.
void ExamineImageFile(const FolderHandle& folder, const PFILES& image,
                      std::vector<ImageOutcome>& out, const std::atomic<bool>* stop = nullptr,
                      MemoryBudget* memory = nullptr);

}  // namespace brenvik
