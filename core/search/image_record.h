// What the scan makes of one image: its identity, format, file system, how far
// it could be read, and its entries as stored. No text is chosen here: the
// report and the windows turn a record into lines, list rows and messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/folders/image_list.h"
#include "core/fs/file_system.h"
#include "core/image/decoded_image.h"
#include "core/image/memory_budget.h"
#include "core/image/opened_image.h"
#include "core/image/platform_file.h"

namespace brenvik {

enum class ImageGrade {
  kSearched,        // every directory read: counted, hits
  kPartlySearched,  // counted, hits, then named among the unreadable images
  kNotSearchable,   // no file system the search reads (EXCLISTE)
  kRejected,        // not an image of a known kind, or its root unreadable (ERRLISTE)
  kIoError,         // the file could not be opened or read: a box only
};

// Where an image lies and which version of its file was read.
struct ImageIdentity {
  // The folder, relative to the scan's top folder: raw bytes ending in the
  // separator, empty for the top folder itself.
  std::string folder;
  std::string file_name;  // the image file's name in its folder (raw bytes)
  std::string member;     // the path inside a zip or 7z archive, empty otherwise
  FileIdentity file;      // size, times, device and inode of the file read
};

struct ImageRecord {
  ImageIdentity identity;
  std::string name;  // names the image on the lists: FILE or ARCHIVE/inner/path
  std::string path;  // names the image in a message box (its path, raw bytes)
  ImageGrade grade = ImageGrade::kRejected;
  // Why the image could not be read completely or was refused (shown in a
  // box before the image's lines); kNone for none.
  ImageProblem problem = ImageProblem::kNone;
  int io_code = 0;   // with kIoError: the result code whose text the box shows
  const char* format = "";                // "ATR", "XFD", ...; empty when none opened it
  const FileSystem* file_system = nullptr;  // null when none was found
  // Which member of its family the file system is, and the volume's name
  // (raw bytes, empty for none), as Describe found them on the disk.
  FileSystemVariant file_system_variant = FileSystemVariant::kFamily;
  std::string volume_name;
  std::vector<DirectoryEntry> entries;    // in walk order
  // Made from the collection index, the image file unchanged since it was
  // kept there, rather than read.
  bool from_index = false;
};

// RECORD's file system as people read its name: "DOS 2.5", "SpartaDOS X
// \"TOOLS\"", empty for none.
std::string FileSystemText(const ImageRecord& record);

// Grades the disk of OPENED (named NAME on the lists and PATH in boxes) and
// collects its entries. STOP, when set, ends a walk early.
ImageRecord ExamineDisk(OpenedImage opened, const std::string& name, const std::string& path,
                        const std::atomic<bool>* stop = nullptr);
// The same, leaving the disk in OPENED, so that its files can be read after.
ImageRecord ExamineOpenedDisk(OpenedImage& opened, const std::string& name,
                              const std::string& path, const std::atomic<bool>* stop = nullptr);

// Called with the position of a record in OUT and its disk while the disk is
// still open, for a caller that reads more of it (the index hashes its files).
using OpenDiskVisitor = std::function<void(std::size_t record, Disk& disk)>;

// Opens the image file IMAGE of the open folder FOLDER and appends its record
// to OUT: one for a disk image, one for each disk image a gzip, zip or 7z file
// holds (named IMAGE/inner/path; the image of a gzip file keeps IMAGE's name).
// The records' identities carry the file's identity and the member path; the
// folder part is left to the caller.
// Image data held in memory takes its room from MEMORY, when given. When the
// system has no memory left, the image is named "not enough memory" among the
// unreadable images; no exception leaves.
// VISIT, when given, sees every record that got a disk, right after it was
// examined, while its disk is still open.
void ExamineImageFile(const FolderHandle& folder, const PFILES& image,
                      std::vector<ImageRecord>& out, const std::atomic<bool>* stop = nullptr,
                      MemoryBudget* memory = nullptr, const OpenDiskVisitor& visit = {});

}  // namespace brenvik
