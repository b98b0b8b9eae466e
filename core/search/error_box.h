// What the image loader needs from the screen: a modal error box that names the
// image and waits until the user has closed it.
#pragma once

#include <string>

namespace brenvik {

class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  // IMAGE_PATH comes in its shown form (see ShownName): one line whatever the name.
  virtual void ShowErrorAndWait(const std::string& image_path, const std::string& message) = 0;
};

}  // namespace brenvik
