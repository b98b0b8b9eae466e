// The program's windows as a test starts them: in a home folder of the
// test's own (the settings file lies there), with the work folder WORK_ and
// a scripted prompter for the dialogs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/program_windows.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik::testing {

class ProgramWindowsTestBase : public ::testing::Test {
 protected:
  ProgramWindowsTestBase() : previous_folder_(std::filesystem::current_path()) {
    std::filesystem::current_path(home_.path());
  }
  ~ProgramWindowsTestBase() override {
    windows_.reset();
    std::filesystem::current_path(previous_folder_);
  }

  // Starts the windows with WORK_ as the work folder, in LANGUAGE ("de", "en").
  void StartIn(const std::string& language = "de") {
    const std::string settings = work_.Folder() + "\r\n" + language + "\r\n";
    home_.Write("brenvik.cfg", Bytes(settings.begin(), settings.end()));
    windows_ = std::make_unique<ProgramWindows>(*state_, prompter_);
    windows_->HauptForm.FormActivate();
  }

  TempFolder home_;
  TempFolder work_;
  TempFolder out_;
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  FakePrompter prompter_;
  std::unique_ptr<ProgramWindows> windows_;

 private:
  std::filesystem::path previous_folder_;
};

}  // namespace brenvik::testing
