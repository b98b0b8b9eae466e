// What the tests need to run one of the programs as a user does: the shell
// quoting of an argument, and the outcome of a run.
#pragma once

#include <filesystem>
#include <string>

namespace brenvik::testing {

// A program's exit status (-1 when it did not exit), standard output and error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// TEXT as one word for the shell, whatever it holds.
std::string Quote(const std::string& text);

// Runs COMMAND_LINE (a shell command line: program and arguments, quoted),
// its output kept in files of the folder SCRATCH.
Outcome Run(const std::string& command_line, const std::filesystem::path& scratch);

// The same in the folder WORK.
Outcome RunIn(const std::filesystem::path& work, const std::string& command_line,
              const std::filesystem::path& scratch);

// The whole content of the file at PATH.
std::string ReadText(const std::filesystem::path& path);

}  // namespace brenvik::testing
