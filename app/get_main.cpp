// brenvik-get: one file's bytes out of a disk image.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "app/image_tool_texts.h"
#include "core/export/signal_cleanup.h"
#include "core/export/whole_file_writer.h"
#include "core/search/entry_display.h"
#include "core/search/entry_lookup.h"
#include "core/search/image_access.h"
#include "core/text/text_helpers.h"
#include "core/views/atascii_text.h"

namespace {

using namespace brenvik;

const char kHelp[] =
    "Usage: brenvik-get IMAGE ATARIPATH [-o FILE] [--force] [--text]\n"
    "\n"
    "Writes the bytes of one Atari file of a disk image. ATARIPATH names the\n"
    "directories and the file with \"/\" between them, as brenvik-ls shows them\n"
    "(DOS/ULTD.SYS; a leading \"/\" is allowed). Every entry has a path of its\n"
    "own: a name met again in its directory is numbered from its second entry\n"
    "on (DOS.SYS, DOS.SYS#2), an Atari name's own \"/\" is written \\x2F and its\n"
    "own \"#\" before digits \\x23, as brenvik-ls shows them. The path is matched\n"
    "by its bytes first; in any letter case only when that names one entry\n"
    "alone (_HELP.R and _HELP.r are two files). IMAGE is a\n"
    "disk image, a gzip-compressed image, or one image inside a zip or 7z\n"
    "archive named ARCHIVE/inner/path, as the search report names it.\n"
    "\n"
    "The file is written to FILE, to standard output with -o -, or else to a\n"
    "file named after the Atari name in the current folder (a \"/\" or \"\\\" in\n"
    "the name becomes \"_\"; an Atari file named \"-\" goes to a file named\n"
    "\"-\"). An existing file is never replaced unless --force\n"
    "is given, and a folder, a device or a pipe not even then. The bytes go to\n"
    "a temporary file first, which then takes the file's name, so nothing\n"
    "half-written is left behind, not even when the program is ended by\n"
    "Ctrl+C (SIGINT), SIGTERM or SIGHUP.\n"
    "\n"
    "An IMAGE or ATARIPATH that begins with \"-\" follows \"--\" (the options\n"
    "come first then: brenvik-get -o out.bin -- -GAME.ATR -NAME.COM), or is\n"
    "written with a leading \"./\" (an image) or \"/\" (an Atari path). -o takes\n"
    "the argument after it as FILE, whatever it begins with (-o ./-x.bin).\n"
    "\n"
    "With --text the file is written as PC text: ATASCII's end of line ($9B)\n"
    "becomes a line end (\"\\n\"), the characters UTF-8 as the Atari shows\n"
    "them (graphics characters as Unicode block and box-drawing characters),\n"
    "inverse video dropped.\n"
    "\n"
    "Messages go to standard error. Exit status: 0 when the file was written\n"
    "whole; 1 when the image or the path is not found, the path matches\n"
    "several entries in letter case only, the file is damaged (the\n"
    "bytes up to the break are still written, and the message says so) or the\n"
    "file could not be written; 2 for wrong arguments.\n";

int Usage() {
  std::fputs("Usage: brenvik-get IMAGE ATARIPATH [-o FILE] [--force] [--text] (see --help)\n",
             stderr);
  return 2;
}

// A name for a file on this computer made from an Atari name: no folder
// separators, and never "." or "..".
std::string HostFileName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "ATARI.FILE";
  return name;
}

bool WriteToStandardOutput(const std::vector<unsigned char>& bytes) {
  // An empty file's bytes have no address, which fwrite may not be given.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  return written && std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryFilesOnSignals();
  std::vector<std::string> arguments;
  std::string output;
  bool output_given = false;
  bool force = false;
  bool as_text = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argument == "-o") {
      if (i + 1 >= argc) return Usage();
      output = argv[++i];
      output_given = true;
    } else if (argument == "--force") {
      force = true;
    } else if (argument == "--text") {
      as_text = true;
    } else if (argument == "--") {
      for (++i; i < argc; ++i) arguments.emplace_back(argv[i]);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Usage();
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.size() != 2 || (output_given && output.empty())) return Usage();
  const std::string& image_path = arguments[0];

  std::string file_path;
  std::string member;
  if (!SplitImagePath(image_path, file_path, member)) {
    PrintProblem(image_path, MissingImageText(image_path));
    return 1;
  }
  std::unique_ptr<OpenImage> image;
  if (member.empty()) {
    std::vector<OpenImage> images = OpenImagesOfFile(file_path);
    if (images.size() != 1) {
      PrintProblem(image_path, "holds several images: name one as ARCHIVE/inner/path");
      return 1;
    }
    image = std::make_unique<OpenImage>(std::move(images.front()));
  } else {
    image = OpenImageMember(file_path, member);
    if (image == nullptr) {
      PrintProblem(image_path, "no such image in the archive");
      return 1;
    }
  }
  const ImageRecord& record = image->record;
  if (image->disk == nullptr || record.file_system == nullptr) {
    PrintProblem(image_path, ProblemText(record));
    return 1;
  }

  const std::vector<DirectoryEntry>& entries = record.entries;
  const EntryLookup lookup = FindEntryByPath(entries, arguments[1]);
  if (PrintLookupProblem(image_path, arguments[1], entries, lookup)) return 1;
  const std::size_t index = lookup.index;

  FileData data = image->ReadFile(index);
  const std::size_t bytes_read = data.bytes.size();
  if (as_text) {
    const std::string text = AtasciiToUtf8Text(data.bytes);
    data.bytes.assign(text.begin(), text.end());
  }
  // Only "-o -" means standard output: a file named after an Atari file
  // called "-" is a file.
  const bool to_standard_output = output_given && output == "-";
  if (!output_given) output = HostFileName(PathComponent(entries[index]));
  if (to_standard_output) {
    if (!WriteToStandardOutput(data.bytes)) {
      PrintProblem(image_path, "the file could not be written to standard output");
      return 1;
    }
  } else {
    const int error = WriteWholeFile(output, data.bytes, force);
    if (error == EEXIST) {
      PrintProblem(output, "exists already (--force replaces it)");
      return 1;
    }
    if (error == EINVAL) {
      PrintProblem(output, "is not a regular file (--force replaces only regular files)");
      return 1;
    }
    if (error != 0) {
      PrintProblem(output, "could not be written: " + std::generic_category().message(error));
      return 1;
    }
  }
  if (data.damaged) {
    PrintProblem(image_path, arguments[1] + ": file damaged; the " + std::to_string(bytes_read) +
                                 " bytes up to the break were written");
    return 1;
  }
  return 0;
}
