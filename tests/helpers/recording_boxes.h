// Message boxes for searches without a window: each box is recorded as
// "path: message" and answered at once.
#pragma once

#include <string>
#include <vector>

#include "core/search/error_box.h"

namespace brenvik::testing {

class RecordingBoxes : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override {
    errors.push_back(image_path + ": " + message);
  }

  std::vector<std::string> errors;
};

}  // namespace brenvik::testing
