#include "core/search/search_progress.h"

#include <utility>

namespace brenvik {

void SearchProgressRecorder::ShowFolder(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.folder_label = label;
  progress_.folder_changed = true;
}

void SearchProgressRecorder::ShowImageList(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.list_lines = lines;
  progress_.list_changed = true;
  progress_.selected = -1;
}

void SearchProgressRecorder::SelectListLine(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.selected = index;
}

void SearchProgressRecorder::ShowHitCount(const std::string& count) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.hit_count = count;
  progress_.hit_count_changed = true;
}

void SearchProgressRecorder::EnableDisplayCommand(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.display_enabled = enabled;
  progress_.display_changed = true;
}

void SearchProgressRecorder::ShowErrorAndWait(const std::string& image_path,
                                              const std::string& message) {
  show_error_and_wait_(image_path, message);
}

SearchProgress SearchProgressRecorder::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  SearchProgress taken;
  taken.folder_label = progress_.folder_label;
  taken.folder_changed = std::exchange(progress_.folder_changed, false);
  taken.list_changed = std::exchange(progress_.list_changed, false);
  // The lines go to the window once; the recorder needs them no more.
  if (taken.list_changed) taken.list_lines = std::move(progress_.list_lines);
  taken.selected = progress_.selected;
  taken.hit_count = progress_.hit_count;
  taken.hit_count_changed = std::exchange(progress_.hit_count_changed, false);
  taken.display_enabled = progress_.display_enabled;
  taken.display_changed = std::exchange(progress_.display_changed, false);
  return taken;
}

}  // namespace brenvik
