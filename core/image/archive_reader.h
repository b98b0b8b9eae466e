// Disk images kept in gzip files (.atr.gz, .atz, .xfd.gz, .xfz) and in zip and
// 7z archives, read with libarchive. This is the only file that sees libarchive.
// A gzip file that holds an image is inflated with zlib instead (GzipMembers),
// straight into the image's buffer, each member's CRC-32 and length checked;
// one that holds an archive or another gzip file, or does not begin with a
// plain member header, is left to libarchive.
//
// A container is recognised by its first bytes, never by its name. Each disk
// image found in it is unpacked into memory, opened with OpenDiskImage and
// handed on at once, one at a time, in the order the container stores them.
//
// An archive is untrusted input, and a small one may unpack to gigabytes, so
// reading keeps to these bounds (ArchiveLimits):
//   - An image: at most kLargestImageBytes unpacked (16 + 65,535 x 512 bytes,
//     the largest ATR). An entry whose stored size is larger is refused before
//     it is read (a zip entry is then passed over without unpacking it); one
//     that grows past the bound while read (a gzip file stores no size, and a
//     stored size may lie) is abandoned there. Either is reported as too
//     large, and the archive goes on.
//   - An archive: the bytes unpacked only to be passed over (entries that are
//     no images, refused entries, and whatever a solid 7z or a zip compressed
//     as a whole with gzip makes libarchive unpack to go past an entry) count
//     against 256 MiB, nested containers included; the images searched and
//     the containers opened do not count, so a zip of any number of images is
//     read whole. Past that bound, and past 1,000,000 entries, the archive
//     ends there, reported as too large, with the images found so far kept.
//   - Nesting: a zip, 7z or gzip file inside a zip or 7z archive is read into
//     memory (at most 64 MiB) and opened from there, one level deep; a gzip
//     file (an .ATZ or .ATR.GZ) inside that one is opened too. A container
//     deeper than that is named among the unreadable images.
//   - Memory: every buffer takes its room from the search's memory budget
//     (MemoryBudget) before it is allocated, and waits there while the other
//     readers hold too much; a buffer is never larger than its bound. When
//     there is no room (or the system has no memory), the entry is named
//     "not enough memory" and the archive goes on.
//
// Members that are no disk images by the way they are made are passed over
// without a word: everything below a "__MACOSX" folder and AppleDouble files
// ("._NAME", macOS's resource forks). A leading "./" of a member's path is not
// shown.
//
// Damage: a fatal error ends the archive, keeping what was found, and names
// the entry being read (or the archive) as damaged; an image cut short by it
// is searched as far as libarchive handed out its bytes. In a gzip file read
// with zlib, the same holds for a member that does not decode or is cut short
// (the image keeps the whole 64 KiB pieces inflated before the fault, as
// libarchive hands them out), and a member whose CRC-32 or length does not
// match its trailer names the image damaged with every byte inflated kept;
// nothing after that member is read. A gzip file that gives no byte at all is
// named damaged. Bytes after the last member that begin no member header are
// passed over. An encrypted entry or
// one packed with a method libarchive lacks is named with that reason, and the
// archive goes on.
//
// Parallel zip: the members of the outermost zip archive are inflated on
// several threads (ArchiveLimits::zip_threads), the reading one and helpers
// with libarchive handles of their own that read their turn of the members
// ahead (see ZipReadAhead). The items are still
// handed on in the archive's order, and every bound, report and check is the
// one above: the helper only inflates members that are disk images by their
// name, into room counted in the memory budget as the reading thread's, and
// only while the budget has room for the largest image besides; anything it could
// not read whole is read by the reading thread as before. When no helper
// thread can be started (or the address space is short), the reading thread
// reads every member itself.
//
// Entry names are labels only: they are shown after the container's name and
// "/" (GAMES.ZIP/ACTION/ZAXXON.ATR) as the archive stores them, and are
// never joined to a path on this computer: nothing is ever unpacked to disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/image/memory_budget.h"
#include "core/image/opened_image.h"

namespace brenvik {

struct ArchiveLimits {
  std::int64_t max_image_bytes = kLargestImageBytes;
  // A container nested in an archive, read into memory to be opened.
  std::int64_t max_container_bytes = std::int64_t{64} << 20;
  // Bytes unpacked only to pass over entries, nested containers included.
  std::int64_t max_skipped_bytes = std::int64_t{256} << 20;
  // Entry headers, nested containers included.
  std::int64_t max_entries = 1000000;
  // Containers opened inside the outermost one; a gzip file may lie one
  // level deeper still.
  int max_depth = 1;
  // Threads that inflate the members of the outermost zip archive: the
  // reading thread and zip_threads - 1 helpers; 1, the reading thread alone.
  // Two: on two cores a third thread makes a zip of 1,000 images no faster
  // (0.35 s -> 0.38-0.42 s); it helps only where more cores are free
  // (0.35 s -> 0.27 s).
  int zip_threads = 2;
};

// One disk image of a container, or one problem with it.
struct ArchiveItem {
  // Where the image lies inside the container: "ACTION/ZAXXON.ATR", or
  // "INNER.ZIP/ZAXXON.ATR" for one in a nested archive. Empty for the image a
  // gzip file holds and for a problem with the container itself: both are
  // shown under the container's own name.
  std::string inner_path;
  // The opened disk; or no disk and the ERRMSG entry of the problem (0 for an
  // entry that is no image the search reads); or an I/O error of the file.
  OpenedImage image;
};

using ArchiveItemSink = std::function<void(ArchiveItem item)>;

struct ArchiveReadSummary {
  std::int64_t entries = 0;         // entry headers read, nested ones included
  std::int64_t bytes_unpacked = 0;  // bytes libarchive handed out, all counted
  std::int64_t bytes_skipped = 0;   // of those, the ones unpacked only to pass entries over
  std::int64_t members_read_ahead = 0;  // zip members inflated by the helper thread
};

// True when HEAD, the first bytes of a file, begins like a gzip, zip or 7z file.
bool LooksLikeContainer(const std::vector<unsigned char>& head);

// Reads the container SOURCE (a file for which LooksLikeContainer holds),
// named NAME, and hands each disk image in it to SINK in the container's
// order. STOP, when set, ends the reading early, within one piece of the
// file. MEMORY, when given, is the budget all buffers take their room from.
// A lack of memory names the entry (or the container) "not enough memory";
// no exception leaves but one thrown by SINK.
ArchiveReadSummary ReadContainer(ByteSource& source, const std::string& name,
                                 const ArchiveItemSink& sink,
                                 const std::atomic<bool>* stop = nullptr,
                                 const ArchiveLimits& limits = ArchiveLimits(),
                                 MemoryBudget* memory = nullptr);

}  // namespace brenvik
