// The image contents window's "View" and "Save all files ...", and the view
// window itself, in both languages.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/program_state.h"
#include "core/search/image_access.h"
#include "forms/atari_file_saver.h"
#include "forms/file_view_window.h"
#include "forms/image_contents_window.h"
#include "tests/forms/fake_prompter.h"
#include "tests/forms/window_pictures.h"
#include "tests/helpers/basic_program_builder.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/program_run.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;

// Each test gets a fresh disk image in its own temporary folder, opened through a real contents
// window. FakePrompter stands in for the user: a test queues its answers before triggering a
// command and then reads the recorded calls.
class FileViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One tokenized line, numbered 10, with a single statement; the view test expects it listed as
    // "10 END ".
    const Bytes program = testing::BasicProgram(
        {"A"}, {testing::BasicLine(10, {{0x15, Bytes({0x16})}})});
    DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
    disk.StoredFile(361, "PROG", "BAS", 0x42, 400, program);
    // 500 is the sub-directory's first sector and also the directory READ.ME is entered in below,
    // so the two must agree. The data at 520 stays clear of the directory's eight sectors, 500 to
    // 507.
    disk.SubDirectory(361, "DOCS", 500);
    // 0x9B is the Atari end-of-line character: the text view turns it into a line break, while
    // saving keeps the byte.
    disk.StoredFile(500, "READ", "ME", 0x42, 520, Bytes({'H', 'I', 0x9B}));
    // CON is a reserved device name on Windows, so the save test expects this file under the name
    // _CON.
    disk.StoredFile(361, "CON", "", 0x42, 530, Bytes({1, 2, 3}));
    image_path = images.Write("DISK.ATR", disk.Atr()).string();
  }

  // The contents window in LANGUAGE with the test disk shown.
  std::unique_ptr<ImageContentsWindow> Contents(const char* language) {
    // The language is set before the window is built, so that the window comes up with its texts
    // in that language.
    state.language.INITSPRACHEN();
    state.language.SetSPRACHE(language);
    state.language.SPRACHEWAEHLEN();
    // The save test expects the folder dialog to start here.
    state.folders.STAMMPFAD = images.Folder();
    auto window = std::make_unique<ImageContentsWindow>(state, prompter, saver);
    std::vector<OpenImage> opened = OpenImagesOfFile(image_path);
    window->ShowImage(std::make_unique<OpenImage>(std::move(opened.front())), "DISK.ATR", 0);
    return window;
  }


  // The first entry whose first column equals NAME exactly, searched at every depth so that
  // READ.ME inside DOCS is found; null if there is none.
  QTreeWidgetItem* Item(ImageContentsWindow& window, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        window.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  testing::TempFolder images;
  testing::TempFolder out;
  ProgramState state;
  testing::FakePrompter prompter;
  // Declared after state and prompter because members are built in declaration order and this one
  // is constructed from both.
  AtariFileSaver saver{state, prompter};
  std::string image_path;
};

TEST_F(FileViewTest, ViewShowsTheViewTheBytesCallForAndAnyOther) {
  for (const char* language : {"de", "en"}) {
    const std::unique_ptr<ImageContentsWindow> contents = Contents(language);
    const bool german = std::string(language) == "de";
    // Actions are looked up by object name, which stays the same in both languages while the text
    // changes.
    QAction* view = contents->findChild<QAction*>("ViewContentsFile");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), german ? "Ansehen" : "View");
    EXPECT_EQ(view->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(contents->findChild<QAction*>("SaveAllContentsFiles")->text(),
              german ? "Alle Dateien speichern ..." : "Save all files ...");

    // A directory has no bytes to view, so the command must be off.
    contents->tree()->setCurrentItem(Item(*contents, "DOCS"));
    EXPECT_FALSE(view->isEnabled());
    contents->tree()->setCurrentItem(Item(*contents, "PROG.BAS"));
    ASSERT_TRUE(view->isEnabled());
    view->trigger();
    // This reference stays good for the second file below: the contents window reuses one view
    // window.
    FileViewWindow& window = contents->file_view_window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), german ? "Ansicht von PROG.BAS" : "View of PROG.BAS");
    EXPECT_EQ(window.view_box()->currentText(), german ? "BASIC-Listing" : "BASIC listing");
    EXPECT_EQ(window.text()->toPlainText(), "10 END \n");
    // Any of the three signs of a fixed-width font will do, since the font actually found depends
    // on the machine.
    EXPECT_TRUE(window.text()->font().fixedPitch() || window.text()->font().styleHint() == QFont::TypeWriter ||
                QFontInfo(window.text()->font()).fixedPitch());
    EXPECT_TRUE(window.note()->isHidden());
    testing::SaveWindowPicture(window, QStringLiteral("file_view_%1.png").arg(language));

    // The hex dump of the same file; a BASIC listing of a text stops with a note.
    window.ViewChosen(3);
    EXPECT_EQ(window.view_box()->currentText(), german ? "Hex-Dump" : "Hex dump");
    // Ten characters cover the offset 0000, two blanks, the first byte 00, a blank and the first
    // digit of the second byte.
    EXPECT_EQ(window.text()->toPlainText().left(10), "0000  00 0");
    contents->tree()->setCurrentItem(Item(*contents, "READ.ME"));
    view->trigger();
    // The hex dump chosen for PROG.BAS is not carried over: a newly opened file starts in the view
    // its own bytes call for.
    EXPECT_EQ(window.view_box()->currentText(), "Text");
    EXPECT_EQ(window.text()->toPlainText(), "HI\n");
    window.ViewChosen(0);
    testing::SaveWindowPicture(window, QStringLiteral("file_view_note_%1.png").arg(language));
    testing::SaveWindowPicture(*contents, QStringLiteral("image_contents_%1.png").arg(language));
    // isHidden() tells whether the note itself was hidden, whatever the state of its window.
    EXPECT_FALSE(window.note()->isHidden());
    EXPECT_TRUE(window.note()->text().startsWith(german ? "Die Ansicht endet vorzeitig: "
                                                        : "The view stops early: "));
  }
}

TEST_F(FileViewTest, SaveAllFilesWritesTheImageIntoAChosenFolder) {
  const std::unique_ptr<ImageContentsWindow> contents = Contents("en");
  QAction* save_all = contents->findChild<QAction*>("SaveAllContentsFiles");
  ASSERT_TRUE(save_all->isEnabled());
  // Cancelled: nothing written.
  prompter.folder_answers.push_back(QString());
  save_all->trigger();
  EXPECT_TRUE(fs::is_empty(out.path()));

  prompter.folder_answers.push_back(QString::fromStdString(out.path().string()));
  save_all->trigger();
  EXPECT_EQ(prompter.last_folder_start, QString::fromStdString(images.Folder()));
  EXPECT_EQ(testing::ReadText(out.path() / "DOCS" / "READ.ME"), "HI\x9B");
  EXPECT_EQ(testing::ReadText(out.path() / "_CON"), "\x01\x02\x03");
  EXPECT_TRUE(fs::exists(out.path() / "PROG.BAS"));
  // Two folder dialogs and nothing else: with no file in the way there is neither a question nor a
  // warning.
  EXPECT_EQ(prompter.calls, (QStringList{"folder", "folder"}));

  // Again: the user is asked before files are replaced; kept ones are named.
  fs::remove(out.path() / "_CON");
  prompter.folder_answers.push_back(QString::fromStdString(out.path().string()));
  prompter.yes_no_answers.push_back(false);
  save_all->trigger();
  // Calls 0 to 2 are the three folder dialogs, so the question is call 3 and the warning call 4.
  EXPECT_EQ(prompter.calls.at(3), "yesno:2 of the files exist in the folder already. Replace them?");
  EXPECT_EQ(prompter.calls.at(4),
            "warning:Not every file was saved whole:\nPROG.BAS: exists already, not replaced\n"
            "DOCS/READ.ME: exists already, not replaced");
  // Answering no only protects the existing files; the missing one is still written.
  EXPECT_EQ(testing::ReadText(out.path() / "_CON"), "\x01\x02\x03");
}

}  // namespace
}  // namespace brenvik
