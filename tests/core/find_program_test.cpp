// brenvik-find as a user runs it: exact report bytes, messages, exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/text/shown_name.h"
#include "tests/helpers/program_run.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::Quote;
using testing::ReadText;
using testing::Bytes;
using testing::DiskImageBuilder;

class FindProgramTest : public ::testing::Test {
 protected:
  // Standard output goes to OUTPUT when given; out then stays empty.
  Outcome Run(const std::string& arguments, const std::string& output = "") {
    const fs::path out = scratch.path() / "out";
    const fs::path err = scratch.path() / "err";
    // The index goes to a folder of the test's own, never to the user's cache.
    const std::string cache = (scratch.path() / "cache").string();
    const std::string command = "TMPDIR=" + Quote(temp.path().string()) +
                                " XDG_CACHE_HOME=" + Quote(cache) + " " +
                                Quote(BRENVIK_FIND_PROGRAM) + " " + arguments + " >" +
                                Quote(output.empty() ? out.string() : output) + " 2>" +
                                Quote(err.string());
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    return outcome;
  }

  testing::TempFolder images;
  testing::TempFolder scratch;
  testing::TempFolder temp;
};

TEST_F(FindProgramTest, PrintsTheReportByteForByte) {
  DiskImageBuilder games = DiskImageBuilder::SingleDensity();
  games.RootFile("DOS", "SYS").SubDirectory(361, "UTIL", 400);
  games.File(400, "DOS", "SYS");
  images.Write("GAMES.ATR", games.Atr());
  images.Write("sub dir/DD.ATR", DiskImageBuilder::DoubleDensity().RootFile("DOS", "SYS").Atr());
  images.Write("sub dir/SPARTA.ATR", DiskImageBuilder::SingleDensity().SpartaMark().Atr());
  images.Write("sub dir/BROKEN.ATR", Bytes(200, 0x11));
  const std::string root = images.Folder();

  const Outcome outcome = Run(Quote(root) + " dos");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "Searched was:       DOS.*\n"
            "explored images:    2\n"
            "number of hits:     3\n"
            "\n"
            "Basic dirctory:\n" +
                root + "\n"
                "\n"
                ".../\n"
                "GAMES.ATR    : DOS.SYS\n"
                "GAMES.ATR    : UTIL> DOS.SYS\n"
                "\n"
                ".../sub dir/\n"
                "DD.ATR       : DOS.SYS\n"
                "\n"
                "Not explored was followed disk images with\n"
                "Sparta-Dos or other DOS2 incompatible sizes:\n"
                "\n"
                "SPARTA.ATR\n"
                "\n"
                "Other not readable images:\n"
                "\n"
                "BROKEN.ATR\n");
  EXPECT_EQ(outcome.err, root + "sub dir/BROKEN.ATR: unknown size\n");
  // The private working copy is gone.
  EXPECT_TRUE(fs::is_empty(temp.path()));

  const Outcome german = Run("--lang de " + Quote(root) + " '*.SYS'");
  EXPECT_EQ(german.status, 0);
  EXPECT_EQ(german.out.substr(0, german.out.find("Basisordner")),
            "Gesucht wurde:      *.SYS\ndurchsuchte Images: 2\nAnzahl der Funde:   3\n\n");
  EXPECT_EQ(german.err, root + "sub dir/BROKEN.ATR: unbekanntes Format\n");
}

TEST_F(FindProgramTest, RelativeFolderBecomesAbsolute) {
  images.Write("A.XFD", DiskImageBuilder::SingleDensity().RootFile("X", "").Xfd());
  // Run "brenvik-find . x" from inside the images folder.
  const Outcome outcome = Run("--help >/dev/null; cd " + Quote(images.path().string()) + " && " +
                              Quote(BRENVIK_FIND_PROGRAM) + " . x");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("Basic dirctory:\n" + images.Folder() + "\n\n.../\nA.XFD        : X.\n"),
            std::string::npos)
      << outcome.out;
}

#ifndef _WIN32
// A report that cannot be written (here to /dev/full, as on a full disk) is an
// error, whether it fails at the final flush or on the way.
TEST_F(FindProgramTest, ReportThatCannotBeWrittenExitsWithOne) {
  struct Case {
    const char* folder;
    int images;
    int files_per_image;
    bool beyond_buffer;  // larger than a 4 KiB output buffer
  };
  const Case cases[] = {
      {"small report", 1, 1, false},  // fails at the final flush
      {"large report", 8, 64, true},  // fails on the way
  };
  for (const Case& c : cases) {
    DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
    for (int file = 0; file < c.files_per_image; ++file) {
      disk.RootFile("F" + std::to_string(file), "COM");
    }
    for (int image = 0; image < c.images; ++image) {
      images.Write(std::string(c.folder) + "/IMAGE" + std::to_string(image) + ".ATR", disk.Atr());
    }
    const std::string folder = Quote((images.path() / c.folder).string());
    const Outcome written = Run(folder + " '*.COM'");
    ASSERT_EQ(written.status, 0) << c.folder;
    ASSERT_EQ(written.out.size() > 4096, c.beyond_buffer) << c.folder;

    const Outcome outcome = Run(folder + " '*.COM'", "/dev/full");
    EXPECT_EQ(outcome.status, 1) << c.folder;
    EXPECT_EQ(outcome.err,
              "brenvik-find: the report could not be written: No space left on device\n")
        << c.folder;
  }
}
#endif

TEST_F(FindProgramTest, RefusesWhatTheDialogRefuses) {
  struct Case { std::string arguments; std::string message; };
  const std::string root = Quote(images.Folder());
  const Case cases[] = {
      {root + " 'a?c'", "use * as wildcard only\n"},
      {root + " .com", "input a name or * wildcard\n"},
      {root + " '   '", "input a name or * wildcard\n"},
      {"--lang de " + root + " .com", "einen Namen oder * eingeben\n"},
      {Quote((images.path() / "missing").string()) + " dos",
       (images.path() / "missing").string() + ": Work directory not found\n"},
      {"--lang de " + Quote((images.path() / "missing").string()) + " dos",
       (images.path() / "missing").string() + ": Arbeitsverzeichnis wurde nicht gefunden\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_EQ(outcome.err, c.message) << c.arguments;
    EXPECT_EQ(outcome.out, "") << c.arguments;
  }
  EXPECT_EQ(Run("").status, 2);
  EXPECT_EQ(Run("--lang fr " + root + " x").status, 2);
  const Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: brenvik-find [--lang de|en] [--cached | --no-index]"
                          " FOLDER SEARCHTEXT"),
            std::string::npos);
}

TEST_F(FindProgramTest, ControlBytesInNamesStayOnTheirLines) {
  images.Write("T\x1B/F\tG/A\nB.ATR", DiskImageBuilder::SingleDensity().RootFile("X", "COM").Atr());
  images.Write("T\x1B/C\rD.ATR", Bytes(200, 0x11));
  const std::string root = images.Folder() + "T\x1B/";
  const std::string shown_root = images.Folder() + "T\\x1B/";

  const Outcome outcome = Run(Quote(root) + " x");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "Searched was:       X.*\n"
            "explored images:    1\n"
            "number of hits:     1\n"
            "\n"
            "Basic dirctory:\n" +
                shown_root + "\n"
                "\n"
                ".../F\\tG/\n"
                "A\\nB.ATR     : X.COM\n"
                "\n"
                "Other not readable images:\n"
                "\n"
                "C\\rD.ATR\n");
  EXPECT_EQ(outcome.err, shown_root + "C\\rD.ATR: unknown size\n");
}

#ifndef _WIN32
// A folder that cannot be listed or entered gives nothing to search: it is
// refused like a missing one, rather than reported as a search of no images.
TEST_F(FindProgramTest, UnreadableFolderIsRefused) {
  // Permissions do not bind root: the program then runs as the user nobody.
  std::string as_user;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) {
      GTEST_SKIP() << "running as root without setpriv to run as another user";
    }
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  struct Case { std::string folder; fs::perms perms; };
  const Case cases[] = {
      {"no access", fs::perms::none},
      {"write and search only", fs::perms::owner_write | fs::perms::owner_exec |
                                    fs::perms::others_write | fs::perms::others_exec},
      {"read only\n", fs::perms::owner_read | fs::perms::others_read},
  };
  for (const Case& c : cases) {
    images.Write(c.folder + "/A.ATR", DiskImageBuilder::SingleDensity().RootFile("X", "").Atr());
    const fs::path folder = images.path() / c.folder;
    fs::permissions(folder, c.perms, fs::perm_options::replace);
    const Outcome outcome = Run("--help >/dev/null; " + as_user + Quote(BRENVIK_FIND_PROGRAM) + " " +
                                Quote(folder.string()) + " x");
    EXPECT_EQ(outcome.status, 2) << c.folder;
    EXPECT_EQ(outcome.err, images.Folder() + ShownName(c.folder) + ": Work directory not found\n")
        << c.folder;
    EXPECT_EQ(outcome.out, "") << c.folder;
  }
}
#endif

}  // namespace
}  // namespace brenvik
