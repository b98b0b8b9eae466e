#include "core/export/signal_cleanup.h"

#include <atomic>
#include <cstring>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

constexpr std::size_t kLongestPath = 4096;

// One marked file. STATE: 0 free, 1 being filled or emptied, 2 marked; the
// handler removes only marked paths, whose bytes are complete.
struct Slot {
  std::atomic<int> state{0};
  char path[kLongestPath];
};

// The handler can reach only what lives at a fixed place; a mark frees its
// slot again when it ends, so nothing stays behind from one use to the next.
Slot g_slots[kTemporaryFileSlots];
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

#ifndef _WIN32
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveMarkedFilesAndEnd(int signal_number) {
  for (Slot& slot : g_slots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}
#endif

}  // namespace

void RemoveTemporaryFilesOnSignals() {
#ifndef _WIN32
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RemoveMarkedFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : kSignals) {
      struct sigaction before {};
      // A signal the caller's parent set to be ignored (nohup) stays ignored.
      if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
      ::sigaction(signal_number, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
#endif
}

SignalsHeld::SignalsHeld() {
#ifndef _WIN32
  static_assert(sizeof previous_ >= sizeof(sigset_t), "room for a signal mask");
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kSignals) sigaddset(&held, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(previous_));
#endif
}

SignalsHeld::~SignalsHeld() {
#ifndef _WIN32
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(previous_), nullptr);
#endif
}

TemporaryFileMark::TemporaryFileMark(const std::string& path) {
  if (path.size() >= kLongestPath) return;
  for (std::size_t k = 0; k < kTemporaryFileSlots; ++k) {
    int expected = 0;
    if (!g_slots[k].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(g_slots[k].path, path.c_str(), path.size() + 1);
    g_slots[k].state.store(2);
    slot_ = static_cast<int>(k);
    return;
  }
}

TemporaryFileMark::~TemporaryFileMark() {
  if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(0);
}

}  // namespace brenvik
