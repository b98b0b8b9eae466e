/*
 * Walks a load file from header to header and writes one line for each segment it meets. A single
 * offset moves over the mark, the two addresses and the data. The view's note doubles as the stop
 * signal: once it is set, no further segment is read. The closing lines are still written then, so
 * a damaged file shows what came before the damage.
 */
#include "core/views/load_segments.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace brenvik {
namespace {

constexpr unsigned kRunVector = 0x02E0;
constexpr unsigned kInitVector = 0x02E2;

// Low byte first: $00 $20 gives $2000. The caller makes sure that AT + 1 is inside the file.
unsigned Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8));
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value & 0xFFFFu);
  return text;
}

// The vector at VECTOR when the segment START..END with its data at DATA
// writes both of its bytes.
bool VectorIn(const std::vector<std::uint8_t>& bytes, std::size_t data, unsigned start,
              unsigned end, unsigned vector, unsigned& value) {
  if (start > vector || end < vector + 1) return false;
  // The vector's distance from START is also its distance into the data: in a segment $02E0-$02E3
  // the INIT vector is at DATA + 2. The data must be known to be whole.
  value = Word(bytes, data + (vector - start));
  return true;
}

}  // namespace

bool LooksLikeLoadFile(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 6 && bytes[0] == 0xFF && bytes[1] == 0xFF &&
         Word(bytes, 4) >= Word(bytes, 2);
}

RenderedView RenderLoadSegments(const std::vector<std::uint8_t>& bytes) {
  RenderedView view;
  std::string lines;
  std::size_t at = 0;
  int count = 0;
  bool run_set = false;
  unsigned run = 0;
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF) {
    view.note = "not a binary load file: it does not begin with $FF $FF";
  }
  if (view.note.empty()) at = 2;
  while (view.note.empty() && at < bytes.size()) {
    // Every segment may repeat the $FF $FF mark before its addresses.
    if (at + 2 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) at += 2;
    if (at + 4 > bytes.size()) {
      view.note = std::to_string(bytes.size() - at) +
                  " bytes after the last segment, too few for a segment header";
      break;
    }
    const unsigned start = Word(bytes, at);
    const unsigned end = Word(bytes, at + 2);
    at += 4;
    ++count;
    if (end < start) {
      view.note = "segment " + std::to_string(count) + " ends at " + Hex4(end) +
                  ", below its start " + Hex4(start) + ": the file is not read further";
      break;
    }
    // Both addresses belong to the segment, so $2000-$20FF is 256 bytes and equal addresses make
    // one byte.
    const std::size_t length = end - start + 1;
    char line[64];
    std::snprintf(line, sizeof line, "%3d  %s-%s  %6zu bytes", count, Hex4(start).c_str(),
                  Hex4(end).c_str(), length);
    lines += line;
    // The header check keeps AT within the file, so the subtraction cannot wrap. Stopping here
    // also keeps the vector reads below from running past the end.
    if (length > bytes.size() - at) {
      lines += '\n';
      view.note = "segment " + std::to_string(count) + " is cut short: " +
                  std::to_string(bytes.size() - at) + " of its " + std::to_string(length) +
                  " bytes are in the file";
      break;
    }
    unsigned value = 0;
    if (VectorIn(bytes, at, start, end, kInitVector, value)) lines += "  INIT " + Hex4(value);
    if (VectorIn(bytes, at, start, end, kRunVector, value)) {
      lines += "  RUN " + Hex4(value);
      run_set = true;
      // A later segment replaces the address, so the last one set is reported at the end.
      run = value;
    }
    lines += '\n';
    at += length;
  }
  view.text = "Binary load file, " + std::to_string(count) +
              (count == 1 ? " segment\n" : " segments\n") + lines;
  view.text += run_set ? "RUN address " + Hex4(run) + "\n" : std::string("no RUN address\n");
  return view;
}

}  // namespace brenvik
