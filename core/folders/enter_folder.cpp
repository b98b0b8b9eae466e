#include "core/folders/enter_folder.h"

#include "core/program_state.h"

namespace brenvik {

std::string WithoutLastCharacter(const std::string& text) {
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::int32_t EnterFolder(MainWindowState& main, ImageList& images, const std::string& folder) {
  main.WORK_DIR = folder;
  main.LabelPcDirectory = WithoutLastCharacter(folder);
  images.PPUFFERCLEAR();
  main.PLIST_LN = images.GETPCLISTE(folder);
  return main.PLIST_LN;
}

}  // namespace brenvik
