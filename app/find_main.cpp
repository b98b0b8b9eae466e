// brenvik-find: one search from the command line, the report on standard output.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/index/cached_answer.h"
#include "core/index/indexed_search.h"
#include "core/search/report_lines.h"
#include "core/image/memory_budget.h"
#include "core/search/folder_search.h"
#include "core/search/search_text.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace brenvik;

const char kHelp[] =
    "Usage: brenvik-find [--lang de|en] [--cached | --no-index] FOLDER SEARCHTEXT\n"
    "\n"
    "Searches every ATR, XFD, DCM, ATX and PRO disk image in FOLDER and in all\n"
    "folders below it for Atari files whose name matches SEARCHTEXT, and prints\n"
    "the search report. Images compressed with gzip (.atr.gz, .atz, .xfd.gz,\n"
    ".xfz) and the images inside zip and 7z archives are searched too, named\n"
    "ARCHIVE.ZIP/path/IMAGE.ATR.\n"
    "\n"
    "SEARCHTEXT is an Atari name in 8.3 form, NAME.EXT, in which * stands for any\n"
    "characters: DOS.SYS, *.COM, D*.*, *OS.*. It is checked and completed as the\n"
    "search dialog of the desktop program does: blanks are removed, letters are\n"
    "upper-cased, a text without extension gets .* (\"dos\" searches DOS.*), and\n"
    "doubled dots or stars within the first 12 characters are reduced. A text\n"
    "holding \"?\" or beginning with \".\" is refused.\n"
    "\n"
    "The report lists the search text, the number of explored images and of hits,\n"
    "the base folder, then per folder with hits an empty line, the folder line\n"
    "(.../SUBFOLDER/) and one line per hit: image name, \":\", the path inside the\n"
    "image (sub-directories end in \">\") and the Atari name. Then come the images\n"
    "skipped because their disk holds no file system Brenvik reads (DOS 1, 2, 2.5,\n"
    "MyDOS, SpartaDOS, BW-DOS, SpartaDOS X, DOS 3, LiteDOS, DOS XE), and the images\n"
    "that could not be read. File names are printed as their raw bytes, except\n"
    "that control characters are shown escaped (\\n, \\r, \\t, \\xHH; a backslash\n"
    "that would read as the start of such an escape is doubled), so that every\n"
    "name stays on its line.\n"
    "\n"
    "Options:\n"
    "  --lang de|en  language of the report and the messages (default en)\n"
    "  --cached      print the answer the index holds, without looking at any\n"
    "                image: instant, but possibly out of date (images changed,\n"
    "                added or removed since the last search of their folder are\n"
    "                not seen; a folder never searched gives no hits)\n"
    "  --no-index    search without the index: neither read nor update it\n"
    "  --help        show this text\n"
    "\n"
    "A FOLDER or SEARCHTEXT that begins with \"-\" follows \"--\" (the options\n"
    "come first then), or a folder is written with a leading \"./\" or as its\n"
    "whole path from \"/\": brenvik-find -- -GAMES DOS.SYS, brenvik-find ./-GAMES DOS.SYS.\n"
    "\n"
    "The index: every search keeps what it read of each image (its directory,\n"
    "and a SHA-1 digest of every file and disk, never a file's contents) in\n"
    "$XDG_CACHE_HOME/brenvik/index.sqlite, or ~/.cache/brenvik/index.sqlite when\n"
    "XDG_CACHE_HOME is not set. The next search looks at each image file's size,\n"
    "times, device and inode and reads only those that changed: the report is\n"
    "the same as without the index. When the index cannot be used (a folder that\n"
    "cannot be written, a full disk, another program holding it too long) the\n"
    "search runs without it and one line on standard error says so; a damaged\n"
    "index file is renamed to index.sqlite.damaged and made anew. Deleting the\n"
    "file is always safe.\n"
    "\n"
    "Every message the desktop program would show in a box during the search is\n"
    "printed on standard error as one line: the image's path, \": \", the message.\n"
    "A message about FOLDER itself has the same form.\n"
    "Images are only read, never changed; the only file written is the index.\n"
    "\n"
    "Exit status: 0 after a search, whatever it found; 2 when FOLDER is not a\n"
    "folder or cannot be read (not checked with --cached), SEARCHTEXT is refused\n"
    "or the arguments are wrong; 1 when the report could not be written, or the\n"
    "system left the search no memory to go on with; 128 plus the signal's number\n"
    "when SIGINT or SIGTERM stops the search (no report then). An image the\n"
    "system has no memory for is named \"not enough memory\" and the search goes on.\n";

// Messages become lines on standard error.
class ConsoleMessages : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override {
    std::string line = image_path + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};


// Set by SIGINT or SIGTERM; the search watches it and stops its readers.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};

extern "C" void RequestStop(int signal_number) {
  stop_signal.store(signal_number);
  stop_requested.store(true);
}

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed pipe becomes a failed write, which ends the report.
  signal(SIGPIPE, SIG_IGN);
}

int Usage() {
  std::fputs("Usage: brenvik-find [--lang de|en] [--cached | --no-index] FOLDER SEARCHTEXT"
             " (see --help)\n",
             stderr);
  return 2;
}

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

int RunFind(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__) && !defined(BRENVIK_JEMALLOC)
  // On the C library's allocator (the sanitizer builds): the readers' image
  // data is mapped outside the allocator (see ImageBuffer); an arena for each
  // of them would only reserve address space (64 MiB each), which under a
  // limit (ulimit -v) the images need.
  mallopt(M_ARENA_MAX, 2);
#endif
  // No text of a library's exception ever reaches the terminal: should the
  // system leave the search no memory (or thread) to go on with even after
  // the images concerned were named, it ends with a line of its own.
  try {
    return RunFind(argc, argv);
  } catch (const std::bad_alloc&) {
    PrintLine("brenvik-find: not enough memory to go on with the search");
  } catch (...) {
    PrintLine("brenvik-find: the system did not let the search go on");
  }
  return 1;
}

namespace {

int RunFind(int argc, char** argv) {
  std::string language_code = "en";
  bool cached = false;
  bool no_index = false;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argument == "--lang") {
      if (i + 1 >= argc) return Usage();
      language_code = argv[++i];
      if (language_code != "de" && language_code != "en") return Usage();
    } else if (argument == "--cached") {
      cached = true;
    } else if (argument == "--no-index") {
      no_index = true;
    } else if (argument == "--") {
      for (++i; i < argc; ++i) arguments.emplace_back(argv[i]);
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.size() != 2 || (cached && no_index)) return Usage();

  Language language;
  language.INITSPRACHEN();
  language.SetSPRACHE(language_code);
  language.SPRACHEWAEHLEN();

  // A folder that cannot be opened or read is as good as none: the search
  // would find nothing and say nothing. The index answers without it.
  std::error_code error;
  const fs::path folder = PathFromBytes(arguments[0]);
  if (!cached) {
    int open_error = 0;
    const auto handle = FolderHandle::Open(arguments[0], &open_error);
    if (!fs::is_directory(folder, error) || handle == nullptr || !handle->Readable()) {
      PrintLine(ShownName(arguments[0]) + ": " + language.Text(TextTable::H_MSG, 3));
      return 2;
    }
  }

  // The search text as the dialog would take it when pasted and Find pressed.
  const SearchInputCheck check = EditFindChange(arguments[1]);
  if (!check.errors.empty()) {
    PrintLine(language.Text(TextTable::F_MSG, check.errors.front()));
    return 2;
  }
  if (!check.find_enabled) {
    PrintLine(language.Text(TextTable::F_MSG, 2));
    return 2;
  }
  const std::string SUCHTEXT = SUCHTXT(CompleteSearchText(check.text));
  const std::string WORK_DIR =
      WithTrailingSeparator(BytesFromPath(fs::absolute(folder, error).lexically_normal()));

  InstallStopHandlers();
  ConsoleMessages messages;
  const IndexOptions index;
  std::string notice;
  FolderSearchResult found;
  MemoryBudget memory;
  if (cached) {
    found = CachedSearch(WORK_DIR, SUCHTEXT, language, messages, index, &notice);
  } else if (no_index) {
    found = SearchFolder(WORK_DIR, SUCHTEXT, language, messages, &stop_requested,
                         ReaderPool::kDefaultThreads, {}, &memory);
  } else {
    IndexUse use;
    found = SearchFolderWithIndex(WORK_DIR, SUCHTEXT, language, messages, index, &use,
                                  &stop_requested, ReaderPool::kDefaultThreads, &memory);
    notice = use.notice;
  }
  if (!notice.empty()) PrintLine("brenvik-find: " + ShownName(notice));
  if (stop_requested.load()) return 128 + stop_signal.load();

  // The report is written as it is formed; a large one is never copied whole.
  // The first failed write (a full disk) ends the writing and the run fails.
  // Lines are gathered into pieces of about 64 KiB, each written with one
  // call: a report of half a million lines is then a few hundred writes.
  int write_error = 0;
  std::string piece;
  constexpr std::size_t kPieceBytes = 64 * 1024;
  piece.reserve(kPieceBytes + 256);
  const auto write_piece = [&write_error, &piece] {
    if (write_error == 0 && !piece.empty()) {
      errno = 0;
      if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
        write_error = errno != 0 ? errno : EIO;
      }
    }
    piece.clear();
  };
  ForEachReportLine(found.results, found.IMGCNT, found.FUND, SUCHTEXT, WORK_DIR, language,
                    [&](std::string_view line) {
                      if (write_error != 0) return;
                      piece.append(line);
                      piece.push_back('\n');
                      if (piece.size() >= kPieceBytes) write_piece();
                    });
  write_piece();
  errno = 0;
  if (std::fflush(stdout) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
  if (write_error == 0 && std::ferror(stdout)) write_error = EIO;
  if (write_error != 0) {
    PrintLine("brenvik-find: the report could not be written: " +
              std::generic_category().message(write_error));
    return 1;
  }
  return 0;
}

}  // namespace
