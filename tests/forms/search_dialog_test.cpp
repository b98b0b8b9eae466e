#include "forms/search_dialog.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "tests/forms/fake_prompter.h"

namespace brenvik {
namespace {

constexpr char kNoQuestionMarkDe[] = "error:nur * als Platzhalter verwenden";
constexpr char kNameFirstDe[] = "error:einen Namen oder * eingeben";

class SearchDialogTest : public ::testing::Test {
 protected:
  explicit SearchDialogTest(const char* language = "de") {
    state.language.INITSPRACHEN();
    state.language.SetSPRACHE(language);
    state.language.SPRACHEWAEHLEN();
  }

  // Shows the dialog the way the main window does, then runs ANSWER on it.
  std::string RunDialog(const std::function<void(TFindForm&)>& answer) {
    prompter.modal_answers.push_back([&](QDialog& dialog) {
      answer(form);
      return dialog.result();
    });
    prompter.RunModal(form);
    return form.SUCHTXT();
  }

  ProgramState state;
  testing::FakePrompter prompter;
  TFindForm form{state, prompter, nullptr};
};

TEST_F(SearchDialogTest, ControlsSizesAndTexts) {
  form.show();
  EXPECT_EQ(form.objectName(), "FindForm");
  EXPECT_EQ(form.size(), QSize(280, 125));
  EXPECT_EQ(form.windowTitle(), "Suche Atari-Files");
  auto* label = form.findChild<QLabel*>("StaticText1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Sucheingabe:");
  EXPECT_EQ(label->pos(), QPoint(14, 13));
  EXPECT_EQ(label->height(), 17);
  EXPECT_GE(label->width(), std::max(88, label->sizeHint().width()));  // never cut off
  EXPECT_EQ(label->font().pixelSize(), 14);
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(form.EditFind()->geometry(), QRect(15, 32, 254, 28));
  EXPECT_EQ(form.EditFind()->font().pixelSize(), 15);
  EXPECT_EQ(form.FindButton()->geometry(), QRect(15, 77, 75, 25));
  EXPECT_EQ(form.FindButton()->text(), "Suchen");
  EXPECT_EQ(form.AbbrButton()->geometry(), QRect(192, 77, 75, 25));
  EXPECT_EQ(form.AbbrButton()->text(), "Abbruch");
  EXPECT_TRUE(form.FindButton()->isDefault());
  EXPECT_FALSE(form.AbbrButton()->isDefault());
  EXPECT_FALSE(form.FindButton()->isEnabled());
  // Tab order: field, Find, Cancel.
  EXPECT_EQ(form.EditFind()->nextInFocusChain(), form.FindButton());
  EXPECT_EQ(form.FindButton()->nextInFocusChain(), form.AbbrButton());

  QTemporaryDir folder;
  form.EditFind()->setText("zaxxon.com");
  ASSERT_TRUE(form.grab().save(folder.filePath("search_dialog.png")));
  if (qEnvironmentVariableIsSet("BRENVIK_KEEP_GRABS")) {
    form.grab().save(qEnvironmentVariable("BRENVIK_KEEP_GRABS") + "/search_dialog.png");
  }
}

// The table of inputs: typed character by character or pasted at once.
TEST_F(SearchDialogTest, InputIsCorrectedAsTyped) {
  struct Case {
    const char* input;
    bool typed;
    const char* field;
    QStringList boxes;
    bool find_enabled;
  };
  const Case cases[] = {
      {"abc..", true, "abc.", {}, true},
      {"a**", true, "a*", {}, true},
      {"a****b", true, "a*b", {}, true},
      {"A..B", false, "A.", {}, true},
      {"?abc", false, "", {kNoQuestionMarkDe}, false},
      {"ab?", true, "", {kNoQuestionMarkDe}, false},
      {".", true, "", {kNameFirstDe}, false},
      {"  .", true, "", {kNameFirstDe}, false},
      {"   ", true, "   ", {}, false},
      {"ABCDEFGH.COMX", false, "ABCDEFGH.COMX", {}, true},
      // The caret goes to the length of the blank-free text, so a typed blank
      // ends up behind the following characters; Find removes it anyway.
      {"Auto run.sys", true, "Autorun.sys ", {}, true},
      {"Auto run.sys", false, "Auto run.sys", {}, true},
  };
  form.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    form.FormActivate();
    prompter.calls.clear();
    if (c.typed) {
      QTest::keyClicks(form.EditFind(), QString::fromUtf8(c.input));
    } else {
      form.EditFind()->setText(QString::fromUtf8(c.input));
    }
    EXPECT_EQ(form.EditFind()->text(), QString::fromUtf8(c.field));
    EXPECT_EQ(prompter.calls, c.boxes);
    EXPECT_EQ(form.FindButton()->isEnabled(), c.find_enabled);
  }
}

TEST_F(SearchDialogTest, PastingIntoTheMiddleIsCheckedToo) {
  form.show();
  form.EditFind()->setText("ab.com");
  form.EditFind()->setCursorPosition(2);
  form.EditFind()->insert("..");
  EXPECT_EQ(form.EditFind()->text(), "ab.");
  form.EditFind()->insert("x?");
  EXPECT_EQ(form.EditFind()->text(), "");
  EXPECT_EQ(prompter.calls, QStringList{kNoQuestionMarkDe});
  EXPECT_FALSE(form.FindButton()->isEnabled());
}

TEST_F(SearchDialogTest, FindCompletesTheSearchText) {
  struct Case {
    const char* field;
    const char* returned;
  };
  const Case cases[] = {
      {"dos", "DOS.*"},         {"dos.", "DOS.*"},     {"*.com", "*.COM"},
      {"Auto run.sys", "AUTORUN.SYS"}, {"a.b.x", "A.B.X"}, {"abc.d", "ABC.D"},
      {"ABCDEFGH.COMX", "ABCDEFGH.COMX"},
      {"\xC3\xA4pfel.com", "\xC3\xA4PFEL.COM"},  // only a-z change case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string result = RunDialog([&](TFindForm& dialog) {
      dialog.EditFind()->setText(QString::fromUtf8(c.field));
      QTest::mouseClick(dialog.FindButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, c.returned);
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
}

TEST_F(SearchDialogTest, CancelAndCloseBoxReturnNothing) {
  EXPECT_EQ(RunDialog([](TFindForm& dialog) {
              QTest::keyClicks(dialog.EditFind(), "zaxxon");
              QTest::mouseClick(dialog.AbbrButton(), Qt::LeftButton);
            }),
            "");
  // A Find in an earlier showing is forgotten when the box is closed.
  EXPECT_EQ(RunDialog([](TFindForm& dialog) {
              dialog.EditFind()->setText("dos");
              dialog.FindButton()->click();
            }),
            "DOS.*");
  EXPECT_EQ(RunDialog([](TFindForm& dialog) {
              QTest::keyClicks(dialog.EditFind(), "zaxxon");
              dialog.close();
            }),
            "");
  EXPECT_FALSE(form.isVisible());
}

// Enter in the field finds once the field holds a text Find takes, and does
// nothing while it does not; Escape cancels.
TEST_F(SearchDialogTest, EnterInTheFieldFindsEscapeCancels) {
  const struct {
    const char* typed;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
    const char* found;
  } cases[] = {
      {"dos", Qt::Key_Return, Qt::NoModifier, true, "DOS.*"},
      {"zax*.c", Qt::Key_Enter, Qt::KeypadModifier, true, "ZAX*.C"},
      {"", Qt::Key_Return, Qt::NoModifier, false, ""},
      {"   ", Qt::Key_Return, Qt::NoModifier, false, ""},  // blanks go as they are typed
      {"dos", Qt::Key_Escape, Qt::NoModifier, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "' key " + std::to_string(c.key));
    EXPECT_EQ(RunDialog([&](TFindForm& dialog) {
                QTest::keyClicks(dialog.EditFind(), c.typed);
                QTest::keyClick(dialog.EditFind(), c.key, c.modifiers);
                EXPECT_EQ(dialog.isVisible(), !c.closes);
                if (dialog.isVisible()) dialog.AbbrButton()->click();
              }),
              c.found);
    EXPECT_EQ(form.result(), *c.found != '\0' ? QDialog::Accepted : QDialog::Rejected);
  }
  EXPECT_TRUE(prompter.calls.filter("error:").isEmpty());
}

// Enter, or the Enter key of the number block, presses the button that has
// the focus, as Space does.
TEST_F(SearchDialogTest, EnterPressesTheFocusedButton) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } enter_keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& enter : enter_keys) {
    SCOPED_TRACE(enter.key);
    EXPECT_EQ(RunDialog([&](TFindForm& dialog) {
                QTest::keyClicks(dialog.EditFind(), "dos");
                QTest::keyClick(dialog.EditFind(), Qt::Key_Tab);  // to Find
                ASSERT_EQ(dialog.focusWidget(), dialog.FindButton());
                QTest::keyClick(dialog.FindButton(), enter.key, enter.modifiers);
                EXPECT_FALSE(dialog.isVisible());
              }),
              "DOS.*");
    EXPECT_EQ(form.result(), QDialog::Accepted);

    EXPECT_EQ(RunDialog([&](TFindForm& dialog) {
                QTest::keyClicks(dialog.EditFind(), "dos");
                dialog.AbbrButton()->setFocus();
                QTest::keyClick(dialog.AbbrButton(), enter.key, enter.modifiers);
                EXPECT_FALSE(dialog.isVisible());
              }),
              "");
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
}

TEST_F(SearchDialogTest, EveryShowingStartsEmpty) {
  RunDialog([](TFindForm& dialog) {
    dialog.EditFind()->setText("zaxxon");
    dialog.FindButton()->click();
  });
  RunDialog([](TFindForm& dialog) {
    EXPECT_EQ(dialog.EditFind()->text(), "");
    EXPECT_FALSE(dialog.FindButton()->isEnabled());
    EXPECT_EQ(dialog.SUCHTXT(), "");
    dialog.reject();
  });
}

TEST_F(SearchDialogTest, PlacedRelativeToTheMainWindow) {
  QWidget main_window;
  main_window.move(100, 80);
  TFindForm placed(state, prompter, &main_window);
  placed.FormActivate();
  EXPECT_EQ(placed.pos(), QPoint(300, 130));
}

class EnglishSearchDialogTest : public SearchDialogTest {
 protected:
  EnglishSearchDialogTest() : SearchDialogTest("en") {}
};

TEST_F(EnglishSearchDialogTest, TextsAndBoxesInEnglish) {
  form.show();
  EXPECT_EQ(form.windowTitle(), "Find Atari files");
  EXPECT_EQ(form.findChild<QLabel*>("StaticText1")->text(), "Find string:");
  EXPECT_EQ(form.FindButton()->text(), "Find");
  EXPECT_EQ(form.AbbrButton()->text(), "Cancel");
  form.EditFind()->setText("a?");
  QTest::keyClicks(form.EditFind(), " .");
  EXPECT_EQ(prompter.calls,
            (QStringList{"error:use * as wildcard only", "error:input a name or * wildcard"}));
}

TEST_F(SearchDialogTest, LanguageChangeReachesTheNextShowing) {
  form.FormActivate();
  state.language.SetSPRACHE("en");
  state.language.SPRACHEWAEHLEN();
  form.FormActivate();
  EXPECT_EQ(form.windowTitle(), "Find Atari files");
  EXPECT_EQ(form.FindButton()->text(), "Find");
}

}  // namespace
}  // namespace brenvik
