// brenvik-ls and brenvik-get as a user runs them: output, files written,
// messages, exit status, and no temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/helpers/program_run.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/sparta_image_builder.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::Quote;
using testing::ReadText;
using testing::Bytes;
using testing::DiskImageBuilder;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// CONTENT_LENGTH bytes that differ from sector to sector.
Bytes Content(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// What the test disk holds: a file of three sectors, a sub-directory with a
// file, a file whose chain breaks in its second sector, and an empty file.
const Bytes kHello = Content(300, 1);
const Bytes kDeep = Content(130, 50);
const Bytes kBroken = Content(200, 90);
constexpr std::size_t kBrokenReadable = 125;  // its first sector

Bytes TestDisk() {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "HELLO", "COM", 0x42, 400, kHello);
  disk.SubDirectory(361, "TOOLS", 500);
  disk.StoredFile(500, "DEEP", "BIN", 0x42, 520, kDeep);
  disk.StoredFile(361, "BROKEN", "DAT", 0x42, 600, kBroken);
  disk.StoredFile(361, "EMPTY", "", 0x42, 610, Bytes());
  // The second sector of BROKEN.DAT names file number 9, not BROKEN's 2.
  disk.SetByte(601, 125, 9 << 2);
  return disk.Atr();
}

const char kTestDiskListing[] =
    "file        3 sectors  HELLO.COM\n"
    "dir         8 sectors  TOOLS\n"
    "file        2 sectors  TOOLS/DEEP.BIN\n"
    "file        2 sectors  BROKEN.DAT\n"
    "file         1 sector  EMPTY\n";

class ImageToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = images.Write("GAME.ATR", TestDisk()).string();
    other = DiskImageBuilder::DoubleDensity().StoredFile(361, "OTHER", "", 0x42, 30, kDeep).Atr();
    zip = images
              .Write("SET.ZIP", testing::ZipArchive({{"disks/GAME.ATR", TestDisk()},
                                                     {"OTHER.ATR", other}}))
              .string();
    single_zip = images.Write("ONE.ZIP", testing::ZipArchive({{"GAME.ATR", TestDisk()}})).string();
    twice = images
                .Write("TWICE.ATR", DiskImageBuilder::SingleDensity()
                                        .StoredFile(361, "SAME", "DAT", 0x42, 400, kHello)
                                        .StoredFile(361, "SAME", "DAT", 0x42, 410, kDeep)
                                        .Atr())
                .string();
    // Names that differ in letter case only, a name holding "/" and one
    // holding "#" before digits, and an Atari file named "-".
    named = images
                .Write("NAMES.ATR", DiskImageBuilder::SingleDensity()
                                        .StoredFile(361, "_HELP", "R", 0x42, 400, kHello)
                                        .StoredFile(361, "_HELP", "r", 0x42, 410, kDeep)
                                        .StoredFile(361, "A/B", "TXT", 0x42, 420, kDeep)
                                        .StoredFile(361, "A#1", "", 0x42, 430, kHello)
                                        .StoredFile(361, "-", "", 0x42, 440, kDeep)
                                        .Atr())
                .string();
    // A SpartaDOS boot mark with no SpartaDOS disk behind it: no file system.
    boot_only = images.Write("BOOT.XFD", DiskImageBuilder::SingleDensity().SpartaMark().Xfd()).string();
  }

  // Runs PROGRAM with ARGUMENTS (already quoted) in the folder WORK.
  Outcome Run(const char* program, const std::string& arguments) {
    return testing::RunIn(work.path(), Quote(program) + " " + arguments, scratch.path());
  }

  // The names in the folder WORK, sorted.
  std::set<std::string> WorkFiles() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  void ClearWork() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path())) {
      fs::remove_all(entry.path());
    }
  }

  testing::TempFolder images;
  testing::TempFolder work;
  testing::TempFolder scratch;
  std::string image;
  std::string zip;
  std::string single_zip;
  std::string boot_only;
  std::string twice;
  std::string named;
  Bytes other;
};

// The last line names the file system as precisely as the disk's bytes
// tell, with its volume name; a cut-off ATR file says so.
TEST_F(ImageToolsTest, LsNamesTheFileSystemAsItsBytesTell) {
  testing::SpartaImageBuilder sparta(256, 720);
  sparta.AddFile(sparta.root(), "TOOL", "COM");
  const std::string sparta_image = images.Write("SPARTA.ATR", sparta.Atr()).string();
  const std::string dos25 = images
                                .Write("DOS25.ATR", DiskImageBuilder::EnhancedDensity()
                                                        .RootFile("A", "COM")
                                                        .TableOfContents(2, 1010, 900)
                                                        .SecondTableOfContents(303)
                                                        .Atr())
                                .string();
  Bytes cut = DiskImageBuilder::SingleDensity().RootFile("A", "COM").Atr();
  cut.resize(cut.size() / 2);
  const std::string cut_image = images.Write("CUT.ATR", cut).string();

  Outcome outcome = Run(BRENVIK_LS_PROGRAM, Quote(sparta_image));
  EXPECT_EQ(outcome.out, "file           1 byte  TOOL.COM\n" + sparta_image +
                             ": ATR, SpartaDOS 2.x/3.x \"TESTDISK\"\n");
  outcome = Run(BRENVIK_LS_PROGRAM, Quote(dos25));
  EXPECT_EQ(outcome.out, "file         1 sector  A.COM\n" + dos25 + ": ATR, DOS 2.5\n");
  outcome = Run(BRENVIK_LS_PROGRAM, Quote(cut_image));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, cut_image + ": no image\n");
  EXPECT_EQ(outcome.err, cut_image + ": the file is shorter than its header says\n");
}

TEST_F(ImageToolsTest, LsListsImagesAndImagesInArchives) {
  struct Case {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      // The test disk has a sub-directory: MyDOS; the other disk has no
      // table of contents that names its DOS: the family's name.
      {Quote(image), 0, std::string(kTestDiskListing) + image + ": ATR, MyDOS\n", ""},
      {Quote(zip + "/disks/GAME.ATR"), 0,
       std::string(kTestDiskListing) + zip + "/disks/GAME.ATR: ATR, MyDOS\n", ""},
      // A whole archive: each image in archive order, a blank line between.
      {Quote(zip), 0,
       std::string(kTestDiskListing) + zip + "/disks/GAME.ATR: ATR, MyDOS\n\n" +
           "file         1 sector  OTHER\n" + zip + "/OTHER.ATR: ATR, DOS 2\n",
       ""},
      // Several images: the ones that can be listed are, the status tells of the rest.
      {Quote(boot_only) + " " + Quote(image), 1,
       boot_only + ": XFD\n\n" + kTestDiskListing + image + ": ATR, MyDOS\n",
       boot_only + ": no file system that Brenvik reads\n"},
      {Quote(twice), 0,
       "file        3 sectors  SAME.DAT\nfile        2 sectors  SAME.DAT#2\n" + twice + ": ATR, DOS 2\n",
       ""},
      {Quote(named), 0,
       "file        3 sectors  _HELP.R\nfile        2 sectors  _HELP.r\n"
       "file        2 sectors  A\\x2FB.TXT\nfile        3 sectors  A\\x231\n"
       "file        2 sectors  -\n" + named + ": ATR, DOS 2\n",
       ""},
      {Quote(images.Folder() + "MISSING.ATR"), 1, "", images.Folder() + "MISSING.ATR: no such file\n"},
      {Quote(images.Folder()), 1, "", images.Folder() + ": is a folder, not an image\n"},
      {Quote(zip + "/NOSUCH.ATR"), 1, "", zip + "/NOSUCH.ATR: no such image in the archive\n"},
      {"", 2, "", "Usage: brenvik-ls IMAGE... (see --help)\n"},
      {"--long " + Quote(image), 2, "", "Usage: brenvik-ls IMAGE... (see --help)\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(BRENVIK_LS_PROGRAM, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_EQ(outcome.out, c.out) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
  EXPECT_TRUE(WorkFiles().empty());
  const Outcome help = Run(BRENVIK_LS_PROGRAM, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: brenvik-ls IMAGE...\n", 0), 0u) << help.out;
}

TEST_F(ImageToolsTest, GetWritesOneFileWholeOrSaysWhy) {
  const std::string long_name(250, 'L');
  struct Case {
    std::string what;
    std::string arguments;
    std::string existing;  // a file of this name in WORK beforehand, holding "old"
    int status;
    std::string out;
    std::string written;   // the file expected in WORK afterwards, besides EXISTING
    std::string content;   // its bytes
    std::string err;
  };
  const std::string img = Quote(image);
  const Case cases[] = {
      {"default name", img + " TOOLS/DEEP.BIN", "", 0, "", "DEEP.BIN", AsText(kDeep), ""},
      {"named output", img + " HELLO.COM -o hello.out", "", 0, "", "hello.out", AsText(kHello), ""},
      {"options first", "-o hello.out " + img + " HELLO.COM", "", 0, "", "hello.out", AsText(kHello), ""},
      {"standard output", img + " HELLO.COM -o -", "", 0, AsText(kHello), "", "", ""},
      {"empty file", img + " EMPTY", "", 0, "", "EMPTY", "", ""},
      {"empty file to standard output", img + " EMPTY -o -", "", 0, "", "", "", ""},
      {"any case, leading slash", img + " /tools/Deep.bin", "", 0, "", "DEEP.BIN", AsText(kDeep), ""},
      {"longest name a folder allows", img + " HELLO.COM -o " + long_name, "", 0, "", long_name,
       AsText(kHello), ""},
      {"image in a zip", Quote(zip + "/disks/GAME.ATR") + " HELLO.COM -o -", "", 0, AsText(kHello), "",
       "", ""},
      {"zip of one image", Quote(single_zip) + " TOOLS/DEEP.BIN -o -", "", 0, AsText(kDeep), "", "", ""},
      {"first of a repeated name, in any case", Quote(twice) + " same.dat -o -", "", 0, AsText(kHello),
       "", "", ""},
      {"second of a repeated name by its number", Quote(twice) + " SAME.DAT#2 -o -", "", 0,
       AsText(kDeep), "", "", ""},
      {"case twins by their bytes", Quote(named) + " _HELP.r -o -", "", 0, AsText(kDeep), "", "", ""},
      {"case twins in a third case", Quote(named) + " _help.R -o -", "", 1, "", "", "",
       named + ": _help.R: 2 entries have this path in another letter case; name one as"
               " brenvik-ls shows it\n"},
      {"a name holding \"/\"", Quote(named) + " " + Quote("A\\x2FB.TXT") + " -o -", "", 0,
       AsText(kDeep), "", "", ""},
      {"a name holding \"#\" before a digit", Quote(named) + " " + Quote("A\\x231") + " -o -", "",
       0, AsText(kHello), "", "", ""},
      {"an Atari file named \"-\" goes to a file", Quote(named) + " -", "", 0, "", "-",
       AsText(kDeep), ""},
      {"existing file kept", img + " HELLO.COM", "HELLO.COM", 1, "", "HELLO.COM", "old",
       "HELLO.COM: exists already (--force replaces it)\n"},
      {"existing file replaced", img + " HELLO.COM --force", "HELLO.COM", 0, "", "HELLO.COM",
       AsText(kHello), ""},
      {"no such path", img + " TOOLS/HELLO.COM", "", 1, "", "", "",
       image + ": no file TOOLS/HELLO.COM in the image\n"},
      {"directory", img + " /tools", "", 1, "", "", "", image + ": /tools is a directory\n"},
      {"damaged file", img + " BROKEN.DAT", "", 1, "", "BROKEN.DAT",
       AsText(Bytes(kBroken.begin(), kBroken.begin() + kBrokenReadable)),
       image + ": BROKEN.DAT: file damaged; the 125 bytes up to the break were written\n"},
      {"damaged file to standard output", img + " BROKEN.DAT -o -", "", 1,
       AsText(Bytes(kBroken.begin(), kBroken.begin() + kBrokenReadable)), "", "",
       image + ": BROKEN.DAT: file damaged; the 125 bytes up to the break were written\n"},
      {"several images", Quote(zip) + " HELLO.COM", "", 1, "", "", "",
       zip + ": holds several images: name one as ARCHIVE/inner/path\n"},
      {"no file system", Quote(boot_only) + " X", "", 1, "", "", "",
       boot_only + ": no file system that Brenvik reads\n"},
      {"no such image", Quote(images.Folder() + "NO.ATR") + " X", "", 1, "", "", "",
       images.Folder() + "NO.ATR: no such file\n"},
  };
  for (const Case& c : cases) {
    ClearWork();
    if (!c.existing.empty()) {
      std::ofstream(work.path() / c.existing, std::ios::binary) << "old";
    }
    const Outcome outcome = Run(BRENVIK_GET_PROGRAM, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_EQ(outcome.err, c.err) << c.what;
    // Only the file written (or kept) is there: no temporary file.
    std::set<std::string> expected;
    if (!c.existing.empty()) expected.insert(c.existing);
    if (!c.written.empty()) expected.insert(c.written);
    EXPECT_EQ(WorkFiles(), expected) << c.what;
    if (!c.written.empty()) {
      EXPECT_EQ(ReadText(work.path() / c.written), c.content) << c.what;
    }
  }
}

#ifndef _WIN32
// --force replaces a regular file only: a folder, a device or a pipe at the
// output's name stays what it is, and nothing is left beside it.
TEST_F(ImageToolsTest, GetNeverReplacesWhatIsNoRegularFile) {
  ASSERT_EQ(::mkfifo((work.path() / "pipe").c_str(), 0600), 0);
  fs::create_directory(work.path() / "folder");
  struct Case {
    std::string output;
    std::string err;
  };
  const Case cases[] = {
      {"pipe", "pipe: is not a regular file (--force replaces only regular files)\n"},
      {"folder", "folder: could not be written: Is a directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(BRENVIK_GET_PROGRAM, Quote(image) + " HELLO.COM --force -o " + c.output);
    EXPECT_EQ(outcome.status, 1) << c.output;
    EXPECT_EQ(outcome.err, c.err) << c.output;
  }
  EXPECT_TRUE(fs::is_fifo(work.path() / "pipe"));
  EXPECT_TRUE(fs::is_empty(work.path() / "folder"));
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"folder", "pipe"}));
}
#endif

TEST_F(ImageToolsTest, GetRefusesWrongArguments) {
  const std::string img = Quote(image);
  const std::string arguments[] = {
      "", img, img + " HELLO.COM EXTRA", img + " HELLO.COM -o", img + " HELLO.COM -o ''",
      img + " HELLO.COM --overwrite",
  };
  for (const std::string& argument : arguments) {
    const Outcome outcome = Run(BRENVIK_GET_PROGRAM, argument);
    EXPECT_EQ(outcome.status, 2) << argument;
    EXPECT_EQ(outcome.err,
              "Usage: brenvik-get IMAGE ATARIPATH [-o FILE] [--force] [--text] (see --help)\n")
        << argument;
    EXPECT_EQ(outcome.out, "") << argument;
  }
  EXPECT_TRUE(WorkFiles().empty());
  const Outcome help = Run(BRENVIK_GET_PROGRAM, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: brenvik-get IMAGE ATARIPATH [-o FILE] [--force] [--text]\n", 0), 0u);
}

}  // namespace
}  // namespace brenvik
