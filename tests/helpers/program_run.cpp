#include "tests/helpers/program_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace brenvik::testing {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

Outcome Run(const std::string& command_line, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "out";
  const std::filesystem::path err = scratch / "err";
  const std::string command =
      command_line + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  return outcome;
}

Outcome RunIn(const std::filesystem::path& work, const std::string& command_line,
              const std::filesystem::path& scratch) {
  return Run("cd " + Quote(work.string()) + " && " + command_line, scratch);
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace brenvik::testing
