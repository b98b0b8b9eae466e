// The path on the command line: a folder becomes the work folder, an image
// opens in a contents window, an archive in one window per image.
#include "forms/start_path.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "core/text/file_names.h"
#include "forms/image_contents_window.h"
#include "forms/program_windows.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveFile;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;

// NAME is given without its extension: DiskWith("GAME") holds DOS.SYS and GAME.COM, in that order,
// and the window checks expect the tree to list them so.
Bytes DiskWith(const std::string& name) {
  return DiskImageBuilder::SingleDensity().RootFile("DOS", "SYS").RootFile(name, "COM").Atr();
}

// Each test gets its own home, work and other folder. The work folder comes from the settings
// file, so a change of WORK_DIR shows as a move away from work_. Tests put what they open into
// other_, which the program has not seen before.
class StartPathTest : public ::testing::Test {
 protected:
  // previous_folder_ is taken in the initialiser list, before the body changes the current folder.
  // The windows are built in the body instead, since the settings file must be written and the
  // home folder be current by then.
  StartPathTest() : previous_folder_(fs::current_path()) {
    // The home folder, with the settings file, is the current folder at start.
    fs::current_path(home_.path());
    home_.Write("brenvik.cfg", Text(work_.Folder() + "\r\nen\r\n"));
    windows_ = std::make_unique<ProgramWindows>(state_, prompter_);
    windows_->HauptForm.FormActivate();
    opener_ = std::make_unique<StartPathOpener>(state_, prompter_, windows_->HauptForm);
  }
  ~StartPathTest() override {
    // The opener was given the main window, so it goes before the windows do. The current folder
    // is put back here, before the members and with them home_ are destroyed; some systems refuse
    // to remove a folder that is still current.
    opener_.reset();
    windows_.reset();
    fs::current_path(previous_folder_);
  }

  static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
  QStringList ListLines() const {
    // Found by object name, so "PcList" must match the name the main window gives its list.
    auto* list = windows_->HauptForm.findChild<QListWidget*>("PcList");
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
    return lines;
  }
  // The captions of the contents windows opened and the top names of their trees.
  QStringList Windows() const {
    QStringList shown;
    for (ImageContentsWindow* window : opener_->contents_windows()) {
      QStringList names;
      for (int k = 0; k < window->tree()->topLevelItemCount(); ++k) {
        names << window->tree()->topLevelItem(k)->text(0);
      }
      // A window that was made but never shown gets " (hidden)" after its names, so comparing the
      // text also checks that it is visible.
      shown << window->windowTitle() + ": " + names.join(' ') +
                   (window->isVisible() ? "" : " (hidden)");
    }
    return shown;
  }

  TempFolder home_;
  TempFolder work_;
  TempFolder other_;
  ProgramState state_;
  testing::FakePrompter prompter_;
  std::unique_ptr<ProgramWindows> windows_;
  std::unique_ptr<StartPathOpener> opener_;

 private:
  fs::path previous_folder_;
};

TEST_F(StartPathTest, FolderBecomesTheWorkFolderAndQuitKeepsItInTheTwoLines) {
  other_.Write("GAMES.ATR", DiskWith("GAME"));
  other_.MakeFolder("SUB");
  // Given relative to the current folder, with a "." and no separator at the end.
  const std::string relative =
      BytesFromPath(fs::relative(other_.path(), fs::current_path())) + "/.";
  opener_->Open(relative);
  EXPECT_EQ(state_.main.WORK_DIR, other_.Folder());
  EXPECT_EQ(windows_->HauptForm.findChild<QLabel*>("LabelPcDirectory")->text(),
            QString::fromStdString(BytesFromPath(other_.path())));
  // The size is that of a single density image: a 16 byte header and 720 sectors of 128 bytes, 16
  // + 92160 = 92176.
  EXPECT_EQ(ListLines().join('|').toStdString(), "[..]|[SUB]|GAMES.ATR            92176");
  EXPECT_TRUE(opener_->contents_windows().empty());
  EXPECT_TRUE(prompter_.calls.isEmpty()) << prompter_.calls.join('|').toStdString();

  // The answer has to be queued before the click, which asks its question while it runs.
  prompter_.yes_no_answers.push_back(true);
  windows_->HauptForm.MenuItemBeendenClick();
  const Bytes settings = testing::ReadFileBytes(home_.path() / "brenvik.cfg");
  // Only the first line differs from what the constructor wrote: work_ has given way to other_,
  // and "en" stays.
  EXPECT_EQ(std::string(settings.begin(), settings.end()), other_.Folder() + "\r\nen\r\n");
}

TEST_F(StartPathTest, ImageOpensInAContentsWindowAndTheWorkFolderStays) {
  // The image lies outside the work folder, so switching to the folder of an opened image would
  // fail the WORK_DIR check below.
  const fs::path image = other_.Write("GAMES.ATR", DiskWith("GAME"));
  opener_->Open(BytesFromPath(image));
  EXPECT_EQ(Windows(), QStringList{"Contents of " + QString::fromStdString(BytesFromPath(image)) +
                                   ": DOS.SYS GAME.COM"});
  EXPECT_EQ(state_.main.WORK_DIR, work_.Folder());
  EXPECT_TRUE(prompter_.calls.isEmpty()) << prompter_.calls.join('|').toStdString();
}

TEST_F(StartPathTest, ArchiveOpensEachImageAndOneMemberByItsPath) {
  const fs::path zip = other_.Write(
      "SET.ZIP", testing::ZipArchive({ArchiveFile{"a/ONE.ATR", DiskWith("ONE")},
                                      ArchiveFile{"README.TXT", Text("not an image")},
                                      ArchiveFile{"TWO.ATR", DiskWith("TWO")}}));
  const QString name = QString::fromStdString(BytesFromPath(zip));
  opener_->Open(BytesFromPath(zip));
  EXPECT_EQ(Windows(), (QStringList{"Contents of " + name + "/a/ONE.ATR: DOS.SYS ONE.COM",
                                    "Contents of " + name + "/TWO.ATR: DOS.SYS TWO.COM"}));
  // ASSERT rather than EXPECT, because indexing [0] and [1] needs both windows to exist.
  ASSERT_EQ(opener_->contents_windows().size(), 2u);
  // Both can be seen: the second does not lie exactly over the first.
  EXPECT_NE(opener_->contents_windows()[0]->pos(), opener_->contents_windows()[1]->pos());

  // A second opener starts with no windows, so its count is not mixed with the two above. As a
  // local it is gone before the fixture destroys the main window.
  StartPathOpener member(state_, prompter_, windows_->HauptForm);
  member.Open(BytesFromPath(zip) + "/TWO.ATR");
  ASSERT_EQ(member.contents_windows().size(), 1u);
  EXPECT_EQ(member.contents_windows()[0]->windowTitle(), "Contents of " + name + "/TWO.ATR");
  // README.TXT was passed over without a message, since the archive also holds images.
  EXPECT_TRUE(prompter_.calls.isEmpty()) << prompter_.calls.join('|').toStdString();
}

TEST_F(StartPathTest, ArchiveOfManyImagesOpensTheFirstFewAndSaysSo) {
  std::vector<ArchiveFile> files;
  // Three more than the limit: if that were 8, the archive would hold D10.ATR to D20.ATR, and the
  // warning would name 11 images and 8 shown.
  for (std::size_t k = 0; k < kMostStartWindows + 3; ++k) {
    files.push_back(ArchiveFile{"D" + std::to_string(10 + k) + ".ATR", DiskWith("X")});
  }
  const fs::path zip = other_.Write("MANY.ZIP", testing::ZipArchive(files));
  opener_->Open(BytesFromPath(zip));
  EXPECT_EQ(opener_->contents_windows().size(), kMostStartWindows);
  EXPECT_EQ(prompter_.calls,
            QStringList{QStringLiteral("warning:%1 holds %2 disk images; the first %3 are shown.")
                            .arg(QString::fromStdString(BytesFromPath(zip)))
                            .arg(kMostStartWindows + 3)
                            .arg(kMostStartWindows)});
}

TEST_F(StartPathTest, PathsThatHoldNoImageAreNamedInABox) {
  const std::string missing = BytesFromPath(other_.path() / "NOSUCH.ATR");
  // The name ends in .ATR but the content is plain text, so the extension alone must not make it
  // an image.
  const std::string text_file = BytesFromPath(other_.Write("NOTES.ATR", Text("hello")));
  const std::string zip = BytesFromPath(other_.Write(
      "EMPTY.ZIP", testing::ZipArchive({ArchiveFile{"README.TXT", Text("no image")}})));
  // A path missing on disk gives the system's error text, while a member missing from an existing
  // archive is reported like a file of unknown kind.
  const struct {
    std::string path;
    QString call;
  } cases[] = {
      {missing, "error:No such file or directory\n" + QString::fromStdString(missing)},
      {text_file, "error:not an image of a known kind\n" + QString::fromStdString(text_file)},
      {zip, "error:not an image of a known kind\n" + QString::fromStdString(zip)},
      {zip + "/NOSUCH.ATR",
       "error:not an image of a known kind\n" + QString::fromStdString(zip + "/NOSUCH.ATR")},
  };
  for (const auto& one : cases) {
    // Cleared for each path, so the comparison proves exactly one box per path, naming that path.
    prompter_.calls.clear();
    opener_->Open(one.path);
    EXPECT_EQ(prompter_.calls, QStringList{one.call}) << one.path;
  }
  // Checked after all four paths went through the same opener: none of them left a window behind
  // or moved the work folder.
  EXPECT_TRUE(opener_->contents_windows().empty());
  EXPECT_EQ(state_.main.WORK_DIR, work_.Folder());
}

}  // namespace
}  // namespace brenvik
