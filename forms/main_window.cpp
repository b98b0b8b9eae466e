#include "brenvik_version.h"
#include "forms/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/folders/enter_folder.h"
#include "core/text/file_names.h"
#include "core/program_state.h"
#include "core/settings/settings_file.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"
#include "forms/design_fonts.h"
#include "forms/help_launcher.h"
#include "forms/info_window.h"
#include "forms/language_dialog.h"
#include "forms/prompter.h"
#include "forms/result_window.h"
#include "forms/screen_fit.h"
#include "forms/search_dialog.h"
#include "forms/search_worker.h"
#include "forms/widget_helpers.h"

namespace brenvik {
namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 480;
constexpr int kLeft = 20;
constexpr int kTop = 20;
// Hiding the toolbar takes this much off the window and moves the list up.
constexpr int kToolbarStep = 35;
// On a screen too low for the window the list gives up height, down to this.
constexpr int kSmallestListHeight = 100;
// A search's progress is shown at most 25 times a second.
constexpr int kProgressInterval = 40;
// The window stays usable during a search: an arrow with the busy sign.
constexpr Qt::CursorShape kSearchCursor = Qt::BusyCursor;

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(PathFromBytes(path), error);
}

// FAMILIES: the designed face first, then its closest stand-in.
// "Arial Rounded MT Bold" is a bold face with Arial's widths; where it is
// missing, bold Arial (or its metric twin) keeps the texts inside their places.
QFont RoundedFont() {
  return PixelFont({QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("Arial")}, 12, true);
}

void SetColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// A static text keeps its designed width unless the text needs more.
void SetStaticText(QLabel* label, const QString& text, int designed_width) {
  label->setText(text);
  label->resize(std::max(designed_width, label->sizeHint().width()), label->height());
}

QLabel* AddStaticText(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(RoundedFont());
  label->setGeometry(place);
  SetStaticText(label, text, place.width());
  return label;
}

QFrame* AddBevel(QWidget* parent, const char* name, QRect place) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(name);
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevel->setGeometry(place);
  return bevel;
}

// A label that grows with its text from its top-left corner.
QLabel* AddValueLabel(QWidget* parent, const char* name, QPoint corner, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(font);
  SetColour(label, Qt::blue);
  label->move(corner);
  return label;
}

void SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}


}  // namespace

THauptForm::THauptForm(ProgramState& state, Prompter& prompter, QWidget* main_window)
    : QMainWindow(main_window), state_(state), prompter_(prompter) {
  FormCreate();
}

THauptForm::~THauptForm() { StopSearch(); }

void THauptForm::SetWindows(TFindForm& find_form, TTextForm& text_form, TInfoForm& info_form,
                            TCfgForm& cfg_form) {
  FindForm_ = &find_form;
  TextForm_ = &text_form;
  InfoForm_ = &info_form;
  CfgForm_ = &cfg_form;
}

void THauptForm::FormCreate() {
  // Before the first label is made, so that it measures its text in the font
  // it is drawn in.
  MapDesignFontsToMetricTwins();
  setObjectName("HauptForm");
  setWindowTitle(QStringLiteral("Brenvik " BRENVIK_VERSION));
  setWindowIcon(QIcon(QStringLiteral(":/icons/brenvik.svg")));

  createActions();
  createMenu();
  client_ = new QWidget(this);
  client_->setObjectName("ClientArea");
  setCentralWidget(client_);
  createToolBar();
  createListPanel();

  state_.folders.TMPPFAD();
  MainWindowState& main = state_.main;
  main.LabelPcDirectory = state_.folders.STAMMPFAD;
  SetFolderLabel(main.LabelPcDirectory);
  SetSearchTextLabel(std::string());
  SetHitCountLabel(std::string());

  MenuItemSymbolleiste_->setChecked(true);
  EnableFindCommand(false);
  EnableDisplayCommand(false);

  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(kProgressInterval);
  connect(progress_timer_, &QTimer::timeout, this, &THauptForm::ShowSearchProgress);

  // The client area below the menu is 320 x 480; the window keeps its size.
  client_->setFixedSize(kClientWidth, kClientHeight);
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  move(kLeft, kTop);
  FitToScreen();

  // The settings file lies in the home folder. When the process's current
  // folder is gone (deleted while the program was started from it) there is
  // no home folder, and an empty path would put the file into the root.
  home_folder_readable_ = IsFolder(state_.folders.STAMMPFAD);
  if (!home_folder_readable_) {
    state_.language.INITSPRACHEN();  // the box comes before the first activation
    QString text = FromUtf8(state_.language.Text(TextTable::ERRMSG, 8));
    if (!state_.folders.STAMMPFAD.empty()) {
      text += "\n" + FromBytes(ShownName(state_.folders.STAMMPFAD));
    }
    prompter_.ShowError(this, text);
    return;
  }
  const SettingsOutcome outcome =
      ReadSettings(state_.folders.STAMMPFAD, main.WORK_DIR, state_.language);
  if (!outcome.ok) prompter_.ShowError(this, FromBytes(outcome.message));
}

void THauptForm::FitToScreen() {
  const QRect place = FitIntoArea(pos(), size(), FrameMargins(*this), AvailableArea(*this));
  // The window keeps its width; a screen too low for it takes height off the
  // list, which scrolls.
  const int shortfall = std::min(height() - place.height(), PcList_->height() - kSmallestListHeight);
  if (shortfall > 0) {
    PcList_->resize(PcList_->width(), PcList_->height() - shortfall);
    ListenPanel_->resize(ListenPanel_->width(), ListenPanel_->height() - shortfall);
    client_->setFixedHeight(client_->height() - shortfall);
    setFixedHeight(height() - shortfall);
  }
  move(FitIntoArea(pos(), size(), FrameMargins(*this), AvailableArea(*this)).topLeft());
}

void THauptForm::createActions() {
  MenuItemOpen_ = MakeAction(this, "MenuItemOpen", QKeySequence(Qt::CTRL | Qt::Key_V));
  MenuItemOpen_->setIcon(QIcon(QStringLiteral(":/icons/open_folder.svg")));
  MenuItemBeenden_ = MakeAction(this, "MenuItemBeenden", QKeySequence(Qt::CTRL | Qt::Key_Q));
  MenuItemBeenden_->setIcon(QIcon(QStringLiteral(":/icons/quit.svg")));
  MenuItemSymbolleiste_ = MakeAction(this, "MenuItemSymbolleiste");
  MenuItemSymbolleiste_->setCheckable(true);
  MenuItemSprache_ = MakeAction(this, "MenuItemSprache");
  MenuItemFind_ = MakeAction(this, "MenuItemFind", QKeySequence(Qt::CTRL | Qt::Key_F));
  MenuItemFind_->setIcon(QIcon(QStringLiteral(":/icons/search.svg")));
  MenuItemAnzeigen_ = MakeAction(this, "MenuItemAnzeigen", QKeySequence(Qt::CTRL | Qt::Key_A));
  QIcon show_results(QStringLiteral(":/icons/show_results.svg"));
  show_results.addFile(QStringLiteral(":/icons/show_results_disabled.svg"), QSize(),
                       QIcon::Disabled);
  MenuItemAnzeigen_->setIcon(show_results);
  MenuItemHelp_ = MakeAction(this, "MenuItemHelp", QKeySequence(Qt::Key_F1));
  MenuItemInfo_ = MakeAction(this, "MenuItemInfo");
  // Only while a search goes on; its button shows then.
  CancelSearchAction_ = MakeAction(this, "CancelSearch", QKeySequence(Qt::Key_Escape));
  CancelSearchAction_->setEnabled(false);
  addAction(CancelSearchAction_);  // Escape works wherever the focus is
  // The pictures belong to the tool buttons; the menu shows captions only.
  for (QAction* action : {MenuItemOpen_, MenuItemBeenden_, MenuItemFind_, MenuItemAnzeigen_}) {
    action->setIconVisibleInMenu(false);
  }

  connect(MenuItemOpen_, &QAction::triggered, this, &THauptForm::MenuItemOpenClick);
  connect(MenuItemBeenden_, &QAction::triggered, this, &THauptForm::MenuItemBeendenClick);
  connect(MenuItemSymbolleiste_, &QAction::triggered, this,
          &THauptForm::MenuItemSymbolleisteClick);
  connect(MenuItemSprache_, &QAction::triggered, this, &THauptForm::MenuItemSpracheClick);
  connect(MenuItemFind_, &QAction::triggered, this, &THauptForm::MenuItemFindClick);
  connect(MenuItemAnzeigen_, &QAction::triggered, this, &THauptForm::MenuItemAnzeigenClick);
  connect(MenuItemHelp_, &QAction::triggered, this, &THauptForm::MenuItemHelpClick);
  connect(MenuItemInfo_, &QAction::triggered, this, &THauptForm::MenuItemInfoClick);
  connect(CancelSearchAction_, &QAction::triggered, this, &THauptForm::CancelSearchClick);
}

void THauptForm::createMenu() {
  QMenuBar* MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  MenuItemDatei_ = MainMenu1->addMenu(QString());
  MenuItemDatei_->setObjectName("MenuItemDatei");
  MenuItemDatei_->addAction(MenuItemOpen_);
  MenuItemDatei_->addAction(MenuItemBeenden_);

  MenuItemAnsicht_ = MainMenu1->addMenu(QString());
  MenuItemAnsicht_->setObjectName("MenuItemAnsicht");
  MenuItemAnsicht_->addAction(MenuItemSymbolleiste_);
  MenuItemAnsicht_->addSeparator()->setObjectName("MenuItem1");
  MenuItemAnsicht_->addAction(MenuItemSprache_);

  MenuItemBearbeiten_ = MainMenu1->addMenu(QString());
  MenuItemBearbeiten_->setObjectName("MenuItemBearbeiten");
  MenuItemBearbeiten_->addAction(MenuItemFind_);
  MenuItemBearbeiten_->addSeparator()->setObjectName("MenuItemTrennung1");
  MenuItemBearbeiten_->addAction(MenuItemAnzeigen_);

  MenuItemHilfe_ = MainMenu1->addMenu(QString());
  MenuItemHilfe_->setObjectName("MenuItemHilfe");
  MenuItemHilfe_->addAction(MenuItemHelp_);
  MenuItemHilfe_->addAction(MenuItemInfo_);
}

void THauptForm::createToolBar() {
  IconLeiste_ = new QFrame(client_);
  IconLeiste_->setObjectName("IconLeiste");
  IconLeiste_->setGeometry(0, 0, 320, 28);

  const auto add_button = [this](const char* name, QAction* action, int left, int top) {
    auto* button = new QToolButton(IconLeiste_);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setGeometry(left, top, 29, 28);
    return button;
  };
  ExitButton_ = add_button("ExitButton", MenuItemBeenden_, 10, 1);
  OpenButton_ = add_button("OpenButton", MenuItemOpen_, 58, 0);
  SuchButton_ = add_button("SuchButton", MenuItemFind_, 109, 0);
  AnzeigeButton_ = add_button("AnzeigeButton", MenuItemAnzeigen_, 141, 0);
}

void THauptForm::createListPanel() {
  ListenPanel_ = new QFrame(client_);
  ListenPanel_->setObjectName("ListenPanel");
  ListenPanel_->setGeometry(-7, 32, 327, 429);

  AddStaticText(ListenPanel_, "StaticText1", QStringLiteral("PC-Directory:"),
                QRect(13, 6, 83, 17));
  AddBevel(ListenPanel_, "Bevel2", QRect(14, 24, 307, 21));
  LabelPcDirectory_ = AddValueLabel(ListenPanel_, "LabelPcDirectory", QPoint(16, 27),
                                    RoundedFont());

  StaticText4_ = AddStaticText(ListenPanel_, "StaticText4", QString(), QRect(16, 49, 77, 17));
  AddBevel(ListenPanel_, "Bevel3", QRect(96, 45, 102, 21));
  LabelSuchtext_ = AddValueLabel(ListenPanel_, "LabelSuchtext", QPoint(102, 50), RoundedFont());

  StaticText6_ = AddStaticText(ListenPanel_, "StaticText6", QString(), QRect(205, 49, 47, 17));
  AddBevel(ListenPanel_, "Bevel6", QRect(256, 45, 45, 21));
  LabelResult_ = AddValueLabel(ListenPanel_, "LabelResult", QPoint(261, 49),
                               PixelFont({QStringLiteral("Segoe UI")}, 12, true));

  QLabel* StaticText2 = AddStaticText(ListenPanel_, "StaticText2", QStringLiteral("Disk-Images"),
                                      QRect(26, 77, 78, 16));
  SetColour(StaticText2, Qt::black);

  PcList_ = new QListWidget(ListenPanel_);
  PcList_->setObjectName("PcList");
  // The size column lines up only in a fixed-pitch font.
  QFont list_font = PixelFont({QStringLiteral("Courier New")}, 14, true);
  list_font.setStyleHint(QFont::Monospace);
  list_font.setFixedPitch(true);
  PcList_->setFont(list_font);
  SetColour(PcList_, Qt::black);
  PcList_->setGeometry(26, 96, 282, 320);
  PcList_->setSelectionMode(QAbstractItemView::SingleSelection);
  PcList_->installEventFilter(this);
  connect(PcList_, &QListWidget::itemDoubleClicked, this, &THauptForm::PcListDblClick);

  // Right above the list, below the hit count it stops.
  CancelSearchButton_ = new QToolButton(ListenPanel_);
  CancelSearchButton_->setObjectName("CancelSearchButton");
  CancelSearchButton_->setDefaultAction(CancelSearchAction_);
  CancelSearchButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CancelSearchButton_->setFont(RoundedFont());
  CancelSearchButton_->setGeometry(228, 70, 80, 24);
  CancelSearchButton_->hide();
}

void THauptForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Activation runs once the window is on screen, so that a warning box
  // appears above it.
  if (!event->spontaneous()) QTimer::singleShot(0, this, &THauptForm::FormActivate);
}


bool THauptForm::eventFilter(QObject* watched, QEvent* event) {
  // PcListKeyPress: Enter does what a double-click does; other keys keep the
  // list's own behaviour.
  if (watched == PcList_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PcListDblClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void THauptForm::closeEvent(QCloseEvent* event) {
  // The close box during a search: the run stops before the window goes.
  StopSearch();
  QMainWindow::closeEvent(event);
}

void THauptForm::FormActivate() {
  // During a search the worker owns the state; only while it waits for an
  // error box may the window read the folder anew.
  if (SearchRunning() && !run_waits_for_box_) return;
  Language& language = state_.language;
  language.INITSPRACHEN();
  language.SPRACHEWAEHLEN();
  SPRACHEEINSTELLEN();

  MainWindowState& main = state_.main;
  if (main.WORK_DIR.empty()) return;
  EnterFolder(main, state_.images, main.WORK_DIR);
  SetFolderLabel(main.LabelPcDirectory);
  PcList_->clear();
  std::error_code error;
  if (!std::filesystem::is_directory(PathFromBytes(main.WORK_DIR), error)) {
    prompter_.ShowWarning(this, FromUtf8(language.Text(TextTable::H_MSG, 3)));
    main.WORK_DIR.clear();
    main.LabelPcDirectory.clear();
    SetFolderLabel(main.LabelPcDirectory);
    EnableFindCommand(false);  // until a folder is chosen
    return;
  }
  EnableFindCommand(true);
  ShowCurrentList();
}

void THauptForm::SPRACHEEINSTELLEN() {
  const Language& language = state_.language;
  const auto menu = [&language](int k) { return FromUtf8(language.Text(TextTable::H_MENU, k)); };
  const auto hint = [&language](int k) { return FromUtf8(language.Text(TextTable::H_HINT, k)); };
  MenuItemDatei_->setTitle(menu(1));
  MenuItemOpen_->setText(menu(2));
  MenuItemBeenden_->setText(menu(3));
  MenuItemAnsicht_->setTitle(menu(4));
  MenuItemSymbolleiste_->setText(menu(5));
  MenuItemSprache_->setText(menu(6));
  MenuItemBearbeiten_->setTitle(menu(7));
  MenuItemFind_->setText(menu(8));
  MenuItemAnzeigen_->setText(menu(9));
  MenuItemHilfe_->setTitle(menu(10));
  MenuItemHelp_->setText(menu(11));
  MenuItemInfo_->setText(menu(12));
  CancelSearchAction_->setText(FromUtf8(language.Text(TextTable::F_LAB, 3)));
  // Qt's boxes and dialogs speak the language the windows speak.
  qt_texts_.Use(language.SPX() == kEnglish ? "en" : "de");
  // The tool buttons show their action's tool tip as their hint.
  MenuItemBeenden_->setToolTip(hint(1));
  MenuItemOpen_->setToolTip(hint(2));
  MenuItemFind_->setToolTip(hint(3));
  MenuItemAnzeigen_->setToolTip(hint(4));
  SetStaticText(StaticText4_, FromUtf8(language.Text(TextTable::H_LAB, 1)), 77);
  SetStaticText(StaticText6_, FromUtf8(language.Text(TextTable::H_LAB, 2)), 47);
}

void THauptForm::MenuItemOpenClick() {
  MainWindowState& main = state_.main;
  main.FUND = 0;
  SetSearchTextLabel(std::string());
  SetHitCountLabel(ZKZAHL(main.FUND));
  EnableDisplayCommand(false);
  main.PLIST_LN = CHOSEDIR();
  // Without a work folder (none yet, or the chooser was cancelled while there
  // was none) there is nothing to search.
  EnableFindCommand(!main.WORK_DIR.empty());
  if (PcList_->currentRow() >= 0) PcList_->setFocus();
}

std::int32_t THauptForm::CHOSEDIR() {
  MainWindowState& main = state_.main;
  bool CANCEL = false;
  std::string DIRECTORY;
  // The chooser opens at the work folder, or at the home folder while there is none.
  const std::string& start = main.WORK_DIR.empty() ? state_.folders.STAMMPFAD : main.WORK_DIR;
  const QString chosen = prompter_.ChooseFolder(this, FromBytes(start));
  if (!chosen.isEmpty()) {
    DIRECTORY = WithTrailingSeparator(QFile::encodeName(chosen).toStdString());
  } else {
    // A cancelled chooser keeps the work folder, and keeps having none.
    if (main.WORK_DIR.empty()) return main.PLIST_LN;
    DIRECTORY = main.WORK_DIR;
    CANCEL = true;
  }
  const std::int32_t LISTLN = EnterFolder(main, state_.images, DIRECTORY);
  SetFolderLabel(main.LabelPcDirectory);
  if (!CANCEL) ShowCurrentList();
  return LISTLN;
}

void THauptForm::PcListDblClick() {
  if (SearchRunning()) return;  // the list shows the search; its folder stays
  MainWindowState& main = state_.main;
  const int K = PcList_->currentRow();
  const std::vector<PFILES>& PLISTE = state_.images.PLISTE();
  if (K < 0 || static_cast<std::size_t>(K) >= PLISTE.size()) return;
  const PFILES& entry = PLISTE[static_cast<std::size_t>(K)];
  if (entry.SIZE != 0) return;  // an image: images are only opened by a search

  const std::string previous = main.WORK_DIR;
  if (entry.NAME == "[..]") {
    const std::size_t cut = main.WORK_DIR.size() < 2
                                ? std::string::npos
                                : main.WORK_DIR.rfind(kPathSeparator, main.WORK_DIR.size() - 2);
    if (cut == std::string::npos) return;
    main.WORK_DIR.resize(cut + 1);
  } else {
    if (entry.NAME.size() < 2) return;
    main.WORK_DIR += entry.NAME.substr(1, entry.NAME.size() - 2) + kPathSeparator;
  }

  std::error_code error;
  std::filesystem::current_path(PathFromBytes(main.WORK_DIR), error);
  if (error) {
    // The folder could not be entered (removed meanwhile, no permission): stay
    // where the list is, so that the folder shown is the one searched.
    const std::string failed = main.WORK_DIR;
    main.WORK_DIR = previous;
    prompter_.ShowError(this, FromUtf8(error.message()) + "\n" + FromBytes(ShownName(failed)));
    FormActivate();
    return;
  }
  EnterFolder(main, state_.images, main.WORK_DIR);
  SetFolderLabel(main.LabelPcDirectory);
  ShowCurrentList();
}

void THauptForm::MenuItemSymbolleisteClick() {
  const bool show = IconLeiste_->isHidden();
  const int step = show ? kToolbarStep : -kToolbarStep;
  MenuItemSymbolleiste_->setChecked(show);
  IconLeiste_->setVisible(show);
  client_->setFixedHeight(client_->height() + step);
  setFixedHeight(height() + step);
  ListenPanel_->move(ListenPanel_->x(), ListenPanel_->y() + step);
}

void THauptForm::MenuItemSpracheClick() {
  if (CfgForm_ == nullptr) return;
  prompter_.RunModal(*CfgForm_);
  state_.language.SPRACHEWAEHLEN();
  SPRACHEEINSTELLEN();
  FormActivate();
}

void THauptForm::NEWCHILD1() {
  prompter_.RunModal(*FindForm_);
  state_.main.SUCHTEXT = FindForm_->SUCHTXT();
  FormActivate();
}

void THauptForm::MenuItemFindClick() {
  if (FindForm_ == nullptr) return;
  MainWindowState& main = state_.main;
  main.IMGCNT = 0;
  main.FUND = 0;
  SetSearchTextLabel(std::string());
  SetHitCountLabel(ZKZAHL(main.FUND));
  NEWCHILD1();
  SetSearchTextLabel(main.SUCHTEXT);
  if (main.SUCHTEXT.empty()) {
    EnableDisplayCommand(false);
    return;
  }
  // The work folder may have vanished while the dialog was open; the
  // activation has then forgotten it and there is nothing to search. The
  // earlier results go, so that no report of them shows under the new text.
  if (main.WORK_DIR.empty()) {
    state_.results.Release();
    EnableDisplayCommand(false);
    SetSearchTextLabel(std::string());
    return;
  }
  StartSearch();
}

void THauptForm::StartSearch() {
  QGuiApplication::setOverrideCursor(kSearchCursor);
  run_selection_ = -1;
  worker_ = std::make_unique<SearchWorker>(
      state_,
      // On the worker thread: the box is shown on the window's thread, and
      // the run waits until it is closed.
      [this](const std::string& image_path, const std::string& message) {
        QMetaObject::invokeMethod(
            this, [this, &image_path, &message] { ShowRunError(image_path, message); },
            Qt::BlockingQueuedConnection);
      },
      // The end is shown on the window's thread, unless the window has shown
      // it already (Quit stops the run itself), or a newer run goes on.
      [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (worker_ != nullptr && worker_->WaitFinished(std::chrono::milliseconds(0))) {
                EndSearch();
              }
            },
            Qt::QueuedConnection);
      },
      examiner_);
  UpdateCommands();
  progress_timer_->start();
  worker_->Start();
}

void THauptForm::ShowSearchProgress() {
  if (worker_ != nullptr) ShowProgress(worker_->TakeProgress());
}

void THauptForm::ShowProgress(const SearchProgress& progress) {
  if (progress.folder_changed) ShowFolder(progress.folder_label);
  if (progress.list_changed) ShowImageList(progress.list_lines);
  if (progress.selected >= 0 && (progress.list_changed || progress.selected != run_selection_)) {
    SelectListLine(progress.selected);
  }
  run_selection_ = progress.selected;
  if (progress.hit_count_changed) ShowHitCount(progress.hit_count);
  if (progress.display_changed) EnableDisplayCommand(progress.display_enabled);
}

void THauptForm::ShowRunError(const std::string& image_path, const std::string& message) {
  // A cancelled run shows no more boxes: it ends at once, and the window may
  // be waiting for that.
  if (worker_ == nullptr || worker_->cancel_requested()) return;
  // The list shows the image the box is about.
  ShowSearchProgress();
  run_waits_for_box_ = true;
  ShowErrorAndWait(image_path, message);
  run_waits_for_box_ = false;
}

void THauptForm::EndSearch() {
  if (worker_ == nullptr) return;
  worker_->Join();
  progress_timer_->stop();
  ShowSearchProgress();  // the run's last state
  const std::string failure = worker_->failure();
  worker_.reset();
  UpdateCommands();
  // As the run's last selection left it.
  PcList_->setFocus();
  QGuiApplication::restoreOverrideCursor();
  if (!failure.empty()) {
    prompter_.ShowError(this, QString::fromLocal8Bit(failure.c_str()));
    FormActivate();
  }
  emit SearchEnded();
}

void THauptForm::StopSearch() {
  if (worker_ == nullptr) return;
  worker_->Cancel();
  // The run may have asked for an error box just before the cancel: that
  // call waits in this window's queue and is taken here, returning at once.
  while (worker_ != nullptr && !worker_->WaitFinished(std::chrono::milliseconds(2))) {
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  EndSearch();
}

void THauptForm::CancelSearchClick() {
  if (worker_ != nullptr) worker_->Cancel();
}

void THauptForm::NEWCHILD() { prompter_.RunModal(*TextForm_); }

void THauptForm::MenuItemAnzeigenClick() {
  if (TextForm_ == nullptr) return;
  NEWCHILD();
  EnableDisplayCommand(false);
  SetSearchTextLabel(std::string());
  SetHitCountLabel(std::string());
  FormActivate();
}

void THauptForm::MenuItemHelpClick() { ZEIGEHILFE(state_, prompter_, this); }

void THauptForm::MenuItemInfoClick() {
  if (InfoForm_ == nullptr) return;
  prompter_.RunModal(*InfoForm_);
  FormActivate();
}

void THauptForm::MenuItemBeendenClick() {
  const bool quit =
      prompter_.AskYesNo(this, FromUtf8(state_.language.Text(TextTable::H_MSG, 4)));
  if (!quit) {
    FormActivate();
    return;
  }
  // A search going on stops where it is; its results stay.
  StopSearch();
  // Without a home folder there is no place for the settings file.
  const SettingsOutcome outcome =
      home_folder_readable_ ? WriteSettings(state_.folders.STAMMPFAD, state_.main.WORK_DIR,
                                            state_.language.SPRACHE())
                            : SettingsOutcome();
  if (!outcome.ok) {
    prompter_.ShowError(this, FromBytes(outcome.message));
    FormActivate();
    return;
  }
  close();
}

void THauptForm::EnableFindCommand(bool enabled) {
  find_wanted_ = enabled;
  UpdateCommands();
}

// While a search goes on, the commands that would touch the program state
// wait; Cancel is there instead.
void THauptForm::UpdateCommands() {
  const bool idle = !SearchRunning();
  MenuItemOpen_->setEnabled(idle);
  MenuItemSprache_->setEnabled(idle);
  MenuItemFind_->setEnabled(idle && find_wanted_);
  MenuItemAnzeigen_->setEnabled(idle && display_wanted_);
  CancelSearchAction_->setEnabled(!idle);
  CancelSearchButton_->setVisible(!idle);
}

void THauptForm::SetFolderLabel(const std::string& label) {
  SetLabelText(LabelPcDirectory_, FromBytes(ShownName(label)));
}

void THauptForm::SetSearchTextLabel(const std::string& text) {
  SetLabelText(LabelSuchtext_, FromUtf8(text));
}

void THauptForm::SetHitCountLabel(const std::string& text) {
  SetLabelText(LabelResult_, FromUtf8(text));
}

void THauptForm::ShowCurrentList() {
  ShowImageList(ZEIGEPCFILES(state_.images.PLISTE(),
                             static_cast<std::size_t>(std::max(0, state_.main.PLIST_LN))));
  if (PcList_->count() > 0) PcList_->setCurrentRow(0);
  PcList_->setFocus();
}

void THauptForm::ShowFolder(const std::string& label) { SetFolderLabel(label); }

void THauptForm::ShowImageList(const std::vector<std::string>& lines) {
  PcList_->clear();
  for (const std::string& line : lines) PcList_->addItem(FromBytes(line));
}

void THauptForm::SelectListLine(int index) { PcList_->setCurrentRow(index); }

void THauptForm::ShowHitCount(const std::string& count) { SetHitCountLabel(count); }

void THauptForm::EnableDisplayCommand(bool enabled) {
  display_wanted_ = enabled;
  UpdateCommands();
}

void THauptForm::ShowErrorAndWait(const std::string& image_path, const std::string& message) {
  // The busy cursor gives way while the box waits for the user.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::restoreOverrideCursor();
  prompter_.ShowError(this, FromUtf8(message) + "\n" + FromBytes(image_path));
  if (busy) QGuiApplication::setOverrideCursor(kSearchCursor);
  // The box has closed and the window is active again.
  FormActivate();
}

}  // namespace brenvik
