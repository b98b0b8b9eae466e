#include "app/image_tool_texts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/search/problem_messages.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"
#include "lang/language_tables.h"

namespace brenvik {

const char* KindText(const DirectoryEntry& entry) { return entry.is_directory ? "dir" : "file"; }

std::string SizeText(const DirectoryEntry& entry) {
  std::string text = std::to_string(entry.size);
  switch (entry.size_unit) {
    case SizeUnit::kBytes: return text + (entry.size == 1 ? " byte" : " bytes");
    case SizeUnit::kSectors: return text + (entry.size == 1 ? " sector" : " sectors");
    case SizeUnit::kBlocks: return text + (entry.size == 1 ? " cluster" : " clusters");
  }
  return text;
}

std::string ProblemText(const ImageRecord& record) {
  Language english;
  english.INITSPRACHEN();
  english.SetSPRACHE("en");
  english.SPRACHEWAEHLEN();
  if (record.grade == ImageGrade::kIoError) {
    return record.io_code == io_code::kNotAFile
               ? english.Text(TextTable::ERRMSG, kNotAFileMessage)
               : IoErrorText(record.io_code);
  }
  const int message = ProblemDescription(record.problem);
  switch (record.grade) {
    case ImageGrade::kSearched:
      return message != 0 ? english.Text(TextTable::ERRMSG, message) : std::string();
    case ImageGrade::kPartlySearched:
      return english.Text(TextTable::ERRMSG, message != 0 ? message : ProblemMessage(ImageProblem::kDamaged));
    case ImageGrade::kNotSearchable:
      return "no file system that Brenvik reads";
    case ImageGrade::kRejected:
      return message != 0 ? english.Text(TextTable::ERRMSG, message)
                          : "not a disk image that Brenvik reads";
    case ImageGrade::kIoError:
      break;
  }
  return std::string();
}

std::string MissingImageText(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(PathFromBytes(path), error) ? "is a folder, not an image"
                                                                   : "no such file";
}

void PrintProblem(const std::string& subject, const std::string& message) {
  const std::string line = ShownName(subject) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool PrintLookupProblem(const std::string& image_path, const std::string& typed,
                        const std::vector<DirectoryEntry>& entries, const EntryLookup& lookup) {
  if (lookup.same_path_count > 1) {
    PrintProblem(image_path, typed + ": " + std::to_string(lookup.same_path_count) +
                                 " entries have this path in another letter case; name one as"
                                 " brenvik-ls shows it");
    return true;
  }
  if (!lookup.found) {
    PrintProblem(image_path, "no file " + typed + " in the image");
    return true;
  }
  if (entries[lookup.index].is_directory) {
    PrintProblem(image_path, typed + " is a directory");
    return true;
  }
  return false;
}

}  // namespace brenvik
