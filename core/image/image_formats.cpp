#include "core/image/image_formats.h"

#include <array>

#include "core/text/text_helpers.h"
#include "core/image/atr_xfd_formats.h"
#include "core/image/atx_decoder.h"
#include "core/image/dcm_decoder.h"
#include "core/image/pro_decoder.h"

namespace brenvik {
namespace {

// Decoded formats are read whole; no real disk comes near this (the largest
// is 65,535 sectors of 512 bytes, 32 MiB).
constexpr std::int64_t kLargestEncodedImage = std::int64_t{64} << 20;

struct ImageFormat {
  const char* extension;  // upper case, without the dot
  // True when the file's first bytes (and its size) show that it is of this
  // format whatever its name.
  bool (*recognises)(const std::vector<unsigned char>& head, std::int64_t size);
  OpenedImage (*open)(const std::shared_ptr<ByteSource>& source);
};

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
const std::array<ImageFormat, 5> kFormats = {{
    {"ATX", AtxMark, OpenDecoded<DecodeAtx>},
    {"ATR", AtrMark, OpenAtr},
    {"PRO", ProHeader, OpenDecoded<DecodePro>},
    {"DCM", DcmHeader, OpenDcm},
    {"XFD", NeverByContent, OpenXfd},  // last: what no mark claims
}};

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
  return OpenAs(kFormats.back(), source);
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
