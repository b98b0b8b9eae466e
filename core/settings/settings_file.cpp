#include "core/settings/settings_file.h"

#include <algorithm>
#include <cerrno>

#include "core/settings/small_file.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"

namespace brenvik {
namespace {

constexpr char kSettingsFileName[] = "brenvik.cfg";
constexpr char kLineEnd[] = "\r\n";
// Two lines are all the file holds, and a path is far shorter than this;
// whatever a larger file holds beyond it is never looked at.
constexpr std::size_t kReadLimit = 64 * 1024;

SettingsOutcome FromProblem(const FileProblem& problem) {
  if (problem.ok()) return {};
  return {false, problem.reason + "\n" + ShownName(problem.path)};
}

// The line starting at POSITION, which is moved past the line's end: CR LF,
// LF, CR or the end of the text. A line that is missing reads as an empty one.
std::string NextLine(const std::string& text, std::size_t& position) {
  if (position >= text.size()) return std::string();
  const std::size_t end = std::min(text.find_first_of("\r\n", position), text.size());
  std::string line = text.substr(position, end - position);
  position = end;
  if (position < text.size()) {
    ++position;
    if (text[end] == '\r' && position < text.size() && text[position] == '\n') ++position;
  }
  return line;
}

}  // namespace

std::string SettingsFilePath(const std::string& STAMMPFAD) {
  return STAMMPFAD + kPathSeparator + kSettingsFileName;
}

SettingsOutcome ReadSettings(const std::string& STAMMPFAD, std::string& WORK_DIR,
                             Language& language) {
  std::string text;
  const FileProblem read = ReadFileStart(SettingsFilePath(STAMMPFAD), kReadLimit, text);
  if (read.error_number == ENOENT) {
    WORK_DIR.clear();
    language.SetSPRACHE("de");
    return WriteSettings(STAMMPFAD, WORK_DIR, language.SPRACHE());
  }
  if (!read.ok()) return FromProblem(read);
  std::size_t position = 0;
  WORK_DIR = NextLine(text, position);
  language.SetSPRACHE(NextLine(text, position));
  return {};
}

SettingsOutcome WriteSettings(const std::string& STAMMPFAD, const std::string& WORK_DIR,
                              const std::string& SPRACHE) {
  const std::string text = WORK_DIR + kLineEnd + SPRACHE.substr(0, 2) + kLineEnd;
  return FromProblem(ReplaceFileContents(SettingsFilePath(STAMMPFAD), text));
}

}  // namespace brenvik
