// brenvik-extract: every file of a disk image into a folder of the PC.
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "app/image_tool_texts.h"
#include "app/named_image.h"
#include "core/export/image_extraction.h"
#include "core/export/signal_cleanup.h"
#include "core/search/entry_display.h"
#include "core/text/shown_name.h"

namespace {

using namespace brenvik;

const char kHelp[] =
    "Usage: brenvik-extract IMAGE DIR [--force] [--text]\n"
    "\n"
    "Writes every file of a disk image below the folder DIR (made when it is\n"
    "missing), the image's directories as folders, and prints one line for\n"
    "each file written: its path inside the image and the path it was written\n"
    "to. IMAGE is a disk image, a gzip-compressed image, or one image inside a\n"
    "zip or 7z archive named ARCHIVE/inner/path.\n"
    "\n"
    "Atari names become PC names by this rule: bit 7 (inverse video) cleared,\n"
    "trailing blanks dropped, NAME.EXT; every character but letters, digits\n"
    "and _ - ! # $ % & ( ) @ ^ ~ + = becomes \"_\"; a name that would begin\n"
    "with \"-\", an empty name and the Windows device names (CON, PRN, AUX,\n"
    "NUL, COM1-9, LPT1-9) get a leading \"_\"; a name repeated in one folder\n"
    "(in any letter case) is numbered NAME_2.EXT, NAME_3.EXT, ...\n"
    "\n"
    "Nothing is written outside DIR or through a link. An existing file is\n"
    "kept unless --force is given, and a folder, a link, a device or a pipe\n"
    "is never replaced. Each file goes to a temporary file first, which then\n"
    "takes its name. With --text each file is written as PC text: $9B becomes\n"
    "a line end and the characters UTF-8, as brenvik-cat's text view shows them.\n"
    "A path that begins with \"-\" is passed after \"--\".\n"
    "\n"
    "Messages go to standard error. Exit status: 0 when every file was written\n"
    "whole; 1 when the image is not found, a file is damaged (the bytes up to\n"
    "the break are still written, and a message names it) or a file could not\n"
    "be written; 2 for wrong arguments.\n";

int Usage() {
  std::fputs("Usage: brenvik-extract IMAGE DIR [--force] [--text] (see --help)\n", stderr);
  return 2;
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

std::string ErrorText(int error) {
  switch (error) {
    case EEXIST: return "exists already (--force replaces it)";
    case EISDIR: return "a folder is in the way";
    case EINVAL: return "something not a regular file is in the way (never replaced)";
    case ELOOP: return "a link is in the way (never followed)";
    default: return "could not be written: " + std::generic_category().message(error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryFilesOnSignals();
  std::vector<std::string> arguments;
  ExtractionOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argument == "--force") {
      options.overwrite = true;
    } else if (argument == "--text") {
      options.as_text = true;
    } else if (argument == "--") {
      for (++i; i < argc; ++i) arguments.emplace_back(argv[i]);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Usage();
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.size() != 2 || arguments[1].empty()) return Usage();
  const std::string& image_path = arguments[0];
  std::string folder = arguments[1];

  const std::unique_ptr<OpenImage> image = OpenNamedImage(image_path);
  if (image == nullptr) return 1;
  const ExtractionResult result = ExtractImage(*image, folder, options);
  if (result.folder_error != 0) {
    PrintProblem(folder, "could not be made or opened: " +
                             std::generic_category().message(result.folder_error));
    return 1;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  bool whole = true;
  const std::vector<DirectoryEntry>& entries = image->record.entries;
  for (const ExtractedEntry& done : result.entries) {
    const std::string atari_path = AtariPath(entries, done.entry);
    const std::string pc_path = folder + "/" + done.pc_path;
    if (done.error != 0) {
      PrintProblem(pc_path, ErrorText(done.error) + " (" + ShownName(atari_path) + ")");
      whole = false;
      continue;
    }
    if (done.is_directory) continue;
    PrintLine(ShownName(atari_path) + " -> " + ShownName(pc_path));
    if (done.damaged) {
      PrintProblem(image_path, atari_path + ": file damaged; the " + std::to_string(done.bytes) +
                                   " bytes up to the break were written");
      whole = false;
    }
  }
  // A directory that could not be read leaves files out.
  const std::string problem = ProblemText(image->record);
  if (!problem.empty()) {
    PrintProblem(image_path, problem);
    whole = false;
  }
  if (std::fflush(stdout) != 0) return 1;
  return whole ? 0 : 1;
}
