#include "core/image/gzip_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>

namespace brenvik {
namespace {

// Bytes of the file read at a time: a few requests on a slow share, so that
// a stop is seen soon.
constexpr std::size_t kInputPiece = 64 * 1024;
// The room an image grows by, at least, past the size its trailer states.
constexpr std::size_t kGrowth = 1024 * 1024;

// The gzip file's bytes in pieces, read with positioned reads.
class GzipInput {
 public:
  explicit GzipInput(ByteSource& source)
      : source_(source), piece_(new unsigned char[kInputPiece]) {}

  // Bytes read but not yet used; refilled when empty. False at the end of
  // the file or on a failed read.
  bool Available() {
    if (begin_ < end_) return true;
    if (position_ >= source_.Size()) return false;
    int error = 0;
    const std::int64_t got = source_.ReadAt(position_, piece_.get(), kInputPiece, &error);
    if (got <= 0) return false;
    position_ += got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
  unsigned char* data() { return piece_.get() + begin_; }
  std::size_t size() const { return end_ - begin_; }
  void Use(std::size_t count) { begin_ += std::min(count, size()); }

  // The next byte, or -1 at the end.
  int Next() {
    if (!Available()) return -1;
    return piece_[begin_++];
  }
  // The next COUNT bytes as a little-endian number; false at the end.
  bool NextNumber(int count, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      const int byte = Next();
      if (byte < 0) return false;
      value |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return true;
  }
  bool AtEnd() { return !Available(); }

 private:
  ByteSource& source_;
  std::unique_ptr<unsigned char[]> piece_;  // not zero-filled: every byte used is read first
  std::int64_t position_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Reads a member header (RFC 1952) that is plain: the gzip mark, deflate,
// no reserved flag; the optional fields are passed over. False for any
// other, or one cut short.
bool ReadMemberHeader(GzipInput& input) {
  constexpr int kHeaderCrc = 0x02;
  constexpr int kExtraField = 0x04;
  constexpr int kNameField = 0x08;
  constexpr int kCommentField = 0x10;
  constexpr int kReservedFlags = 0xE0;
  if (input.Next() != 0x1F || input.Next() != 0x8B || input.Next() != 8) return false;
  const int flags = input.Next();
  if (flags < 0 || (flags & kReservedFlags) != 0) return false;
  std::uint32_t ignored = 0;
  if (!input.NextNumber(4, ignored) || !input.NextNumber(2, ignored)) return false;  // time, XFL, OS
  if ((flags & kExtraField) != 0) {
    std::uint32_t length = 0;
    if (!input.NextNumber(2, length)) return false;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (input.Next() < 0) return false;
    }
  }
  for (const int field : {kNameField, kCommentField}) {
    if ((flags & field) == 0) continue;
    int byte = 0;
    do {
      byte = input.Next();
    } while (byte > 0);
    if (byte < 0) return false;
  }
  return (flags & kHeaderCrc) == 0 || input.NextNumber(2, ignored);
}

struct InflateStream {
  z_stream stream{};
  bool ready = false;
  InflateStream() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }  // raw deflate
  ~InflateStream() {
    if (ready) inflateEnd(&stream);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

bool IsSet(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

GzipInflate Irregular(ImageBuffer& out) {
  out.Clear();
  return GzipInflate::kIrregular;
}

}  // namespace

GzipInflate InflateGzip(ByteSource& source, std::int64_t max_bytes, std::int64_t first_room,
                        ImageBuffer& out, const std::atomic<bool>* stop) {
  if (max_bytes <= 0) return Irregular(out);
  const auto bound = static_cast<std::size_t>(max_bytes);
  GzipInput input(source);
  InflateStream inflater;
  if (!inflater.ready) return Irregular(out);
  z_stream& stream = inflater.stream;
  std::size_t next_room =
      first_room > 0 ? static_cast<std::size_t>(std::min(first_room, max_bytes)) : kGrowth;
  do {  // one member after the other, as long as another header follows
    if (!ReadMemberHeader(input)) return Irregular(out);
    if (inflateReset(&stream) != Z_OK) return Irregular(out);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t member_length = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      if (IsSet(stop)) return GzipInflate::kStopped;
      if (out.size() == out.capacity()) {
        // More than the bound: the careful reader tells how to name it.
        if (out.size() >= bound) return Irregular(out);
        const std::size_t room = std::min(bound, std::max(next_room, out.size() + 1));
        next_room = room + std::max(kGrowth, room / 2);
        switch (out.Reserve(room, stop)) {
          case MemoryAnswer::kGranted: break;
          case MemoryAnswer::kStopped: return GzipInflate::kStopped;
          case MemoryAnswer::kNoRoom: out.Clear(); return GzipInflate::kNotEnoughMemory;
        }
      }
      if (stream.avail_in == 0) {
        if (!input.Available()) return Irregular(out);  // cut short, or a failed read
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(
            input.size(), std::numeric_limits<uInt>::max()));
      }
      unsigned char* const start = out.data() + out.size();
      const uInt room_left = static_cast<uInt>(std::min<std::size_t>(
          out.capacity() - out.size(), std::numeric_limits<uInt>::max()));
      stream.next_out = start;
      stream.avail_out = room_left;
      const uInt input_before = stream.avail_in;
      status = inflate(&stream, Z_NO_FLUSH);
      input.Use(input_before - stream.avail_in);
      const uInt produced = room_left - stream.avail_out;
      crc = crc32(crc, start, produced);
      member_length += produced;
      out.Resize(out.size() + produced);
      if (status != Z_OK && status != Z_STREAM_END) return Irregular(out);
    }
    // The rest of the piece handed to zlib, past the member's end, is the trailer.
    stream.avail_in = 0;
    std::uint32_t stored_crc = 0;
    std::uint32_t stored_length = 0;
    if (!input.NextNumber(4, stored_crc) || !input.NextNumber(4, stored_length)) {
      return Irregular(out);
    }
    if (stored_crc != static_cast<std::uint32_t>(crc) ||
        stored_length != static_cast<std::uint32_t>(member_length)) {
      return Irregular(out);
    }
  } while (!input.AtEnd());
  if (out.empty()) return Irregular(out);
  return GzipInflate::kInflated;
}

}  // namespace brenvik
