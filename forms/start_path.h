// The path the program's command line names: a folder becomes the work
// folder, as if chosen with "Open directory"; a disk image is shown in an
// image contents window of its own, and an archive shows each of its images
// so (the first few; a box says how many more it holds).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace brenvik {

class AtariFileSaver;
class ImageContentsWindow;
class Prompter;
class THauptForm;
struct ProgramState;

// An archive opens at most this many contents windows.
constexpr std::size_t kMostStartWindows = 8;

class StartPathOpener {
 public:
  StartPathOpener(ProgramState& state, Prompter& prompter, THauptForm& main_window);
  ~StartPathOpener();

  // Opens PATH (raw bytes; a relative path is taken from the current folder).
  // Runs once the main window has shown and been activated: a box about the
  // path then appears above it.
  void Open(const std::string& path);

  // The contents windows opened, in the order of the images; they belong to
  // the main window and go with it.
  const std::vector<ImageContentsWindow*>& contents_windows() const { return windows_; }

 private:
  void OpenFolder(const std::string& folder);
  void OpenImages(const std::string& path);
  void ShowError(const std::string& message, const std::string& path);

  ProgramState& state_;
  Prompter& prompter_;
  THauptForm& main_window_;
  std::unique_ptr<AtariFileSaver> saver_;
  std::vector<ImageContentsWindow*> windows_;
};

}  // namespace brenvik
