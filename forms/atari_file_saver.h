// Saving one file out of an open image to the PC: the save dialog proposes
// the file's Atari name, and the bytes go to a temporary file that takes the
// chosen name only when whole. A file whose chain or map is broken is saved
// up to the break, and a warning says so.
#pragma once

#include <cstddef>
#include <string>

class QWidget;

namespace brenvik {

class Prompter;
struct OpenImage;
struct ProgramState;

class AtariFileSaver {
 public:
  AtariFileSaver(const ProgramState& state, Prompter& prompter);

  // Saves entry INDEX of IMAGE where the user says; nothing when the dialog
  // is cancelled. Returns true when the file was written. DAMAGED, when
  // given, tells whether the file's chain or map broke as it was read (also
  // when the dialog was cancelled after).
  bool Save(QWidget* parent, const OpenImage& image, std::size_t index, bool* damaged = nullptr);

 private:
  const ProgramState& state_;
  Prompter& prompter_;
  // Where the last file went; the next dialog opens there.
  std::string folder_;
};

// The name the save dialog proposes for ENTRY of an image: its Atari name
// ("NAME.EXT"), with "/" and "\" made "_".
std::string ProposedFileName(const std::string& raw_name);

}  // namespace brenvik
