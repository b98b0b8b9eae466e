#include "core/search/image_record.h"

#include <memory>
#include <new>
#include <utility>

#include "core/fs/file_system_names.h"
#include "core/fs/file_systems.h"
#include "core/image/archive_reader.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

ImageRecord IoFailure(const std::string& name, const std::string& path, int error) {
  ImageRecord outcome;
  outcome.name = name;
  outcome.path = path;
  outcome.grade = ImageGrade::kIoError;
  outcome.io_code = IoCodeFromErrno(error);
  return outcome;
}

// Appends the record of OPENED to OUT and lets VISIT see its disk while open.
void ExamineInto(OpenedImage opened, const std::string& name, const std::string& path,
                 std::vector<ImageRecord>& out, const std::atomic<bool>* stop,
                 const OpenDiskVisitor& visit) {
  out.push_back(ExamineOpenedDisk(opened, name, path, stop));
  if (visit && opened.disk != nullptr) visit(out.size() - 1, *opened.disk);
}

// One outcome for each disk image of the container SOURCE (named NAME on the
// lists, at PATH); a container without any is named among the unreadable images.
void ExamineContainer(ByteSource& source, const std::string& name, const std::string& path,
                      std::vector<ImageRecord>& out, const std::atomic<bool>* stop,
                      MemoryBudget* memory, const OpenDiskVisitor& visit) {
  const std::size_t before = out.size();
  ReadContainer(
      source, name,
      [&](ArchiveItem item) {
        const std::string inside = item.inner_path.empty() ? "" : "/" + item.inner_path;
        ExamineInto(std::move(item.image), name + inside, path + inside, out, stop, visit);
        out.back().identity.member = item.inner_path;
      },
      stop, ArchiveLimits(), memory);
  const bool stopped = stop != nullptr && stop->load(std::memory_order_relaxed);
  if (out.size() == before && !stopped) {
    ImageRecord none;
    none.name = name;
    none.path = path;
    none.grade = ImageGrade::kRejected;
    out.push_back(std::move(none));
  }
}

// ExamineImageFile; the system's lack of memory leaves as std::bad_alloc.
void ExamineImageFileOrThrow(const FolderHandle& folder, const PFILES& image,
                             const std::string& path, std::vector<ImageRecord>& out,
                             const std::atomic<bool>* stop, MemoryBudget* memory,
                             const OpenDiskVisitor& visit) {
  auto source = std::make_shared<FileByteSource>(folder, image.NAME);
  // A file listed without its size is passed over when it turns out empty, as
  // a listing that looked at its size passes it over: it holds no disk. When
  // it cannot be opened, only a look at it tells.
  const bool size_at_open = image.SIZE == kSizeAtOpen;
  if (size_at_open && (source->error() == 0 ? source->Size() == 0
                                            : folder.HoldsEmptyFile(image.NAME))) {
    return;
  }
  if (source->error() != 0) {
    out.push_back(IoFailure(image.NAME, path, source->error()));
    out.back().identity.file_name = image.NAME;
    return;
  }
  const std::size_t first = out.size();
  // A gzip, zip or 7z file is known by its first bytes, whatever its name.
  if (LooksLikeContainer(source->Head())) {
    ExamineContainer(*source, image.NAME, path, out, stop, memory, visit);
  } else {
    ExamineInto(OpenDiskImage(source, image.NAME, stop, memory), image.NAME, path, out, stop,
                visit);
  }
  for (std::size_t i = first; i < out.size(); ++i) {
    out[i].identity.file_name = image.NAME;
    out[i].identity.file = source->Identity();
  }
}

}  // namespace

constexpr std::size_t kEntriesReservedPerImage = 64;

std::string FileSystemText(const ImageRecord& record) {
  return FileSystemName(record.file_system, record.file_system_variant, record.volume_name);
}

ImageRecord ExamineDisk(OpenedImage opened, const std::string& name, const std::string& path,
                        const std::atomic<bool>* stop) {
  return ExamineOpenedDisk(opened, name, path, stop);
}

ImageRecord ExamineOpenedDisk(OpenedImage& opened, const std::string& name,
                              const std::string& path, const std::atomic<bool>* stop) {
  if (opened.io_error != 0) return IoFailure(name, path, opened.io_error);
  ImageRecord outcome;
  outcome.name = name;
  outcome.path = path;
  outcome.problem = opened.problem;
  outcome.format = opened.format;
  if (opened.disk == nullptr) {
    outcome.grade = ImageGrade::kRejected;
    return outcome;
  }
  Disk& disk = *opened.disk;
  const FileSystem* file_system = DetectFileSystem(disk);
  outcome.file_system = file_system;
  if (file_system == nullptr) {
    if (disk.io_error() != 0) return IoFailure(name, path, disk.io_error());
    // A container that did not decode whole (a DCM, ATX or PRO file cut
    // short, an archive member that fails to inflate) may have lost its file
    // system with its sectors: it is unreadable, not a disk without one.
    outcome.grade = opened.damaged ? ImageGrade::kRejected : ImageGrade::kNotSearchable;
    return outcome;
  }
  // Room for a full DOS 2 directory at once, rather than a chain of copies
  // as the entries come.
  outcome.entries.reserve(kEntriesReservedPerImage);
  const WalkResult result = file_system->Walk(disk, [&](const DirectoryEntry& entry) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    if (outcome.entries.size() >= kMaxEntriesPerImage) return false;
    outcome.entries.push_back(entry);
    return true;
  });
  const bool stopped = stop != nullptr && stop->load(std::memory_order_relaxed);
  if (result != WalkResult::kRootUnreadable && !stopped) {
    VolumeFacts facts = file_system->Describe(disk, outcome.entries);
    outcome.file_system_variant = facts.variant;
    outcome.volume_name = std::move(facts.volume_name);
  }
  if (disk.io_error() != 0) return IoFailure(name, path, disk.io_error());
  switch (result) {
    case WalkResult::kRootUnreadable:
      outcome.grade = ImageGrade::kRejected;
      break;
    case WalkResult::kComplete:
      outcome.grade = opened.damaged ? ImageGrade::kPartlySearched : ImageGrade::kSearched;
      break;
    case WalkResult::kDamaged:
      outcome.grade = ImageGrade::kPartlySearched;
      break;
    case WalkResult::kStopped:
      // Either the search was stopped (the outcome is then dropped) or the
      // image holds more entries than any real disk: what was read counts.
      outcome.grade = ImageGrade::kPartlySearched;
      break;
  }
  return outcome;
}

void ExamineImageFile(const FolderHandle& folder, const PFILES& image,
                      std::vector<ImageRecord>& out, const std::atomic<bool>* stop,
                      MemoryBudget* memory, const OpenDiskVisitor& visit) {
  const std::string path = folder.path() + image.NAME;
  try {
    ExamineImageFileOrThrow(folder, image, path, out, stop, memory, visit);
  } catch (const std::bad_alloc&) {
    ImageRecord no_memory;
    no_memory.name = image.NAME;
    no_memory.path = path;
    no_memory.grade = ImageGrade::kRejected;
    no_memory.problem = ImageProblem::kNotEnoughMemory;
    no_memory.identity.file_name = image.NAME;
    out.push_back(std::move(no_memory));
  }
}

}  // namespace brenvik
