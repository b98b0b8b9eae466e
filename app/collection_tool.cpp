#include "app/collection_tool.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/image/memory_budget.h"
#include "core/index/indexed_search.h"
#include "core/search/error_box.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "lang/language_tables.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;

class ConsoleMessages : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override {
    const std::string line = image_path + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

int Usage(const char* program) {
  std::fprintf(stderr, "Usage: %s [--no-index] FOLDER (see --help)\n", program);
  return 2;
}

}  // namespace

void PrintNotice(const char* program, const std::string& text) {
  const std::string line = std::string(program) + ": " + ShownName(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool PrintOutputLine(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fputc('\n', stdout) != EOF;
}

int ReadCollectionArguments(int argc, char** argv, const char* program, const char* help,
                            CollectionArguments& arguments) {
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(help, stdout);
      return 0;
    }
    if (argument == "--no-index") {
      arguments.no_index = true;
    } else if (argument == "--") {
      for (++i; i < argc; ++i) folders.emplace_back(argv[i]);
    } else if (!argument.empty() && argument[0] == '-') {
      return Usage(program);
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.size() != 1) return Usage(program);
  int open_error = 0;
  std::error_code error;
  const fs::path folder = PathFromBytes(folders[0]);
  const auto handle = FolderHandle::Open(folders[0], &open_error);
  if (!fs::is_directory(folder, error) || handle == nullptr || !handle->Readable()) {
    PrintNotice(program, folders[0] + ": no folder that can be read");
    return 2;
  }
  arguments.folder =
      WithTrailingSeparator(BytesFromPath(fs::absolute(folder, error).lexically_normal()));
  return -1;
}

bool UpToDateIndex(const CollectionArguments& arguments, const char* program,
                   TemporaryIndex& temporary, IndexOptions* options) {
  Language language;
  language.INITSPRACHEN();
  language.SetSPRACHE("en");
  language.SPRACHEWAEHLEN();
  ConsoleMessages messages;
  // The images read are held within the one budget of a search.
  MemoryBudget memory;
  if (!arguments.no_index) {
    const IndexOptions users;
    IndexUse use;
    // The whole index is read after: a damaged tree could hide images, so
    // a damaged file is moved aside first (and the index made anew).
    std::string damage;
    IndexIsWhole(users, &damage);
    if (!damage.empty()) PrintNotice(program, damage);
    if (RefreshIndex(arguments.folder, language, messages, users, &use, nullptr,
                     ReaderPool::kDefaultThreads, &memory)) {
      *options = users;
      return true;
    }
    if (!use.notice.empty()) PrintNotice(program, use.notice + "; using an index of this run");
  }
  // An index of this run's own: every image is read.
  if (temporary.options().database_path.empty()) {
    PrintNotice(program, "no temporary folder for an index");
    return false;
  }
  IndexUse use;
  const bool made = RefreshIndex(arguments.folder, language, messages, temporary.options(), &use,
                                 nullptr, ReaderPool::kDefaultThreads, &memory);
  if (!use.notice.empty()) PrintNotice(program, use.notice);
  *options = temporary.options();
  return made;
}

}  // namespace brenvik
