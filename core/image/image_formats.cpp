#include "core/image/image_formats.h"

#include <array>

#include "core/image/atr_xfd_formats.h"

namespace brenvik {
namespace {

struct ImageFormat {
  const char* extension;  // upper case, without the dot
  // True when the first bytes show that a file is of this format whatever its name.
  bool (*recognises)(const std::vector<unsigned char>& head);
  OpenedImage (*open)(const std::shared_ptr<ByteSource>& source);
};

bool NeverByContent(const std::vector<unsigned char>&) { return false; }

// One line for each format. Content tests run in this order for names whose
// extension is not listed; XFD, which has no mark, comes last.
const std::array<ImageFormat, 2> kFormats = {{
    {"ATR", LooksLikeAtr, OpenAtr},
    {"XFD", NeverByContent, OpenXfd},
}};

// Extensions of every disk image format, read by a table line or not.
constexpr std::array<const char*, 5> kDiskImageExtensions = {"ATR", "XFD", "DCM", "ATX", "PRO"};

bool HasExtension(const std::string& name, const char* extension) {
  const std::string wanted = std::string(".") + extension;
  if (name.size() < wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char c = name[name.size() - wanted.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wanted[i]) return false;
  }
  return true;
}

}  // namespace

OpenedImage OpenDiskImage(const std::shared_ptr<ByteSource>& source, const std::string& name) {
  for (const ImageFormat& format : kFormats) {
    if (HasExtension(name, format.extension)) return format.open(source);
  }
  const std::vector<unsigned char>& head = source->Head();
  if (source->head_error() != 0) {
    OpenedImage unreadable;
    unreadable.io_error = source->head_error();
    return unreadable;
  }
  for (const ImageFormat& format : kFormats) {
    if (format.recognises(head)) return format.open(source);
  }
  return OpenXfd(source);
}

bool HasDiskImageExtension(const std::string& name) {
  for (const char* extension : kDiskImageExtensions) {
    if (HasExtension(name, extension)) return true;
  }
  return false;
}

bool RecognisedByContent(const std::vector<unsigned char>& head) {
  for (const ImageFormat& format : kFormats) {
    if (format.recognises(head)) return true;
  }
  return false;
}

}  // namespace brenvik
