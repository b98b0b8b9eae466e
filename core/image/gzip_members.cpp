#include "core/image/gzip_members.h"

#include <algorithm>
#include <limits>

namespace brenvik {
namespace {

// Input read from a file at a time.
constexpr std::size_t kPieceLength = 64 * 1024;
// Input handed to zlib at a time from a source in memory.
constexpr std::size_t kMemoryPieceLength = 1024 * 1024;
// Output asked of zlib at a time: the CRC-32 then runs over bytes still in
// the cache (a bomb of zeros inflates to megabytes per piece of input).
constexpr std::size_t kOutputPieceLength = 128 * 1024;

constexpr int kHeaderCrcFlag = 0x02;
constexpr int kExtraFlag = 0x04;
constexpr int kNameFlag = 0x08;
constexpr int kCommentFlag = 0x10;
constexpr int kReservedFlags = 0xE0;

bool IsSet(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

uInt AtMostUInt(std::size_t count) {
  return static_cast<uInt>(std::min<std::size_t>(count, std::numeric_limits<uInt>::max()));
}

}  // namespace

GzipMembers::GzipMembers(ByteSource& source, const std::atomic<bool>* stop)
    : source_(source), stop_(stop), memory_(source.InMemory()) {
  if (memory_ == nullptr) piece_.reset(new unsigned char[kPieceLength]);
  const int status = inflateInit2(&stream_, -MAX_WBITS);  // raw deflate: the wrapper is read here
  stream_ready_ = status == Z_OK;
  if (!stream_ready_) Fail(State::kNoMemory);
}

GzipMembers::~GzipMembers() {
  if (stream_ready_) inflateEnd(&stream_);
}

bool GzipMembers::ReadFirstHeader() {
  if (Ended() || step_ != Step::kHeader || ReadHeader() != Header::kRead) return false;
  step_ = Step::kData;
  return true;
}

std::size_t GzipMembers::Inflate(unsigned char* out, std::size_t length) {
  std::size_t produced = 0;
  while (produced < length && !Ended()) {
    switch (step_) {
      case Step::kHeader:
        switch (ReadHeader()) {
          case Header::kRead:
            if (inflateReset(&stream_) != Z_OK) {
              Fail(State::kNoMemory);
              break;
            }
            member_crc_ = crc32(0L, Z_NULL, 0);
            member_length_ = 0;
            step_ = Step::kData;
            break;
          case Header::kNone:  // no further member: what follows is passed over
            step_ = Step::kDone;
            break;
          case Header::kCut:
            Fail(State::kDamaged, Damage::kStream);
            break;
          case Header::kEnded:
            break;
        }
        break;
      case Step::kData: {
        if (stream_.avail_in == 0 && !Refill()) {
          if (!Ended()) Fail(State::kDamaged, Damage::kStream);  // cut short
          break;
        }
        unsigned char* const start = out + produced;
        const uInt room = AtMostUInt(std::min(length - produced, kOutputPieceLength));
        stream_.next_out = start;
        stream_.avail_out = room;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        const uInt got = room - stream_.avail_out;
        member_crc_ = crc32_z(member_crc_, start, got);
        member_length_ += got;
        inflated_ += got;
        produced += got;
        if (status == Z_STREAM_END) {
          step_ = Step::kTrailer;
        } else if (status == Z_MEM_ERROR) {
          Fail(State::kNoMemory);
        } else if (status != Z_OK) {
          Fail(State::kDamaged, Damage::kStream);
        }
        break;
      }
      case Step::kTrailer:
        if (CheckTrailer()) step_ = Step::kHeader;
        break;
      case Step::kDone:
        state_ = State::kEnd;
        break;
    }
  }
  return produced;
}

bool GzipMembers::Refill() {
  if (Ended()) return false;
  if (IsSet(stop_)) {
    Fail(State::kStopped);
    return false;
  }
  if (memory_ != nullptr) {
    const std::int64_t left = source_.Size() - position_;
    if (left <= 0) return false;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(left), kMemoryPieceLength);
    stream_.next_in = const_cast<unsigned char*>(memory_ + position_);  // zlib only reads it
    stream_.avail_in = static_cast<uInt>(count);
    position_ += static_cast<std::int64_t>(count);
    return true;
  }
  int error = 0;
  const std::int64_t got = source_.ReadAt(position_, piece_.get(), kPieceLength, &error);
  if (got < 0) {
    io_error_ = error;
    Fail(State::kReadError);
    return false;
  }
  if (got == 0) return false;
  stream_.next_in = piece_.get();
  stream_.avail_in = static_cast<uInt>(got);
  position_ += got;
  return true;
}

int GzipMembers::NextByte() {
  if (stream_.avail_in == 0 && !Refill()) return -1;
  --stream_.avail_in;
  return *stream_.next_in++;
}

bool GzipMembers::Skip(std::size_t count) {
  while (count > 0) {
    if (stream_.avail_in == 0 && !Refill()) return false;
    const uInt step = AtMostUInt(std::min<std::size_t>(count, stream_.avail_in));
    stream_.next_in += step;
    stream_.avail_in -= step;
    count -= step;
  }
  return true;
}

GzipMembers::Header GzipMembers::ReadHeader() {
  // A header cut short before its fields end is no header: the file ends
  // before it. Only an extra field that runs past the end with no field
  // after it is a member cut short.
  const auto missing = [this] { return Ended() ? Header::kEnded : Header::kNone; };
  int fixed[10];
  for (int& byte : fixed) {
    byte = NextByte();
    if (byte < 0) return missing();
  }
  const int flags = fixed[3];
  if (fixed[0] != 0x1F || fixed[1] != 0x8B || fixed[2] != Z_DEFLATED) return Header::kNone;
  if ((flags & kReservedFlags) != 0) return Header::kNone;
  if ((flags & kExtraFlag) != 0) {
    const int low = NextByte();
    const int high = low < 0 ? -1 : NextByte();
    if (high < 0) return missing();
    if (!Skip(static_cast<std::size_t>(low | (high << 8)))) {
      if (Ended()) return Header::kEnded;
      const bool more_fields = (flags & (kNameFlag | kCommentFlag | kHeaderCrcFlag)) != 0;
      return more_fields ? Header::kNone : Header::kCut;
    }
  }
  for (const int field : {kNameFlag, kCommentFlag}) {
    if ((flags & field) == 0) continue;
    int byte = 0;
    do {
      byte = NextByte();
      if (byte < 0) return missing();
    } while (byte != 0);
  }
  if ((flags & kHeaderCrcFlag) != 0 && !Skip(2)) return missing();
  return Header::kRead;
}

bool GzipMembers::CheckTrailer() {
  std::uint32_t fields[2] = {0, 0};  // CRC-32, then length modulo 2^32
  for (std::uint32_t& field : fields) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int byte = NextByte();
      if (byte < 0) {
        if (!Ended()) Fail(State::kDamaged, Damage::kStream);
        return false;
      }
      field |= static_cast<std::uint32_t>(byte) << shift;
    }
  }
  if (fields[0] != static_cast<std::uint32_t>(member_crc_) ||
      fields[1] != static_cast<std::uint32_t>(member_length_)) {
    Fail(State::kDamaged, Damage::kTrailer);
    return false;
  }
  return true;
}

void GzipMembers::Fail(State state, Damage damage) {
  state_ = state;
  damage_ = damage;
}

}  // namespace brenvik
