// How a search examines one image file when it has the index: an image whose
// file is still the version the index holds (same size, modification and
// change time, device and inode) is answered from the index without being
// opened; any other is read as without the index, its files and disk are
// hashed while it is open, and what was read goes to the index's writer.
#pragma once

#include <atomic>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/folders/image_list.h"
#include "core/index/index_lookup.h"
#include "core/index/index_writer.h"
#include "core/image/memory_budget.h"
#include "core/search/image_record.h"
#include "core/search/scan.h"

namespace brenvik {

class IndexedExaminer {
 public:
  // WRITER may be null: images read are then not written back.
  IndexedExaminer(IndexLookup& lookup, IndexWriter* writer) : lookup_(lookup), writer_(writer) {}

  // Image data read for the index takes its room from MEMORY, when given.
  void set_memory(MemoryBudget* memory) { memory_ = memory; }

  // As ExamineImageFile; called on the readers.
  void Examine(const FolderHandle& folder, const PFILES& image, std::vector<ImageRecord>& out,
               const std::atomic<bool>* stop);

  // This examiner for Scan::set_examiner; it must outlive the scan.
  Scan::ImageExaminer AsExaminer();

  // Image files answered from the index, and read, so far.
  std::size_t answered() const { return answered_.load(); }
  std::size_t read() const { return read_.load(); }

 private:
  void ReadAndStore(const FolderHandle& folder, const PFILES& image, bool was_stored,
                    std::vector<ImageRecord>& out, const std::atomic<bool>* stop);

  IndexLookup& lookup_;
  IndexWriter* writer_;
  MemoryBudget* memory_ = nullptr;
  std::atomic<std::size_t> answered_{0};
  std::atomic<std::size_t> read_{0};
};

}  // namespace brenvik
