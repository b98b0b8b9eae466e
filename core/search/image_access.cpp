#include "core/search/image_access.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/image/archive_reader.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/text/file_names.h"

namespace brenvik {
namespace {

// The last part of PATH after its last "/", the whole path when it has none.
std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OpenImage Examined(OpenedImage opened, const std::string& name, const std::string& member,
                   const std::atomic<bool>* stop) {
  OpenImage image;
  image.record = ExamineOpenedDisk(opened, name, name, stop);
  image.record.identity.member = member;
  image.disk = std::move(opened.disk);
  return image;
}

}  // namespace

FileData OpenImage::ReadFile(std::size_t index) const {
  if (disk == nullptr || record.file_system == nullptr || index >= record.entries.size()) {
    FileData nothing;
    nothing.damaged = true;
    return nothing;
  }
  return record.file_system->ReadFile(*disk, record.entries[index]);
}

std::vector<OpenImage> OpenImagesOfFile(const std::string& path, const std::atomic<bool>* stop) {
  std::vector<OpenImage> images;
  auto source = std::make_shared<FileByteSource>(path);
  if (source->error() != 0) {
    OpenedImage failed;
    failed.io_error = source->error();
    images.push_back(Examined(std::move(failed), path, "", stop));
    return images;
  }
  if (LooksLikeContainer(source->Head())) {
    ReadContainer(
        *source, LastPart(path),
        [&](ArchiveItem item) {
          const std::string name = item.inner_path.empty() ? path : path + "/" + item.inner_path;
          images.push_back(Examined(std::move(item.image), name, item.inner_path, stop));
        },
        stop);
    if (images.empty()) {
      OpenImage none;
      none.record.name = none.record.path = path;
      none.record.grade = ImageGrade::kRejected;
      images.push_back(std::move(none));
    }
  } else {
    images.push_back(Examined(OpenDiskImage(source, LastPart(path)), path, "", stop));
  }
  for (OpenImage& image : images) {
    image.record.identity.file_name = LastPart(path);
    image.record.identity.file = source->Identity();
  }
  return images;
}

std::unique_ptr<OpenImage> OpenImageMember(const std::string& file_path, const std::string& member,
                                           const std::atomic<bool>* stop) {
  auto source = std::make_shared<FileByteSource>(file_path);
  if (source->error() != 0) return nullptr;
  std::unique_ptr<OpenImage> found;
  if (!LooksLikeContainer(source->Head())) {
    if (!member.empty()) return nullptr;
    found = std::make_unique<OpenImage>(
        Examined(OpenDiskImage(source, LastPart(file_path)), file_path, "", stop));
  } else {
    // Reading ends as soon as the member is found.
    std::atomic<bool> found_it{false};
    ReadContainer(
        *source, LastPart(file_path),
        [&](ArchiveItem item) {
          if (found != nullptr || item.inner_path != member) return;
          const std::string name = member.empty() ? file_path : file_path + "/" + member;
          found = std::make_unique<OpenImage>(Examined(std::move(item.image), name, member, stop));
          found_it = true;
        },
        &found_it);
    if (found == nullptr) return nullptr;
  }
  found->record.identity.file_name = LastPart(file_path);
  found->record.identity.file = source->Identity();
  return found;
}

bool SplitImagePath(const std::string& path, std::string& file_path, std::string& member) {
  // The parts are tried from the start: the first that is no folder is the file.
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string part = path.substr(0, end);
    std::error_code error;
    const auto status = std::filesystem::status(PathFromBytes(part), error);
    if (part.empty() || error || !std::filesystem::exists(status)) return false;
    if (!std::filesystem::is_directory(status)) {
      file_path = part;
      member = end == std::string::npos ? std::string() : path.substr(end + 1);
      return true;
    }
  }
  return false;
}

}  // namespace brenvik
