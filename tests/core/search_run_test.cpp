#include "core/search/search_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders/enter_folder.h"
#include "core/text/file_names.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_window.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using Lines = std::vector<std::string>;

class SearchRunTest : public ::testing::Test {
 protected:
  SearchRunTest() {
    state.language.INITSPRACHEN();
    state.language.SetSPRACHE("en");
    state.language.SPRACHEWAEHLEN();
    state.folders.STAMMPFAD = BytesFromPath(work.path());
  }

  // Searches the images folder for SEARCH_TEXT (completed, upper case).
  void Search(const std::string& search_text) {
    MainWindowState& main = state.main;
    main.SUCHTEXT = search_text;
    main.IMGCNT = 0;
    main.FUND = 0;
    EnterFolder(main, state.images, images.Folder());
    SearchRun(state, window).Run();
  }

  Lines Hits() const { return state.results.RLISTE.Lines(); }

  testing::TempFolder work;    // home folder with the working copy
  testing::TempFolder images;  // the searched tree
  ProgramState state;
  testing::RecordingWindow window;
};

// GAMES.ATR: DOS.SYS, ZAXXON.COM and UTIL> in the root; UTIL holds
// ZAXXON.COM and OLD>, OLD holds ZAXXON.COM.
DiskImageBuilder GamesDisk() {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("DOS", "SYS").RootFile("ZAXXON", "COM").SubDirectory(361, "UTIL", 400);
  disk.File(400, "ZAXXON", "COM").SubDirectory(400, "OLD", 500).File(400, "README", "");
  disk.File(500, "ZAXXON", "COM");
  return disk;
}

TEST_F(SearchRunTest, HitLinesFollowTheDirectoryTreeDepthFirst) {
  images.Write("GAMES.ATR", GamesDisk().Atr());
  Search("ZAXXON.COM");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "GAMES.ATR    : ZAXXON.COM", "GAMES.ATR    : UTIL> ZAXXON.COM",
                           "GAMES.ATR    : UTIL> OLD> ZAXXON.COM"}));
  EXPECT_EQ(state.main.FUND, 3);
  EXPECT_EQ(state.main.IMGCNT, 1);

  Search("*.*");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "GAMES.ATR    : DOS.SYS", "GAMES.ATR    : ZAXXON.COM",
                           "GAMES.ATR    : UTIL>", "GAMES.ATR    : UTIL> ZAXXON.COM",
                           "GAMES.ATR    : UTIL> OLD>", "GAMES.ATR    : UTIL> OLD> ZAXXON.COM",
                           "GAMES.ATR    : UTIL> README."}));
  // The hit count is shown after every searched image.
  EXPECT_EQ(window.hit_counts.back(), "7");
}

TEST_F(SearchRunTest, FolderLinesOncePerFolderWithHits) {
  DiskImageBuilder with_hit = DiskImageBuilder::SingleDensity();
  with_hit.RootFile("DOS", "SYS");
  DiskImageBuilder without_hit = DiskImageBuilder::SingleDensity();
  without_hit.RootFile("OTHER", "COM");
  images.Write("A.ATR", with_hit.Atr());
  images.Write("B.XFD", with_hit.Xfd());
  images.Write("EMPTYDIR/C.ATR", without_hit.Atr());
  images.Write("GAMES/D.ATR", with_hit.Atr());
  images.Write("GAMES/E.ATR", with_hit.Atr());
  images.Write("GAMES/OLD/A VERY LONG NAME.ATR", with_hit.Atr());
  Search("DOS.*");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "A.ATR        : DOS.SYS", "B.XFD        : DOS.SYS",
                           "", ".../GAMES/", "D.ATR        : DOS.SYS", "E.ATR        : DOS.SYS",
                           "", ".../GAMES/OLD/", "A VERY LONG NAME.ATR: DOS.SYS"}));
  EXPECT_EQ(state.main.IMGCNT, 6);
  // The search root and its list are shown again afterwards.
  EXPECT_EQ(state.main.WORK_DIR, images.Folder());
  EXPECT_EQ(window.folders.back(), state.main.LabelPcDirectory);
  EXPECT_EQ(window.list.front(), "[..]");
  EXPECT_EQ(window.selected, 0);
  EXPECT_TRUE(window.display_enabled);
}

TEST_F(SearchRunTest, EveryImageLandsOnOneOutcome) {
  DiskImageBuilder dos = DiskImageBuilder::SingleDensity();
  dos.RootFile("X", "COM");
  Bytes large_sectors = testing::AtrHeader(512 * 100, 512);
  large_sectors.resize(16 + 512 * 100);
  Bytes short_image = testing::AtrHeader(128 * 100, 128);  // no room for sector 361
  short_image.resize(16 + 128 * 100);
  Bytes no_mark(92176, 0);
  images.Write("1SEARCHED.ATR", dos.Atr());
  // A freshly formatted DOS 2 disk: no entries, a table of contents.
  images.Write("2NOENTRY.ATR", DiskImageBuilder::SingleDensity()
                                   .SetByte(360, 0, 2).SetByte(360, 1, 0xC3).SetByte(360, 2, 2)
                                   .SetByte(360, 3, 0xC3).SetByte(360, 4, 2).Atr());
  images.Write("3SPARTA.ATR", DiskImageBuilder::SingleDensity().SpartaMark().Atr());
  images.Write("4SDX.ATR", large_sectors);
  images.Write("5SHORT.ATR", short_image);
  images.Write("6NOMARK.ATR", no_mark);
  images.Write("7EMPTY.ATR", Bytes());
  images.Write("8ODD.XFD", Bytes(1000));
  images.Write("9BLANK.ATR", DiskImageBuilder::SingleDensity().Atr());
  Search("*.*");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "1SEARCHED.ATR: X.COM"}));
  EXPECT_EQ(state.results.EXCLISTE, (Lines{"3SPARTA.ATR", "4SDX.ATR", "5SHORT.ATR", "9BLANK.ATR"}));
  EXPECT_EQ(state.results.ERRLISTE, (Lines{"6NOMARK.ATR", "8ODD.XFD"}));
  EXPECT_EQ(window.errors, (Lines{state.main.LabelPcDirectory + "/6NOMARK.ATR: unknown size"}));
  EXPECT_EQ(state.main.IMGCNT, 2);  // the searched image and the one without entries
}

TEST_F(SearchRunTest, DamagedSubDirectoriesAreSkippedAndNamedOnce) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.SubDirectory(361, "ZERO", 0)         // start sector 0
      .SubDirectory(361, "BEYOND", 9000)    // outside the image
      .SubDirectory(361, "ROOT", 361)       // points back at the root
      .SubDirectory(361, "SELF", 400)
      .RootFile("LAST", "COM");
  disk.SubDirectory(400, "SELF", 400).SubDirectory(400, "UP", 361).File(400, "INNER", "COM");
  images.Write("DAMAGED.ATR", disk.Atr());
  Search("*.*");
  // ZERO and BEYOND cannot lie on the disk: they are left out, as damage.
  EXPECT_EQ(Hits(), (Lines{"", ".../", "DAMAGED.ATR  : ROOT>", "DAMAGED.ATR  : SELF>",
                           "DAMAGED.ATR  : SELF> SELF>", "DAMAGED.ATR  : SELF> UP>",
                           "DAMAGED.ATR  : SELF> INNER.COM", "DAMAGED.ATR  : LAST.COM"}));
  EXPECT_EQ(state.results.ERRLISTE, Lines{"DAMAGED.ATR"});
  EXPECT_EQ(state.main.IMGCNT, 1);
}

TEST_F(SearchRunTest, DeepNestingStopsFifteenLevelsBelowTheRootAndCutsPaths) {
  DiskImageBuilder disk = DiskImageBuilder::EnhancedDensity();
  int directory = 361;
  for (int level = 1; level <= 20; ++level) {
    const int child = 400 + level * 8;
    disk.SubDirectory(directory, "D" + std::to_string(level), child);
    directory = child;
  }
  images.Write("DEEP.ATR", disk.Atr());
  Search("D*.*");
  // D1 .. D16 are compared (D16 lies in the 15th level), D17 is never read.
  ASSERT_EQ(Hits().size(), 2u + 16u);
  EXPECT_EQ(Hits().back(), "DEEP.ATR     : D1> D2> D3> D4> D5> D6> D7> D8> D9> D10> D11> D12 D16>");
  EXPECT_TRUE(state.results.ERRLISTE.empty());
}

TEST_F(SearchRunTest, DoubleDensityImagesOfBothLayoutsAreSearched) {
  DiskImageBuilder short_boot = DiskImageBuilder::DoubleDensity(true);
  short_boot.RootFile("DOS", "SYS").SubDirectory(361, "SUB", 600);
  short_boot.File(600, "FOUND", "COM", 0x66);
  DiskImageBuilder full_boot = DiskImageBuilder::DoubleDensity(false);
  full_boot.RootFile("DOS", "SYS", 0x03);
  images.Write("SHORT.ATR", short_boot.Atr());
  images.Write("FULL.ATR", full_boot.Atr());
  images.Write("DD.XFD", full_boot.Xfd());
  Search("*.*");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "FULL.ATR     : DOS.SYS", "SHORT.ATR    : DOS.SYS",
                           "SHORT.ATR    : SUB>", "SHORT.ATR    : SUB> FOUND.COM",
                           "DD.XFD       : DOS.SYS"}));
}

TEST_F(SearchRunTest, ErrorBoxInTheMiddleDoesNotDisturbTheRun) {
  DiskImageBuilder dos = DiskImageBuilder::SingleDensity();
  dos.RootFile("X", "COM");
  images.Write("A.ATR", dos.Atr());
  images.Write("B.ATR", Bytes(92176, 1));  // no ATR mark: error box
  images.Write("C.ATR", dos.Atr());
  // What the main window's activation does after the box: re-read the list.
  window.on_error = [&] {
    EnterFolder(state.main, state.images, state.main.WORK_DIR);
    window.selected = 0;
  };
  Search("X.COM");
  EXPECT_EQ(Hits(), (Lines{"", ".../", "A.ATR        : X.COM", "C.ATR        : X.COM"}));
  EXPECT_EQ(window.errors.size(), 1u);
}

TEST_F(SearchRunTest, SkippedImagesLeaveTheDisplayCommandAsItWas) {
  images.Write("S.ATR", DiskImageBuilder::SingleDensity().SpartaMark().Atr());
  window.display_enabled = false;
  Search("*.*");
  EXPECT_FALSE(window.display_enabled);
  EXPECT_EQ(state.results.EXCLISTE, Lines{"S.ATR"});
  EXPECT_TRUE(window.hit_counts.empty());
}

}  // namespace
}  // namespace brenvik
