// brenvik-ls: every entry of disk images, one line each.
#include <cstdio>
#include <string>
#include <vector>

#include "app/image_tool_texts.h"
#include "core/search/entry_lookup.h"
#include "core/search/image_access.h"
#include "core/text/shown_name.h"

namespace {

using namespace brenvik;

const char kHelp[] =
    "Usage: brenvik-ls IMAGE...\n"
    "\n"
    "Lists every entry of each disk image: its kind (file or dir), the size the\n"
    "file system records (bytes, sectors or clusters, as the disk keeps it) and\n"
    "its path inside the image, directories and file separated by \"/\"\n"
    "(DOS/ULTD.SYS). A last line names the image, its format and its file\n"
    "system as precisely as the disk tells (DOS 2.0S, DOS 2.5, MyDOS,\n"
    "SpartaDOS 2.x/3.x \"VOLUME\", SpartaDOS X, ...; DOS 2 or SpartaDOS where\n"
    "it does not). IMAGE is an ATR, XFD, DCM, ATX or PRO image, a gzip-compressed\n"
    "image, or a zip or 7z archive, whose images are all listed; one image\n"
    "inside an archive is named ARCHIVE/inner/path, as the search report names it.\n"
    "Names are printed with control characters escaped, as brenvik-find does.\n"
    "\n"
    "Every path names one entry alone, as brenvik-get takes it: a name met\n"
    "again in its directory is numbered from its second entry on (DOS.SYS,\n"
    "DOS.SYS#2), an Atari name's own \"/\" is shown as \\x2F (A\\x2FB.TXT), and\n"
    "its own \"#\" as \\x23 where only digits follow it (A\\x231.TXT).\n"
    "\n"
    "An IMAGE whose name begins with \"-\" follows \"--\" or is written with a\n"
    "leading \"./\" (brenvik-ls ./-GAMES.ATR).\n"
    "\n"
    "Messages go to standard error as \"IMAGE: message\". Exit status: 0 when\n"
    "every image was listed whole; 1 when an image is damaged, unreadable or\n"
    "holds no file system Brenvik reads; 2 for wrong arguments.\n";

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

std::string PaddedLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Lists one image; false when it could not be listed whole.
bool ListImage(const OpenImage& image) {
  const ImageRecord& record = image.record;
  const std::vector<std::string> paths = UniqueEntryPaths(record.entries);
  for (std::size_t i = 0; i < record.entries.size(); ++i) {
    const DirectoryEntry& entry = record.entries[i];
    std::string line = KindText(entry);
    line.resize(5, ' ');
    line += PaddedLeft(SizeText(entry), 16) + "  " + paths[i];
    PrintLine(line);
  }
  std::string summary = ShownName(record.name) + ":";
  summary += record.format[0] != '\0' ? std::string(" ") + record.format : " no image";
  if (record.file_system != nullptr) summary += ", " + FileSystemText(record);
  PrintLine(summary);
  const std::string problem = ProblemText(record);
  if (!problem.empty()) PrintProblem(record.name, problem);
  return problem.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argument == "--") {
      for (++i; i < argc; ++i) paths.emplace_back(argv[i]);
    } else if (!argument.empty() && argument[0] == '-') {
      std::fputs("Usage: brenvik-ls IMAGE... (see --help)\n", stderr);
      return 2;
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.empty()) {
    std::fputs("Usage: brenvik-ls IMAGE... (see --help)\n", stderr);
    return 2;
  }
  bool all_whole = true;
  bool first = true;
  for (const std::string& path : paths) {
    std::vector<OpenImage> images;
    std::string file_path;
    std::string member;
    if (!SplitImagePath(path, file_path, member)) {
      PrintProblem(path, MissingImageText(path));
      all_whole = false;
      continue;
    }
    if (member.empty()) {
      images = OpenImagesOfFile(file_path);
    } else if (auto image = OpenImageMember(file_path, member)) {
      images.push_back(std::move(*image));
    } else {
      PrintProblem(path, "no such image in the archive");
      all_whole = false;
      continue;
    }
    for (const OpenImage& image : images) {
      if (!first) PrintLine("");
      first = false;
      if (!ListImage(image)) all_whole = false;
    }
  }
  if (std::fflush(stdout) != 0) return 1;
  return all_whole ? 0 : 1;
}
