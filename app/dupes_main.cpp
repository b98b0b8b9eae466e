// brenvik-dupes: the identical disks and identical files of a collection.
#include <cstdio>
#include <string>

#include "app/collection_tool.h"
#include "core/index/duplicates.h"
#include "core/text/shown_name.h"

namespace {

using namespace brenvik;

const char kProgram[] = "brenvik-dupes";

const char kHelp[] =
    "Usage: brenvik-dupes [--no-index] FOLDER\n"
    "\n"
    "Lists the copies in the disk images of FOLDER and all folders below it\n"
    "(the images brenvik-find searches, those inside archives included):\n"
    "\n"
    "  identical disks: images whose sectors are the same, whatever their\n"
    "  container or format (an ATR and an XFD of the same disk, an image\n"
    "  and its copy in a zip archive);\n"
    "  identical files: files of the same content, whatever their name and\n"
    "  the image they are on.\n"
    "\n"
    "Each group names its copies, one a line: the image (ARCHIVE/inner/path for\n"
    "one inside an archive) and, for a file, \":\" and its path inside the image\n"
    "as brenvik-ls shows it. Groups come largest waste first (the bytes all\n"
    "copies but one take). Empty files and files whose chain is broken are left\n"
    "out. Names are printed with control characters escaped, as brenvik-find does.\n"
    "Hard links are one file: a further name of the same file (the same device\n"
    "and inode) is listed with \"(hard link)\" after the copies, and counted\n"
    "neither as a copy nor as waste.\n"
    "\n"
    "Contents are compared by their SHA-1 digests, which the index keeps: the\n"
    "images that changed since the last search are read first, as brenvik-find\n"
    "reads them. --no-index (or an index that cannot be used) reads every image\n"
    "into an index of this run only.\n"
    "\n"
    "A FOLDER that begins with \"-\" follows \"--\" (the options come first\n"
    "then), or is written with a leading \"./\" or as its whole path from \"/\".\n"
    "\n"
    "Messages about images go to standard error as \"IMAGE: message\". Exit\n"
    "status: 0 after listing, 1 when no index could be made or the list could\n"
    "not be written, 2 for wrong arguments or a folder that cannot be read.\n";

std::string Bytes(std::int64_t count) { return std::to_string(count) + " bytes"; }

// A name that is a hard link to a copy is the same file: it is named, but
// neither counted as a copy nor as waste, and the group's line says so.
std::string GroupLine(std::size_t copies, std::int64_t each, std::int64_t waste,
                      std::size_t links) {
  std::string line =
      std::to_string(copies) + " copies of " + Bytes(each) + ", " + Bytes(waste) + " to gain";
  if (links > 0) {
    line += " (" + std::to_string(links) + (links == 1 ? " further name that is a hard link"
                                                       : " further names that are hard links") +
            " to one of them, not counted)";
  }
  return line + ":";
}

bool PrintDuplicates(const Duplicates& found) {
  bool good = PrintOutputLine("Identical disks:");
  if (found.disks.empty()) good = good && PrintOutputLine("  none");
  for (const DiskCopies& group : found.disks) {
    good = good && PrintOutputLine("") &&
           PrintOutputLine(GroupLine(group.copies.size(), group.bytes, group.Waste(),
                                     group.links.size()));
    for (std::size_t i = 0; i < group.copies.size(); ++i) {
      good = good && PrintOutputLine("  " + ShownName(group.copies[i].Path()) + " (" +
                                     group.formats[i] + ")");
    }
    for (const ImagePlace& link : group.links) {
      good = good && PrintOutputLine("  " + ShownName(link.Path()) + " (hard link)");
    }
  }
  good = good && PrintOutputLine("") && PrintOutputLine("Identical files:");
  if (found.files.empty()) good = good && PrintOutputLine("  none");
  for (const FileCopies& group : found.files) {
    good = good && PrintOutputLine("") &&
           PrintOutputLine(GroupLine(group.copies.size(), group.length, group.Waste(),
                                     group.links.size()));
    for (const EntryPlace& copy : group.copies) {
      good = good && PrintOutputLine("  " + ShownName(copy.image.Path()) + ": " + copy.atari_path);
    }
    for (const EntryPlace& link : group.links) {
      good = good && PrintOutputLine("  " + ShownName(link.image.Path()) + ": " +
                                     ShownName(link.atari_path) + " (hard link)");
    }
  }
  return good && std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  CollectionArguments arguments;
  const int status = ReadCollectionArguments(argc, argv, kProgram, kHelp, arguments);
  if (status >= 0) return status;
  TemporaryIndex temporary;
  IndexOptions index;
  if (!UpToDateIndex(arguments, kProgram, temporary, &index)) return 1;
  Duplicates found;
  std::string notice;
  if (!FindDuplicates(index, arguments.folder, found, &notice)) {
    PrintNotice(kProgram, notice);
    return 1;
  }
  if (!PrintDuplicates(found)) {
    PrintNotice(kProgram, "the list could not be written");
    return 1;
  }
  return 0;
}
