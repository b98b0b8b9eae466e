#include "brenvik_version.h"
#include "forms/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QResizeEvent>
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
#include "forms/hit_collector.h"
#include "forms/hit_list_texts.h"
#include "forms/hit_list_window.h"
#include "forms/hit_table_model.h"
#include "forms/info_window.h"
#include "forms/language_dialog.h"
#include "forms/prompter.h"
#include "forms/result_window.h"
#include "forms/screen_fit.h"
#include "forms/search_dialog.h"
#include "forms/search_worker.h"
#include "forms/widget_helpers.h"
#include "forms/window_settings.h"

namespace brenvik {
namespace {

// The key in brenvik-windows.ini of the menu item "use the collection index".
const QString kIndexSetting = QStringLiteral("Search/UseIndex");

// The client area below the menu as designed, and where the window starts.
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 480;
constexpr int kLeft = 20;
constexpr int kTop = 20;
// Hiding the toolbar takes this much off the window and moves the list up.
constexpr int kToolbarStep = 35;
// The window shrinks, and a screen too low for it takes height off the list,
// down to this.
constexpr int kSmallestListHeight = 100;
// The designed places the layout starts from. The panel below the toolbar
// reaches the client area's right edge and stops this far above its bottom.
constexpr int kPanelLeft = -7;
constexpr int kPanelTop = 32;
constexpr int kPanelBottomGap = 19;
// The list inside the panel, and its gaps to the panel's right and bottom.
constexpr int kListLeft = 26;
constexpr int kListTop = 96;
constexpr int kListRightGap = 19;
constexpr int kListBottomGap = 13;
// The folder frame ends this far inside the panel's right edge.
constexpr int kFolderFrameRightGap = 6;
// The search text frame takes the width the window gains; the hit count with
// its caption and the Cancel button move right by as much. The hit count's
// frame holds seven digits.
constexpr int kSearchFrameWidth = 102;
constexpr int kHitsCaptionLeft = 205;
constexpr int kHitsFrameLeft = 256;
constexpr int kHitsFrameWidth = 65;
constexpr int kHitsLeft = 261;
constexpr int kCancelLeft = 228;
// A label's text keeps this far from the right edge of its frame.
constexpr int kFrameInside = 3;
// The name the window's place is stored under.
const QString kSettingsName = QStringLiteral("HauptForm");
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

// Shows TEXT in LABEL cut to ROOM pixels at the place MODE says; the tool tip
// holds the whole text.
void SetCutLabelText(QLabel* label, const QString& text, Qt::TextElideMode mode, int room) {
  SetLabelText(label, QFontMetrics(label->font()).elidedText(text, mode, std::max(0, room)));
  if (label->width() > room) label->resize(std::max(0, room), label->height());
  label->setToolTip(text);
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
  TextForm_->SetWindowSettings(window_settings_.get());
  InfoForm_ = &info_form;
  CfgForm_ = &cfg_form;
}

void THauptForm::SetHitList(HitListWindow& hit_list) {
  hit_list_ = &hit_list;
  hit_list_->SetWindowSettings(window_settings_.get());
  hit_list_->SetIndexOptions(IndexInUse() ? index_options_ : std::nullopt);
}

void THauptForm::SetIndexOptions(std::optional<IndexOptions> options) {
  index_options_ = std::move(options);
  MenuItemIndex_->setEnabled(index_options_.has_value());
  if (hit_list_ != nullptr) hit_list_->SetIndexOptions(IndexInUse() ? index_options_ : std::nullopt);
}

bool THauptForm::IndexInUse() const {
  return index_options_.has_value() && MenuItemIndex_->isChecked();
}

void THauptForm::MenuItemIndexClick() {
  if (window_settings_ != nullptr) {
    window_settings_->StoreFlag(kIndexSetting, MenuItemIndex_->isChecked());
  }
  if (hit_list_ != nullptr) hit_list_->SetIndexOptions(IndexInUse() ? index_options_ : std::nullopt);
}

void THauptForm::FormCreate() {
  // Before the first label is made, so that it measures its text in the font
  // it is drawn in.
  MapDesignFontsToMetricTwins();
  // The boxes take their captions from the tables, from the first box on.
  state_.language.INITSPRACHEN();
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

  // The client area below the menu starts at 320 x 480. The window grows as
  // the user likes, the list with it, and shrinks as far as the list's
  // smallest height. The menu bar is measured with its titles in place:
  // without them it is only a few pixels high.
  SPRACHEEINSTELLEN();
  const int menu_height = menuBar()->sizeHint().height();
  setMinimumSize(kClientWidth, SmallestClientHeight() + menu_height);
  resize(kClientWidth, kClientHeight + menu_height);
  move(kLeft, kTop);

  // The settings file lies in the home folder. When the process's current
  // folder is gone (deleted while the program was started from it) there is
  // no home folder, and an empty path would put the file into the root.
  home_folder_readable_ = IsFolder(state_.folders.STAMMPFAD);
  // The windows' places and fonts are kept beside it, in a file of their own.
  if (home_folder_readable_) {
    window_settings_ =
        std::make_unique<WindowSettings>(WindowSettingsPath(state_.folders.STAMMPFAD));
    window_settings_->RestorePlace(kSettingsName, *this);
    MenuItemIndex_->setChecked(window_settings_->Flag(kIndexSetting, true));
  }
  FitToScreen();
  if (!home_folder_readable_) {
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
  // A screen too small for the window takes size off it, and so off the
  // list, which scrolls; never below the window's smallest size.
  const QRect place = FitIntoArea(pos(), size(), FrameMargins(*this), AvailableArea(*this));
  resize(place.size());
  move(FitIntoArea(pos(), size(), FrameMargins(*this), AvailableArea(*this)).topLeft());
  LayOutClient();
}

int THauptForm::SmallestClientHeight() const {
  const int panel_top = IconLeiste_->isHidden() ? kPanelTop - kToolbarStep : kPanelTop;
  return panel_top + kListTop + kSmallestListHeight + kListBottomGap + kPanelBottomGap;
}

void THauptForm::LayOutClient() {
  if (ListenPanel_ == nullptr) return;  // not built yet
  // The main window's own layout places the client area once the window is
  // shown; before that it follows the window's size here.
  if (!isVisible()) {
    const int menu_height = menuBar()->sizeHint().height();
    client_->setGeometry(0, menu_height, width(), std::max(0, height() - menu_height));
  }
  const int width = client_->width();
  const int wider = std::max(0, width - kClientWidth);
  const int panel_top = IconLeiste_->isHidden() ? kPanelTop - kToolbarStep : kPanelTop;
  IconLeiste_->resize(width, IconLeiste_->height());
  ListenPanel_->setGeometry(kPanelLeft, panel_top, width - kPanelLeft,
                            std::max(0, client_->height() - panel_top - kPanelBottomGap));
  Bevel2_->resize(ListenPanel_->width() - kFolderFrameRightGap - Bevel2_->x(), Bevel2_->height());
  Bevel3_->resize(kSearchFrameWidth + wider, Bevel3_->height());
  StaticText6_->move(kHitsCaptionLeft + wider, StaticText6_->y());
  Bevel6_->move(kHitsFrameLeft + wider, Bevel6_->y());
  LabelResult_->move(kHitsLeft + wider, LabelResult_->y());
  CancelSearchButton_->move(kCancelLeft + wider, CancelSearchButton_->y());
  PcList_->setGeometry(kListLeft, kListTop,
                       std::max(0, ListenPanel_->width() - kListLeft - kListRightGap),
                       std::max(0, ListenPanel_->height() - kListTop - kListBottomGap));
  EmptyListHint_->setGeometry(PcList_->rect().adjusted(10, 10, -10, -10));
  ShowCutLabels();
}

void THauptForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayOutClient();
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
  MenuItemHitList_ = MakeAction(this, "MenuItemHitList", QKeySequence(Qt::CTRL | Qt::Key_L),
                                QStringLiteral(":/icons/hit_list.svg"));
  MenuItemIndex_ = MakeAction(this, "MenuItemIndex");
  MenuItemIndex_->setCheckable(true);
  MenuItemIndex_->setChecked(true);
  MenuItemIndex_->setEnabled(false);  // until the program names its index
  // Only while a search goes on; its button shows then.
  CancelSearchAction_ = MakeAction(this, "CancelSearch", QKeySequence(Qt::Key_Escape));
  CancelSearchAction_->setEnabled(false);
  addAction(CancelSearchAction_);  // Escape works wherever the focus is
  // The pictures belong to the tool buttons; the menu shows captions only.
  for (QAction* action :
       {MenuItemOpen_, MenuItemBeenden_, MenuItemFind_, MenuItemAnzeigen_, MenuItemHitList_}) {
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
  connect(MenuItemHitList_, &QAction::triggered, this, &THauptForm::MenuItemHitListClick);
  connect(MenuItemIndex_, &QAction::triggered, this, &THauptForm::MenuItemIndexClick);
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
  MenuItemBearbeiten_->addAction(MenuItemHitList_);
  MenuItemBearbeiten_->addAction(MenuItemIndex_);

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
  HitListButton_ = add_button("HitListButton", MenuItemHitList_, 173, 0);
}

void THauptForm::createListPanel() {
  ListenPanel_ = new QFrame(client_);
  ListenPanel_->setObjectName("ListenPanel");
  ListenPanel_->setGeometry(-7, 32, 327, 429);

  AddStaticText(ListenPanel_, "StaticText1", QStringLiteral("PC-Directory:"),
                QRect(13, 6, 83, 17));
  Bevel2_ = AddBevel(ListenPanel_, "Bevel2", QRect(14, 24, 307, 21));
  LabelPcDirectory_ = AddValueLabel(ListenPanel_, "LabelPcDirectory", QPoint(16, 27),
                                    RoundedFont());

  StaticText4_ = AddStaticText(ListenPanel_, "StaticText4", QString(), QRect(16, 49, 77, 17));
  Bevel3_ = AddBevel(ListenPanel_, "Bevel3", QRect(96, 45, kSearchFrameWidth, 21));
  LabelSuchtext_ = AddValueLabel(ListenPanel_, "LabelSuchtext", QPoint(102, 50), RoundedFont());

  StaticText6_ = AddStaticText(ListenPanel_, "StaticText6", QString(),
                               QRect(kHitsCaptionLeft, 49, 47, 17));
  Bevel6_ = AddBevel(ListenPanel_, "Bevel6", QRect(kHitsFrameLeft, 45, kHitsFrameWidth, 21));
  LabelResult_ = AddValueLabel(ListenPanel_, "LabelResult", QPoint(kHitsLeft, 49),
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
  PcList_->setGeometry(kListLeft, kListTop, 282, 320);
  PcList_->setSelectionMode(QAbstractItemView::SingleSelection);
  PcList_->installEventFilter(this);
  connect(PcList_, &QListWidget::itemDoubleClicked, this, &THauptForm::PcListDblClick);

  // Drawn inside the empty list until a folder is open; clicks go through it
  // to the list.
  EmptyListHint_ = new QLabel(PcList_);
  EmptyListHint_->setObjectName("EmptyListHint");
  EmptyListHint_->setFont(RoundedFont());
  EmptyListHint_->setWordWrap(true);
  EmptyListHint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  EmptyListHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetColour(EmptyListHint_, Qt::darkGray);

  // Right above the list, below the hit count it stops.
  CancelSearchButton_ = new QToolButton(ListenPanel_);
  CancelSearchButton_->setObjectName("CancelSearchButton");
  CancelSearchButton_->setDefaultAction(CancelSearchAction_);
  CancelSearchButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CancelSearchButton_->setFont(RoundedFont());
  CancelSearchButton_->setGeometry(kCancelLeft, 70, 80, 24);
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
  // The close box during a search: the run is asked to stop, and the window
  // goes when it has ended. The window's thread never waits for the run, so
  // the window goes on painting meanwhile.
  if (worker_ != nullptr) {
    worker_->Cancel();
    close_after_search_ = true;
    event->ignore();
    return;
  }
  // The hit list goes with the program, its place kept too.
  if (hit_list_ != nullptr) hit_list_->close();
  // However the window closes, its place is kept for the next start.
  if (window_settings_ != nullptr) window_settings_->StorePlace(kSettingsName, *this);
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
  // A folder of the search that vanished while a box was open is the run's
  // affair: it passes the folder over, and no box stops the search for it.
  if (SearchRunning() && !IsFolder(main.WORK_DIR)) return;
  EnterFolder(main, state_.images, main.WORK_DIR);
  SetFolderLabel(main.LabelPcDirectory);
  PcList_->clear();
  UpdateEmptyListHint();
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
  // The menu titles begin with different letters in each language.
  MenuItemDatei_->setTitle(WithAccessKey(menu(1)));
  MenuItemOpen_->setText(menu(2));
  MenuItemBeenden_->setText(menu(3));
  MenuItemAnsicht_->setTitle(WithAccessKey(menu(4)));
  MenuItemSymbolleiste_->setText(menu(5));
  MenuItemSprache_->setText(menu(6));
  MenuItemBearbeiten_->setTitle(WithAccessKey(menu(7)));
  MenuItemFind_->setText(menu(8));
  MenuItemAnzeigen_->setText(menu(9));
  MenuItemHilfe_->setTitle(WithAccessKey(menu(10)));
  MenuItemHelp_->setText(menu(11));
  MenuItemInfo_->setText(menu(12));
  MenuItemHitList_->setText(HitListString(language, kHitListTitle));
  MenuItemIndex_->setText(HitListString(language, kUseIndexCommand));
  MenuItemIndex_->setToolTip(HitListString(language, kUseIndexHint));
  CancelSearchAction_->setText(FromUtf8(language.Text(TextTable::F_LAB, 3)));
  // Qt's boxes and dialogs speak the language the windows speak.
  qt_texts_.Use(language.SPX() == kEnglish ? "en" : "de");
  // The tool buttons show their action's tool tip as their hint.
  MenuItemBeenden_->setToolTip(hint(1));
  MenuItemOpen_->setToolTip(hint(2));
  MenuItemFind_->setToolTip(hint(3));
  MenuItemAnzeigen_->setToolTip(hint(4));
  MenuItemHitList_->setToolTip(HitListString(language, kHitListHint));
  SetStaticText(StaticText4_, FromUtf8(language.Text(TextTable::H_LAB, 1)), 77);
  SetStaticText(StaticText6_, FromUtf8(language.Text(TextTable::H_LAB, 2)), 47);
  EmptyListHint_->setText(FromUtf8(language.Text(TextTable::H_MSG, 5)));
  if (hit_list_ != nullptr) hit_list_->ApplyLanguage();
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
  if (entry.SIZE != 0) {  // an image: its contents
    if (hit_list_ != nullptr) hit_list_->ShowImageFile(main.WORK_DIR + entry.NAME, entry.NAME);
    return;
  }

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
  // The window grows and shrinks by the bar; the list keeps its height.
  setMinimumHeight(SmallestClientHeight() + menuBar()->sizeHint().height());
  resize(width(), height() + step);
  LayOutClient();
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
  messages_silenced_ = false;
  search_messages_.clear();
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
  // The hit list starts anew with every search and fills as it goes.
  if (hit_list_ != nullptr) {
    hit_collector_ = std::make_unique<HitCollector>(state_.main.SUCHTEXT);
    worker_->set_record_sink(hit_collector_.get());
    hit_list_->StartSearch(state_.main.WORK_DIR, state_.main.SUCHTEXT);
  }
  // With the index the hit list first shows its answer, which the search
  // then checks image by image.
  answer_shown_ = false;
  MarkUncheckedHits(0);
  if (IndexInUse() && !examiner_) {
    if (hit_list_ != nullptr) {
      answer_collector_ = std::make_unique<HitCollector>(state_.main.SUCHTEXT, true);
      hit_collector_->set_note_checked(true);
      // The check confirms the rows of images it finds unchanged rather than
      // making them again.
      const auto answered = std::make_shared<AnsweredImages>();
      answer_collector_->set_answered_images(answered);
      hit_collector_->set_answered_images(answered);
      answer_shown_ = true;
      // The check starts where the search starts; the state is the run's
      // from now on.
      answer_base_ = WithTrailingSeparator(state_.main.WORK_DIR);
      start_folder_label_ = state_.main.LabelPcDirectory;
    }
    worker_->set_index(*index_options_, answer_collector_.get(), [this] {
      QMetaObject::invokeMethod(this, [this] { ShowSearchProgress(); }, Qt::QueuedConnection);
    });
  }
  // The last search's lists go now rather than when the run starts: with the
  // index, the answer and the start of its check come first, and the lists
  // of millions of hits would be held beside them.
  state_.results.LISTENINIT();
  UpdateCommands();
  progress_timer_->start();
  worker_->Start();
}

void THauptForm::ShowSearchProgress() {
  const SearchProgress progress = worker_ != nullptr ? worker_->TakeProgress() : SearchProgress();
  TakeHitBatches();
  // What the run shows comes last: once the check goes, it says where it is.
  ShowProgress(progress);
  ShowListHitCount();
}

void THauptForm::TakeHitBatches() {
  if (hit_list_ == nullptr) return;
  // The index's answer is taken first: the search checks it only after the
  // answer is whole, so the check's rows always come after those they correct.
  if (answer_collector_ != nullptr) {
    const bool whole = worker_ == nullptr || worker_->index_answer_done();
    HitStore batch = answer_collector_->TakeBatch();
    // The answer comes folder by folder, as a search without the index goes:
    // the folder label follows it until the check begins.
    if (!batch.folders.empty()) {
      SetFolderLabel(WithoutLastCharacter(answer_base_ + batch.folders.back()));
    }
    hit_list_->AddBatch(std::move(batch));
    // Until then the check's rows wait, however far it has come.
    if (!whole) return;
    answer_collector_.reset();
    SetFolderLabel(start_folder_label_);
  }
  // The hits found since the last tick, in one batch.
  if (hit_collector_ != nullptr) hit_list_->AddBatch(hit_collector_->TakeBatch());
}

void THauptForm::ShowListHitCount() {
  // With the index the hit list shows the answer at once and the check then
  // corrects it: the count is the list's, the hits checked and those from the
  // index not yet checked, so that both windows say the same. Without the
  // index the run's count is shown, which is the list's too.
  if (!answer_shown_ || hit_list_ == nullptr) return;
  const HitTableModel& hits = hit_list_->hits();
  SetHitCountLabel(ZKZAHL(static_cast<std::int64_t>(hits.total())));
  MarkUncheckedHits(hits.index_rows());
}

void THauptForm::MarkUncheckedHits(std::size_t unchecked) {
  // In italics, as the hit list shows the rows the count includes unchecked.
  QFont font = LabelResult_->font();
  font.setItalic(unchecked > 0);
  LabelResult_->setFont(font);
  LabelResult_->adjustSize();
  LabelResult_->setToolTip(unchecked == 0 ? QString()
                                          : HitListString(state_.language, kUncheckedHitsTip)
                                                .arg(static_cast<qulonglong>(unchecked)));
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
  // A search that ran to its end has checked every image: what the index
  // answered and the search did not confirm goes from the hit list.
  if (hit_list_ != nullptr) {
    hit_list_->EndSearch(!worker_->cancel_requested() && failure.empty(),
                         worker_->index_notice());
    ShowListHitCount();  // what is left of the answer after the check
  }
  worker_.reset();
  hit_collector_.reset();
  answer_collector_.reset();
  UpdateCommands();
  // As the run's last selection left it.
  PcList_->setFocus();
  QGuiApplication::restoreOverrideCursor();
  if (!failure.empty()) {
    prompter_.ShowError(this, QString::fromLocal8Bit(failure.c_str()));
    FormActivate();
  }
  emit SearchEnded();
  if (quit_after_search_) {
    quit_after_search_ = close_after_search_ = false;
    QuitNow();
  } else if (close_after_search_) {
    close_after_search_ = false;
    close();
  }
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
  MarkUncheckedHits(0);
  FormActivate();
}

void THauptForm::MenuItemHelpClick() { ZEIGEHILFE(state_, prompter_, this); }

void THauptForm::MenuItemInfoClick() {
  if (InfoForm_ == nullptr) return;
  prompter_.RunModal(*InfoForm_);
  FormActivate();
}

void THauptForm::MenuItemHitListClick() {
  if (hit_list_ != nullptr) hit_list_->ShowWindow();
}

void THauptForm::MenuItemBeendenClick() {
  const bool quit =
      prompter_.AskYesNo(this, FromUtf8(state_.language.Text(TextTable::H_MSG, 4)));
  if (!quit) {
    FormActivate();
    return;
  }
  // A search going on stops where it is; its results stay. The window quits
  // when the run has ended.
  if (worker_ != nullptr) {
    worker_->Cancel();
    quit_after_search_ = true;
    return;
  }
  QuitNow();
}

void THauptForm::QuitNow() {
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
  UpdateEmptyListHint();
}

void THauptForm::UpdateEmptyListHint() {
  // The find command is wanted exactly while there is a work folder.
  EmptyListHint_->setVisible(PcList_->count() == 0 && !find_wanted_);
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
  folder_text_ = FromBytes(ShownName(label));
  ShowCutLabels();
}

void THauptForm::SetSearchTextLabel(const std::string& text) {
  search_text_ = FromUtf8(text);
  ShowCutLabels();
}

void THauptForm::ShowCutLabels() {
  // The path's both ends say the most: the start where it lies, the end which
  // folder it is.
  SetCutLabelText(LabelPcDirectory_, folder_text_, Qt::ElideMiddle,
                  Bevel2_->x() + Bevel2_->width() - kFrameInside - LabelPcDirectory_->x());
  SetCutLabelText(LabelSuchtext_, search_text_, Qt::ElideRight,
                  Bevel3_->x() + Bevel3_->width() - kFrameInside - LabelSuchtext_->x());
}

void THauptForm::SetHitCountLabel(const std::string& text) {
  SetLabelText(LabelResult_, FromUtf8(text));
}

void THauptForm::ShowCurrentList() {
  ShowImageList(ZEIGEPCFILES(state_.images.PLISTE(),
                             static_cast<std::size_t>(std::max(0, state_.main.PLIST_LN))));
  if (PcList_->count() > 0) PcList_->setCurrentRow(0);
  PcList_->setFocus();
  // The hit list tells when its hits come from another folder than this; a
  // search that lists its folders (while a box waits) opens none.
  if (hit_list_ != nullptr && !SearchRunning()) hit_list_->FolderOpened(state_.main.WORK_DIR);
}

void THauptForm::ShowFolder(const std::string& label) { SetFolderLabel(label); }

void THauptForm::ShowImageList(const std::vector<std::string>& lines) {
  PcList_->clear();
  for (const std::string& line : lines) PcList_->addItem(FromBytes(line));
  UpdateEmptyListHint();
}

void THauptForm::SelectListLine(int index) { PcList_->setCurrentRow(index); }

void THauptForm::ShowHitCount(const std::string& count) { SetHitCountLabel(count); }

void THauptForm::EnableDisplayCommand(bool enabled) {
  display_wanted_ = enabled;
  UpdateCommands();
}

void THauptForm::ShowErrorAndWait(const std::string& image_path, const std::string& message) {
  search_messages_.push_back({image_path, message});
  // The user has asked for no more boxes during this search: the run goes on
  // at once, and the message stays in the list.
  if (messages_silenced_) return;
  // The busy cursor gives way while the box waits for the user.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::restoreOverrideCursor();
  messages_silenced_ = prompter_.ShowErrorWithCheckBox(
      this, FromUtf8(message) + "\n" + FromBytes(image_path),
      FromUtf8(state_.language.Text(TextTable::H_MSG, 6)));
  if (busy) QGuiApplication::setOverrideCursor(kSearchCursor);
  // The box has closed and the window is active again.
  FormActivate();
}

}  // namespace brenvik
