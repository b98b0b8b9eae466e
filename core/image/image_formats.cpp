#include "core/image/image_formats.h"

#include <algorithm>
#include <array>
#include <new>
#include <cstring>
#include <iterator>

#include "core/image/atr_xfd_formats.h"
#include "core/image/atx_decoder.h"
#include "core/image/dcm_decoder.h"
#include "core/image/pro_decoder.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// The most a decoder holds while it decodes, beside the file's bytes: a DCM
// decoder's sector slots while they grow and the disk made of them (9,999
// sectors of 256 bytes each); ATX disks are smaller; a PRO disk holds less
// than its file.
constexpr std::int64_t kLargestDecoding = std::int64_t{8} << 20;

// What an opening may use beside the file: its stop flag and memory budget.
using Reading = ImageReading;

OpenedImage Refused(ImageProblem problem) {
  OpenedImage refused;
  refused.problem = problem;
  return refused;
}

// Reads the whole file (unless it lies in memory already) and decodes it with
// DECODE. The file's bytes and the decoder's work both take their room from
// the budget first; the disk keeps the share its sectors need.
template <DecodedImage (*Decode)(const unsigned char*, std::size_t)>
OpenedImage OpenDecoded(const std::shared_ptr<ByteSource>& source, const Reading& reading) {
  ImageBuffer whole(reading.memory);
  const unsigned char* bytes = source->InMemory();
  std::size_t size = static_cast<std::size_t>(std::max<std::int64_t>(source->Size(), 0));
  if (bytes == nullptr || source->Size() > kLargestImageBytes) {
    int error = 0;
    switch (ReadWholeSource(*source, kLargestImageBytes, whole, &error, reading.stop)) {
      case WholeRead::kRead:
        break;
      case WholeRead::kIoError: {
        OpenedImage unreadable;
        unreadable.io_error = error;
        return unreadable;
      }
      case WholeRead::kTooLarge:
        return Refused(ImageProblem::kTooLarge);
      case WholeRead::kStopped:
        return OpenedImage();  // the search drops it
      case WholeRead::kNotEnoughMemory:
        return Refused(ImageProblem::kNotEnoughMemory);
    }
    bytes = whole.data();
    size = whole.size();
  }
  MemoryGrant decoding(reading.memory);
  const std::int64_t most =
      std::min(kLargestImageBytes, std::max(kLargestDecoding, static_cast<std::int64_t>(size)));
  switch (decoding.GrowTo(most, reading.stop)) {
    case MemoryAnswer::kGranted: break;
    case MemoryAnswer::kStopped: return OpenedImage();
    case MemoryAnswer::kNoRoom: return Refused(ImageProblem::kNotEnoughMemory);
  }
  OpenedImage opened = FromDecoded(Decode(bytes, size));
  whole.Clear();
  // The disk keeps what its sectors hold, with room for a vector's slack.
  decoding.ShrinkTo(opened.disk == nullptr ? 0 : 2 * opened.disk->StoredBytes());
  opened.memory = std::move(decoding);
  return opened;
}

OpenedImage OpenPlainAtr(const std::shared_ptr<ByteSource>& source, const Reading&) {
  return OpenAtr(source);
}
OpenedImage OpenPlainXfd(const std::shared_ptr<ByteSource>& source, const Reading&) {
  return OpenXfd(source);
}

// A DCM file whose passes do not decode is tried as a plain XFD image.
OpenedImage OpenDcm(const std::shared_ptr<ByteSource>& source, const Reading& reading) {
  OpenedImage opened = OpenDecoded<DecodeDcm>(source, reading);
  const bool stopped = reading.stop != nullptr && reading.stop->load(std::memory_order_relaxed);
  const bool no_memory = opened.problem == ImageProblem::kNotEnoughMemory;
  if (opened.disk == nullptr && opened.io_error == 0 && !stopped && !no_memory) {
    OpenedImage as_xfd = OpenXfd(source);
    if (as_xfd.disk != nullptr) return as_xfd;
  }
  return opened;
}

bool AtrMark(const std::vector<unsigned char>& head, std::int64_t) { return LooksLikeAtr(head); }
bool AtxMark(const std::vector<unsigned char>& head, std::int64_t) {
  return LooksLikeAtx(head.data(), head.size());
}
bool ProHeader(const std::vector<unsigned char>& head, std::int64_t size) {
  return LooksLikePro(head.data(), head.size(), size);
}
bool DcmHeader(const std::vector<unsigned char>& head, std::int64_t) {
  return LooksLikeDcm(head.data(), head.size());
}
bool NeverByContent(const std::vector<unsigned char>&, std::int64_t) { return false; }

// One line for each format. A name with a listed extension takes that
// format; other names (entries of archives) are recognised by content, tested
// in this order; XFD, which has no mark, comes last.
const ImageFormat kFormats[] = {
    // extension, gzip-compressed forms, list position, content test, open, decoder
    {"ATX", {}, 4, AtxMark, OpenDecoded<DecodeAtx>, DecodeAtx},
    {"ATR", {"ATR.GZ", "ATZ"}, 1, AtrMark, OpenPlainAtr, nullptr},
    {"PRO", {}, 5, ProHeader, OpenDecoded<DecodePro>, DecodePro},
    {"DCM", {}, 3, DcmHeader, OpenDcm, DecodeDcm},
    {"XFD", {"XFD.GZ", "XFZ"}, 2, NeverByContent, OpenPlainXfd, nullptr},  // last: what no mark claims
};

// Archives the archive reader opens (it tells them by content; the
// extensions only put them on the image list).
const char* const kArchiveExtensions[] = {"ZIP", "7Z"};

// True for a gzip extension that stands for its format's own (ATZ), false
// for EXT.GZ.
bool IsShortGzipForm(const char* extension) { return !MatchesExtensionMask(extension, "GZ"); }

OpenedImage OpenAs(const ImageFormat& format, const std::shared_ptr<ByteSource>& source,
                   const Reading& reading) {
  OpenedImage opened = format.open(source, reading);
  if (opened.disk != nullptr) opened.format = format.extension;
  return opened;
}

OpenedImage OpenByFormat(const std::shared_ptr<ByteSource>& source, const std::string& name,
                         const Reading& reading) {
  for (const ImageFormat& format : kFormats) {
    if (MatchesExtensionMask(name, format.extension)) return OpenAs(format, source, reading);
  }
  const std::vector<unsigned char>& head = source->Head();
  if (source->head_error() != 0) {
    OpenedImage unreadable;
    unreadable.io_error = source->head_error();
    return unreadable;
  }
  for (const ImageFormat& format : kFormats) {
    if (format.recognises(head, source->Size())) return OpenAs(format, source, reading);
  }
  return OpenAs(*std::prev(std::end(kFormats)), source, reading);
}

}  // namespace

OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name,
                          const std::atomic<bool>* stop, MemoryBudget* memory) {
  // A decoder's vectors are the only allocations here that grow with the
  // file; when the system has no memory for them, this image is refused.
  try {
    return OpenByFormat(source, name, Reading{stop, memory});
  } catch (const std::bad_alloc&) {
    return Refused(ImageProblem::kNotEnoughMemory);
  }
}

std::vector<const ImageFormat*> ImageFormats() {
  std::vector<const ImageFormat*> formats;
  for (const ImageFormat& format : kFormats) formats.push_back(&format);
  return formats;
}

std::vector<std::vector<std::string>> ImageListGroups() {
  std::vector<const ImageFormat*> listed = ImageFormats();
  std::stable_sort(listed.begin(), listed.end(), [](const ImageFormat* a, const ImageFormat* b) {
    return a->list_position < b->list_position;
  });
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> gzip_group;
  for (const ImageFormat* format : listed) {
    groups.push_back({format->extension});
    for (const char* gzip : format->gzip_extensions) {
      if (gzip != nullptr) gzip_group.push_back(gzip);
    }
  }
  groups.push_back(gzip_group);
  groups.emplace_back(std::begin(kArchiveExtensions), std::end(kArchiveExtensions));
  return groups;
}

bool IsGzipImageName(const std::string& name) {
  for (const ImageFormat& format : kFormats) {
    for (const char* gzip : format.gzip_extensions) {
      if (gzip != nullptr && MatchesExtensionMask(name, gzip)) return true;
    }
  }
  return false;
}

std::string NameInsideGzip(const std::string& gzip_name) {
  for (const ImageFormat& format : kFormats) {
    for (const char* gzip : format.gzip_extensions) {
      if (gzip != nullptr && IsShortGzipForm(gzip) && MatchesExtensionMask(gzip_name, gzip)) {
        return gzip_name.substr(0, gzip_name.size() - std::strlen(gzip)) + format.extension;
      }
    }
  }
  // Any other gzip file's name loses its ".GZ", whatever stood before it.
  if (MatchesExtensionMask(gzip_name, "GZ")) return gzip_name.substr(0, gzip_name.size() - 3);
  return gzip_name;
}

bool HasDiskImageExtension(const std::string& name) {
  for (const ImageFormat& format : kFormats) {
    if (MatchesExtensionMask(name, format.extension)) return true;
  }
  return false;
}

bool RecognisedByContent(const std::vector<unsigned char>& head, std::int64_t size) {
  for (const ImageFormat& format : kFormats) {
    if (format.recognises(head, size)) return true;
  }
  return false;
}

}  // namespace brenvik
