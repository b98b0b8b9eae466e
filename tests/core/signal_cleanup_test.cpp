// A signal that ends a program removes the temporary files marked at that
// moment, and ends the program as the signal would have.
#include "core/export/signal_cleanup.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;

// Runs BODY in a child process and returns its wait status.
int InChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

void Touch(const fs::path& path) { std::ofstream(path) << "part"; }

TEST(SignalCleanup, MarkedFilesGoAndTheProgramEndsAsTheSignalSays) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    testing::TempFolder folder;
    const fs::path marked = folder.path() / ".brenvik-marked";
    const fs::path released = folder.path() / ".brenvik-released";
    const int status = InChild([&] {
      RemoveTemporaryFilesOnSignals();
      Touch(released);
      { const TemporaryFileMark done(released.string()); }
      Touch(marked);
      const TemporaryFileMark mark(marked.string());
      ::raise(signal_number);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(fs::exists(marked));
    EXPECT_TRUE(fs::exists(released));  // its mark had ended: no longer ours
  }
}

TEST(SignalCleanup, ASignalHeldOffArrivesOnceTheFileIsMarked) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / ".brenvik-held";
  const int status = InChild([&] {
    RemoveTemporaryFilesOnSignals();
    std::optional<TemporaryFileMark> mark;
    {
      const SignalsHeld held;
      ::raise(SIGTERM);  // waits until the file exists and is marked
      Touch(file);
      mark.emplace(file.string());
    }
    ::_exit(3);  // not reached: the signal ends the child first
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace brenvik
#endif
