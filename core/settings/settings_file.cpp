#include "core/settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/text/file_names.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace brenvik {
namespace {

constexpr char kSettingsFileName[] = "brenvik.cfg";
constexpr char kLineEnd[] = "\r\n";

SettingsOutcome Failure(int error_number, const std::string& path) {
  if (error_number == 0) error_number = EIO;
  return {false, std::generic_category().message(error_number) + "\n" + path};
}

// Reads one line without its LF or CR LF. False at the end of the file.
bool ReadLine(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::FILE* OpenForWriting(const std::string& path) {
#ifdef _WIN32
  return _wfopen(PathFromBytes(path).c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

// Writes TEXT to a new file at PATH and makes sure it reached the disk.
// Returns 0 or an errno value.
int WriteWholeFile(const std::string& path, const std::string& text) {
  errno = 0;
  std::FILE* file = OpenForWriting(path);
  if (file == nullptr) return errno;
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    error = errno;
  }
#ifndef _WIN32
  if (error == 0 && fsync(fileno(file)) != 0) error = errno;
#endif
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error == 0 ? 0 : error;
}

}  // namespace

std::string SettingsFilePath(const std::string& STAMMPFAD) {
  return STAMMPFAD + kPathSeparator + kSettingsFileName;
}

SettingsOutcome ReadSettings(const std::string& STAMMPFAD, std::string& WORK_DIR,
                             Language& language) {
  const std::string path = SettingsFilePath(STAMMPFAD);
  std::error_code exists_error;
  if (!std::filesystem::exists(PathFromBytes(path), exists_error)) {
    WORK_DIR.clear();
    language.SetSPRACHE("de");
    return WriteSettings(STAMMPFAD, WORK_DIR, language.SPRACHE());
  }

  if (std::filesystem::is_directory(PathFromBytes(path), exists_error)) {
    return Failure(EISDIR, path);
  }
  errno = 0;
  std::ifstream in(PathFromBytes(path), std::ios::binary);
  if (!in) return Failure(errno, path);
  std::string line;
  // A line that is missing reads as an empty one.
  if (!ReadLine(in, line)) line.clear();
  if (in.bad()) return Failure(errno, path);
  WORK_DIR = line;
  if (!ReadLine(in, line)) line.clear();
  if (in.bad()) return Failure(errno, path);
  language.SetSPRACHE(line);
  return {};
}

SettingsOutcome WriteSettings(const std::string& STAMMPFAD, const std::string& WORK_DIR,
                              const std::string& SPRACHE) {
  const std::string path = SettingsFilePath(STAMMPFAD);
  const std::string temporary = path + ".tmp";
  const std::string text = WORK_DIR + kLineEnd + SPRACHE.substr(0, 2) + kLineEnd;

  const int error = WriteWholeFile(temporary, text);
  if (error != 0) {
    std::error_code ignored;
    std::filesystem::remove(PathFromBytes(temporary), ignored);
    return Failure(error, path);
  }
  std::error_code rename_error;
  std::filesystem::rename(PathFromBytes(temporary), PathFromBytes(path), rename_error);
  if (rename_error) {
    std::error_code ignored;
    std::filesystem::remove(PathFromBytes(temporary), ignored);
    return {false, rename_error.message() + "\n" + path};
  }
  return {};
}

}  // namespace brenvik
