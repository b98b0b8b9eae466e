#include "core/folders/enter_folder.h"

#include "core/program_state.h"

namespace brenvik {

std::string WithoutLastCharacter(const std::string& text) {
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::int32_t EnterFolder(MainWindowState& main, ImageList& images, const std::string& folder) {
  return EnterFolder(main, images, folder, ListImages(folder));
}

std::int32_t EnterFolder(MainWindowState& main, ImageList& images, const std::string& folder,
                         const std::vector<PFILES>& listed) {
  main.WORK_DIR = folder;
  main.LabelPcDirectory = WithoutLastCharacter(folder);
  images.PPUFFERCLEAR();
  main.PLIST_LN = images.Append(listed);
  return main.PLIST_LN;
}

}  // namespace brenvik
