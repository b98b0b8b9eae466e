#include "core/folders/enter_folder.h"

namespace brenvik {

std::string WithoutLastCharacter(const std::string& text) {
  return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::int32_t EnterFolder(ShownFolder& shown, ImageList& images, const std::string& folder) {
  return EnterFolder(shown, images, folder, ListImages(folder));
}

std::int32_t EnterFolder(ShownFolder& shown, ImageList& images, const std::string& folder,
                         const std::vector<PFILES>& listed) {
  shown.WORK_DIR = folder;
  shown.LabelPcDirectory = WithoutLastCharacter(folder);
  images.PPUFFERCLEAR();
  shown.PLIST_LN = images.Append(listed);
  return shown.PLIST_LN;
}

}  // namespace brenvik
