// What the image loader needs from the screen: a modal error box that names the
// image and waits until the user has closed it.
#pragma once

#include <string>

namespace brenvik {

class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void ShowErrorAndWait(const std::string& image_path, const std::string& message) = 0;
};

}  // namespace brenvik
