#include "forms/result_window.h"

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QHideEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPageRanges>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text/file_names.h"
#include "core/program_state.h"
#include "core/search/report_lines.h"
#include "forms/help_launcher.h"
#include "forms/prompter.h"
#include "forms/report_printer.h"
#include "forms/report_view.h"
#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"
#include "forms/window_settings.h"

namespace brenvik {
namespace {

constexpr int kToolBarHeight = 32;
constexpr int kToolBarToggleStep = 40;  // the window grows and shrinks by more than the bar
// A longer report is printed only when the user agrees to its page count.
constexpr int kPagesWithoutQuestion = 50;
// A print that takes longer than this shows its progress and can be cancelled.
constexpr int kPrintProgressDelay = 500;
// The name the window's place and font are stored under.
const QString kSettingsName = QStringLiteral("TextForm");

QString TableText(const ProgramState& state, TextTable table, int k) {
  return QString::fromStdString(state.language.Text(table, k));
}


QToolButton* MakeToolButton(QWidget* panel, const char* name, QAction* action, int x) {
  auto* button = new QToolButton(panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(x, 2, 29, 28);
  return button;
}

// The face the text is drawn in, not the face asked for: a font dialog given a
// design name that is not installed finds no such entry in its list and falls
// back to its own default, which OK would then hand back. The face's own style
// name goes with it: without one the dialog looks its style up by a name that
// Qt's translation has changed ("Fett" for "Bold"), finds none and preselects
// the family's first style, which may be "Bold Italic".
QFont FontInUse(const QFont& asked) {
  const QFontInfo info(asked);
  QFont font(info.family(), info.pointSize(), info.weight(), info.italic());
  font.setStyleName(info.styleName());
  font.setUnderline(asked.underline());
  font.setStrikeOut(asked.strikeOut());
  return font;
}

QFont DesignedReportFont() {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(true);
  return font;
}

}  // namespace

TTextForm::TTextForm(ProgramState& state, Prompter& prompter, QWidget* main_window)
    : QDialog(main_window), state_(state), prompter_(prompter), main_window_(main_window) {
  setObjectName(QStringLiteral("TextForm"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/brenvik.svg")));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // No size grip: it would lie over the scroll bar's down arrow. The window is
  // resized at its frame.

  createActions();
  createMenu();
  createToolBar();

  // A view that reads the report's lines where they lie: a text document of
  // millions of hit lines would take several times the memory of the lists.
  TextFeld_ = new ReportView(this);
  TextFeld_->setObjectName(QStringLiteral("TextFeld"));
  TextFeld_->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
  report_font_ = DesignedReportFont();
  TextFeld_->setFont(report_font_);
  QPalette palette = TextFeld_->palette();
  palette.setColor(QPalette::Text, Qt::black);
  TextFeld_->setPalette(palette);
  ShowDesignText();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu_);
  layout->addWidget(IconLeiste_);
  layout->addWidget(TextFeld_, 1);

  // The window is only ever shown by the main window's display command.
  setVisible(false);
  SPRACHEEINSTELLEN();
}

void TTextForm::SetWindowSettings(WindowSettings* settings) {
  window_settings_ = settings;
  if (window_settings_ == nullptr) return;
  if (const std::optional<QFont> font = window_settings_->Font(kSettingsName)) {
    report_font_ = *font;
  }
}

void TTextForm::createActions() {
  Drucken_ = MakeAction(this, "Drucken", QKeySequence(Qt::CTRL | Qt::Key_P),
                        QStringLiteral(":/icons/print.svg"));
  Speichern_ = MakeAction(this, "Speichern", QKeySequence(Qt::CTRL | Qt::Key_S),
                          QStringLiteral(":/icons/save.svg"));
  Schliessen_ = MakeAction(this, "Schliessen", QKeySequence(Qt::CTRL | Qt::Key_Q),
                           QStringLiteral(":/icons/quit.svg"));
  Symbolleiste_ = MakeAction(this, "Symbolleiste");
  Symbolleiste_->setCheckable(true);
  Symbolleiste_->setChecked(true);
  Schriftart_ = MakeAction(this, "Schriftart", QKeySequence(Qt::Key_F4),
                           QStringLiteral(":/icons/font.svg"));
  Inhalt_ = MakeAction(this, "Inhalt", QKeySequence(Qt::Key_F1));
  // The shortcuts work wherever the focus is in the window.
  addActions({Drucken_, Speichern_, Schliessen_, Symbolleiste_, Schriftart_, Inhalt_});

  connect(Drucken_, &QAction::triggered, this, &TTextForm::DruckenClick);
  connect(Speichern_, &QAction::triggered, this, &TTextForm::SpeichernClick);
  connect(Schliessen_, &QAction::triggered, this, &TTextForm::SchliessenClick);
  connect(Symbolleiste_, &QAction::triggered, this, &TTextForm::SymbolleisteClick);
  connect(Schriftart_, &QAction::triggered, this, &TTextForm::SchriftartClick);
  connect(Inhalt_, &QAction::triggered, this, &TTextForm::InhaltClick);
}

void TTextForm::createMenu() {
  MainMenu_ = new QMenuBar(this);
  MainMenu_->setObjectName(QStringLiteral("MainMenu"));
  MainMenu_->setNativeMenuBar(false);

  Datei_ = MainMenu_->addMenu(QString());
  Datei_->setObjectName(QStringLiteral("Datei"));
  Datei_->addAction(Drucken_);
  Datei_->addAction(Speichern_);
  Datei_->addSeparator()->setObjectName(QStringLiteral("Trennung"));
  Datei_->addAction(Schliessen_);

  Ansicht_ = MainMenu_->addMenu(QString());
  Ansicht_->setObjectName(QStringLiteral("Ansicht"));
  Ansicht_->addAction(Symbolleiste_);

  Bearbeiten_ = MainMenu_->addMenu(QString());
  Bearbeiten_->setObjectName(QStringLiteral("Bearbeiten"));
  Bearbeiten_->addSeparator()->setObjectName(QStringLiteral("N2"));
  Bearbeiten_->addAction(Schriftart_);

  Hilfe_ = MainMenu_->addMenu(QString());
  Hilfe_->setObjectName(QStringLiteral("Hilfe"));
  Hilfe_->addAction(Inhalt_);
}

void TTextForm::createToolBar() {
  IconLeiste_ = new QFrame(this);
  IconLeiste_->setObjectName(QStringLiteral("IconLeiste"));
  IconLeiste_->setFixedHeight(kToolBarHeight);
  IconLeiste_->setFrameShape(QFrame::StyledPanel);
  IconLeiste_->setFrameShadow(QFrame::Raised);
  ExitButton_ = MakeToolButton(IconLeiste_, "ExitButton", Schliessen_, 3);
  DruckButton_ = MakeToolButton(IconLeiste_, "DruckButton", Drucken_, 75);
  SaveButton_ = MakeToolButton(IconLeiste_, "SaveButton", Speichern_, 114);
  FontButton_ = MakeToolButton(IconLeiste_, "FontButton", Schriftart_, 158);
}


void TTextForm::FormActivate() {
  // Where the user left the window last, or else beside the main window.
  if (window_settings_ == nullptr || !window_settings_->RestorePlace(kSettingsName, *this)) {
    resize(850, 600);
    if (main_window_ != nullptr) move(main_window_->pos() + QPoint(50, 20));
  }
  KeepOnScreen(*this);
  TextFeld_->setFont(report_font_);
  SPRACHEEINSTELLEN();
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  TEXTPOS0();
  Symbolleiste_->setChecked(true);
  IconLeiste_->setVisible(Symbolleiste_->isChecked());
  ZEILEN();  // a second activation rebuilds the report, never adds to it
  TEXTPOS0();
}

void TTextForm::SPRACHEEINSTELLEN() {
  // The menu titles begin with different letters in each language.
  Datei_->setTitle(WithAccessKey(TableText(state_, TextTable::T_MENU, 1)));
  Drucken_->setText(TableText(state_, TextTable::T_MENU, 2));
  Speichern_->setText(TableText(state_, TextTable::T_MENU, 3));
  Schliessen_->setText(TableText(state_, TextTable::T_MENU, 4));
  Ansicht_->setTitle(WithAccessKey(TableText(state_, TextTable::T_MENU, 5)));
  Symbolleiste_->setText(TableText(state_, TextTable::T_MENU, 6));
  Bearbeiten_->setTitle(WithAccessKey(TableText(state_, TextTable::T_MENU, 7)));
  Schriftart_->setText(TableText(state_, TextTable::T_MENU, 8));
  Hilfe_->setTitle(WithAccessKey(TableText(state_, TextTable::T_MENU, 9)));
  Inhalt_->setText(TableText(state_, TextTable::T_MENU, 10));
  // The menu items show the captions, the tool buttons the hints.
  Schliessen_->setToolTip(TableText(state_, TextTable::T_HINT, 1));
  Drucken_->setToolTip(TableText(state_, TextTable::T_HINT, 2));
  Speichern_->setToolTip(TableText(state_, TextTable::T_HINT, 3));
  Schriftart_->setToolTip(TableText(state_, TextTable::T_HINT, 4));
  setWindowTitle(TableText(state_, TextTable::T_MSG, 8));
}

void TTextForm::ZEILEN() {
  const MainWindowState& main = state_.main;
  report_ = ReportText(state_.results, main.IMGCNT, main.FUND, main.SUCHTEXT, main.WORK_DIR,
                       state_.language);
  TextFeld_->SetLines(report_.size(), [this](std::size_t k) { return report_[k]; });
}

void TTextForm::ShowDesignText() {
  TextFeld_->SetLines(design_text_.size(), [this](std::size_t k) { return design_text_[k]; });
}

void TTextForm::TEXTPOS0() {
  TextFeld_->ClearSelection();
  TextFeld_->ScrollToTop();
  if (TextFeld_->isVisible()) TextFeld_->setFocus();
}

void TTextForm::FormClose() {
  // The report reads the lists, so it goes before them.
  report_ = ReportText();
  TextFeld_->SetLines(0, {});
  state_.results.Release();
}

void TTextForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set up once per showing: returning from one of the window's own dialogs
  // keeps the font the user chose and never builds the report again.
  if (!event->spontaneous()) FormActivate();
}

void TTextForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // However the window ends (close box, Close command, Escape, accept/reject
  // or a plain hide), the lists go with it and its place is kept; minimising
  // is no ending.
  if (event->spontaneous()) return;
  if (window_settings_ != nullptr) window_settings_->StorePlace(kSettingsName, *this);
  FormClose();
}

void TTextForm::DruckenClick() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(TableText(state_, TextTable::T_MSG, 8));
  if (!prompter_.ChoosePrinter(this, printer)) return;
  // Every line is printed, whatever range the dialog offered.
  printer.setPrintRange(QPrinter::AllPages);
  printer.setPageRanges(QPageRanges());
  const QFont text_font = TextFeld_->font();
  const std::vector<PrintedPage> pages =
      LayOutReport(report_.Lines(), PrintFontSize(text_font),
                   state_.language.Text(TextTable::T_MSG, 8),
                   state_.language.Text(TextTable::T_MSG, 6),
                   MeasurePrinterPage(printer, text_font),
                   state_.language.Text(TextTable::T_MSG, 13));
  const int count = static_cast<int>(pages.size());
  if (count > kPagesWithoutQuestion &&
      !prompter_.AskYesNo(this, TableText(state_, TextTable::T_MSG, 11).arg(count))) {
    return;
  }

  // Painting thousands of pages takes a while: the dialog shows how far it
  // has come, keeps the windows painted and can stop it.
  const QString progress_text = TableText(state_, TextTable::T_MSG, 12);
  QProgressDialog progress(progress_text.arg(1).arg(count), TableText(state_, TextTable::F_LAB, 3),
                           0, count, this);
  progress.setObjectName(QStringLiteral("PrintProgress"));
  progress.setWindowTitle(TableText(state_, TextTable::T_MSG, 8));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(kPrintProgressDelay);
  const PrintResult result = PrintPages(printer, pages, text_font, [&](int printed) {
    if (printed < count) progress.setLabelText(progress_text.arg(printed + 1).arg(count));
    progress.setValue(printed);  // takes the window's events, Cancel among them
    return !progress.wasCanceled();
  });
  progress.reset();
  // A cancelled print ends as a shorter one with the pages painted so far: a
  // print system may not take a job back, and a PDF file stays a whole document.
  if (result == PrintResult::kFailed) {
    prompter_.ShowError(this, QStringLiteral("The report could not be printed."));
  }
}

void TTextForm::SpeichernClick() {
  const std::string suggestion =
      state_.folders.STAMMPFAD + kPathSeparator + state_.language.Text(TextTable::T_MSG, 7);
  const QString path = prompter_.ChooseSaveFile(
      this, QFile::decodeName(QByteArray::fromStdString(suggestion)),
      QStringLiteral("Text (*.txt)"), QStringLiteral("txt"));
  if (path.isEmpty()) return;

  // The report lines as held, UTF-8 without byte-order mark, tabs unchanged,
  // CR LF after every line.
  QByteArray bytes;
  report_.ForEach([&bytes](std::string_view line) {
    bytes.append(line.data(), static_cast<qsizetype>(line.size()));
    bytes.append("\r\n");
  });
  // Written to a temporary file that replaces the target only when complete.
  // The write and the flush are checked before the commit, since the commit
  // does not see bytes that were buffered but never reached the disk.
  bool saved = false;
  QString error;
  {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
      saved = file.commit();
    }
    if (!saved) {
      error = file.errorString();
      file.cancelWriting();
    }
  }
  // Shown once the temporary file is gone; the message names the file.
  if (!saved) prompter_.ShowError(this, error + QLatin1Char('\n') + QDir::toNativeSeparators(path));
}

void TTextForm::SchriftartClick() {
  const std::optional<QFont> font = prompter_.ChooseFont(this, FontInUse(TextFeld_->font()));
  if (!font) return;
  report_font_ = *font;
  TextFeld_->setFont(report_font_);
  if (window_settings_ != nullptr) window_settings_->StoreFont(kSettingsName, report_font_);
}

void TTextForm::SymbolleisteClick() {
  // The bar's own visibility decides: a menu click has already flipped the check.
  const bool show = IconLeiste_->isHidden();
  Symbolleiste_->setChecked(show);
  IconLeiste_->setVisible(show);
  resize(width(), height() + (show ? kToolBarToggleStep : -kToolBarToggleStep));
  KeepOnScreen(*this);
}

void TTextForm::SchliessenClick() { close(); }

void TTextForm::InhaltClick() { ZEIGEHILFE(state_, prompter_, this); }

}  // namespace brenvik
