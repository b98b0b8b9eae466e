// The image formats: which one a file is, and its disk. The table of formats
// (image_formats.cpp) is the one list of them: the folder listing, the gzip
// names, the tests and the fuzzers all take the formats from it.
#pragma once

#include <atomic>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/memory_budget.h"
#include "core/image/decoded_image.h"
#include "core/image/opened_image.h"

namespace brenvik {

// The largest image of a real disk: an ATR header and 65,535 sectors of 512
// bytes. No image is ever held in memory beyond this (decoded formats, archive
// entries, gzip files).
constexpr std::int64_t kLargestImageBytes = 16 + std::int64_t{65535} * 512;

// What a format's open needs besides the bytes: the search's stop flag, and
// the budget that image data held in memory takes its room from.
struct ImageReading {
  const std::atomic<bool>* stop = nullptr;
  MemoryBudget* memory = nullptr;
};

struct ImageFormat {
  const char* extension;  // upper case, without the dot
  // The extensions of the format's gzip-compressed files, upper case without
  // the first dot: EXT.GZ, and a short form that stands for EXT (ATZ for
  // ATR); null where there are none.
  std::array<const char*, 2> gzip_extensions;
  // Where the format's files stand in a folder's image list: lower first.
  int list_position;
  // True when the file's first bytes (and its size) show that it is of this
  // format whatever its name.
  bool (*recognises)(const std::vector<unsigned char>& head, std::int64_t size);
  OpenedImage (*open)(const std::shared_ptr<ByteSource>& source, const ImageReading& reading);
  // For a format read whole and decoded (DCM, ATX, PRO): the decoder that
  // OPEN uses. Null for a format read sector by sector.
  DecodedImage (*decode)(const unsigned char* data, std::size_t size);
};

// Every format, in the order a file of another name is tested by content.
std::vector<const ImageFormat*> ImageFormats();

// The groups of a folder's image list after its folders, each a list of
// extensions (upper case, without the first dot): each format's files in
// list order, then the gzip-compressed images, then zip and 7z archives.
std::vector<std::vector<std::string>> ImageListGroups();

// True when NAME ends in the extension of a gzip-compressed image (.ATR.GZ,
// .ATZ, ...).
bool IsGzipImageName(const std::string& name);

// The name of the image a gzip file named GZIP_NAME holds, when its header
// stores none: ZAXXON.ATR.GZ holds ZAXXON.ATR, ZAXXON.ATZ holds ZAXXON.ATR.
std::string NameInsideGzip(const std::string& gzip_name);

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
