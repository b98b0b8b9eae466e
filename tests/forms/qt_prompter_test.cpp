// The program's own prompter: its boxes, shown for real on the offscreen
// screen and answered by a timer as a user would.
#include "forms/qt_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "lang/language_tables.h"

namespace brenvik {
namespace {

struct SeenBox {
  QString caption;
  QString text;
  QString check_box_text;  // empty when the box has none
};

// Once the next box is up, notes what it shows, ticks its check box when
// TICK says so and presses its OK button.
SeenBox AnswerNextBox(bool tick, const std::function<void()>& show) {
  SeenBox seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.caption = box->windowTitle();
    seen.text = box->text();
    if (box->checkBox() != nullptr) {
      seen.check_box_text = box->checkBox()->text();
      EXPECT_FALSE(box->checkBox()->isChecked());
      box->checkBox()->setChecked(tick);
    }
    box->button(QMessageBox::Ok)->click();
  });
  show();
  return seen;
}

TEST(QtPrompterTest, BoxesAreCaptionedInTheLanguageInForceAndOfferTheCheckBox) {
  Language language;
  language.INITSPRACHEN();
  QtPrompter prompter(language);
  const struct {
    const char* code;
    const char* error;
    const char* warning;
    const char* no_more;
  } languages[] = {
      {"de", "Fehler", "Warnung", "Keine solchen Meldungen mehr während dieser Suche zeigen"},
      {"en", "Error", "Warning", "Show no more such messages during this search"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.code);
    language.SetSPRACHE(l.code);
    language.SPRACHEWAEHLEN();
    SeenBox seen = AnswerNextBox(false, [&] { prompter.ShowError(nullptr, "E"); });
    EXPECT_EQ(seen.caption, l.error);
    EXPECT_EQ(seen.check_box_text, "");
    seen = AnswerNextBox(false, [&] { prompter.ShowWarning(nullptr, "W"); });
    EXPECT_EQ(seen.caption, l.warning);

    const QString no_more = QString::fromStdString(language.Text(TextTable::H_MSG, 6));
    EXPECT_EQ(no_more, QString::fromUtf8(l.no_more));
    for (bool tick : {false, true}) {
      bool ticked = !tick;
      seen = AnswerNextBox(tick, [&] {
        ticked = prompter.ShowErrorWithCheckBox(nullptr, "unknown size\n/a/B.ATR", no_more);
      });
      EXPECT_EQ(seen.caption, l.error);
      EXPECT_EQ(seen.text, "unknown size\n/a/B.ATR");
      EXPECT_EQ(seen.check_box_text, no_more);
      EXPECT_EQ(ticked, tick);
    }
  }
}

}  // namespace
}  // namespace brenvik
