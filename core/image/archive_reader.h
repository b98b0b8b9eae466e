// Disk images kept in gzip files (.atr.gz, .atz, .xfd.gz, .xfz) and in zip and
// 7z archives, read with libarchive. This is the only file that sees libarchive.
//
// A container is recognised by its first bytes, never by its name. Each disk
// image found in it is unpacked into memory, opened with OpenDiskImage and
// handed on at once, one at a time, in the order the container stores them.
//
// An archive is untrusted input, and a small one may unpack to gigabytes, so
// reading keeps to these bounds (ArchiveLimits):
//   - An image: at most 64 MiB unpacked (the largest ATR holds 32 MiB of
//     sectors). An entry whose stored size is larger is refused before it is
//     read; one that grows past the bound while read (a gzip file stores no
//     size, and a stored size may lie) is abandoned there. Either is reported
//     as too large, and the archive goes on.
//   - An archive: at most 100 000 entries and 4 GiB unpacked in all, nested
//     containers included. Entries that cannot be passed over without
//     unpacking them (in 7z, zip entries without a stored size, anything in a
//     zip gzip-compressed as a whole) are read through and counted too. Past
//     either bound the archive ends there, reported as too large, with the
//     images found so far kept.
//   - Nesting: a zip, 7z or gzip file inside a zip or 7z archive is read into
//     memory (at most 64 MiB, as an image) and opened from there, one level
//     deep; a container inside that one is named among the unreadable images.
// So a reader holds at most one image and one nested container in memory.
//
// Damage: a fatal error ends the archive, keeping what was found, and names
// the entry being read (or the archive) as damaged; an image cut short by it
// is searched as far as libarchive handed out its bytes. An encrypted entry or one packed with a
// method libarchive lacks is named with that reason, and the archive goes on.
//
// Entry names are labels only: they are shown after the container's name and
// "/" (GAMES.ZIP/ACTION/ZAXXON.ATR) exactly as the archive stores them, and are
// never joined to a path on this computer: nothing is ever unpacked to disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/opened_image.h"

namespace brenvik {

struct ArchiveLimits {
  std::int64_t max_image_bytes = std::int64_t{64} << 20;
  std::int64_t max_total_bytes = std::int64_t{4} << 30;
  std::int64_t max_entries = 100000;
  int max_depth = 1;  // containers opened inside the outermost one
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
};

// True when HEAD, the first bytes of a file, begins like a gzip, zip or 7z file.
bool LooksLikeContainer(const std::vector<unsigned char>& head);

// Reads the container SOURCE (a file for which LooksLikeContainer holds),
// named NAME, and hands each disk image in it to SINK in the container's
// order. STOP, when set, ends the reading early.
ArchiveReadSummary ReadContainer(ByteSource& source, const std::string& name,
                                 const ArchiveItemSink& sink,
                                 const std::atomic<bool>* stop = nullptr,
                                 const ArchiveLimits& limits = ArchiveLimits());

}  // namespace brenvik
