// One search over the work folder and every folder below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/search/error_box.h"
#include "core/program_state.h"
#include "core/search/image_outcome.h"

namespace brenvik {

// What the search needs from the main window while it runs.
class SearchRunWindow : public ErrorBox {
 public:
  // LabelPcDirectory: the folder being searched.
  virtual void ShowFolder(const std::string& label) = 0;
  // Replaces the list box's lines by the image list of the folder being searched.
  virtual void ShowImageList(const std::vector<std::string>& lines) = 0;
  // Selects a line of the list box (and gives it the keyboard focus).
  virtual void SelectListLine(int index) = 0;
  // LabelResult: the running hit count.
  virtual void ShowHitCount(const std::string& count) = 0;
  // Enables or disables the display command (menu item and tool button).
  virtual void EnableDisplayCommand(bool enabled) = 0;
};

// A window for a search without a screen (the command line, the fuzzer):
// nothing is displayed; only the messages are left to the subclass.
class HeadlessSearchWindow : public SearchRunWindow {
 public:
  void ShowFolder(const std::string&) override {}
  void ShowImageList(const std::vector<std::string>&) override {}
  void SelectListLine(int) override {}
  void ShowHitCount(const std::string&) override {}
  void EnableDisplayCommand(bool) override {}
};

class SearchRun {
 public:
  SearchRun(ProgramState& state, SearchRunWindow& window) : state_(state), window_(window) {}

  // Searches state.main.WORK_DIR and every folder below it for
  // state.main.SUCHTEXT (completed and upper-cased, not empty), filling the
  // three result lists anew. The image list must describe WORK_DIR.
  void Run();

 private:
  void FINDFILES();
  // Turns one image's outcome into list lines, counts and message boxes.
  void TakeOutcome(const ImageOutcome& outcome);
  void LESEVERZEICHNIS(const ImageOutcome& outcome);
  void EnterAndShowFolder(const std::string& folder);
  void ShowCurrentFolderList();

  ProgramState& state_;
  SearchRunWindow& window_;
  std::string WDIR;
  std::int64_t WDIR_LN = 0;
  std::string PFD;
  bool DRPFAD = true;
  std::string IMG_NAME;
  std::vector<ImageOutcome> outcomes_;
};

}  // namespace brenvik
