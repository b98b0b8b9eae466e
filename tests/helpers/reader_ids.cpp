#include "tests/helpers/reader_ids.h"

#include <stdexcept>

#include "core/fs/file_systems.h"

namespace brenvik::testing {
namespace {

// TEXT's letters and digits, A-Z turned into a-z.
std::string LowerCaseId(const std::string& text) {
  std::string id;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      id.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      id.push_back(c);
    }
  }
  return id;
}

}  // namespace

std::string ReaderId(const FileSystem& file_system) { return LowerCaseId(file_system.Name()); }

std::string ReaderId(const ImageFormat& format) { return LowerCaseId(format.extension); }

const FileSystem& FileSystemNamed(const std::string& name) {
  for (const FileSystem* file_system : FileSystems()) {
    if (name == file_system->Name()) return *file_system;
  }
  throw std::logic_error("no file system named " + name);
}

const ImageFormat& FormatWithExtension(const std::string& extension) {
  for (const ImageFormat* format : ImageFormats()) {
    if (extension == format->extension) return *format;
  }
  throw std::logic_error("no image format " + extension);
}

}  // namespace brenvik::testing
