#include "core/fs/file_system_names.h"

#include <cstring>

namespace brenvik {
namespace {

struct VariantRow {
  FileSystemVariant variant;
  const char* family;  // the Name() of the file system it belongs to
  const char* name;
};

const VariantRow kVariants[] = {
    {FileSystemVariant::kDos1, "DOS 2", "DOS 1"},
    {FileSystemVariant::kDos20S, "DOS 2", "DOS 2.0S"},
    {FileSystemVariant::kDos20D, "DOS 2", "DOS 2.0D"},
    {FileSystemVariant::kDos25, "DOS 2", "DOS 2.5"},
    {FileSystemVariant::kMyDos, "DOS 2", "MyDOS"},
    {FileSystemVariant::kSparta1, "SpartaDOS", "SpartaDOS 1.x"},
    {FileSystemVariant::kSparta2, "SpartaDOS", "SpartaDOS 2.x/3.x"},
    {FileSystemVariant::kSpartaX, "SpartaDOS", "SpartaDOS X"},
};

}  // namespace

std::string VariantName(const FileSystem* file_system, FileSystemVariant variant) {
  if (file_system == nullptr) return std::string();
  for (const VariantRow& row : kVariants) {
    if (row.variant == variant && std::strcmp(row.family, file_system->Name()) == 0) {
      return row.name;
    }
  }
  return file_system->Name();
}

std::string FileSystemName(const FileSystem* file_system, FileSystemVariant variant,
                           const std::string& volume_name) {
  std::string name = VariantName(file_system, variant);
  const std::string volume = VolumeNameText(volume_name);
  if (!name.empty() && !volume.empty()) name += " \"" + volume + "\"";
  return name;
}

std::string VolumeNameText(const std::string& volume_name) {
  std::string text;
  for (const char byte : volume_name) {
    const unsigned plain = static_cast<unsigned char>(byte) & 0x7Fu;
    text.push_back(plain >= 0x20 && plain < 0x7F ? static_cast<char>(plain) : '.');
  }
  const std::size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace brenvik
