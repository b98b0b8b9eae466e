// The image contents window as an image in the main window's list opens it:
// its header tells the disk, its tree the entries with ISO dates, and a
// damaged file keeps a sign once read.
#include "forms/image_contents_window.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/program_windows.h"
#include "tests/forms/program_windows_test_base.h"
#include "tests/forms/window_pictures.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/sparta_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::SpartaImageBuilder;
using testing::TempFolder;

// A SpartaDOS disk with 600 sectors free, formatted (its root directory
// made) on 26 March 2025 at 16:10, holding GAME.COM of that date.
Bytes SpartaDisk(int sector_length, int sector_count) {
  SpartaImageBuilder disk(sector_length, sector_count);
  const int map = disk.AddFile(disk.root(), "GAME", "COM");
  disk.SetWord(1, 13, 600);
  const std::uint8_t date[] = {26, 3, 25, 16, 10, 57};
  const int header = disk.DirectorySector(disk.root(), 0);
  for (int i = 0; i < 6; ++i) {
    disk.SetByte(header, 17 + i, date[i]);        // the root's header
    disk.SetByte(header, 23 + 17 + i, date[i]);   // GAME.COM, the entry after it
  }
  (void)map;
  return disk.Atr();
}

class ContentsWindowTest : public testing::ProgramWindowsTestBase {
 protected:

  // Opens the image NAME of the main window's list as a double-click does.
  ImageContentsWindow& Open(const std::string& name) {
    QListWidget* list = windows_->HauptForm.findChild<QListWidget*>("PcList");
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().startsWith(QString::fromStdString(name + " "))) {
        list->setCurrentRow(row);
      }
    }
    EXPECT_TRUE(list->currentItem()->text().startsWith(QString::fromStdString(name)));
    windows_->HauptForm.PcListDblClick();
    return windows_->HitList.contents_window();
  }
  // The header's two labels, one line after the other.
  static std::string Header(const ImageContentsWindow& contents) {
    return (contents.findChild<QLabel*>("ContentsFormat")->text() + "\n" +
            contents.findChild<QLabel*>("ContentsDisk")->text())
        .toStdString();
  }

};

TEST_F(ContentsWindowTest, TheHeaderTellsTheDiskInBothLanguages) {
  work_.Write("DOS20S.ATR",
              DiskImageBuilder::SingleDensity().RootFile("GAME", "COM").TableOfContents(2, 707, 700).Atr());
  work_.Write("DOS25.ATR", DiskImageBuilder::EnhancedDensity()
                               .RootFile("GAME", "COM")
                               .TableOfContents(2, 1010, 600)
                               .SecondTableOfContents(303)
                               .Atr());
  work_.Write("MYDOS.ATR", DiskImageBuilder::SingleDensity()
                               .SubDirectory(361, "UTIL", 369)
                               .TableOfContents(2, 708, 690)
                               .Atr());
  work_.Write("SPARTA.ATR", SpartaDisk(256, 1440));
  work_.Write("SDX.ATR", SpartaDisk(512, 2880));
  // Cut off: the header counts 720 sectors, the file holds 100.
  Bytes cut = DiskImageBuilder::SingleDensity().RootFile("GAME", "COM").Atr();
  cut.resize(16 + 100 * 128);
  work_.Write("CUT.ATR", cut);

  const struct Case {
    const char* language;
    const char* image;
    std::string header;
  } cases[] = {
      {"de", "DOS20S.ATR",
       "Format: ATR     Dateisystem: DOS 2.0S\n"
       "Disk: 720 Sektoren zu 128 Bytes, einfache Dichte\n"
       "Belegt: 7 Sektoren, frei: 700 Sektoren"},
      {"en", "DOS25.ATR",
       "Format: ATR     File system: DOS 2.5\n"
       "Disk: 1040 sectors of 128 bytes, enhanced density\n"
       "Used: 107 sectors, free: 903 sectors"},
      {"de", "MYDOS.ATR",
       "Format: ATR     Dateisystem: MyDOS\n"
       "Disk: 720 Sektoren zu 128 Bytes, einfache Dichte\n"
       "Belegt: 18 Sektoren, frei: 690 Sektoren"},
      {"en", "SPARTA.ATR",
       "Format: ATR     File system: SpartaDOS 2.x/3.x\n"
       "Disk: 1440 sectors of 256 bytes, double density\n"
       "Used: 840 sectors, free: 600 sectors\n"
       "Volume name: TESTDISK     Formatted: 2025-03-26 16:10"},
      {"de", "SDX.ATR",
       "Format: ATR     Dateisystem: SpartaDOS X\n"
       "Disk: 2880 Sektoren zu 512 Bytes\n"
       "Belegt: 2280 Sektoren, frei: 600 Sektoren\n"
       "Datentr\xC3\xA4gername: TESTDISK     Formatiert: 2025-03-26 16:10"},
      {"en", "CUT.ATR",
       "Format: none     File system: none\n"
       "not readable: the file is shorter than its header says"},
      {"de", "CUT.ATR",
       "Format: keines     Dateisystem: keines\n"
       "nicht lesbar: die Datei ist k\xC3\xBCrzer, als ihr Kopf angibt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.image);
    StartIn(c.language);
    ImageContentsWindow& contents = Open(c.image);
    EXPECT_TRUE(contents.isVisible());
    testing::SaveWindowPicture(contents, QStringLiteral("contents_%1_%2.png").arg(c.language, c.image));
    EXPECT_EQ(contents.windowTitle().toStdString(),
              (c.language == std::string("de") ? "Inhalt von " : "Contents of ") + std::string(c.image));
    EXPECT_EQ(Header(contents), c.header);
    windows_.reset();
  }
}

// Dates in ISO form (the same in both languages), directories without a
// size, every column as wide as its texts.
TEST_F(ContentsWindowTest, TheTreeShowsIsoDatesAndDirectoriesWithoutSize) {
  SpartaImageBuilder disk(128, 720);
  const int sub = disk.AddDirectory(disk.root(), "UTILITY");
  disk.AddFile(sub, "AUTORUN", "SYS");
  const int header = disk.DirectorySector(sub, 0);
  const std::uint8_t date[] = {1, 12, 87, 9, 5, 0};
  for (int i = 0; i < 6; ++i) disk.SetByte(header, 23 + 17 + i, date[i]);
  work_.Write("TOOLS.ATR", disk.Atr());
  for (const char* language : {"de", "en"}) {
    SCOPED_TRACE(language);
    StartIn(language);
    ImageContentsWindow& contents = Open("TOOLS.ATR");
    testing::SaveWindowPicture(contents, QStringLiteral("contents_tree_%1.png").arg(language));
    QTreeWidget* tree = contents.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* directory = tree->topLevelItem(0);
    ASSERT_EQ(directory->childCount(), 1);
    const QTreeWidgetItem* file = directory->child(0);
    EXPECT_EQ(directory->text(0), "UTILITY");
    EXPECT_EQ(directory->text(2), "");
    EXPECT_EQ(file->text(0), "AUTORUN.SYS");
    EXPECT_EQ(file->text(2), language == std::string("de") ? "1 Byte" : "1 byte");
    EXPECT_EQ(file->text(3), "1987-12-01 09:05");
    // No text is wider than its column.
    const QFontMetrics metrics(tree->font());
    for (const QTreeWidgetItem* item : {directory, file}) {
      for (int column = 0; column < tree->columnCount(); ++column) {
        const int indent = column == 0 ? tree->indentation() * (item->parent() != nullptr ? 2 : 1) : 0;
        EXPECT_LE(metrics.horizontalAdvance(item->text(column)) + indent, tree->columnWidth(column))
            << item->text(column).toStdString();
      }
    }
    windows_.reset();
  }
}

// A file whose chain breaks is saved up to the break with a warning that
// tells how much of how much; its name keeps a sign after.
TEST_F(ContentsWindowTest, ADamagedFileKeepsASignOnceRead) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "GAME", "COM", 0x42, 10, Bytes(300, 7));
  disk.SetByte(11, 125, static_cast<std::uint8_t>(5 << 2));  // sector 11 names file 5
  work_.Write("GAME.ATR", disk.Atr());
  StartIn("de");
  ImageContentsWindow& contents = Open("GAME.ATR");
  QTreeWidgetItem* game = contents.tree()->topLevelItem(0);
  EXPECT_TRUE(game->icon(0).isNull());
  const fs::path saved = out_.path() / "GAME.COM";
  prompter_.save_file_answers.push_back(QString::fromStdString(saved.string()));
  contents.SaveFileClick();
  EXPECT_EQ(prompter_.calls.last().toStdString(),
            "warning:Die Datei ist besch\xC3\xA4" "digt. Gespeichert wurden nur 125 Bytes von 3 "
            "Sektoren, bis zur Bruchstelle.\n" + saved.string());
  EXPECT_FALSE(game->icon(0).isNull());
  EXPECT_EQ(game->toolTip(0).toStdString(), "besch\xC3\xA4" "digt: die Datei ist nur zum Teil lesbar");
}

}  // namespace
}  // namespace brenvik
