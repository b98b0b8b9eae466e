// The info window: its panel layout, the logo, its fixed place on the screen,
// the keys that close it, and the icons and pictures every window uses.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <string>

#include <gtest/gtest.h>

#include "brenvik_version.h"
#include "core/program_state.h"
#include "forms/info_window.h"
#include "tests/forms/fake_prompter.h"

namespace brenvik {
namespace {

using testing::FakePrompter;

// Google Test builds a new fixture for each TEST_F, so the form, its state and the prompter start
// fresh every time. The form takes the state and the prompter in its constructor, so both must
// stay declared before it; they are then also destroyed after it.
class InfoWindowTest : public ::testing::Test {
 protected:
  ProgramState state;
  FakePrompter prompter;
  TInfoForm form{state, prompter, nullptr};

  // The lookup matches both type and name, so a control of another class counts as missing. The
  // check is not fatal and the result can be null: callers must test the pointer before using it.
  template <typename T>
  T* Child(const char* name) {
    T* child = form.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Shows the window through the prompter and sends KEY to it the way the
  // keyboard would: to the focused control, or to the window itself.
  int RunWithKey(int key) {
    // The answer is queued before RunModal starts, because RunModal does not return until the
    // dialog is finished. The key is captured by value since the lambda runs later.
    prompter.modal_answers.push_back([key](QDialog& dialog) {
      QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      // sendEvent delivers the key before it returns, so the window must already be closed here,
      // without another turn of the event loop.
      EXPECT_FALSE(dialog.isVisible()) << "still open after key " << key;
      return dialog.result();
    });
    return prompter.RunModal(form);
  }
};

TEST_F(InfoWindowTest, IsABorderlessPanelOfFixedSize) {
  EXPECT_EQ(form.objectName(), "InfoForm");
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.size(), QSize(340, 190));
  EXPECT_EQ(form.minimumSize(), QSize(340, 190));
  EXPECT_EQ(form.maximumSize(), QSize(340, 190));
  EXPECT_EQ(form.windowTitle(), "Info");
}

TEST_F(InfoWindowTest, ControlsSitWhereTheDesignPutsThem) {
  struct Place {
    const char* name;
    QRect rect;
  };
  // Each rectangle is x, y, width, height. Shape2 covers x 0 to 334 and Shape1 x 5 to 334, so
  // Shape3 shows only in the last five columns and rows.
  const Place places[] = {
      {"Shape3", {0, 0, 340, 190}},    {"Shape2", {0, 0, 335, 185}},
      {"Shape1", {5, 5, 330, 180}},    {"Image1", {5, 10, 265, 153}},
      {"Label5", {235, 90, 98, 16}},   {"Label6", {238, 104, 95, 16}},
      {"Label7", {20, 160, 185, 16}},  {"OkButton", {280, 152, 41, 25}},
      {"Label8", {255, 122, 76, 16}},
  };
  for (const Place& place : places) {
    QWidget* widget = Child<QWidget>(place.name);
    if (widget) {
      EXPECT_EQ(widget->geometry(), place.rect) << place.name;
    }
  }
  // Later controls are drawn over earlier ones: the rectangles lie at the
  // back, then the picture, the logo shadows, the red logo and the texts.
  const QStringList order = {"Shape3", "Shape2", "Shape1", "Image1", "Label4", "Label2",
                             "Label1", "Label3", "Label5", "Label6", "Label7", "OkButton",
                             "Label8"};
  QStringList actual;
  // Qt keeps child widgets in stacking order, the last one on top, so comparing the list checks
  // what covers what. Children with other names are skipped.
  for (QObject* child : form.children()) {
    if (order.contains(child->objectName())) actual << child->objectName();
  }
  EXPECT_EQ(actual, order);
}

TEST_F(InfoWindowTest, FrameColoursMakeARaisedEdge) {
  const QImage image = form.grab().toImage();
  ASSERT_FALSE(image.isNull());
  const qreal ratio = image.devicePixelRatio();
  // Takes window coordinates and scales them to image pixels: at a ratio of 2, the point (170,
  // 187) is read at (340, 374). Without this the samples would miss the narrow edges on a
  // high-density screen.
  auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)).rgb(); };
  EXPECT_EQ(at(2, 100), QColor(Qt::white).rgb());       // left edge
  EXPECT_EQ(at(170, 2), QColor(Qt::white).rgb());       // top edge
  EXPECT_EQ(at(337, 100), QColor(128, 128, 128).rgb());  // right edge
  EXPECT_EQ(at(170, 187), QColor(128, 128, 128).rgb());  // bottom edge
  EXPECT_EQ(at(330, 8), QColor(192, 192, 192).rgb());    // face
  // At x 337 the point lies right of Shape2, which ends at 334, so the gray shows here although y
  // 2 is within the white top edge.
  EXPECT_EQ(at(337, 2), QColor(128, 128, 128).rgb());    // the gray corner top right
}

// The name stands whole on the logo's first line, red over its shadow.
TEST_F(InfoWindowTest, LogoIsRedOverABlackShadowAndTheNameWhole) {
  auto* Label1 = Child<QLabel>("Label1");
  auto* Label2 = Child<QLabel>("Label2");
  auto* Label3 = Child<QLabel>("Label3");
  auto* Label4 = Child<QLabel>("Label4");
  ASSERT_TRUE(Label1 && Label2 && Label3 && Label4);
  EXPECT_EQ(Label1->text(), "Brenvik");
  EXPECT_EQ(Label3->text(), "");
  // The whole name lies on the silver face, right of the picture's middle.
  EXPECT_LE(Label1->x() + Label1->fontMetrics().horizontalAdvance("Brenvik"), 335);
  EXPECT_EQ(Label2->text(), Label1->text());
  EXPECT_EQ(Label4->text(), Label3->text());
  EXPECT_EQ(Label1->pos(), QPoint(168, 24));
  EXPECT_EQ(Label2->pos(), QPoint(170, 26));
  EXPECT_EQ(Label3->pos(), QPoint(168, 52));
  EXPECT_EQ(Label4->pos(), QPoint(170, 54));
  for (QLabel* label : {Label1, Label2, Label3, Label4}) {
    EXPECT_EQ(label->height(), 32);
    EXPECT_EQ(label->font().pixelSize(), 28);
    EXPECT_TRUE(label->font().bold() && label->font().italic());
    EXPECT_GE(label->width(), label->sizeHint().width()) << "logo text cut";
  }
  EXPECT_EQ(Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Label3->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(Label4->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

TEST_F(InfoWindowTest, TextsAreTheFixedOnesAndFitTheirBoxes) {
  auto* Label5 = Child<QLabel>("Label5");
  auto* Label6 = Child<QLabel>("Label6");
  auto* Label7 = Child<QLabel>("Label7");
  auto* Label8 = Child<QLabel>("Label8");
  ASSERT_TRUE(Label5 && Label6 && Label7 && Label8);
  EXPECT_EQ(Label5->text().toStdString(), "für 8-Bit Atari");
  EXPECT_EQ(Label6->text(), "Disk-Images");
  // The version is joined at compile time, so BRENVIK_VERSION must be a string literal.
  EXPECT_EQ(Label8->text(), "Rel. " BRENVIK_VERSION);
  EXPECT_FALSE(Label7->text().isEmpty());
  // The measured width depends on the font in use, so a longer version text or another font can
  // make this fail.
  for (QLabel* label : {Label5, Label6, Label7, Label8}) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->objectName().toStdString() << " does not fit";
  }
  for (QLabel* label : {Label5, Label6, Label8}) {
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  }
  // The picture is there: it is not one flat colour.
  auto* Image1 = Child<QLabel>("Image1");
  ASSERT_TRUE(Image1);
  const QImage picture = Image1->pixmap().toImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_NE(picture.pixelColor(picture.width() / 4, picture.height() / 2),
            picture.pixelColor(picture.width() - 1, 0));
}

TEST_F(InfoWindowTest, ActivationPutsItAtItsFixedScreenPlace) {
  // Moving the window elsewhere first proves that FormActivate sets the position, rather than it
  // being left over from construction.
  form.move(10, 10);
  form.FormActivate();
  EXPECT_EQ(form.pos(), QPoint(250, 200));
}

TEST_F(InfoWindowTest, OkButtonEnterAndEscCloseIt) {
  auto* OkButton = Child<QPushButton>("OkButton");
  ASSERT_TRUE(OkButton);
  EXPECT_EQ(OkButton->text(), "OK");
  EXPECT_TRUE(OkButton->isDefault());
  EXPECT_EQ(OkButton->focusPolicy(), Qt::NoFocus);
  // It looks as live as it is: enabled, its caption black, not gray.
  EXPECT_TRUE(OkButton->isEnabled());
  EXPECT_EQ(OkButton->palette().color(QPalette::ButtonText), QColor(0, 0, 0));

  prompter.modal_answers.push_back([](QDialog& dialog) {
    EXPECT_EQ(dialog.pos(), QPoint(250, 200));
    dialog.findChild<QPushButton*>("OkButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
  });
  EXPECT_EQ(prompter.RunModal(form), QDialog::Accepted);

  EXPECT_EQ(RunWithKey(Qt::Key_Return), QDialog::Accepted);
  EXPECT_EQ(RunWithKey(Qt::Key_Enter), QDialog::Accepted);
  EXPECT_EQ(RunWithKey(Qt::Key_Escape), QDialog::Rejected);
  EXPECT_EQ(prompter.calls, QStringList({"modal:InfoForm", "modal:InfoForm", "modal:InfoForm",
                                         "modal:InfoForm"}));
}

TEST_F(InfoWindowTest, GrabLooksFinished) {
  form.show();
  const QString file = QDir(QString::fromStdString(::testing::TempDir())).filePath("info_window.png");
  // Only the saving is checked; the picture stays in the temporary directory for a person to look
  // at.
  EXPECT_TRUE(form.grab().save(file));
  form.hide();
}

// Every icon and picture the windows name is in the resources and draws.
TEST(PictureResourcesTest, EveryIconLoads) {
  const char* names[] = {":/icons/quit.svg",         ":/icons/open_folder.svg",
                         ":/icons/search.svg",       ":/icons/show_results.svg",
                         ":/icons/show_results_disabled.svg", ":/icons/print.svg",
                         ":/icons/save.svg",         ":/icons/font.svg",
                         ":/icons/brenvik.svg",      ":/pictures/disk_magnifier.svg"};
  for (const char* name : names) {
    // QIcon loads its file on demand and reports no error here, so a missing resource shows up
    // only in the pixmap.
    const QIcon icon(name);
    const QPixmap pixmap = icon.pixmap(QSize(24, 24));
    EXPECT_FALSE(pixmap.isNull()) << name;
    // Not a blank square: at least one pixel is drawn.
    const QImage image = pixmap.toImage();
    bool drawn = false;
    // Both loops also test the flag, so the scan ends at the first pixel that is not fully
    // transparent.
    for (int y = 0; y < image.height() && !drawn; ++y) {
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y).alpha() > 0;
    }
    EXPECT_TRUE(drawn) << name;
  }
}

}  // namespace
}  // namespace brenvik
