#include "core/index/temporary_index.h"

#include <filesystem>
#include <system_error>

#include "core/text/file_names.h"

#ifdef _WIN32
#include <chrono>
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#endif

namespace brenvik {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

// What a signal handler removes: the files an index makes and its folder,
// as paths made before any signal can come (a handler may not allocate).
// One temporary index lives at a time; a second one is not removed on a signal.
constexpr std::size_t kMaxPath = 4096;
constexpr const char* kFiles[] = {"index.sqlite", "index.sqlite-wal", "index.sqlite-shm",
                                  "index.sqlite-journal"};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGPIPE};

struct Removal {
  char files[sizeof kFiles / sizeof kFiles[0]][kMaxPath];
  char folder[kMaxPath];
  struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
};
Removal g_removal;
volatile std::sig_atomic_t g_armed = 0;

void RemoveOnSignal(int signal_number) {
  // The interrupted code's errno is left as it was, should the signal not end the program.
  const int saved_errno = errno;
  if (g_armed != 0) {
    g_armed = 0;
    for (const char* file : g_removal.files) ::unlink(file);
    ::rmdir(g_removal.folder);
  }
  // Then the program ends as the signal ends it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

bool Arm(const std::string& folder) {
  if (g_armed != 0 || folder.size() + 32 >= kMaxPath) return false;
  for (std::size_t i = 0; i < sizeof kFiles / sizeof kFiles[0]; ++i) {
    const std::string path = folder + "/" + kFiles[i];
    std::memcpy(g_removal.files[i], path.c_str(), path.size() + 1);
  }
  std::memcpy(g_removal.folder, folder.c_str(), folder.size() + 1);
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &action, &g_removal.previous[i]);
    // A signal the program was started to ignore stays ignored.
    if (g_removal.previous[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &g_removal.previous[i], nullptr);
  }
  g_armed = 1;
  return true;
}

void Disarm() {
  g_armed = 0;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &g_removal.previous[i], nullptr);
  }
}

}  // namespace
#endif

TemporaryIndex::TemporaryIndex() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return;
#ifdef _WIN32
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
    const fs::path candidate =
        base / ("brenvik-index-" + std::to_string(stamp) + "-" + std::to_string(attempt));
    if (fs::create_directory(candidate, error)) folder_ = BytesFromPath(candidate);
  }
#else
  std::string pattern = BytesFromPath(base / "brenvik-index-XXXXXX");
  if (::mkdtemp(pattern.data()) != nullptr) {
    folder_ = pattern;
    armed_ = Arm(folder_);
  }
#endif
  if (!folder_.empty()) {
    options_.database_path = BytesFromPath(PathFromBytes(folder_) / "index.sqlite");
  }
}

TemporaryIndex::~TemporaryIndex() {
  std::error_code error;
  if (!folder_.empty()) fs::remove_all(PathFromBytes(folder_), error);
#ifndef _WIN32
  if (armed_) Disarm();
#endif
}

}  // namespace brenvik
