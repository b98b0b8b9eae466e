#include "forms/language_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "tests/forms/fake_prompter.h"

namespace brenvik {
namespace {

class LanguageDialogTest : public ::testing::Test {
 protected:
  LanguageDialogTest() {
    state_->language.INITSPRACHEN();
    state_->language.SetSPRACHE("de");
    state_->language.SPRACHEWAEHLEN();
    main_window_.move(40, 60);
  }

  // Shows the dialog through the prompter, lets ACT work on it and returns
  // the dialog's result.
  int Run(const std::function<void(TCfgForm&)>& act) {
    prompter_.modal_answers.push_back([&](QDialog& shown) {
      act(dialog_);
      return shown.result();
    });
    return prompter_.RunModal(dialog_);
  }

  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  testing::FakePrompter prompter_;
  QWidget main_window_;
  TCfgForm dialog_{*state_, prompter_, &main_window_};
};

TEST_F(LanguageDialogTest, OpensWithTheCurrentLanguageInPlace) {
  Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.objectName(), "CfgForm");
    EXPECT_EQ(dialog.size(), QSize(245, 130));
    EXPECT_EQ(dialog.pos(), QPoint(240, 110));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Sprache auswählen"));
    EXPECT_EQ(dialog.Label1()->text(), "Sprache:");
    EXPECT_EQ(dialog.AbbrButton()->text(), "Abbruch");
    EXPECT_EQ(dialog.OkButton()->text(), "OK");
    EXPECT_EQ(dialog.ComboBox1()->count(), 2);
    EXPECT_EQ(dialog.ComboBox1()->currentText(), "Deutsch");
    EXPECT_EQ(dialog.SPR(), "de");
    EXPECT_TRUE(dialog.OkButton()->isDefault());  // Enter in the box presses it
    EXPECT_FALSE(dialog.AbbrButton()->isDefault());
    // A picture of the dialog for a look by eye, when a folder is named.
    if (qEnvironmentVariableIsSet("BRENVIK_GRAB_DIR")) {
      EXPECT_TRUE(dialog.grab().save(qEnvironmentVariable("BRENVIK_GRAB_DIR") +
                                     "/language_dialog.png"));
    }
    dialog.OkButton()->click();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "de");
}

TEST_F(LanguageDialogTest, OkCommitsThePickedLanguage) {
  const int result = Run([](TCfgForm& dialog) {
    dialog.ComboBox1()->setCurrentIndex(1);
    EXPECT_EQ(dialog.SPR(), "en");
    dialog.OkButton()->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(state_->language.SPRACHE(), "en");

  // The next opening speaks English and shows English selected.
  state_->language.SPRACHEWAEHLEN();
  Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Select language");
    EXPECT_EQ(dialog.Label1()->text(), "Language:");
    EXPECT_EQ(dialog.AbbrButton()->text(), "Cancel");
    EXPECT_EQ(dialog.ComboBox1()->currentIndex(), 1);
    dialog.AbbrButton()->click();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "en");
}

TEST_F(LanguageDialogTest, CancelAndCloseBoxDropThePendingChoice) {
  const int result = Run([](TCfgForm& dialog) {
    dialog.ComboBox1()->setCurrentIndex(1);
    dialog.AbbrButton()->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(state_->language.SPRACHE(), "de");

  Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.ComboBox1()->currentText(), "Deutsch");
    dialog.ComboBox1()->setCurrentIndex(1);
    dialog.close();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "de");

  Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.SPR(), "de");
    dialog.OkButton()->click();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "de");
}

// The keyboard starts on the language list; Escape cancels the dialog as the
// Cancel button does, Enter there presses OK.
TEST_F(LanguageDialogTest, OpensOnTheListAndEscapeCancels) {
  const int result = Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.focusWidget(), dialog.ComboBox1());
    QTest::keyClick(dialog.ComboBox1(), Qt::Key_Down);
    EXPECT_EQ(dialog.SPR(), "en");
    QTest::keyClick(dialog.ComboBox1(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(state_->language.SPRACHE(), "de");
}

TEST_F(LanguageDialogTest, EnterInTheListPressesOk) {
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    state_->language.SetSPRACHE("de");
    const int result = Run([key](TCfgForm& dialog) {
      ASSERT_EQ(dialog.focusWidget(), dialog.ComboBox1());
      QTest::keyClick(dialog.ComboBox1(), Qt::Key_Down);
      QTest::keyClick(dialog.ComboBox1(), key,
                      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state_->language.SPRACHE(), "en");
  }
}

TEST_F(LanguageDialogTest, EnterPressesTheFocusedButton) {
  EXPECT_EQ(Run([](TCfgForm& dialog) {
              dialog.ComboBox1()->setCurrentIndex(1);
              dialog.AbbrButton()->setFocus();
              QTest::keyClick(dialog.AbbrButton(), Qt::Key_Return);
            }),
            QDialog::Rejected);
  EXPECT_EQ(state_->language.SPRACHE(), "de");

  EXPECT_EQ(Run([](TCfgForm& dialog) {
              dialog.ComboBox1()->setCurrentIndex(1);
              dialog.OkButton()->setFocus();
              QTest::keyClick(dialog.OkButton(), Qt::Key_Enter, Qt::KeypadModifier);
            }),
            QDialog::Accepted);
  EXPECT_EQ(state_->language.SPRACHE(), "en");
}

// The box is a choice of the two languages: no text can be typed into it
// ("Klingon"); letters pick the language they begin.
TEST_F(LanguageDialogTest, TheBoxIsAChoiceNotATextField) {
  Run([](TCfgForm& dialog) {
    EXPECT_FALSE(dialog.ComboBox1()->isEditable());
    EXPECT_EQ(dialog.ComboBox1()->lineEdit(), nullptr);
    EXPECT_EQ(dialog.ComboBox1()->count(), 2);
    QTest::keyClicks(dialog.ComboBox1(), "Klingon");
    EXPECT_EQ(dialog.ComboBox1()->currentText(), "Deutsch");
    EXPECT_EQ(dialog.SPR(), "de");
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search of the items
    QTest::keyClicks(dialog.ComboBox1(), "E");
    EXPECT_EQ(dialog.ComboBox1()->currentText(), "English");
    EXPECT_EQ(dialog.SPR(), "en");
    dialog.OkButton()->click();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "en");
}

TEST_F(LanguageDialogTest, UnknownCodeSelectsNothingAndOkKeepsIt) {
  state_->language.SetSPRACHE("EN");
  Run([](TCfgForm& dialog) {
    EXPECT_EQ(dialog.ComboBox1()->currentIndex(), -1);
    EXPECT_EQ(dialog.ComboBox1()->currentText(), "");
    EXPECT_EQ(dialog.SPR(), "EN");
    dialog.OkButton()->click();
  });
  EXPECT_EQ(state_->language.SPRACHE(), "EN");
}

}  // namespace
}  // namespace brenvik
