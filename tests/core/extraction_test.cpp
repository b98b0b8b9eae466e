// Extraction of an image into a folder (safe names, nothing outside the
// folder or through a link, existing files kept or replaced), and the
// programs brenvik-extract and brenvik-cat as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/export/image_extraction.h"
#include "core/export/pc_names.h"
#include "core/search/image_access.h"
#include "tests/helpers/basic_program_builder.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/program_run.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::Quote;
using testing::TempFolder;

// Keeps the bytes as they are: a line end is not turned into the Atari's 0x9B.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Checks the two steps that make a PC name: SafePcName cleans one raw name by itself, and
// FolderNames then keeps the names of one folder apart.
TEST(PcNamesTest, MakesSafeNamesAndNumbersRepeats) {
  struct Case {
    std::string raw;
    const char* pc;
  };
  // A raw name has no dot: the first eight bytes are the name, the rest the extension.
  // "/ETC/PASSWD" thus splits into "/ETC/PAS" and "SWD" and gives "_ETC_PAS.SWD". Blanks at the
  // end of either part are dropped, those inside become underscores. Device names get an
  // underscore in front in any letter case, but only as a whole name, so COM10 and CONFIG stay.
  const Case cases[] = {
      {"DOS     SYS", "DOS.SYS"},
      {"README     ", "README"},
      {"..         ", "__"},
      {".          ", "_"},
      {"           ", "_"},
      {"        EXT", "_.EXT"},
      {"/ETC/PASSWD", "_ETC_PAS.SWD"},
      {"\\X\\Y       ", "_X_Y"},
      {"-RF        ", "_-RF"},
      {"\x01\x1B\x9B\x7F    A\x01", "____.A_"},
      {"CON        ", "_CON"},
      {"con     TXT", "_con.TXT"},
      {"LPT1       ", "_LPT1"},
      {"COM10      ", "COM10"},
      {"CONFIG  SYS", "CONFIG.SYS"},
      {"A B*?  \"<>|", "A_B_____.___"},
      {"\xC8\xC9      \xD4XT", "HI.TXT"},  // inverse video
  };
  for (const Case& c : cases) EXPECT_EQ(SafePcName(c.raw), c.pc) << c.raw;

  // The number goes before the extension, and names are compared without regard to letter case,
  // since many PC file systems hold "DOS.SYS" and "dos.sys" to be one file. A numbered name counts
  // as taken too: DOS_2.SYS was given to the second DOS.SYS, so a file really called that becomes
  // DOS_2_2.SYS.
  FolderNames names;
  EXPECT_EQ(names.Claim("DOS.SYS"), "DOS.SYS");
  EXPECT_EQ(names.Claim("DOS.SYS"), "DOS_2.SYS");
  EXPECT_EQ(names.Claim("dos.sys"), "dos_3.sys");
  EXPECT_EQ(names.Claim("DOS_2.SYS"), "DOS_2_2.SYS");
  EXPECT_EQ(names.Claim("README"), "README");
  EXPECT_EQ(names.Claim("README"), "README_2");
}

// Every regular file below ROOT with its content, by its path below ROOT;
// links as "-> target".
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // The iterator does not descend into linked directories by default, so a link appears as one
  // entry and what lies behind it stays out of the map.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    // Links must be tested first: is_regular_file and is_directory follow them and would report
    // the target instead.
    if (it->is_symlink()) {
      tree[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      tree[relative] = testing::ReadText(it->path());
    } else if (it->is_directory()) {
      // The slash at the end keeps an empty directory apart from an empty file, and shows
      // directories that hold nothing.
      tree[relative + "/"] = "";
    }
  }
  return tree;
}

// Puts an image full of awkward names into a temporary folder and extracts it into another. Every
// test gets a fixture of its own, so links and files one test leaves in the target cannot affect
// the next.
class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
    // Each content fits into one sector, so counting up gives the ten files sectors 400 to 409,
    // clear of the directories that start at 500 and 520.
    int sector = 400;
    const auto file = [&](int directory, const std::string& name, const std::string& extension,
                          const std::string& content) {
      disk.StoredFile(directory, name, extension, 0x42, sector++, Text(content));
    };
    file(361, "..", "", "dots");
    file(361, "/ETC/PAS", "SWD", "root:x:0:0");
    file(361, "\\X\\Y", "", "backslashes");
    file(361, "-RF", "", "dash");
    file(361, "\x01\x1B\x9B", "", "control");
    file(361, "CON", "TXT", "device");
    file(361, "DOS", "SYS", "first");
    file(361, "DOS", "SYS", "second");
    // This name becomes "__" like that of the first file, which has claimed it already, so the
    // directory is numbered: "__" and "_2" make "___2". The file inside is "__" again, because
    // each folder numbers its own names.
    disk.SubDirectory(361, "..", 500);
    file(500, "..", "", "inside");
    disk.SubDirectory(361, "LINK", 520);
    file(520, "EVIL", "DAT", "through the link");
    hostile = images.Write("HOSTILE.ATR", disk.Atr()).string();
  }

  // Opens the image anew for each call, so a second extraction differs from the first only by its
  // options and by what already lies in the target folder.
  ExtractionResult Extract(const ExtractionOptions& options) {
    std::vector<OpenImage> opened = OpenImagesOfFile(hostile);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].record.file_system, nullptr);
    return ExtractImage(opened[0], target.string(), options);
  }

  TempFolder images;
  TempFolder work;
  TempFolder outside;
  // Built from work, so it must be declared after it. The folder itself is not created here: tests
  // that need something in it beforehand create it, the others leave that to the extraction.
  fs::path target = work.path() / "OUT";
  std::string hostile;
};

TEST_F(ExtractionTest, WritesNothingOutsideTheFolderNorThroughALink) {
  // A link where the directory LINK goes, pointing outside; another where a
  // file goes.
  fs::create_directory(target);
  fs::create_directory_symlink(outside.path(), target / "LINK");
  fs::create_symlink(outside.path() / "victim", target / "DOS.SYS");
  outside.Write("victim", Text("precious"));

  // The order matters: the first pass writes the files, and the second finds them there and
  // reports 0 for "__" only because it may replace them.
  for (const bool overwrite : {false, true}) {
    ExtractionOptions options;
    options.overwrite = overwrite;
    const ExtractionResult result = Extract(options);
    EXPECT_EQ(result.folder_error, 0);
    std::map<std::string, int> errors;
    for (const ExtractedEntry& done : result.entries) errors[done.pc_path] = done.error;
    // A link counts as an existing file when nothing may be replaced. With overwrite it is still
    // refused, with another error, and neither followed nor replaced.
    EXPECT_EQ(errors["DOS.SYS"], overwrite ? EINVAL : EEXIST);
    EXPECT_EQ(errors["LINK"], ELOOP);
    // The file shares the error of its directory, which could not be entered.
    EXPECT_EQ(errors["LINK/EVIL.DAT"], ELOOP);
    EXPECT_EQ(errors["__"], 0);
    EXPECT_EQ(errors["___2/__"], 0);
  }
  // The whole tree is compared, so a stray file would show as well. Both links must still be there
  // unchanged after the two passes.
  const std::map<std::string, std::string> expected = {
      {"__", "dots"},
      {"_ETC_PAS.SWD", "root:x:0:0"},
      {"_X_Y", "backslashes"},
      {"_-RF", "dash"},
      {"___", "control"},
      {"_CON.TXT", "device"},
      {"DOS.SYS", "-> " + (outside.path() / "victim").string()},
      {"DOS_2.SYS", "second"},
      {"___2/", ""},
      {"___2/__", "inside"},
      {"LINK", "-> " + outside.path().string()},
  };
  EXPECT_EQ(Tree(target), expected);
  // Neither was the file behind DOS.SYS overwritten nor EVIL.DAT created behind LINK.
  EXPECT_EQ(Tree(outside.path()), (std::map<std::string, std::string>{{"victim", "precious"}}));
}

TEST_F(ExtractionTest, KeepsExistingFilesUnlessTold) {
  fs::create_directory(target);
  std::ofstream(target / "_-RF") << "old";
  // A directory stands where the second DOS.SYS goes. Numbers come from the names in the image,
  // not from what the folder holds, so the entry keeps the name DOS_2.SYS and fails instead of
  // moving on to another number.
  fs::create_directory(target / "DOS_2.SYS");
  ExtractionOptions options;
  ExtractionResult result = Extract(options);
  std::map<std::string, ExtractedEntry> by_path;
  for (const ExtractedEntry& done : result.entries) by_path[done.pc_path] = done;
  EXPECT_EQ(by_path["_-RF"].error, EEXIST);
  EXPECT_EQ(testing::ReadText(target / "_-RF"), "old");
  EXPECT_EQ(by_path["DOS_2.SYS"].error, EEXIST);
  EXPECT_EQ(by_path["DOS.SYS"].error, 0);
  EXPECT_EQ(by_path["DOS.SYS"].bytes, 5u);

  options.overwrite = true;
  result = Extract(options);
  // Without this, entries of the first run could pass for results of the second.
  by_path.clear();
  for (const ExtractedEntry& done : result.entries) by_path[done.pc_path] = done;
  EXPECT_EQ(by_path["_-RF"].error, 0);
  EXPECT_EQ(testing::ReadText(target / "_-RF"), "dash");
  // Replacing is for files only: a directory in the way stays, and the error now says so.
  EXPECT_EQ(by_path["DOS_2.SYS"].error, EISDIR);
  // No temporary file is left.
  for (const auto& [path, content] : Tree(target)) EXPECT_EQ(path.find(".brenvik-"), std::string::npos);
}

TEST_F(ExtractionTest, ProgramsPrintWhatTheyWroteAndShowViews) {
  // A disk with a BASIC program, a text and a damaged file, in a directory.
  using testing::BasicInteger;
  // The listing expected below shows the tokens: 0x20 is PRINT, 0x0A is GOTO, and 0x16 ends each
  // line.
  const Bytes program = testing::BasicProgram(
      {"A"}, {testing::BasicLine(10, {{0x20, testing::Joined({testing::BasicString("HI"), Bytes({0x16})})}}),
              testing::BasicLine(20, {{0x0A, testing::Joined({BasicInteger(10), Bytes({0x16})})}})});
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "PROG", "BAS", 0x42, 400, program);
  disk.SubDirectory(361, "DOCS", 500);
  disk.StoredFile(500, "READ", "ME", 0x42, 520, Bytes({'H', 'I', 0x9B, 0x12, 0x9B}));
  // A 128-byte sector holds 125 bytes of a file, so the 200 bytes take 125 in sector 600 and 75 in
  // sector 601.
  disk.StoredFile(361, "BROKEN", "", 0x42, 600, Bytes(200, 0x41));
  // Byte 125 holds the file number in its upper six bits, hence the shift by two. BROKEN is the
  // third entry, number 2, so a 9 breaks the chain there and leaves the first 125 bytes.
  disk.SetByte(601, 125, 9 << 2);  // its second sector names another file
  const std::string image = images.Write("PROGS.ATR", disk.Atr()).string();
  const std::string extract = Quote(BRENVIK_EXTRACT_PROGRAM) + " " + Quote(image) + " ";
  const std::string cat = Quote(BRENVIK_CAT_PROGRAM) + " " + Quote(image) + " ";

  struct Case {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  };
  // The rows run in order and build on each other: the first extraction creates OUT, the second
  // finds its files there, the third replaces them. The status is 0 for success, 1 when something
  // failed or was damaged, even if part of it was written, and 2 for wrong usage.
  const Case cases[] = {
      {extract + "OUT", 1,
       "PROG.BAS -> OUT/PROG.BAS\nDOCS/READ.ME -> OUT/DOCS/READ.ME\nBROKEN -> OUT/BROKEN\n",
       image + ": BROKEN: file damaged; the 125 bytes up to the break were written\n"},
      {extract + "OUT", 1, "",
       "OUT/PROG.BAS: exists already (--force replaces it) (PROG.BAS)\n"
       "OUT/DOCS/READ.ME: exists already (--force replaces it) (DOCS/READ.ME)\n"
       "OUT/BROKEN: exists already (--force replaces it) (BROKEN)\n"},
      {extract + "OUT --force --text", 1,
       "PROG.BAS -> OUT/PROG.BAS\nDOCS/READ.ME -> OUT/DOCS/READ.ME\nBROKEN -> OUT/BROKEN\n",
       image + ": BROKEN: file damaged; the 125 bytes up to the break were written\n"},
      {extract, 2, "", "Usage: brenvik-extract IMAGE DIR [--force] [--text] (see --help)\n"},
      {cat + "PROG.BAS", 0, "10 PRINT \"HI\"\n20 GOTO 10\n", ""},
      {cat + "docs/read.me", 0, "HI\n\u2500\n", ""},
      {cat + "DOCS/READ.ME --as hex", 0,
       "0000  48 49 9B 12 9B                                   HI\u23CE\u2500\u23CE\n", ""},
      {cat + "BROKEN --as text", 1, std::string(125, 'A'),
       image + ": BROKEN: file damaged; shown are the 125 bytes up to the break\n"},
      {cat + "--as basic DOCS/READ.ME", 1, "",
       image + ": DOCS/READ.ME: not a saved BASIC program: its pointers are not in order\n"},
      {cat + "NOSUCH", 1, "", image + ": no file NOSUCH in the image\n"},
      {cat + "DOCS", 1, "", image + ": DOCS is a directory\n"},
      {cat + "PROG.BAS --as pdf", 2, "",
       "Usage: brenvik-cat IMAGE ATARIPATH [--as text|basic|binary|hex] (see --help)\n"},
  };
  for (const Case& c : cases) {
    // Run from the work folder, so that the relative OUT is the fixture's target.
    const testing::Outcome outcome = testing::RunIn(work.path(), c.arguments, outside.path());
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_EQ(outcome.out, c.out) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
  // The last extraction wrote text: line ends and glyphs of the PC.
  EXPECT_EQ(testing::ReadText(target / "DOCS" / "READ.ME"), "HI\n\u2500\n");

  // brenvik-get --text writes the same text.
  const testing::Outcome got = testing::RunIn(
      work.path(), Quote(BRENVIK_GET_PROGRAM) + " " + Quote(image) + " DOCS/READ.ME --text -o -",
      outside.path());
  // With "-o -" the text arrives on standard output, so there is no file to read back.
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "HI\n\u2500\n");
}

}  // namespace
}  // namespace brenvik
