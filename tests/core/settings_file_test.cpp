#include "core/settings/settings_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/helpers/small_file_system.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempFolder;

std::string HomeOf(const TempFolder& folder) { return folder.path().string(); }

std::string TextOf(const fs::path& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string FileText(const TempFolder& folder) { return TextOf(folder.path() / "brenvik.cfg"); }

void WriteText(const TempFolder& folder, const std::string& text) {
  folder.Write("brenvik.cfg", std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The names in FOLDER, sorted, so that a left-over temporary file shows.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the symbolic links in FOLDER, sorted.
std::vector<std::string> LinksIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_symlink()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Summary(const SettingsOutcome& outcome) {
  return outcome.ok ? "ok" : "failed: " + outcome.message;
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
  // Made from the temporary file, which only its owner may read.
  EXPECT_EQ(fs::status(home.path() / "brenvik.cfg").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

struct ReadCase {
  const char* contents;
  const char* work_dir;
  const char* sprache;
};

TEST(SettingsFile, ReadsTwoLinesWithAnyLineEnd) {
  const ReadCase cases[] = {
      {"/data/atari/\r\nen\r\n", "/data/atari/", "en"},
      {"/data/atari/\nde\n", "/data/atari/", "de"},
      {"/data/atari/\ren\r", "/data/atari/", "en"},
      {"/data/atari/\ren", "/data/atari/", "en"},
      {"/data/atari/\r\nen\r\nmore\r\n", "/data/atari/", "en"},
      {"/a/\nen\r\n", "/a/", "en"},
      {"/a/\ren\nmore\n", "/a/", "en"},
      {"/data/atari/\r\nenglish\r\nmore\r\nlines\r\n", "/data/atari/", "en"},
      {"/a/\nDeutsch\n", "/a/", "De"},
      {"/a/\nEN", "/a/", "EN"},
      {"/only/one/line/\n", "/only/one/line/", ""},
      {"/only/one/line/\r", "/only/one/line/", ""},
      {"", "", ""},
      {"\r\nde\r\n", "", "de"},
      {"\rde\r", "", "de"},
      {"\r\r\n", "", ""},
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
  EXPECT_EQ(NamesIn(home.path()), std::vector<std::string>{"brenvik.cfg"});
}

#ifndef _WIN32

// Whatever lies at the old temporary name "brenvik.cfg.tmp" is neither written
// through nor moved: the temporary file is always a new one.
TEST(SettingsFile, WriteGoesPastWhateverLiesAtTheTemporaryName) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> plant;
  };
  const Case cases[] = {
      {"symbolic link",
       [](const TempFolder& home) {
         fs::create_symlink("victim.txt", home.path() / "brenvik.cfg.tmp");
       }},
      {"hard link",
       [](const TempFolder& home) {
         fs::create_hard_link(home.path() / "victim.txt", home.path() / "brenvik.cfg.tmp");
       }},
      {"folder", [](const TempFolder& home) { home.MakeFolder("brenvik.cfg.tmp"); }},
  };
  for (const Case& c : cases) {
    TempFolder home;
    home.Write("victim.txt", {'k', 'e', 'p', 't'});
    WriteText(home, "/old/\r\nde\r\n");
    c.plant(home);
    const SettingsOutcome outcome = WriteSettings(HomeOf(home), "/new/", "en");
    EXPECT_TRUE(outcome.ok) << c.what << ": " << outcome.message;
    EXPECT_EQ(FileText(home), "/new/\r\nen\r\n") << c.what;
    EXPECT_FALSE(fs::is_symlink(home.path() / "brenvik.cfg")) << c.what;
    EXPECT_EQ(TextOf(home.path() / "victim.txt"), "kept") << c.what;
    EXPECT_EQ(NamesIn(home.path()),
              (std::vector<std::string>{"brenvik.cfg", "brenvik.cfg.tmp", "victim.txt"}))
        << c.what;
  }
}

// A settings file kept elsewhere and linked in (as dot-file managers do) stays
// linked: the file the link leads to gets the new contents.
TEST(SettingsFile, WriteThroughASymbolicLinkReplacesItsTarget) {
  struct Case {
    const char* what;
    std::function<std::string(const TempFolder& dotfiles)> link_text;
    const char* target;  // inside DOTFILES
    bool target_exists;
  };
  const Case cases[] = {
      {"absolute link",
       [](const TempFolder& dotfiles) {
         return (dotfiles.path() / "brenvik.cfg").string();
       },
       "brenvik.cfg", true},
      {"relative link",
       [](const TempFolder& dotfiles) {
         return (fs::path("..") / dotfiles.path().filename() / "brenvik.cfg").string();
       },
       "brenvik.cfg", true},
      {"link to a link",
       [](const TempFolder& dotfiles) {
         fs::create_symlink("real.cfg", dotfiles.path() / "brenvik.cfg");
         return (dotfiles.path() / "brenvik.cfg").string();
       },
       "real.cfg", true},
      {"link to a missing file",
       [](const TempFolder& dotfiles) {
         return (dotfiles.path() / "new.cfg").string();
       },
       "new.cfg", false},
  };
  for (const Case& c : cases) {
    TempFolder home;
    TempFolder dotfiles;
    if (c.target_exists) {
      dotfiles.Write(c.target, {'/', 'o', 'l', 'd', '/', '\r', '\n', 'd', 'e', '\r', '\n'});
      fs::permissions(dotfiles.path() / c.target, fs::perms(0640));
    }
    const std::string link_text = c.link_text(dotfiles);
    fs::create_symlink(link_text, home.path() / "brenvik.cfg");
    const auto home_names = NamesIn(home.path());
    const auto dotfile_names = NamesIn(dotfiles.path());
    const auto dotfile_links = LinksIn(dotfiles.path());

    const SettingsOutcome outcome = WriteSettings(HomeOf(home), "/new/", "en");
    EXPECT_TRUE(outcome.ok) << c.what << ": " << outcome.message;
    // Every link stays a link, with its text unchanged.
    ASSERT_TRUE(fs::is_symlink(home.path() / "brenvik.cfg")) << c.what;
    EXPECT_EQ(fs::read_symlink(home.path() / "brenvik.cfg").string(), link_text) << c.what;
    EXPECT_EQ(LinksIn(dotfiles.path()), dotfile_links) << c.what;
    EXPECT_EQ(TextOf(dotfiles.path() / c.target), "/new/\r\nen\r\n") << c.what;
    if (c.target_exists) {
      EXPECT_EQ(fs::status(dotfiles.path() / c.target).permissions(), fs::perms(0640)) << c.what;
    }
    // No temporary file is left in either folder.
    EXPECT_EQ(NamesIn(home.path()), home_names) << c.what;
    auto expected_dotfiles = dotfile_names;
    if (!c.target_exists) expected_dotfiles.push_back(c.target);
    EXPECT_EQ(NamesIn(dotfiles.path()), expected_dotfiles) << c.what;

    std::string work_dir;
    Language language;
    EXPECT_TRUE(ReadSettings(HomeOf(home), work_dir, language).ok) << c.what;
    EXPECT_EQ(work_dir, "/new/") << c.what;
  }
}

TEST(SettingsFile, WriteKeepsThePermissionBits) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664),
                               fs::perms(0604), fs::perms(0620)}) {
    TempFolder home;
    WriteText(home, "/old/\r\nde\r\n");
    fs::permissions(home.path() / "brenvik.cfg", mode);
    const SettingsOutcome outcome = WriteSettings(HomeOf(home), "/new/", "en");
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(FileText(home), "/new/\r\nen\r\n");
    EXPECT_EQ(fs::status(home.path() / "brenvik.cfg").permissions(), mode)
        << static_cast<int>(mode);
  }
}

// Runs ACTION in a child process and returns what it gave back, or nothing when
// it had not finished after five seconds (it is then killed): a call that
// blocks fails the test instead of hanging it.
std::optional<std::string> RunInChild(const std::function<std::string()>& action) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::string("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string result = action();
    std::size_t done = 0;
    while (done < result.size()) {
      const ssize_t put = ::write(pipe_ends[1], result.data() + done, result.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string result;
  bool finished = false;
  for (;;) {
    pollfd ready{pipe_ends[0], POLLIN, 0};
    if (::poll(&ready, 1, 5000) <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) {
      finished = true;
      break;
    }
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  if (!finished) ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (!finished) return std::nullopt;
  return result;
}

// A FIFO or device where the settings file or the old temporary file lies must
// neither stall the program nor be taken for settings.
TEST(SettingsFile, FifoOrDeviceIsAnErrorAndNeverBlocks) {
  enum class Call { kRead, kWrite };
  struct Case {
    const char* what;
    const char* name;  // made a FIFO, or a link to /dev/null
    bool fifo;
    Call call;
    const char* expected;  // "ok", or the message after the home folder
  };
  const Case cases[] = {
      {"read a FIFO", "brenvik.cfg", true, Call::kRead, "not a regular file\n{home}/brenvik.cfg"},
      {"write over a FIFO", "brenvik.cfg", true, Call::kWrite,
       "not a regular file\n{home}/brenvik.cfg"},
      {"first start beside a FIFO", "brenvik.cfg.tmp", true, Call::kRead, "ok"},
      {"write beside a FIFO", "brenvik.cfg.tmp", true, Call::kWrite, "ok"},
      {"read a device", "brenvik.cfg", false, Call::kRead,
       "not a regular file\n{home}/brenvik.cfg"},
      {"write over a device", "brenvik.cfg", false, Call::kWrite, "not a regular file\n/dev/null"},
  };
  for (const Case& c : cases) {
    TempFolder home;
    const fs::path planted = home.path() / c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/null", planted);
    }
    const std::optional<std::string> result = RunInChild([&] {
      std::string work_dir = "previous";
      Language language;
      language.SetSPRACHE("en");
      const SettingsOutcome outcome = c.call == Call::kRead
                                          ? ReadSettings(HomeOf(home), work_dir, language)
                                          : WriteSettings(HomeOf(home), "/new/", "en");
      // A failed read keeps the values held before.
      if (!outcome.ok && (work_dir != "previous" || language.SPRACHE() != "en")) {
        return std::string("values changed");
      }
      return Summary(outcome);
    });
    ASSERT_TRUE(result.has_value()) << c.what << ": did not finish";
    std::string expected = c.expected;
    if (expected != "ok") {
      expected = "failed: " + expected;
      const auto at = expected.find("{home}");
      if (at != std::string::npos) expected.replace(at, 6, HomeOf(home));
    }
    EXPECT_EQ(*result, expected) << c.what;
    // The planted file is still what it was.
    EXPECT_EQ(c.fifo ? fs::is_fifo(planted) : fs::is_symlink(planted), true) << c.what;
    if (expected == "ok") {
      EXPECT_EQ(FileText(home), c.call == Call::kRead ? "\r\nde\r\n" : "/new/\r\nen\r\n") << c.what;
    }
  }
}

// A file the user may not write is not replaced. As root every file may be
// written: root keeps the read-only bits, and the refusal is shown by a child
// process that gives up root for the "nobody" user.
TEST(SettingsFile, ReadOnlyFileIsRefusedForTheUserAndKeepsItsBits) {
  TempFolder home;
  WriteText(home, "/old/\r\nde\r\n");
  const fs::path file = home.path() / "brenvik.cfg";
  fs::permissions(file, fs::perms(0444));
  const bool root = ::geteuid() == 0;

  if (root) {
    const SettingsOutcome outcome = WriteSettings(HomeOf(home), "/by/root/", "en");
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(FileText(home), "/by/root/\r\nen\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
    // The folder and the file belong to the user; only the file's bits forbid writing.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(home.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  const std::string before = FileText(home);
  const std::optional<std::string> result = RunInChild([&] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return std::string("cannot give up root");
    }
    return Summary(WriteSettings(HomeOf(home), "/new/", "en"));
  });
  ASSERT_TRUE(result.has_value());
  if (*result == "cannot give up root") GTEST_SKIP() << *result;
  EXPECT_EQ(*result, "failed: Permission denied\n" + file.string());
  EXPECT_EQ(FileText(home), before);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
  EXPECT_EQ(NamesIn(home.path()), std::vector<std::string>{"brenvik.cfg"});
}

#endif  // !_WIN32

// Every failed write names the file and leaves the old one as it was.
TEST(SettingsFile, FailedWriteNamesTheFileAndKeepsTheOldOne) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> break_it;
    const char* message;  // before the file's path
  };
  const Case cases[] = {
      {"folder in the file's place",
       [](const TempFolder& home) {
         fs::remove(home.path() / "brenvik.cfg");
         home.MakeFolder("brenvik.cfg/inner");
       },
       "Is a directory\n"},
      {"link to itself",
       [](const TempFolder& home) {
         fs::remove(home.path() / "brenvik.cfg");
         fs::create_symlink("brenvik.cfg", home.path() / "brenvik.cfg");
       },
       "Too many levels of symbolic links\n"},
      {"link into a missing folder",
       [](const TempFolder& home) {
         fs::remove(home.path() / "brenvik.cfg");
         fs::create_symlink("missing/brenvik.cfg", home.path() / "brenvik.cfg");
       },
       "No such file or directory\n"},
  };
  for (const Case& c : cases) {
    TempFolder home;
    WriteText(home, "/kept/\r\nde\r\n");
    c.break_it(home);
    const auto names = NamesIn(home.path());
    const SettingsOutcome outcome = WriteSettings(HomeOf(home), "/new/", "en");
    EXPECT_FALSE(outcome.ok) << c.what;
    EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << c.what << ": " << outcome.message;
    EXPECT_NE(outcome.message.find(HomeOf(home) + "/"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("brenvik.cfg"), std::string::npos) << outcome.message;
    EXPECT_EQ(NamesIn(home.path()), names) << c.what;
  }
}

#ifndef _WIN32
TEST(SettingsFile, FullDiskKeepsTheOldFile) {
  testing::SmallFileSystem disk(64 * 1024);
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  const std::string home = disk.path().string();
  const std::string old_text = "/old/\r\nde\r\n";
  {
    std::ofstream out(disk.path() / "brenvik.cfg", std::ios::binary);
    out << old_text;
  }
  disk.FillUp();
  const SettingsOutcome outcome = WriteSettings(home, std::string(300, 'x'), "en");
  EXPECT_EQ(Summary(outcome), "failed: No space left on device\n" + home + "/brenvik.cfg");
  EXPECT_EQ(TextOf(disk.path() / "brenvik.cfg"), old_text);
  EXPECT_EQ(NamesIn(disk.path()), (std::vector<std::string>{"brenvik.cfg", "filler"}));
}
#endif

TEST(SettingsFile, UnreadableFileIsReportedAndKeepsTheValues) {
  TempFolder home;
  home.MakeFolder("brenvik.cfg");
  std::string work_dir = "previous";
  Language language;
  language.SetSPRACHE("en");
  const SettingsOutcome read = ReadSettings(HomeOf(home), work_dir, language);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.message, "Is a directory\n" + HomeOf(home) + "/brenvik.cfg");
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
  EXPECT_EQ(outcome.message, "No such file or directory\n" + missing_home + "/brenvik.cfg");
  EXPECT_EQ(work_dir, "");
  EXPECT_EQ(language.SPRACHE(), "de");
}

// The message keeps to its two lines whatever the home folder's name holds.
TEST(SettingsFile, MessageShowsControlBytesOfThePathEscaped) {
  TempFolder home;
  std::string work_dir;
  Language language;
  const SettingsOutcome outcome = ReadSettings(HomeOf(home) + "/gone\nfolder", work_dir, language);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message,
            "No such file or directory\n" + HomeOf(home) + "/gone\\nfolder/brenvik.cfg");
}

}  // namespace
}  // namespace brenvik
