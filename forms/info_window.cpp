#include "brenvik_version.h"
#include "forms/info_window.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QSvgRenderer>

#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"

namespace brenvik {

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 190;
constexpr int kScreenLeft = 250;
constexpr int kScreenTop = 200;

// Colours of the panel, as the classic window palette names them.
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

QFont LogoFont() {
  QFont font = PixelFont({"Futura XBlk BT", "Futura", "DejaVu Sans", "Liberation Sans"}, 28,
                         true, true);
  font.setWeight(QFont::Black);
  return font;
}

QFont SystemFont(bool bold, bool italic) {
  return PixelFont({"System", "Liberation Sans", "Arial", "DejaVu Sans"}, 13, bold, italic);
}

QFont ArialFont(int pixels) {
  return PixelFont({"Arial", "Liberation Sans", "DejaVu Sans"}, pixels, true, false);
}

// The picture is drawn at twice its box size so it stays sharp on screens
// that scale windows up.
QPixmap RenderPicture(const QString& resource, const QSize& box) {
  QPixmap pixmap(box * 2);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  pixmap.setDevicePixelRatio(2.0);
  return pixmap;
}

}  // namespace

// The info window shows fixed texts and opens nothing of its own, so it keeps
// neither the program state nor the prompter that every window is given.
TInfoForm::TInfoForm(ProgramState& /*state*/, Prompter& /*prompter*/, QWidget* main_window)
    : QDialog(main_window, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("InfoForm");
  FormCreate();
}

void TInfoForm::FormCreate() {
  setWindowTitle("Info");
  setWindowIcon(QIcon(":/icons/brenvik.svg"));
  setFont(SystemFont(false, false));
  setFixedSize(kWidth, kHeight);

  // Back to front: three rectangles make the raised frame (white edge top
  // and left, gray edge bottom and right, silver face).
  AddShape("Shape3", 0, 0, 340, 190, kGray);
  AddShape("Shape2", 0, 0, 335, 185, kWhite);
  AddShape("Shape1", 5, 5, 330, 180, kSilver);

  auto* Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(5, 10, 265, 153);
  Image1->setScaledContents(true);
  Image1->setPixmap(RenderPicture(":/pictures/disk_magnifier.svg", Image1->size()));

  // The logo: each line in black at the shadow place, then in red 2 pixels up
  // and to the left, so the black copy shows as a drop shadow. The name is
  // one word and stands whole on the first line; the second stays empty.
  const QString logo_line1 = "Brenvik";
  const QString logo_line2;
  QLabel* Label4 = AddLabel("Label4", logo_line2, LogoFont(), kBlack);
  QLabel* Label2 = AddLabel("Label2", logo_line1, LogoFont(), kBlack);
  QLabel* Label1 = AddLabel("Label1", logo_line1, LogoFont(), kRed);
  QLabel* Label3 = AddLabel("Label3", logo_line2, LogoFont(), kRed);
  for (QLabel* label : {Label4, Label2, Label1, Label3}) {
    label->adjustSize();
    label->resize(label->width(), 32);
  }
  Label4->move(170, 54);
  Label2->move(170, 26);
  Label1->move(168, 24);
  Label3->move(168, 52);

  QLabel* Label5 = AddLabel("Label5", QString::fromUtf8("für 8-Bit Atari"), SystemFont(true, true),
                            kBlack);
  Label5->setGeometry(235, 90, 98, 16);
  QLabel* Label6 = AddLabel("Label6", "Disk-Images", SystemFont(true, true), kBlack);
  Label6->setGeometry(238, 104, 95, 16);
  for (QLabel* label : {Label5, Label6}) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  QLabel* Label7 = AddLabel("Label7", QString::fromUtf8("Brenvik \u2014 Atari file finder"),
                            ArialFont(13), kBlack);
  Label7->setGeometry(20, 160, 185, 16);

  OkButton = new QPushButton("OK", this);
  OkButton->setObjectName("OkButton");
  OkButton->setGeometry(280, 152, 41, 25);
  OkButton->setFont(ArialFont(11));
  // Its caption in the window-text colour: a gray caption reads as a
  // button that cannot be pressed.
  QPalette button_palette = OkButton->palette();
  button_palette.setColor(QPalette::ButtonText, kBlack);
  OkButton->setPalette(button_palette);
  // Default and cancel button at once: Enter clicks it, Esc closes the
  // dialog the same way; it is never reached with Tab.
  OkButton->setDefault(true);
  OkButton->setAutoDefault(false);
  OkButton->setFocusPolicy(Qt::NoFocus);
  connect(OkButton, &QPushButton::clicked, this, &TInfoForm::OkButtonClick);

  QLabel* Label8 = AddLabel("Label8", "Rel. " BRENVIK_VERSION, SystemFont(true, true), kBlack);
  Label8->setGeometry(255, 122, 76, 16);
  Label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TInfoForm::FormActivate() {
  move(kScreenLeft, kScreenTop);
  KeepOnScreen(*this);
}

void TInfoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormActivate();
}

void TInfoForm::OkButtonClick() { accept(); }

QWidget* TInfoForm::AddShape(const char* name, int left, int top, int width, int height,
                             const QColor& colour) {
  auto* shape = new QWidget(this);
  shape->setObjectName(name);
  shape->setGeometry(left, top, width, height);
  QPalette palette = shape->palette();
  palette.setColor(QPalette::Window, colour);
  shape->setPalette(palette);
  shape->setAutoFillBackground(true);
  return shape;
}

QLabel* TInfoForm::AddLabel(const char* name, const QString& text, const QFont& font,
                            const QColor& colour) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setFont(font);
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace brenvik
