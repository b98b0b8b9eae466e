#include "forms/hit_list_window.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/export/whole_file_writer.h"
#include "core/index/stored_hashes.h"
#include "core/program_state.h"
#include "core/search/entry_display.h"
#include "core/search/entry_lookup.h"
#include "core/search/image_access.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "forms/atari_file_saver.h"
#include "forms/hit_list_csv.h"
#include "forms/hit_list_texts.h"
#include "forms/hit_table_model.h"
#include "forms/file_view_texts.h"
#include "forms/file_view_window.h"
#include "forms/image_contents_window.h"
#include "forms/problem_table_model.h"
#include "forms/prompter.h"
#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"
#include "forms/window_settings.h"

namespace brenvik {
namespace {

const QString kSettingsName = QStringLiteral("HitList");
// The first place: right of the main window, this large.
constexpr int kGapToMainWindow = 12;
constexpr int kFirstWidth = 880;
constexpr int kFirstHeight = 520;
// Rows measured for the column widths per batch: enough to see the long
// names, few enough that a batch of a million rows costs nothing.
constexpr std::size_t kRowsMeasured = 500;
// Settings keys of the table's columns and order.
const QString kColumnsKey = QStringLiteral("HitList/columns");
const QString kColumnsByHandKey = QStringLiteral("HitList/columns_by_hand");
const QString kSortColumnKey = QStringLiteral("HitList/sort_column");
const QString kSortOrderKey = QStringLiteral("HitList/sort_order");
const QString kCsvFolderKey = QStringLiteral("HitList/csv_folder");

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A table of many rows: every row as high as one line of text (so that the
// view never measures rows), whole rows selected, one at a time.
void SetUpTable(QTableView* table) {
  // Tab leaves the table, and Ctrl+Tab reaches the tabs, instead of moving
  // from cell to cell of a row that is selected whole.
  table->setTabKeyNavigation(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideMiddle);
  table->setAlternatingRowColors(true);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->horizontalHeader()->setHighlightSections(false);
}

}  // namespace

HitListWindow::HitListWindow(ProgramState& state, Prompter& prompter, QWidget* main_window)
    : QWidget(main_window, Qt::Window),
      state_(state),
      prompter_(prompter),
      saver_(std::make_unique<AtariFileSaver>(state, prompter)) {
  setObjectName(QStringLiteral("HitListWindow"));
  hits_ = new HitTableModel(state_.language, this);
  problems_ = new ProblemTableModel(state_.language, hits_->store(), this);
  contents_ = new ImageContentsWindow(state_, prompter_, *saver_, this);
  createActions();
  createWidgets();
  ApplyLanguage();
  UpdateCommands();
}

HitListWindow::~HitListWindow() = default;

void HitListWindow::SetWindowSettings(WindowSettings* settings) {
  window_settings_ = settings;
  contents_->SetWindowSettings(settings);
  RestoreColumns();
}

void HitListWindow::createActions() {
  save_ = MakeAction(this, "SaveHitFile", QKeySequence(Qt::CTRL | Qt::Key_S),
                     QStringLiteral(":/icons/save.svg"));
  contents_action_ = MakeAction(this, "ShowImageContents", QKeySequence(Qt::CTRL | Qt::Key_I),
                                QStringLiteral(":/icons/image_contents.svg"));
  view_ = MakeAction(this, "ViewHitFile", QKeySequence(Qt::CTRL | Qt::Key_W),
                     QStringLiteral(":/icons/view_file.svg"));
  open_folder_ = MakeAction(this, "OpenHitFolder", QKeySequence(Qt::CTRL | Qt::Key_O),
                            QStringLiteral(":/icons/open_folder.svg"));
  copy_path_ = MakeAction(this, "CopyHitPath", QKeySequence(Qt::CTRL | Qt::Key_C),
                          QStringLiteral(":/icons/copy_path.svg"));
  export_ = MakeAction(this, "ExportHitList", QKeySequence(Qt::CTRL | Qt::Key_E),
                       QStringLiteral(":/icons/export_csv.svg"));
  other_copies_ = MakeAction(this, "OtherCopies");
  copies_menu_ = new QMenu(this);
  copies_menu_->setObjectName(QStringLiteral("OtherCopiesMenu"));
  other_copies_->setMenu(copies_menu_);
  connect(copies_menu_, &QMenu::aboutToShow, this, &HitListWindow::FillCopiesMenu);
  focus_filter_ = MakeAction(this, "FocusHitFilter", QKeySequence(Qt::CTRL | Qt::Key_F));
  close_ = MakeAction(this, "CloseHitList", QKeySequence(Qt::Key_Escape),
                      QStringLiteral(":/icons/quit.svg"));
  // The key that opens a context menu where the keyboard has no Menu key.
  row_menu_key_ = MakeAction(this, "HitRowMenuKey", QKeySequence(Qt::SHIFT | Qt::Key_F10));
  // Their keys work wherever the focus is in the window; the filter field
  // keeps Ctrl+C for its own text.
  addActions({save_, view_, contents_action_, open_folder_, copy_path_, export_, focus_filter_, close_,
              row_menu_key_});

  connect(save_, &QAction::triggered, this, &HitListWindow::SaveFileClick);
  connect(contents_action_, &QAction::triggered, this, &HitListWindow::ShowContentsClick);
  connect(view_, &QAction::triggered, this, &HitListWindow::ViewFileClick);
  connect(open_folder_, &QAction::triggered, this, &HitListWindow::OpenFolderClick);
  connect(copy_path_, &QAction::triggered, this, &HitListWindow::CopyPathClick);
  connect(export_, &QAction::triggered, this, &HitListWindow::ExportClick);
  connect(focus_filter_, &QAction::triggered, this, [this] {
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
  });
  connect(close_, &QAction::triggered, this, &QWidget::close);
  connect(row_menu_key_, &QAction::triggered, this, [this] { ShowRowMenu(QPoint(-1, -1)); });
}

void HitListWindow::createMenuBar() {
  // As in the main window: the commands in menus with access keys, the
  // pictures on the tool buttons.
  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName(QStringLiteral("HitListMenu"));
  file_menu_ = menu_bar_->addMenu(QString());
  file_menu_->setObjectName(QStringLiteral("HitListFileMenu"));
  file_menu_->addAction(export_);
  file_menu_->addSeparator();
  file_menu_->addAction(close_);
  hit_menu_ = menu_bar_->addMenu(QString());
  hit_menu_->setObjectName(QStringLiteral("HitListHitMenu"));
  hit_menu_->addActions({save_, view_, contents_action_, open_folder_, copy_path_, other_copies_});
  hit_menu_->addSeparator();
  hit_menu_->addAction(focus_filter_);
  for (QAction* action : {save_, view_, contents_action_, open_folder_, copy_path_, export_, close_}) {
    action->setIconVisibleInMenu(false);
  }
}

void HitListWindow::createWidgets() {
  auto* layout = new QVBoxLayout(this);
  createMenuBar();
  layout->setMenuBar(menu_bar_);

  auto* tool_bar = new QToolBar(this);
  tool_bar->setObjectName(QStringLiteral("HitListToolBar"));
  tool_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tool_bar->setIconSize(QSize(22, 22));
  tool_bar->addActions({save_, view_, contents_action_, open_folder_, copy_path_});
  tool_bar->addSeparator();
  tool_bar->addActions({export_, close_});
  layout->addWidget(tool_bar);

  auto* filter_row = new QHBoxLayout;
  filter_label_ = new QLabel(this);
  filter_label_->setObjectName(QStringLiteral("HitFilterLabel"));
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("HitFilter"));
  filter_->setClearButtonEnabled(true);
  filter_->installEventFilter(this);
  filter_label_->setBuddy(filter_);
  count_label_ = new QLabel(this);
  count_label_->setObjectName(QStringLiteral("HitCount"));
  filter_row->addWidget(filter_label_);
  filter_row->addWidget(filter_, 1);
  filter_row->addWidget(count_label_);
  layout->addLayout(filter_row);

  // Which search the rows belong to.
  caption_label_ = new QLabel(this);
  caption_label_->setObjectName(QStringLiteral("HitSearchCaption"));
  caption_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long folder wraps: the caption never makes the window wider.
  caption_label_->setWordWrap(true);
  caption_label_->hide();
  layout->addWidget(caption_label_);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("HitTabs"));
  hit_table_ = new QTableView(tabs_);
  hit_table_->setObjectName(QStringLiteral("HitTable"));
  hit_table_->setModel(hits_);
  SetUpTable(hit_table_);
  // The order the search found the hits in until a column is clicked; a
  // third click on a column brings it back.
  hit_table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  hit_table_->horizontalHeader()->setSortIndicatorClearable(true);
  hit_table_->setSortingEnabled(true);
  SetColumnWidths({170, 170, 120, 110, 100, 90});
  // A width the user drags is kept (and stored as the window closes), and
  // the window no longer sizes the columns.
  connect(hit_table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!sizing_columns_) columns_by_hand_ = true;
  });
  connect(hit_table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this] { StoreColumns(); });
  hit_table_->addActions({save_, view_, contents_action_, open_folder_, copy_path_, other_copies_});
  row_menu_ = new QMenu(this);
  row_menu_->setObjectName(QStringLiteral("HitRowMenu"));
  row_menu_->addActions(hit_table_->actions());
  hit_table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(hit_table_, &QWidget::customContextMenuRequested, this, &HitListWindow::ShowRowMenu);
  hit_table_->installEventFilter(this);
  connect(hit_table_, &QTableView::doubleClicked, this, &HitListWindow::SaveFileClick);
  connect(hit_table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &HitListWindow::UpdateCommands);
  connect(hits_, &QAbstractItemModel::modelReset, this, &HitListWindow::UpdateCommands);
  connect(hits_, &QAbstractItemModel::layoutChanged, this, &HitListWindow::UpdateCommands);
  connect(hits_, &QAbstractItemModel::rowsInserted, this, &HitListWindow::UpdateCommands);

  problem_table_ = new QTableView(tabs_);
  problem_table_->setObjectName(QStringLiteral("ProblemTable"));
  problem_table_->setModel(problems_);
  SetUpTable(problem_table_);
  problem_table_->setColumnWidth(ProblemTableModel::kPath, 380);
  // The reason is the one long text of a row: it takes what room there is.
  problem_table_->horizontalHeader()->setStretchLastSection(true);

  tabs_->addTab(hit_table_, QString());
  tabs_->addTab(problem_table_, QString());
  layout->addWidget(tabs_, 1);
  status_label_ = new QLabel(this);
  status_label_->setObjectName(QStringLiteral("HitListStatus"));
  status_label_->setWordWrap(true);
  status_label_->hide();
  layout->addWidget(status_label_);

  // The filter narrows both tabs; the count tells of the tab shown.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    hits_->SetFilter(text);
    problems_->SetFilter(text);
    UpdateCounts();
  });
  connect(tabs_, &QTabWidget::currentChanged, this, &HitListWindow::UpdateCounts);
  setFocusProxy(hit_table_);
}

void HitListWindow::ApplyLanguage() {
  const Language& language = state_.language;
  setWindowTitle(HitListString(language, kHitListTitle));
  filter_label_->setText(HitListString(language, kFilterLabel));
  filter_->setPlaceholderText(HitListString(language, kFilterPlaceholder));
  save_->setText(HitListString(language, kSaveFileCommand));
  contents_action_->setText(HitListString(language, kImageContentsCommand));
  view_->setText(FileViewString(language, kViewCommand));
  open_folder_->setText(HitListString(language, kOpenFolderCommand));
  copy_path_->setText(HitListString(language, kCopyPathCommand));
  export_->setText(HitListString(language, kExportCsvCommand));
  other_copies_->setText(HitListString(language, kOtherCopiesCommand));
  close_->setText(HitListString(language, kCloseCommand));
  focus_filter_->setText(HitListString(language, kFilterCommand));
  file_menu_->setTitle(WithAccessKey(QString::fromStdString(language.Text(TextTable::H_MENU, 1))));
  hit_menu_->setTitle(WithAccessKey(HitListString(language, kHitMenu)));
  hits_->LanguageChanged();
  problems_->LanguageChanged();
  contents_->ApplyLanguage();
  UpdateCounts();
  UpdateStatus();
  UpdateCaption();
}

void HitListWindow::StartSearch(const std::string& base, const std::string& search_text) {
  hits_->Clear(base);
  problems_->Refresh();
  index_notice_.clear();
  search_text_ = search_text;
  search_base_ = base;
  search_time_ = QDateTime::currentDateTime();
  earlier_folder_ = false;
  content_widths_.fill(0);
  check_stopped_ = false;
  UpdateCounts();
  UpdateStatus();
  UpdateCaption();
  if (isVisible()) return;
  // Placed before it is shown, so that the window manager takes the place.
  PlaceOnce();
  // The main window keeps the focus: Escape there cancels the search.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  show();
  setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void HitListWindow::AddBatch(HitStore&& batch) {
  if (batch.empty()) return;
  const std::size_t first_row = hits_->store().rows.size();
  hits_->Append(std::move(batch));
  MeasureRows(first_row);
  problems_->Refresh();
  UpdateCounts();
  UpdateStatus();
}

void HitListWindow::EndSearch(bool complete, const std::string& notice) {
  if (complete) hits_->DropIndexAnswer();
  check_stopped_ = !complete;
  index_notice_ = notice;
  UpdateCounts();
  UpdateStatus();
}

void HitListWindow::FolderOpened(const std::string& folder) {
  const bool earlier = !search_base_.empty() && folder != search_base_;
  if (earlier == earlier_folder_) return;
  earlier_folder_ = earlier;
  UpdateCaption();
}

void HitListWindow::UpdateCaption() {
  if (search_base_.empty()) {
    caption_label_->hide();
    return;
  }
  const Language& language = state_.language;
  QString caption = HitListString(language, kSearchCaption)
                        .arg(FromBytes(search_text_),
                             QDir::toNativeSeparators(FromBytes(ShownName(search_base_))),
                             search_time_.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  if (earlier_folder_) {
    caption += QStringLiteral(" \u2013 ") + HitListString(language, kFromEarlierFolder);
  }
  caption_label_->setText(caption);
  caption_label_->show();
}

void HitListWindow::UpdateStatus() {
  QStringList lines;
  // Rows from the index are being checked while the search goes on; once it
  // has stopped short, they stay as they are, and the line says how many.
  const std::size_t unchecked = hits_->index_rows();
  if (unchecked > 0) {
    lines << (check_stopped_ ? HitListString(state_.language, kCheckStoppedNote)
                                   .arg(static_cast<qulonglong>(unchecked))
                             : HitListString(state_.language, kFromIndexNote));
  }
  if (!index_notice_.empty()) lines << FromBytes(index_notice_);
  status_label_->setText(lines.join(QLatin1Char('\n')));
  status_label_->setVisible(!lines.isEmpty());
}

std::vector<EntryPlace> HitListWindow::OtherCopiesOfCurrent() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr || hit->is_directory() || !index_.has_value()) return {};
  const HitStore& store = hits_->store();
  const HitImage& image = store.images[hit->image];
  ImagePlace place;
  place.folder = store.base + store.folders[image.folder];
  place.file_name = image.file_name;
  place.member = image.member;
  std::string notice;
  return OtherCopies(*index_, place, hit->entry, &notice);
}

void HitListWindow::FillCopiesMenu() {
  copies_menu_->clear();
  const std::vector<EntryPlace> copies = OtherCopiesOfCurrent();
  if (copies.empty()) {
    copies_menu_->addAction(HitListString(state_.language, kNoOtherCopies))->setEnabled(false);
    return;
  }
  // A menu of thousands of lines helps nobody; the first ones tell where.
  constexpr std::size_t kMostShown = 50;
  for (std::size_t k = 0; k < copies.size() && k < kMostShown; ++k) {
    const EntryPlace copy = copies[k];
    const QString text = HitListString(state_.language, kCopyTitle)
                             .arg(QString::fromLatin1(copy.atari_path),
                                  FromBytes(ShownName(copy.image.Path())));
    connect(copies_menu_->addAction(text), &QAction::triggered, this,
            [this, copy] { ShowCopy(copy); });
  }
}

void HitListWindow::ShowCopy(const EntryPlace& copy) {
  std::unique_ptr<OpenImage> opened =
      OpenImageMember(copy.image.folder + copy.image.file_name, copy.image.member);
  // The index tells where the copy was at the last search of its folder; it
  // must still be there.
  if (opened == nullptr || copy.entry_index >= opened->record.entries.size() ||
      UniqueEntryPaths(opened->record.entries)[copy.entry_index] != copy.atari_path) {
    prompter_.ShowError(this, HitListString(state_.language, kImageGoneOrChanged) +
                                  QLatin1Char('\n') + FromBytes(ShownName(copy.image.Path())));
    return;
  }
  const std::string name = copy.image.member.empty()
                               ? copy.image.file_name
                               : copy.image.file_name + "/" + copy.image.member;
  contents_->ShowImage(std::move(opened), FromBytes(ShownName(name)), copy.entry_index);
}

void HitListWindow::ShowImageFile(const std::string& path, const std::string& file_name) {
  std::vector<OpenImage> images = OpenImagesOfFile(path);
  if (images.empty()) return;
  auto image = std::make_unique<OpenImage>(std::move(images.front()));
  const std::string& member = image->record.identity.member;
  const std::string name = member.empty() ? file_name : file_name + "/" + member;
  contents_->ShowImage(std::move(image), FromBytes(ShownName(name)), 0);
}

void HitListWindow::ShowWindow() {
  PlaceOnce();
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  hit_table_->setFocus();
}

void HitListWindow::UpdateCounts() {
  const Language& language = state_.language;
  if (tabs_->currentWidget() == problem_table_) {
    count_label_->setText(HitListString(language, kShownOfAllProblems)
                              .arg(problems_->rowCount())
                              .arg(static_cast<qulonglong>(problems_->total())));
  } else {
    count_label_->setText(HitListString(language, kShownOfAllHits)
                              .arg(hits_->rowCount())
                              .arg(static_cast<qulonglong>(hits_->total())));
  }
  tabs_->setTabText(0, QStringLiteral("%1 (%2)")
                           .arg(HitListString(language, kHitsTab))
                           .arg(static_cast<qulonglong>(hits_->total())));
  tabs_->setTabText(1, QStringLiteral("%1 (%2)")
                           .arg(HitListString(language, kProblemsTab))
                           .arg(static_cast<qulonglong>(problems_->total())));
}

const HitRow* HitListWindow::CurrentHit() const {
  const QModelIndex current = hit_table_->currentIndex();
  if (!current.isValid() || current.row() >= hits_->rowCount()) return nullptr;
  return &hits_->RowAt(current.row());
}

void HitListWindow::UpdateCommands() {
  const HitRow* hit = CurrentHit();
  save_->setEnabled(hit != nullptr && !hit->is_directory());
  contents_action_->setEnabled(hit != nullptr);
  view_->setEnabled(hit != nullptr && !hit->is_directory());
  open_folder_->setEnabled(hit != nullptr);
  copy_path_->setEnabled(hit != nullptr);
  other_copies_->setEnabled(hit != nullptr && !hit->is_directory() && index_.has_value());
  export_->setEnabled(hits_->rowCount() > 0);
}

std::unique_ptr<OpenImage> HitListWindow::OpenCurrentImage() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr) return nullptr;
  const HitStore& store = hits_->store();
  const HitImage& image = store.images[hit->image];
  std::unique_ptr<OpenImage> opened = OpenImageMember(ImageFilePath(store, image), image.member);
  // The row names its entry by its place in the walk; the entry there must
  // still be the one found.
  const bool same =
      opened != nullptr && hit->entry < opened->record.entries.size() &&
      opened->record.entries[hit->entry].is_directory == hit->is_directory() &&
      opened->record.entries[hit->entry].raw_name ==
          std::string(hit->raw_name, sizeof hit->raw_name);
  if (!same) {
    prompter_.ShowError(this, HitListString(state_.language, kImageGoneOrChanged) +
                                  QLatin1Char('\n') + FromBytes(ShownName(ImagePcPath(store, image))));
    return nullptr;
  }
  return opened;
}

void HitListWindow::SaveFileClick() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr || hit->is_directory()) return;
  const std::size_t entry = hit->entry;
  // The row's place in the store outlasts the dialog, whatever rows come meanwhile.
  const std::uint32_t store_row = hits_->StoreRowAt(hit_table_->currentIndex().row());
  std::unique_ptr<OpenImage> opened = OpenCurrentImage();
  bool damaged = false;
  if (opened != nullptr) saver_->Save(this, *opened, entry, &damaged);
  if (damaged) hits_->MarkDamaged(store_row);
}

void HitListWindow::ShowContentsClick() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr) return;
  const std::size_t entry = hit->entry;
  const QString name = FromBytes(ShownName(ImageName(hits_->store().images[hit->image])));
  std::unique_ptr<OpenImage> opened = OpenCurrentImage();
  if (opened != nullptr) contents_->ShowImage(std::move(opened), name, entry);
}

void HitListWindow::ViewFileClick() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr || hit->is_directory()) return;
  const std::size_t entry = hit->entry;
  std::unique_ptr<OpenImage> opened = OpenCurrentImage();
  if (opened == nullptr) return;
  const QString name = QString::fromLatin1(PathComponent(opened->record.entries[entry]));
  contents_->file_view_window().ShowEntry(*opened, entry, name);
}

void HitListWindow::OpenFolderClick() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr) return;
  const HitStore& store = hits_->store();
  // The folder that holds the image file, or the archive an image lies in.
  const QString folder = FromBytes(store.base + store.folders[store.images[hit->image].folder]);
  if (!prompter_.OpenDocument(folder)) {
    prompter_.ShowError(this, HitListString(state_.language, kFolderNotOpened) + QLatin1Char('\n') +
                                  QDir::toNativeSeparators(folder));
  }
}

void HitListWindow::CopyPathClick() {
  const HitRow* hit = CurrentHit();
  if (hit == nullptr) return;
  const HitStore& store = hits_->store();
  // The image's path on the PC (through an archive to its member) goes on
  // into the image, as a folder's path would.
  QGuiApplication::clipboard()->setText(FromBytes(ImagePcPath(store, store.images[hit->image])) +
                                        QLatin1Char('/') +
                                        QString::fromLatin1(RowAtariPath(store, *hit)));
}

void HitListWindow::ExportClick() {
  if (hits_->rowCount() == 0) return;
  const Language& language = state_.language;
  // The dialog opens where the last list was saved, or in the home folder.
  if (last_csv_folder_.isEmpty() && window_settings_ != nullptr) {
    last_csv_folder_ = window_settings_->Value(kCsvFolderKey).toString();
  }
  const QString folder = last_csv_folder_.isEmpty()
                             ? FromBytes(WithTrailingSeparator(state_.folders.STAMMPFAD))
                             : last_csv_folder_ + QLatin1Char('/');
  const QString suggestion = folder + HitListString(language, kCsvFileName) + QStringLiteral(".csv");
  const QString chosen = prompter_.ChooseSaveFile(
      this, suggestion, HitListString(language, kCsvFilter), QStringLiteral("csv"));
  if (chosen.isEmpty()) return;
  last_csv_folder_ = QFileInfo(chosen).absolutePath();
  if (window_settings_ != nullptr) window_settings_->StoreValue(kCsvFolderKey, last_csv_folder_);
  // The digests come from the index as the last search left it.
  std::unique_ptr<StoredHashes> hashes;
  if (index_.has_value()) hashes = std::make_unique<StoredHashes>(*index_);
  const std::string text = HitListCsv(*hits_, hashes.get());
  // The dialog has asked before an existing file is replaced.
  const int error = WriteWholeFile(QFile::encodeName(chosen).toStdString(),
                                   std::vector<unsigned char>(text.begin(), text.end()), true);
  if (error != 0) {
    prompter_.ShowError(this, HitListString(language, kFileNotSaved) + QLatin1Char('\n') +
                                  QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('\n') +
                                  QDir::toNativeSeparators(chosen));
  }
}

void HitListWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) PlaceOnce();
}

void HitListWindow::PlaceOnce() {
  if (placed_) return;
  placed_ = true;
  // Where the user left it last, or else right of the main window.
  if (window_settings_ == nullptr || !window_settings_->RestorePlace(kSettingsName, *this)) {
    resize(kFirstWidth, kFirstHeight);
    if (parentWidget() != nullptr) {
      const QWidget& main = *parentWidget();
      move(main.frameGeometry().right() + kGapToMainWindow, main.pos().y());
    }
  }
  KeepOnScreen(*this);
}

void HitListWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous() && window_settings_ != nullptr) {
    window_settings_->StorePlace(kSettingsName, *this);
    StoreColumns();
  }
}

void HitListWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns();
}

void HitListWindow::ShowRowMenu(const QPoint& pos) {
  if (tabs_->currentWidget() != hit_table_) return;
  QPoint at = pos;
  if (at.x() < 0) {
    // From the keyboard: at the current row, or the table's corner.
    const QModelIndex current = hit_table_->currentIndex();
    const QRect row = current.isValid() ? hit_table_->visualRect(current) : QRect();
    at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
  }
  row_menu_->popup(hit_table_->viewport()->mapToGlobal(at));
}

void HitListWindow::MeasureRows(std::size_t first_row) {
  const HitStore& store = hits_->store();
  const std::size_t rows = store.rows.size();
  if (first_row >= rows) return;
  // The rows of a large batch are sampled evenly, its first and last among them.
  const std::size_t count = rows - first_row;
  const std::size_t step = std::max<std::size_t>(1, count / kRowsMeasured);
  const QFontMetrics metrics(hit_table_->font());
  auto measure = [&](std::size_t row) {
    for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
      const int width = metrics.horizontalAdvance(hits_->CellText(store.rows[row], column));
      content_widths_[column] = std::max(content_widths_[column], width);
    }
  };
  for (std::size_t row = first_row; row < rows; row += step) measure(row);
  measure(rows - 1);
  FitColumns();
}

void HitListWindow::FitColumns() {
  if (columns_by_hand_ || hits_->store().rows.empty()) return;
  const QHeaderView* header = hit_table_->horizontalHeader();
  // A cell's text has a little room on either side, as the view draws it.
  const int padding = 2 * (hit_table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 8;
  std::array<int, 6> wanted{};
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    const int title = header->sectionSizeHint(column);
    wanted[column] = std::max(title, content_widths_[column] + padding);
  }
  // Name, Size and File system are short: they get what they need. The rest
  // of the room goes to Folder, Image and Path, the narrowest first, each at
  // most what it needs and no less than its title.
  const int room = hit_table_->viewport()->width() -
                   (wanted[HitTableModel::kName] + wanted[HitTableModel::kSize] +
                    wanted[HitTableModel::kFileSystem]);
  std::array<int, 3> shared = {HitTableModel::kFolder, HitTableModel::kImage,
                               HitTableModel::kPath};
  std::sort(shared.begin(), shared.end(),
            [&wanted](int a, int b) { return wanted[a] < wanted[b]; });
  int left = room;
  for (std::size_t k = 0; k < shared.size(); ++k) {
    const int column = shared[k];
    const int share = left / static_cast<int>(shared.size() - k);
    const int title = header->sectionSizeHint(column);
    wanted[column] = std::max(title, std::min(wanted[column], share));
    left -= wanted[column];
  }
  SetColumnWidths(wanted);
}

void HitListWindow::SetColumnWidths(const std::array<int, 6>& widths) {
  sizing_columns_ = true;
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    if (hit_table_->columnWidth(column) != widths[column]) {
      hit_table_->setColumnWidth(column, widths[column]);
    }
  }
  sizing_columns_ = false;
}

void HitListWindow::StoreColumns() {
  if (window_settings_ == nullptr) return;
  QStringList widths;
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    widths << QString::number(hit_table_->columnWidth(column));
  }
  const QHeaderView* header = hit_table_->horizontalHeader();
  window_settings_->StoreValue(kColumnsKey, widths.join(QLatin1Char(',')));
  window_settings_->StoreValue(kColumnsByHandKey, columns_by_hand_);
  window_settings_->StoreValue(kSortColumnKey, header->sortIndicatorSection());
  window_settings_->StoreValue(kSortOrderKey,
                               header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0);
}

void HitListWindow::RestoreColumns() {
  if (window_settings_ == nullptr) return;
  const QStringList widths = window_settings_->Value(kColumnsKey).toString().split(QLatin1Char(','));
  if (widths.size() == HitTableModel::kColumnCount) {
    std::array<int, 6> restored{};
    bool all_good = true;
    for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
      bool ok = false;
      restored[column] = widths[column].toInt(&ok);
      all_good = all_good && ok && restored[column] > 0 && restored[column] < 100000;
    }
    if (all_good) {
      SetColumnWidths(restored);
      columns_by_hand_ = window_settings_->Value(kColumnsByHandKey).toBool();
    }
  }
  bool ok = false;
  const int column = window_settings_->Value(kSortColumnKey).toInt(&ok);
  if (ok && column >= 0 && column < HitTableModel::kColumnCount) {
    const Qt::SortOrder order =
        window_settings_->Value(kSortOrderKey).toInt() == 1 ? Qt::DescendingOrder
                                                            : Qt::AscendingOrder;
    hit_table_->sortByColumn(column, order);
  }
}

bool HitListWindow::eventFilter(QObject* watched, QEvent* event) {
  // The line edit claims Ctrl+E (end of line) for itself; in the filter it
  // exports the list, as everywhere else in the window.
  if (watched == filter_ && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->keyCombination() == export_->shortcut()[0]) {
      event->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter on a hit saves its file, as a double-click does.
    if (watched == hit_table_ && enter) {
      SaveFileClick();
      return true;
    }
    // From the filter, Enter and Down go on to the rows it left.
    if (watched == filter_ && (enter || key == Qt::Key_Down)) {
      tabs_->setCurrentWidget(hit_table_);
      hit_table_->setFocus(Qt::TabFocusReason);
      if (!hit_table_->currentIndex().isValid() && hits_->rowCount() > 0) hit_table_->selectRow(0);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brenvik
