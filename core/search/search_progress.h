// What a search running on a worker thread shows, kept for a window that
// paints it at its own pace (a few times a second, never once per image).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/search/search_run.h"

namespace brenvik {

// The latest state of the run's display.
struct SearchProgress {
  std::string folder_label;
  bool folder_changed = false;
  std::vector<std::string> list_lines;  // filled only when the list changed since the last take
  bool list_changed = false;
  int selected = -1;
  std::string hit_count;
  bool hit_count_changed = false;
  bool display_enabled = false;
  bool display_changed = false;
};

// The run's window on the worker thread: it records what the run shows, and
// passes each error box to SHOW_ERROR_AND_WAIT, which must show it on the
// window's thread and return when the user has closed it.
class SearchProgressRecorder : public SearchRunWindow {
 public:
  using ErrorShower = std::function<void(const std::string& image_path, const std::string& message)>;
  explicit SearchProgressRecorder(ErrorShower show_error_and_wait)
      : show_error_and_wait_(std::move(show_error_and_wait)) {}

  void ShowFolder(const std::string& label) override;
  void ShowImageList(const std::vector<std::string>& lines) override;
  void SelectListLine(int index) override;
  void ShowHitCount(const std::string& count) override;
  void EnableDisplayCommand(bool enabled) override;
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override;

  // On the window's thread: what changed since the last take.
  SearchProgress Take();

 private:
  ErrorShower show_error_and_wait_;
  std::mutex mutex_;
  SearchProgress progress_;
};

}  // namespace brenvik
