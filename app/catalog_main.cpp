// brenvik-catalog: every entry of every image of a collection, as CSV.
#include <cstdio>
#include <string>

#include "app/collection_tool.h"
#include "core/index/catalog.h"

namespace {

using namespace brenvik;

const char kProgram[] = "brenvik-catalog";

const char kHelp[] =
    "Usage: brenvik-catalog [--no-index] FOLDER > CATALOG.csv\n"
    "\n"
    "Writes a catalogue of the disk images of FOLDER and all folders below it\n"
    "(the images brenvik-find searches, those inside archives included) to\n"
    "standard output as CSV: UTF-8, comma-separated, fields quoted where they\n"
    "hold a comma or a quote, a header row, then one row per directory entry\n"
    "of every image in the order brenvik-find meets them. The columns:\n"
    "\n"
    "  image path             the image file's whole path\n"
    "  member path            the image's path inside a zip or 7z archive, or empty\n"
    "  path inside the image  the directories above the entry, \"/\"-separated,\n"
    "                         empty in the root directory\n"
    "  name                   NAME.EXT (NAME when there is no extension);\n"
    "                         a name met again in its directory is numbered\n"
    "                         from its second entry on (DOS.SYS#2), an Atari\n"
    "                         name's own \"/\" shows as \\x2F, its \"#\" before\n"
    "                         digits as \\x23, as brenvik-ls shows them\n"
    "  kind                   file or dir\n"
    "  size, size unit        as the file system records it: bytes (SpartaDOS,\n"
    "                         BW-DOS, SDX, DOS XE), sectors (DOS 1, 2, MyDOS,\n"
    "                         LiteDOS) or blocks of 1 KiB (DOS 3)\n"
    "  file system            as precisely as the disk tells: DOS 1, DOS 2.0S,\n"
    "                         DOS 2.0D, DOS 2.5, MyDOS, DOS 2 (the family),\n"
    "                         SpartaDOS 1.x, 2.x/3.x or X (with the volume\n"
    "                         name in quotes), DOS 3, LiteDOS or DOS XE\n"
    "  format                 ATR, XFD, DCM, ATX or PRO\n"
    "  content hash           the SHA-1 digest of the file's content; empty for a\n"
    "                         directory and a file whose chain is broken\n"
    "\n"
    "Path inside the image and name together give the path brenvik-get takes.\n"
    "A cell that begins with \"=\", \"+\", \"-\", \"@\", a tab or a carriage return\n"
    "gets a leading apostrophe (\"'--------.---\"), so that no spreadsheet runs\n"
    "it as a formula.\n"
    "Control characters and bytes that are no UTF-8 in PC names are escaped as\n"
    "brenvik-find shows them (\\n, \\xHH). Images without a file system Brenvik\n"
    "reads have no rows.\n"
    "\n"
    "The catalogue comes from the index: the images that changed since the last\n"
    "search are read first, as brenvik-find reads them. --no-index (or an index\n"
    "that cannot be used) reads every image into an index of this run only.\n"
    "\n"
    "A FOLDER that begins with \"-\" follows \"--\" (the options come first\n"
    "then), or is written with a leading \"./\" or as its whole path from \"/\".\n"
    "\n"
    "Messages about images go to standard error as \"IMAGE: message\". Exit\n"
    "status: 0 after writing, 1 when no index could be made or the catalogue\n"
    "could not be written, 2 for wrong arguments or a folder that cannot be read.\n";

}  // namespace

int main(int argc, char** argv) {
  CollectionArguments arguments;
  const int status = ReadCollectionArguments(argc, argv, kProgram, kHelp, arguments);
  if (status >= 0) return status;
  TemporaryIndex temporary;
  IndexOptions index;
  if (!UpToDateIndex(arguments, kProgram, temporary, &index)) return 1;
  bool written = true;
  std::string notice;
  if (!WriteCatalog(index, arguments.folder,
                    [&written](const std::string& line) {
                      written = written && PrintOutputLine(line);
                    },
                    &notice)) {
    PrintNotice(kProgram, notice);
    return 1;
  }
  if (!written || std::fflush(stdout) != 0) {
    PrintNotice(kProgram, "the catalogue could not be written");
    return 1;
  }
  return 0;
}
