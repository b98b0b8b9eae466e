// A main window for core tests: records what the search run shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/search/search_run.h"

namespace brenvik::testing {

class RecordingWindow : public SearchRunWindow {
 public:
  void ShowFolder(const std::string& label) override { folders.push_back(label); }
  void ShowImageList(const std::vector<std::string>& lines) override { list = lines; }
  void SelectListLine(int index) override { selected = index; }
  void ShowHitCount(const std::string& count) override { hit_counts.push_back(count); }
  void EnableDisplayCommand(bool enabled) override { display_enabled = enabled; }
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override {
    errors.push_back(image_path + ": " + message);
    if (on_error) on_error();
  }

  std::vector<std::string> folders;
  std::vector<std::string> list;
  int selected = -1;
  std::vector<std::string> hit_counts;
  bool display_enabled = false;
  std::vector<std::string> errors;
  // Runs after each error box, where the main window's activation would run.
  std::function<void()> on_error;
};

}  // namespace brenvik::testing
