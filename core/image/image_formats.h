// The image formats: which one a file is, and its disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/memory_budget.h"
#include "core/image/opened_image.h"

namespace brenvik {

// The largest image of a real disk: an ATR header and 65,535 sectors of 512
// bytes. No image is ever held in memory beyond this (decoded formats, archive
// entries, gzip files).
constexpr std::int64_t kLargestImageBytes = 16 + std::int64_t{65535} * 512;

// Opens the disk image NAME whose bytes SOURCE holds. The format follows the
// name's extension (ATR, XFD, ...); a name with another extension (an entry
// of an archive) is recognised by its content. A format read whole (DCM, ATX,
// PRO) takes its room from MEMORY, when given, and waits there for it; STOP,
// when set, ends that wait and the reading of the file. A lack of memory makes
// an image refused with kNotEnoughMemory's message; no exception leaves.
OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name,
                          const std::atomic<bool>* stop = nullptr,
                          MemoryBudget* memory = nullptr);

// True when NAME ends in the extension of a disk image format (ATR, XFD, DCM,
// ATX, PRO).
bool HasDiskImageExtension(const std::string& name);

// True when HEAD, the first bytes of a file of SIZE bytes (-1 when unknown),
// carry the mark of a format OpenDiskImage reads.
bool RecognisedByContent(const std::vector<unsigned char>& head, std::int64_t size);

}  // namespace brenvik
