// A gzip file inflated with zlib straight into the buffer the image is kept
// in: no intermediate blocks, no zero-filled scratch, one pass. This is the
// quick way for a gzip file that is in order in every respect; anything else
// is left to the archive reader (archive_reader.h), whose grading of damage,
// sizes and nested archives stays the one the reports show.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/image/byte_source.h"
#include "core/image/image_buffer.h"

namespace brenvik {

// How inflating a gzip file ended.
enum class GzipInflate {
  kInflated,         // every member whole and checked: OUT holds the bytes
  kNotEnoughMemory,  // no room in the memory budget, or none from the system
  kStopped,          // the stop flag was set
  // Not a gzip file in order: a header that is not plain, deflate data that
  // does not decode, a member cut short, a CRC or length in a trailer that
  // does not match, bytes after the last member, nothing inflated, or more
  // than the bound. OUT is empty again.
  kIrregular,
};

// Inflates the gzip file SOURCE, member after member, into OUT (whose room
// comes from its memory budget): first FIRST_ROOM bytes (the size the file's
// trailer states, when known; else a step), growing by half at least, never
// past MAX_BYTES. Each member's CRC-32 and length are checked against its
// trailer. STOP, when set, ends the inflating between two pieces of input.
GzipInflate InflateGzip(ByteSource& source, std::int64_t max_bytes, std::int64_t first_room,
                        ImageBuffer& out, const std::atomic<bool>* stop);

}  // namespace brenvik
