#include "core/image/image_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/image/atr_xfd_formats.h"
#include "core/image/atx_decoder.h"
#include "core/image/dcm_decoder.h"
#include "core/image/pro_decoder.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// Decoded formats are read whole; no real disk comes near this (the largest
// is 65,535 sectors of 512 bytes, 32 MiB).
constexpr std::int64_t kLargestEncodedImage = std::int64_t{64} << 20;

// Reads the whole file and decodes it with DECODE.
template <DecodedImage (*Decode)(const unsigned char*, std::size_t)>
OpenedImage OpenDecoded(const std::shared_ptr<ByteSource>& source) {
  std::vector<unsigned char> bytes;
  int error = 0;
  if (!ReadWholeSource(*source, kLargestEncodedImage, bytes, &error)) {
    OpenedImage refused;
    if (error != 0) {
      refused.io_error = error;
    } else {
      refused.problem = ImageProblem::kTooLarge;
    }
    return refused;
  }
  return FromDecoded(Decode(bytes.data(), bytes.size()));
}

// A DCM file whose passes do not decode is tried as a plain XFD image.
OpenedImage OpenDcm(const std::shared_ptr<ByteSource>& source) {
  OpenedImage opened = OpenDecoded<DecodeDcm>(source);
  if (opened.disk == nullptr && opened.io_error == 0) {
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
    {"ATR", {"ATR.GZ", "ATZ"}, 1, AtrMark, OpenAtr, nullptr},
    {"PRO", {}, 5, ProHeader, OpenDecoded<DecodePro>, DecodePro},
    {"DCM", {}, 3, DcmHeader, OpenDcm, DecodeDcm},
    {"XFD", {"XFD.GZ", "XFZ"}, 2, NeverByContent, OpenXfd, nullptr},  // last: what no mark claims
};

// Archives the archive reader opens (it tells them by content; the
// extensions only put them on the image list).
const char* const kArchiveExtensions[] = {"ZIP", "7Z"};

// True for a gzip extension that stands for its format's own (ATZ), false
// for EXT.GZ.
bool IsShortGzipForm(const char* extension) { return !MatchesExtensionMask(extension, "GZ"); }

OpenedImage OpenAs(const ImageFormat& format, const std::shared_ptr<ByteSource>& source) {
  OpenedImage opened = format.open(source);
  if (opened.disk != nullptr) opened.format = format.extension;
  return opened;
}

}  // namespace

OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name) {
  for (const ImageFormat& format : kFormats) {
    if (MatchesExtensionMask(name, format.extension)) return OpenAs(format, source);
  }
  const std::vector<unsigned char>& head = source->Head();
  if (source->head_error() != 0) {
    OpenedImage unreadable;
    unreadable.io_error = source->head_error();
    return unreadable;
  }
  for (const ImageFormat& format : kFormats) {
    if (format.recognises(head, source->Size())) return OpenAs(format, source);
  }
  return OpenAs(*std::prev(std::end(kFormats)), source);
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
