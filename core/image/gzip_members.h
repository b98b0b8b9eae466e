// The members of a gzip file (RFC 1952) inflated with zlib one after the
// other, straight into the caller's memory, each member's CRC-32 and length
// checked against its trailer.
//
// The file ends where a member's trailer is followed by no member header
// (the end of the file, bytes that are no gzip header, or a header cut
// short): such bytes are passed over as gzip(1) passes them. A member whose
// deflate data does not decode, that is cut short (in its data, its
// trailer, or an extra field that runs past the end), or whose trailer does
// not match what was inflated is damage: the reading ends there.
//
// The file is read in pieces of 64 KiB with positioned reads (a source in
// memory is read in place); the stop flag is looked at before each piece.
#pragma once

#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/image/byte_source.h"

namespace brenvik {

class GzipMembers {
 public:
  enum class State {
    kInflating,      // more bytes may follow
    kEnd,            // every member read whole and checked
    kDamaged,        // see damage(); the bytes inflated before it are kept
    kReadError,      // a read of the file failed: see io_error()
    kNoMemory,       // zlib had no memory for its state
    kStopped,        // the stop flag was set
  };
  enum class Damage {
    kNone,
    kStream,   // deflate data that does not decode, or a member cut short
    kTrailer,  // a member's CRC-32 or length does not match its trailer
  };

  // Reads SOURCE; STOP, when set, ends the reading before the next piece.
  // Throws std::bad_alloc when there is no memory for the input piece.
  GzipMembers(ByteSource& source, const std::atomic<bool>* stop);
  ~GzipMembers();
  GzipMembers(const GzipMembers&) = delete;
  GzipMembers& operator=(const GzipMembers&) = delete;

  // Reads the first member's header: false when the file does not begin
  // with a plain one (the gzip mark, deflate, no reserved flag, its fields
  // within the file) or could not be read; such a file is not for this
  // reader.
  bool ReadFirstHeader();

  // Inflates up to LENGTH bytes into OUT (LENGTH > 0): the count written,
  // fewer than LENGTH only when the reading has ended (state() tells how).
  std::size_t Inflate(unsigned char* out, std::size_t length);

  State state() const { return state_; }
  Damage damage() const { return damage_; }
  int io_error() const { return io_error_; }
  // Bytes inflated so far, every member's counted.
  std::uint64_t inflated() const { return inflated_; }

 private:
  enum class Step { kHeader, kData, kTrailer, kDone };
  enum class Header { kRead, kNone, kCut, kEnded };

  // Makes unused input available; false at the end of the file or when the
  // reading ended (a failed read, a stop).
  bool Refill();
  // The next byte of input, or -1 at the end of the file or when the
  // reading ended.
  int NextByte();
  // Passes over COUNT bytes of input; false when the file ends first.
  bool Skip(std::size_t count);
  Header ReadHeader();
  // Reads a trailer and checks it; false (with the state set) when it is
  // cut short or does not match.
  bool CheckTrailer();
  void Fail(State state, Damage damage = Damage::kNone);
  bool Ended() const { return state_ != State::kInflating; }

  ByteSource& source_;
  const std::atomic<bool>* stop_;
  const unsigned char* memory_;                // the source's bytes when it is in memory
  std::unique_ptr<unsigned char[]> piece_;     // not zero-filled: every byte used is read first
  std::int64_t position_ = 0;                  // of the next piece in the file
  z_stream stream_{};
  bool stream_ready_ = false;
  Step step_ = Step::kHeader;
  State state_ = State::kInflating;
  Damage damage_ = Damage::kNone;
  int io_error_ = 0;
  uLong member_crc_ = 0;
  std::uint64_t member_length_ = 0;
  std::uint64_t inflated_ = 0;
};

}  // namespace brenvik
