// brenvik-cat: one Atari file of a disk image as a view in UTF-8: a BASIC
// listing, a text, the segments of a binary load file or a hex dump.
#include <cstdio>
#include <string>
#include <vector>

#include "app/image_tool_texts.h"
#include "app/named_image.h"
#include "core/search/entry_lookup.h"
#include "core/views/file_views.h"

namespace {

using namespace brenvik;

const char kHelp[] =
    "Usage: brenvik-cat IMAGE ATARIPATH [--as text|basic|binary|hex]\n"
    "\n"
    "Prints one Atari file of a disk image as a view, in UTF-8. ATARIPATH names\n"
    "the file as brenvik-ls shows it (DOS/ULTD.SYS). IMAGE is a disk image, a\n"
    "gzip-compressed image, or one image inside a zip or 7z archive named\n"
    "ARCHIVE/inner/path.\n"
    "\n"
    "Views:\n"
    "  basic   a tokenized Atari BASIC or Turbo-BASIC XL program as its listing,\n"
    "          line by line as LIST prints it\n"
    "  text    ATASCII text: $9B ends a line, characters as the Atari shows them\n"
    "          (graphics characters as Unicode block and box-drawing characters,\n"
    "          inverse video dropped)\n"
    "  binary  a binary load file as its segments: start, end, length, and the\n"
    "          RUN and INIT addresses\n"
    "  hex     a hex dump with an ATASCII column\n"
    "Without --as the view is told from the bytes, in that order; the hex dump\n"
    "takes anything.\n"
    "\n"
    "A damaged or ill-formed file is shown as far as it goes, and a message on\n"
    "standard error says where it stopped. A path that begins with \"-\" is\n"
    "passed after \"--\".\n"
    "\n"
    "Exit status: 0 when the file was shown whole; 1 when the image or the path\n"
    "is not found, or the file is damaged or did not hold all the view expects;\n"
    "2 for wrong arguments.\n";

int Usage() {
  std::fputs("Usage: brenvik-cat IMAGE ATARIPATH [--as text|basic|binary|hex] (see --help)\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  const FileView* chosen = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argument == "--as") {
      if (i + 1 >= argc) return Usage();
      chosen = FindFileView(argv[++i]);
      if (chosen == nullptr) return Usage();
    } else if (argument == "--") {
      for (++i; i < argc; ++i) arguments.emplace_back(argv[i]);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Usage();
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.size() != 2) return Usage();
  const std::string& image_path = arguments[0];
  const std::string& atari_path = arguments[1];

  const std::unique_ptr<OpenImage> image = OpenNamedImage(image_path);
  if (image == nullptr) return 1;
  const std::vector<DirectoryEntry>& entries = image->record.entries;
  const EntryLookup lookup = FindEntryByPath(entries, atari_path);
  if (PrintLookupProblem(image_path, atari_path, entries, lookup)) return 1;
  const FileData data = image->ReadFile(lookup.index);
  const FileView& view = chosen != nullptr ? *chosen : ChooseFileView(data.bytes);
  const RenderedView shown = view.render(data.bytes);
  std::fwrite(shown.text.data(), 1, shown.text.size(), stdout);
  if (std::fflush(stdout) != 0) {
    PrintProblem(image_path, "the view could not be written to standard output");
    return 1;
  }
  bool whole = true;
  if (data.damaged) {
    PrintProblem(image_path, atari_path + ": file damaged; shown are the " +
                                 std::to_string(data.bytes.size()) + " bytes up to the break");
    whole = false;
  }
  if (!shown.note.empty()) {
    PrintProblem(image_path, atari_path + ": " + shown.note);
    whole = false;
  }
  return whole ? 0 : 1;
}
