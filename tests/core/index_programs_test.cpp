// brenvik-find, brenvik-dupes and brenvik-catalog as a user runs them with
// the index: where it lives, --cached, --no-index, two searches at once, and
// one line on standard error when the index cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/index/sqlite_database.h"
#include "tests/helpers/program_run.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::Quote;
using testing::ReadText;
using testing::Bytes;
using testing::DiskImageBuilder;

Bytes Disk(const std::string& name, const std::string& content) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, name, "COM", 0x42, 10, Bytes(content.begin(), content.end()))
      .RootFile("DOS", "SYS");
  return disk.Atr();
}

class IndexProgramsTest : public ::testing::Test {
 protected:
  IndexProgramsTest() {
    images.Write("A.ATR", Disk("ALPHA", "same content"));
    images.Write("NOMARK.ATR", Bytes(92176, 0));
    images.Write("sub/B.ATR", Disk("BETA", "same content"));
    images.Write("sub/COPY.ZIP", testing::ZipArchive({{"A.ATR", Disk("ALPHA", "same content")}}));
  }

  // Runs PROGRAM with ARGUMENTS, its cache folder (and so its index) in CACHE.
  Outcome Run(const char* program, const std::string& arguments) {
    return Run(program, arguments, (scratch.path() / "cache").string());
  }
  Outcome Run(const char* program, const std::string& arguments, const std::string& cache) {
    return testing::Run("XDG_CACHE_HOME=" + Quote(cache) + " " + Quote(program) + " " + arguments,
                        scratch.path());
  }

  fs::path Index() const { return scratch.path() / "cache" / "brenvik" / "index.sqlite"; }

  testing::TempFolder images;
  testing::TempFolder scratch;
};

TEST_F(IndexProgramsTest, FindKeepsItsIndexInTheCacheFolderAndPrintsTheSameReport) {
  const std::string root = Quote(images.Folder());
  const Outcome plain = Run(BRENVIK_FIND_PROGRAM, "--no-index " + root + " '*.COM'");
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(fs::exists(Index()));
  EXPECT_NE(plain.out.find("BETA.COM"), std::string::npos);
  EXPECT_EQ(plain.err, images.Folder() + "NOMARK.ATR: unknown size\n");

  for (const char* options : {"", "", "--cached "}) {
    const Outcome indexed = Run(BRENVIK_FIND_PROGRAM, std::string(options) + root + " '*.COM'");
    EXPECT_EQ(indexed.status, 0) << options;
    EXPECT_EQ(indexed.out, plain.out) << options;
    EXPECT_EQ(indexed.err, plain.err) << options;
    EXPECT_TRUE(fs::exists(Index()));
  }
  // --cached does not look: a removed image is still in its answer.
  fs::remove(images.path() / "sub" / "B.ATR");
  EXPECT_EQ(Run(BRENVIK_FIND_PROGRAM, "--cached " + root + " '*.COM'").out, plain.out);
  EXPECT_NE(Run(BRENVIK_FIND_PROGRAM, root + " '*.COM'").out, plain.out);
  EXPECT_EQ(Run(BRENVIK_FIND_PROGRAM, "--cached --no-index " + root + " x").status, 2);
}

TEST_F(IndexProgramsTest, TwoSearchesRunningAtOnceBothPrintTheRightReport) {
  for (int i = 0; i < 30; ++i) {
    images.Write("more/M" + std::to_string(i) + ".ATR", Disk("M" + std::to_string(i), "x"));
  }
  const std::string root = Quote(images.Folder());
  const std::string expected = Run(BRENVIK_FIND_PROGRAM, "--no-index " + root + " '*.*'").out;
  for (int round = 0; round < 2; ++round) {
    const std::string cache = Quote((scratch.path() / "cache").string());
    const fs::path first = scratch.path() / "first";
    const fs::path second = scratch.path() / "second";
    const std::string one = "XDG_CACHE_HOME=" + cache + " " + Quote(BRENVIK_FIND_PROGRAM) + " " +
                            root + " '*.*' >" + Quote(first.string()) + " 2>/dev/null";
    const std::string two = "XDG_CACHE_HOME=" + cache + " " + Quote(BRENVIK_FIND_PROGRAM) + " " +
                            root + " '*.*' >" + Quote(second.string()) + " 2>/dev/null";
    ASSERT_EQ(std::system((one + " & " + two + "; wait").c_str()), 0);
    EXPECT_EQ(ReadText(first), expected) << "round " << round;
    EXPECT_EQ(ReadText(second), expected) << "round " << round;
  }
}

TEST_F(IndexProgramsTest, AnIndexThatCannotBeMadeIsOneLineAndNoDifference) {
  const std::string root = Quote(images.Folder());
  const Outcome plain = Run(BRENVIK_FIND_PROGRAM, "--no-index " + root + " '*.COM'");
  // A file where the cache folder should be: no folder for the index.
  std::ofstream(scratch.path() / "not-a-folder") << "x";
  const Outcome without =
      Run(BRENVIK_FIND_PROGRAM, root + " '*.COM'", (scratch.path() / "not-a-folder").string());
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(without.out, plain.out);
  ASSERT_EQ(without.err.substr(0, plain.err.size()), plain.err);
  const std::string notice = without.err.substr(plain.err.size());
  EXPECT_EQ(notice.substr(0, 19), "brenvik-find: index");
  EXPECT_EQ(notice.find('\n'), notice.size() - 1) << notice;
}

TEST_F(IndexProgramsTest, DupesListsIdenticalDisksAndFilesLargestWasteFirst) {
  const std::string root = images.Folder();
  for (const char* options : {"", "", "--no-index "}) {
    const Outcome dupes = Run(BRENVIK_DUPES_PROGRAM, std::string(options) + Quote(root));
    EXPECT_EQ(dupes.status, 0) << options;
    EXPECT_EQ(dupes.err, root + "NOMARK.ATR: unknown size\n");
    EXPECT_EQ(dupes.out,
              "Identical disks:\n"
              "\n"
              "2 copies of 92160 bytes, 92160 bytes to gain:\n"
              "  " + root + "A.ATR (ATR)\n"
              "  " + root + "sub/COPY.ZIP/A.ATR (ATR)\n"
              "\n"
              "Identical files:\n"
              "\n"
              "3 copies of 12 bytes, 24 bytes to gain:\n"
              "  " + root + "A.ATR: ALPHA.COM\n"
              "  " + root + "sub/B.ATR: BETA.COM\n"
              "  " + root + "sub/COPY.ZIP/A.ATR: ALPHA.COM\n")
        << options;
  }
  EXPECT_EQ(Run(BRENVIK_DUPES_PROGRAM, Quote(root + "missing")).status, 2);
  EXPECT_EQ(Run(BRENVIK_DUPES_PROGRAM, "").status, 2);
}

TEST_F(IndexProgramsTest, DupesAndCatalogReadNoIndexWhoseTreeIsDamaged) {
  const std::string root = images.Folder();
  const Outcome dupes = Run(BRENVIK_DUPES_PROGRAM, "--no-index " + Quote(root));
  const Outcome catalog = Run(BRENVIK_CATALOG_PROGRAM, "--no-index " + Quote(root));
  for (const char* program : {BRENVIK_DUPES_PROGRAM, BRENVIK_CATALOG_PROGRAM}) {
    SCOPED_TRACE(program);
    fs::remove_all(scratch.path() / "cache");
    ASSERT_EQ(Run(BRENVIK_FIND_PROGRAM, Quote(root) + " '*.*'").status, 0);
    // The keys of the images' name index are overwritten where they lie at
    // the end of its page: rows the tree no longer finds, without an error
    // on every read.
    std::int64_t page = 0;
    std::int64_t page_size = 0;
    {
      brenvik::Database db(Index().string(), false, 1000);
      Statement root_page(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_image_1'");
      ASSERT_TRUE(root_page.Step());
      page = root_page.Integer(0);
      page_size = db.QueryInteger("PRAGMA page_size", 0);
    }
    {
      std::fstream file(Index(), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp((page - 1) * page_size + page_size - 40);
      file << std::string(40, 'Z');
    }
    const Outcome damaged = Run(program, Quote(root));
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(damaged.out, program == std::string(BRENVIK_DUPES_PROGRAM) ? dupes.out : catalog.out);
    EXPECT_NE(damaged.err.find("damaged"), std::string::npos) << damaged.err;
  }
}

#ifndef _WIN32
TEST_F(IndexProgramsTest, ASignalDuringDupesWithoutTheIndexLeavesNoTemporaryIndex) {
  // Enough images that the run is still reading when the signal comes.
  for (int i = 0; i < 300; ++i) {
    images.Write("many/M" + std::to_string(i) + ".ATR",
                 Disk("M" + std::to_string(i), std::string(2000, static_cast<char>('a' + i % 26))));
  }
  const fs::path temporary = scratch.path() / "tmp";
  for (int signal_number : {SIGTERM, SIGINT, SIGPIPE}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(temporary);
    fs::create_directories(temporary);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("TMPDIR", temporary.c_str(), 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(BRENVIK_DUPES_PROGRAM, BRENVIK_DUPES_PROGRAM, "--no-index", images.Folder().c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The signal comes once the temporary index has been begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool begun = false;
    while (!begun && std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : fs::recursive_directory_iterator(temporary)) {
        begun = begun || entry.path().filename() == "index.sqlite";
      }
      if (!begun) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(begun);
    if (WIFEXITED(status)) {
      // Done before the signal came: nothing to learn from this round.
      ADD_FAILURE() << "brenvik-dupes ended before the signal; status " << WEXITSTATUS(status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    EXPECT_TRUE(fs::is_empty(temporary)) << fs::begin(fs::directory_iterator(temporary))->path();
  }
}
#endif

TEST_F(IndexProgramsTest, CatalogWritesEveryEntryAsCsv) {
  const std::string root = images.Folder();
  const Outcome catalog = Run(BRENVIK_CATALOG_PROGRAM, Quote(root));
  EXPECT_EQ(catalog.status, 0);
  std::istringstream lines(catalog.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "image path,member path,path inside the image,name,kind,size,size unit,file system,"
            "format,content hash");
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 6);  // two entries on each of three disks
  EXPECT_EQ(Run(BRENVIK_CATALOG_PROGRAM, "--no-index " + Quote(root)).out, catalog.out);
}

}  // namespace
}  // namespace brenvik
