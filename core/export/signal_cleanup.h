// Temporary files that a signal ending the program must not leave behind.
//
// A command-line tool that writes files through temporary ones (brenvik-get,
// any other exporter) calls RemoveTemporaryFilesOnSignals at its start. From
// then on, SIGINT, SIGTERM or SIGHUP first removes every temporary file
// marked at that moment (TemporaryFileMark) and then ends the program as the
// signal would have, with the same status. Without the call, marks cost
// nothing and do nothing. The handler does only what a signal handler may
// (unlink, signal, raise); the marks live in a fixed table of slots.
#pragma once

#include <cstddef>
#include <string>

namespace brenvik {

// Installs the handlers once; later calls do nothing.
void RemoveTemporaryFilesOnSignals();

// Holds off SIGINT, SIGTERM and SIGHUP while it lives (they arrive when it
// ends), so that a temporary file can be made and marked with no moment
// between the two in which a signal would leave it behind.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned long long previous_[16];  // room for the thread's former signal mask
};

// While it lives, the file PATH is removed should one of the signals end the
// program. A path too long for a slot, or one more than the slots hold
// (kTemporaryFileSlots at a time), is not marked: marked() says so.
class TemporaryFileMark {
 public:
  explicit TemporaryFileMark(const std::string& path);
  ~TemporaryFileMark();
  TemporaryFileMark(const TemporaryFileMark&) = delete;
  TemporaryFileMark& operator=(const TemporaryFileMark&) = delete;

  bool marked() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

constexpr std::size_t kTemporaryFileSlots = 16;

}  // namespace brenvik
