// The hits of one search, kept compact: a row per hit holds indexes into data
// that the hits of one image, folder or directory share, and the entry's name
// as stored. Shown texts are made from it when they are asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/fs/file_system.h"
#include "core/search/image_record.h"

namespace brenvik {

// An image that holds hits.
struct HitImage {
  std::uint32_t folder = 0;  // index into HitStore::folders
  std::string file_name;     // the image file's name in its folder (raw bytes)
  std::string member;        // the path inside a zip or 7z file; empty otherwise
  const char* format = "";
  const FileSystem* file_system = nullptr;
  // Its hits come from the collection index and are not checked yet.
  bool from_index = false;
  // Its hits from the index have given way to those of the search's check.
  bool superseded = false;
  std::string file_system_name{};  // as FileSystemText names it
};

// One hit: an entry of an image.
struct HitRow {
  std::uint32_t image;      // index into HitStore::images
  std::uint32_t entry;      // index among the image's entries, for ReadFile
  std::uint32_t directory;  // index into HitStore::directories; 0 for the root
  std::uint32_t size;       // as the file system records it
  // Which entry of its name in its directory it is (1 for the first), for
  // the path that names it alone ("DOS.SYS#2", see UniqueEntryPaths).
  std::uint32_t number;
  char raw_name[11];        // the name field as stored
  std::uint8_t kind;        // the size unit, kDirectoryBit and kDamagedBit
  static constexpr std::uint8_t kUnitBits = 0x03;
  static constexpr std::uint8_t kDirectoryBit = 0x04;
  // Set once the file was read and its chain or map broke.
  static constexpr std::uint8_t kDamagedBit = 0x08;

  SizeUnit unit() const { return static_cast<SizeUnit>(kind & kUnitBits); }
  bool is_directory() const { return (kind & kDirectoryBit) != 0; }
  bool damaged() const { return (kind & kDamagedBit) != 0; }
};

// An image that was not searched or not read completely, or whose search
// showed a message.
struct ProblemImage {
  std::uint32_t folder = 0;  // index into HitStore::folders
  std::string name;          // FILE or ARCHIVE/inner/path, as the lists name it
  ImageGrade grade = ImageGrade::kRejected;
  ImageProblem problem = ImageProblem::kNone;
  int io_code = 0;
  bool has_format = false;  // some image format took the file
};

struct HitStore {
  // The folder the search started in (raw bytes ending in the separator).
  std::string base;
  // Folders relative to BASE, ending in the separator; "" for BASE itself.
  std::vector<std::string> folders;
  // In-image directory paths, "/"-separated ("DOS/UTIL") as UniqueEntryPaths
  // shows them; entry 0 is the root.
  std::vector<std::string> directories{std::string()};
  std::vector<HitImage> images;
  // In blocks rather than one array: millions of rows then grow without a
  // copy of them all, and without room kept for as many again.
  std::deque<HitRow> rows;
  std::vector<ProblemImage> problems;
  // The image files the search has checked while it corrects an answer
  // from the index, each as CheckedImageKey makes it; Append leaves them.
  std::vector<std::string> checked;
  // The image files whose hits the check found as the answer showed them
  // (the file unchanged since the index kept it): the answer's rows stay and
  // count as checked, in the order found at their place among this batch's
  // rows. Append leaves them too.
  struct Confirmed {
    std::string key;              // as CheckedImageKey makes it
    std::size_t rows_before = 0;  // the batch's rows that come before its rows
  };
  std::vector<Confirmed> confirmed;

  // Moves the hits and problems of BATCH (a store of its own, filled after
  // this one) to the end of this store; BATCH's base is not looked at.
  void Append(HitStore&& batch);
  bool empty() const {
    return rows.empty() && problems.empty() && checked.empty() && confirmed.empty();
  }
};

// How an image file is named among the checked ones: its folder (relative
// to the base) and its file name.
std::string CheckedImageKey(const std::string& folder, const std::string& file_name);

// The shown forms of a hit's parts (control bytes of names escaped).
std::string ShownFolderLine(const HitStore& store, std::uint32_t folder);  // ".../SUB/"
std::string ImageName(const HitImage& image);  // FILE or ARCHIVE/inner/path, raw bytes
std::string RowName(const HitRow& row);        // "NAME.EXT", "SUB>"
// The entry's path inside its image as UniqueEntryPaths shows it:
// "DOS/UTIL/COPY.COM", "DOS.SYS#2".
std::string RowAtariPath(const HitStore& store, const HitRow& row);
// The last part of that path: "COPY.COM", "DOS.SYS#2".
std::string RowPathComponent(const HitRow& row);
// The image file on this computer, raw bytes.
std::string ImageFilePath(const HitStore& store, const HitImage& image);
// The PC path of the image, through an archive to its member when it is one.
std::string ImagePcPath(const HitStore& store, const HitImage& image);
// The path of a problem image relative to the base folder: "SUB/GAMES.ZIP/x.atr".
std::string ProblemPath(const HitStore& store, const ProblemImage& problem);

}  // namespace brenvik
