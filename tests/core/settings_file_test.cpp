#include "core/settings/settings_file.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;

std::string HomeOf(const TempFolder& folder) { return folder.path().string(); }

std::string FileText(const TempFolder& folder) {
  const auto bytes = ReadFileBytes(folder.path() / "brenvik.cfg");
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const TempFolder& folder, const std::string& text) {
  folder.Write("brenvik.cfg", std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(SettingsFile, FirstStartCreatesTheFileWithDefaults) {
  TempFolder home;
  std::string work_dir = "/left/over/";
  Language language;
  const SettingsOutcome outcome = ReadSettings(HomeOf(home), work_dir, language);
  EXPECT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(work_dir, "");
  EXPECT_EQ(language.SPRACHE(), "de");
  EXPECT_EQ(FileText(home), "\r\nde\r\n");
}

struct ReadCase {
  const char* contents;
  const char* work_dir;
  const char* sprache;
};

TEST(SettingsFile, ReadsTwoLinesWithEitherLineEnd) {
  const ReadCase cases[] = {
      {"/data/atari/\r\nen\r\n", "/data/atari/", "en"},
      {"/data/atari/\nde\n", "/data/atari/", "de"},
      {"/data/atari/\r\nenglish\r\nmore\r\nlines\r\n", "/data/atari/", "en"},
      {"/a/\nDeutsch\n", "/a/", "De"},
      {"/a/\nEN", "/a/", "EN"},
      {"/only/one/line/\n", "/only/one/line/", ""},
      {"", "", ""},
      {"\r\nde\r\n", "", "de"},
  };
  for (const ReadCase& c : cases) {
    TempFolder home;
    WriteText(home, c.contents);
    std::string work_dir = "previous";
    Language language;
    language.SetSPRACHE("xx");
    const SettingsOutcome outcome = ReadSettings(HomeOf(home), work_dir, language);
    EXPECT_TRUE(outcome.ok) << c.contents;
    EXPECT_EQ(work_dir, c.work_dir) << c.contents;
    EXPECT_EQ(language.SPRACHE(), c.sprache) << c.contents;
    // An existing file is read, never rewritten.
    EXPECT_EQ(FileText(home), c.contents);
  }
}

TEST(SettingsFile, WorkDirectorySurvivesWriteAndReadUnchanged) {
  const std::string folders[] = {
      "/home/user/My Atari Disks/",
      "  /leading and trailing blanks/  ",
      "/home/user/Spiele \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F/",
      "/raw/\xFF\xFE not utf-8/",
      "",
  };
  for (const std::string& folder : folders) {
    TempFolder home;
    ASSERT_TRUE(WriteSettings(HomeOf(home), folder, "en").ok);
    EXPECT_EQ(FileText(home), folder + "\r\nen\r\n");
    std::string work_dir;
    Language language;
    ASSERT_TRUE(ReadSettings(HomeOf(home), work_dir, language).ok);
    EXPECT_EQ(work_dir, folder);
    EXPECT_EQ(language.SPRACHE(), "en");
  }
}

TEST(SettingsFile, WriteReplacesTheOldFileAndLeavesNoTemporaryFile) {
  TempFolder home;
  WriteText(home, "/old/folder/with/a/much/longer/name/\r\nde\r\nthird line\r\n");
  ASSERT_TRUE(WriteSettings(HomeOf(home), "/new/", "en").ok);
  EXPECT_EQ(FileText(home), "/new/\r\nen\r\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(SettingsFile, FailedWriteIsReportedAndKeepsTheOldFile) {
  TempFolder home;
  WriteText(home, "/kept/\r\nde\r\n");
  // A folder in the way of the temporary file makes the write fail.
  home.MakeFolder("brenvik.cfg.tmp");
  const SettingsOutcome write = WriteSettings(HomeOf(home), "/new/", "en");
  EXPECT_FALSE(write.ok);
  EXPECT_NE(write.message.find("brenvik.cfg"), std::string::npos) << write.message;
  EXPECT_EQ(FileText(home), "/kept/\r\nde\r\n");
}

TEST(SettingsFile, UnreadableFileIsReportedAndKeepsTheValues) {
  TempFolder home;
  home.MakeFolder("brenvik.cfg");
  std::string work_dir = "previous";
  Language language;
  language.SetSPRACHE("en");
  const SettingsOutcome read = ReadSettings(HomeOf(home), work_dir, language);
  EXPECT_FALSE(read.ok);
  EXPECT_FALSE(read.message.empty());
  EXPECT_EQ(work_dir, "previous");
  EXPECT_EQ(language.SPRACHE(), "en");
}

TEST(SettingsFile, FailedCreationAtFirstStartStillSetsTheDefaults) {
  TempFolder home;
  const std::string missing_home = HomeOf(home) + "/no such folder";
  std::string work_dir = "previous";
  Language language;
  const SettingsOutcome outcome = ReadSettings(missing_home, work_dir, language);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(work_dir, "");
  EXPECT_EQ(language.SPRACHE(), "de");
}

}  // namespace
}  // namespace brenvik
