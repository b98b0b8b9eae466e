#include "app/named_image.h"

#include <utility>
#include <vector>

#include "app/image_tool_texts.h"

namespace brenvik {

std::unique_ptr<OpenImage> OpenNamedImage(const std::string& image_path) {
  std::string file_path;
  std::string member;
  if (!SplitImagePath(image_path, file_path, member)) {
    PrintProblem(image_path, MissingImageText(image_path));
    return nullptr;
  }
  std::unique_ptr<OpenImage> image;
  if (member.empty()) {
    std::vector<OpenImage> images = OpenImagesOfFile(file_path);
    if (images.size() != 1) {
      PrintProblem(image_path, "holds several images: name one as ARCHIVE/inner/path");
      return nullptr;
    }
    image = std::make_unique<OpenImage>(std::move(images.front()));
  } else {
    image = OpenImageMember(file_path, member);
    if (image == nullptr) {
      PrintProblem(image_path, "no such image in the archive");
      return nullptr;
    }
  }
  if (image->disk == nullptr || image->record.file_system == nullptr) {
    PrintProblem(image_path, ProblemText(image->record));
    return nullptr;
  }
  return image;
}

}  // namespace brenvik
