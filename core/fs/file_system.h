// A file system: finds out whether it owns a disk and walks its directory tree.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/image/disk.h"

namespace brenvik {

// One directory entry as the walk hands it on.
struct DirectoryEntry {
  // The path inside the image as hit lines show it: " DIR1> DIR2>" (every level
  // a blank and the directory's display name), empty in the root, at most
  // kInImagePathLimit characters.
  std::string path;
  // The display name without blanks: "NAME.EXT", "NAME." for no extension, and
  // "NAME>" for a directory (see AtariDisplayName).
  std::string name;
  bool is_directory = false;
};

// Receives each entry in walk order: a directory's entry comes before the
// entries inside it. Returns false to stop the walk (a cancelled search).
using EntrySink = std::function<bool(const DirectoryEntry&)>;

enum class WalkResult {
  kComplete,         // every directory was read
  kDamaged,          // the root was read, some directory or map was not
  kRootUnreadable,   // not even the root directory could be read
  kStopped,          // the sink asked to stop
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A short name for messages and tests ("DOS 2", "SpartaDOS", ...).
  virtual const char* Name() const = 0;

  // True when the disk's structure checks out as this file system (more than
  // one signature byte: see each file system).
  virtual bool Detect(Disk& disk) const = 0;

  // Hands every listed entry of the disk to SINK. Bounded on any input: no
  // sector map, chain or directory is followed twice, at most kMaxDepth levels
  // below the root are entered, and the sectors read stay within the disk's size.
  virtual WalkResult Walk(Disk& disk, const EntrySink& sink) const = 0;
};

// Directories entered below the root at most.
constexpr int kMaxDepth = 15;
// Longest in-image path a hit line shows.
constexpr std::size_t kInImagePathLimit = 50;
// Entries listed from one image at most.
constexpr std::size_t kMaxEntriesPerImage = 100000;

}  // namespace brenvik
