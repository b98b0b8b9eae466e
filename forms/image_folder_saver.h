// Saving every file of an open image into a folder the user chooses, as
// brenvik-extract does: safe names, nothing outside the folder, existing
// files replaced only when the user says so, and a box naming every file
// that could not be saved whole.
#pragma once

#include <string>

class QWidget;

namespace brenvik {

class Prompter;
struct OpenImage;
struct ProgramState;

class ImageFolderSaver {
 public:
  ImageFolderSaver(const ProgramState& state, Prompter& prompter);

  // Asks for a folder and saves all of IMAGE's files below it; false when
  // the chooser was cancelled or nothing could be written.
  bool SaveAll(QWidget* parent, const OpenImage& image);

 private:
  const ProgramState& state_;
  Prompter& prompter_;
  std::string folder_;  // where the last files went
};

}  // namespace brenvik
