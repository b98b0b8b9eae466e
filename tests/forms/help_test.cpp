// Opening the help document of the current language, and the two help
// documents the build writes.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/help_launcher.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::FakePrompter;
using testing::TempFolder;

// A program state whose home folder has blanks in its name, in LANGUAGE.
class HelpTest : public ::testing::Test {
 protected:
  TempFolder temp;
  std::filesystem::path home = temp.MakeFolder("home with blanks");
  ProgramState state;
  FakePrompter prompter;

  void SetUp() override {
    state.folders.STAMMPFAD = home.string();
    state.language.INITSPRACHEN();
    UseLanguage("de");
  }
  void UseLanguage(const std::string& code) {
    state.language.SetSPRACHE(code);
    state.language.SPRACHEWAEHLEN();
  }
  void AddFile(const std::string& name) { temp.Write("home with blanks/" + name, {'%', 'P'}); }
  QString PathOf(const std::string& name) const {
    return QString::fromStdString((home / name).string());
  }
  // The box for a missing document names the path it was looked for at.
  QString NotFound(const std::string& name) const {
    const char* text = name == "BRENVIK_HELP.pdf" ? "Hilfedatei nicht gefunden" : "Help file not found";
    return QString("error:") + text + "\n" + PathOf(name);
  }
};

TEST_F(HelpTest, OpensTheFileOfTheCurrentLanguageOrReportsItMissing) {
  struct Case {
    const char* language;
    std::vector<std::string> files;
    const char* expected;  // "open:<name>" or "error:<text>", followed by the path tried
  };
  const Case cases[] = {
      {"de", {"BRENVIK_HELP.pdf", "BRENVIK_HELPen.pdf"}, "open:BRENVIK_HELP.pdf"},
      {"en", {"BRENVIK_HELP.pdf", "BRENVIK_HELPen.pdf"}, "open:BRENVIK_HELPen.pdf"},
      {"en", {"BRENVIK_HELPen.pdf"}, "open:BRENVIK_HELPen.pdf"},
      // The other language's document is never used in its place.
      {"de", {"BRENVIK_HELPen.pdf"}, "error:Hilfedatei nicht gefunden"},
      {"en", {"BRENVIK_HELP.pdf"}, "error:Help file not found"},
      {"de", {}, "error:Hilfedatei nicht gefunden"},
      // The name's letter case matters on a system that tells case apart.
      {"de", {"brenvik_help.pdf"}, "error:Hilfedatei nicht gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " expecting " + c.expected);
    TempFolder folder;
    state.folders.STAMMPFAD = folder.path().string();
    for (const std::string& name : c.files) folder.Write(name, {'%', 'P'});
    UseLanguage(c.language);
    prompter.calls.clear();
    prompter.opened_documents.clear();

    ZEIGEHILFE(state, prompter, nullptr);

    QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith("open:")) {
      const QString full = QString::fromStdString((folder.path() / expected.mid(5).toStdString()).string());
      EXPECT_EQ(prompter.calls, QStringList{"open:" + full});
      EXPECT_EQ(prompter.opened_documents, QStringList{full});
    } else {
      const char* tried = std::string(c.language) == "de" ? "BRENVIK_HELP.pdf" : "BRENVIK_HELPen.pdf";
      const QString path = QString::fromStdString((folder.path() / tried).string());
      EXPECT_EQ(prompter.calls, QStringList{expected + "\n" + path});
      EXPECT_TRUE(prompter.opened_documents.isEmpty());
    }
  }
}

TEST_F(HelpTest, HomeFolderWithBlanksReachesTheViewerAsOnePath) {
  AddFile("BRENVIK_HELP.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  ASSERT_EQ(prompter.opened_documents.size(), 1);
  // The whole path, blanks included, unquoted: it is handed over as a file
  // URL, never as a command line.
  EXPECT_EQ(prompter.opened_documents.front(), PathOf("BRENVIK_HELP.pdf"));
  EXPECT_TRUE(QFile::exists(prompter.opened_documents.front()));
}

TEST_F(HelpTest, LooksForTheFileAnewOnEveryCall) {
  ZEIGEHILFE(state, prompter, nullptr);
  AddFile("BRENVIK_HELP.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  UseLanguage("en");  // a language change switches to the other file at once
  ZEIGEHILFE(state, prompter, nullptr);
  AddFile("BRENVIK_HELPen.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  std::filesystem::remove(home / "BRENVIK_HELPen.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  EXPECT_EQ(prompter.calls, QStringList({NotFound("BRENVIK_HELP.pdf"),
                                         "open:" + PathOf("BRENVIK_HELP.pdf"),
                                         NotFound("BRENVIK_HELPen.pdf"),
                                         "open:" + PathOf("BRENVIK_HELPen.pdf"),
                                         NotFound("BRENVIK_HELPen.pdf")}));
}

TEST_F(HelpTest, AFolderOfThatNameIsNoHelpFile) {
  temp.MakeFolder("home with blanks/BRENVIK_HELP.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  EXPECT_EQ(prompter.calls, QStringList{NotFound("BRENVIK_HELP.pdf")});
}

TEST_F(HelpTest, ViewerThatCannotBeStartedIsReportedWithTheFile) {
  // No viewer for PDF files: the desktop cannot open the document at all.
  AddFile("BRENVIK_HELP.pdf");
  prompter.open_document_result = false;
  ZEIGEHILFE(state, prompter, nullptr);
  UseLanguage("en");
  AddFile("BRENVIK_HELPen.pdf");
  ZEIGEHILFE(state, prompter, nullptr);
  EXPECT_EQ(prompter.calls,
            QStringList({"open:" + PathOf("BRENVIK_HELP.pdf"),
                         "error:PDF-Betrachter konnte nicht gestartet werden\n" +
                             PathOf("BRENVIK_HELP.pdf"),
                         "open:" + PathOf("BRENVIK_HELPen.pdf"),
                         "error:PDF viewer could not be started\n" + PathOf("BRENVIK_HELPen.pdf")}));
}

// The text of a built help document, read back with pdftotext, with line
// breaks taken out so that phrases broken over two lines are found whole.
QString HelpDocumentText(const QString& name) {
  const QString path = QStringLiteral(BRENVIK_HELP_FOLDER) + "/" + name;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "help document not built: " << path.toStdString();
    return QString();
  }
  EXPECT_TRUE(file.read(5).startsWith("%PDF-")) << path.toStdString();
  QProcess pdftotext;
  pdftotext.start("pdftotext", {"-raw", "-enc", "UTF-8", path, "-"});
  if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext (poppler-utils) could not read " << path.toStdString();
    return QString();
  }
  // Compatibility normalisation turns typographic ligatures back into letters.
  QString text = QString::fromUtf8(pdftotext.readAllStandardOutput())
                     .normalized(QString::NormalizationForm_KC);
  // A page's number stands at its foot: take it out, so that a sentence
  // running on over a page break reads as one.
  text.replace(QRegularExpression("\\n\\d+\\n\\f"), "\n");
  text.replace(QRegularExpression("-\\s*\\n\\s*"), "-");
  return text.simplified();
}

// Each document names the program's commands and messages exactly as the
// windows show them in its language, and explains the settings file.
TEST(HelpDocumentsTest, DescribeTheProgramInTheirOwnLanguage) {
  Language language;
  language.INITSPRACHEN();
  struct Text {
    TextTable table;
    int entry;
  };
  const Text named[] = {
      {TextTable::H_MENU, 2},  {TextTable::H_MENU, 3},  {TextTable::H_MENU, 5},
      {TextTable::H_MENU, 6},  {TextTable::H_MENU, 8},  {TextTable::H_MENU, 9},
      {TextTable::H_MENU, 11}, {TextTable::H_MENU, 12}, {TextTable::H_MSG, 3},
      {TextTable::H_MSG, 4},   {TextTable::H_MSG, 5},   {TextTable::H_MSG, 6},
      {TextTable::H_MSG, 7},   {TextTable::H_MSG, 8},   {TextTable::F_LAB, 1},
      {TextTable::F_LAB, 2},
      {TextTable::F_LAB, 3},   {TextTable::F_LAB, 4},   {TextTable::F_MSG, 1},
      {TextTable::F_MSG, 2},   {TextTable::T_MENU, 2},  {TextTable::T_MENU, 3},
      {TextTable::T_MENU, 6},  {TextTable::T_MENU, 8},  {TextTable::T_MSG, 6},
      {TextTable::T_MSG, 7},   {TextTable::T_MSG, 8},   {TextTable::T_MSG, 9},
      {TextTable::T_MSG, 10},  {TextTable::S_LAB, 3},   {TextTable::ERRMSG, 2},
      {TextTable::ERRMSG, 3},  {TextTable::ERRMSG, 8},  {TextTable::ERRMSG, 9},
      {TextTable::HIT_LIST, 1},  {TextTable::HIT_LIST, 3},  {TextTable::HIT_LIST, 4},
      {TextTable::HIT_LIST, 5},  {TextTable::HIT_LIST, 6},  {TextTable::HIT_LIST, 8},
      {TextTable::HIT_LIST, 10}, {TextTable::HIT_LIST, 11}, {TextTable::HIT_LIST, 21},
      {TextTable::HIT_LIST, 27}, {TextTable::HIT_LIST, 28}, {TextTable::HIT_LIST, 29},
      {TextTable::HIT_LIST, 30}, {TextTable::HIT_LIST, 31}, {TextTable::HIT_LIST, 32},
      {TextTable::HIT_LIST, 36}, {TextTable::HIT_LIST, 50}, {TextTable::HIT_LIST, 51},
      {TextTable::HIT_LIST, 52}, {TextTable::HIT_LIST, 54},
      {TextTable::FILE_VIEW, 1}, {TextTable::FILE_VIEW, 2}, {TextTable::FILE_VIEW, 4},
      {TextTable::FILE_VIEW, 5}, {TextTable::FILE_VIEW, 6}, {TextTable::FILE_VIEW, 7},
      {TextTable::FILE_VIEW, 8},
  };
  const struct {
    int language_index;
    const char* file;
  } documents[] = {{kGerman, "BRENVIK_HELP.pdf"}, {kEnglish, "BRENVIK_HELPen.pdf"}};
  for (const auto& document : documents) {
    SCOPED_TRACE(document.file);
    const QString text = HelpDocumentText(document.file);
    ASSERT_FALSE(text.isEmpty());
    for (const Text& t : named) {
      const QString wanted =
          QString::fromStdString(language.Text(t.table, t.entry, document.language_index))
              .simplified()
              .remove(QRegularExpression(":$"));
      EXPECT_TRUE(text.contains(wanted)) << "missing: " << wanted.toStdString();
    }
    for (const char* fact :
         {"brenvik.cfg", "brenvik-windows.ini", "DOS.*", "*.COM", "A*B.*", "Ctrl+F", "F1",
          "Ctrl+L", "Ctrl+W", "brenvik-extract", "brenvik-cat"}) {
      QString wanted = QString::fromUtf8(fact);
      if (document.language_index == kGerman) wanted.replace("Ctrl+", "Strg+");
      EXPECT_TRUE(text.contains(wanted)) << "missing: " << fact;
    }
  }
}

}  // namespace
}  // namespace brenvik
