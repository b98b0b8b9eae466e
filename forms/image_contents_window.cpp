#include "forms/image_contents_window.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "core/fs/entry_date_text.h"
#include "core/fs/file_system_names.h"
#include "core/program_state.h"
#include "core/search/entry_display.h"
#include "core/search/image_access.h"
#include "core/text/shown_name.h"
#include "forms/atari_file_saver.h"
#include "forms/file_view_texts.h"
#include "forms/file_view_window.h"
#include "forms/image_folder_saver.h"
#include "forms/hit_list_texts.h"
#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"
#include "forms/window_settings.h"

namespace brenvik {
namespace {

enum Column : int { kName, kKind, kSize, kDate, kColumnCount };
constexpr int kEntryRole = Qt::UserRole;
const QString kSettingsName = QStringLiteral("ImageContents");

// Dates in ISO form in both languages: no reader takes the day for the month.
QString DateText(const EntryDate& date, const FileSystem* file_system) {
  return QString::fromLatin1(
      IsoDateText(date, file_system != nullptr && file_system->KeepsTimeOfDay()));
}

// The density a disk's geometry stands for, 0 for none of the floppy kinds
// (hard-disk images, 512-byte sectors).
int DensityText(const DiskGeometry& geometry) {
  if (geometry.sector_length == 128) {
    if (geometry.sector_count <= 720) return kSingleDensity;
    if (geometry.sector_count <= 1040) return kEnhancedDensity;
  } else if (geometry.sector_length == 256 && geometry.sector_count <= 1440) {
    return kDoubleDensity;
  }
  return 0;
}

}  // namespace

ImageContentsWindow::ImageContentsWindow(ProgramState& state, Prompter& prompter,
                                         AtariFileSaver& saver, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), prompter_(prompter), saver_(saver) {
  setObjectName(QStringLiteral("ImageContentsWindow"));
  save_ = MakeAction(this, "SaveContentsFile", QKeySequence(Qt::CTRL | Qt::Key_S),
                     QStringLiteral(":/icons/save.svg"));
  view_ = MakeAction(this, "ViewContentsFile", QKeySequence(Qt::CTRL | Qt::Key_W),
                     QStringLiteral(":/icons/view_file.svg"));
  save_all_ = MakeAction(this, "SaveAllContentsFiles", QKeySequence(),
                         QStringLiteral(":/icons/save_all.svg"));
  close_ = MakeAction(this, "CloseContents", QKeySequence(Qt::Key_Escape),
                      QStringLiteral(":/icons/quit.svg"));
  addActions({save_, view_, save_all_, close_});
  connect(save_, &QAction::triggered, this, &ImageContentsWindow::SaveFileClick);
  connect(view_, &QAction::triggered, this, &ImageContentsWindow::ViewFileClick);
  connect(save_all_, &QAction::triggered, this, &ImageContentsWindow::SaveAllFilesClick);
  file_view_ = new FileViewWindow(state_, this);
  folder_saver_ = std::make_unique<ImageFolderSaver>(state_, prompter_);
  connect(close_, &QAction::triggered, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  // As in the main window: the commands in a menu with an access key, their
  // pictures on the tool buttons.
  auto* menu_bar = new QMenuBar(this);
  menu_bar->setObjectName(QStringLiteral("ContentsMenu"));
  file_menu_ = menu_bar->addMenu(QString());
  file_menu_->setObjectName(QStringLiteral("ContentsFileMenu"));
  file_menu_->addActions({save_, view_, save_all_});
  file_menu_->addSeparator();
  file_menu_->addAction(close_);
  for (QAction* action : {save_, view_, save_all_, close_}) action->setIconVisibleInMenu(false);
  layout->setMenuBar(menu_bar);
  auto* tool_bar = new QToolBar(this);
  tool_bar->setObjectName(QStringLiteral("ContentsToolBar"));
  tool_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tool_bar->setIconSize(QSize(22, 22));
  tool_bar->addActions({save_, view_, save_all_, close_});
  layout->addWidget(tool_bar);
  format_label_ = new QLabel(this);
  format_label_->setObjectName(QStringLiteral("ContentsFormat"));
  layout->addWidget(format_label_);
  disk_label_ = new QLabel(this);
  disk_label_->setObjectName(QStringLiteral("ContentsDisk"));
  disk_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(disk_label_);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ContentsTree"));
  tree_->setColumnCount(kColumnCount);
  tree_->setUniformRowHeights(true);
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  tree_->addActions({save_, view_});
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, &ImageContentsWindow::SaveFileClick);
  connect(tree_, &QTreeWidget::currentItemChanged, this, &ImageContentsWindow::UpdateCommands);

  ApplyLanguage();
  UpdateCommands();
}

ImageContentsWindow::~ImageContentsWindow() = default;

void ImageContentsWindow::ShowImage(std::unique_ptr<OpenImage> image, const QString& image_name,
                                    std::size_t selected) {
  image_ = std::move(image);
  image_name_ = image_name;
  facts_ = VolumeFacts();
  if (image_ != nullptr && image_->disk != nullptr && image_->record.file_system != nullptr) {
    facts_ = image_->record.file_system->Describe(*image_->disk, image_->record.entries);
  }
  FillTree(selected);
  UpdateCommands();
  ApplyLanguage();
  PlaceOnce();
  show();
  raise();
  activateWindow();
  tree_->setFocus();
}

void ImageContentsWindow::FillTree(std::size_t selected) {
  tree_->clear();
  if (image_ == nullptr) return;
  const std::vector<DirectoryEntry>& entries = image_->record.entries;
  // Walk order puts a directory's entry before the entries inside it.
  std::vector<QTreeWidgetItem*> items(entries.size(), nullptr);
  QTreeWidgetItem* current = nullptr;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const DirectoryEntry& entry = entries[index];
    const std::int32_t parent = entry.parent;
    QTreeWidgetItem* parent_item =
        parent >= 0 && static_cast<std::size_t>(parent) < index ? items[static_cast<std::size_t>(parent)]
                                                                 : nullptr;
    auto* item = parent_item != nullptr ? new QTreeWidgetItem(parent_item)
                                        : new QTreeWidgetItem(tree_);
    item->setText(kName, QString::fromLatin1(PathComponent(entry)));
    item->setData(kName, kEntryRole, static_cast<qulonglong>(index));
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kDate, DateText(entry.date, image_->record.file_system));
    if (entry.is_directory) items[index] = item;
    if (index == selected) current = item;
  }
  tree_->expandAll();
  if (current == nullptr && tree_->topLevelItemCount() > 0) current = tree_->topLevelItem(0);
  if (current != nullptr) tree_->setCurrentItem(current);
}

void ImageContentsWindow::FitColumns() {
  for (int column = 0; column < kColumnCount; ++column) tree_->resizeColumnToContents(column);
}

void ImageContentsWindow::ShowHeader() {
  const Language& language = state_.language;
  const ImageRecord& record = image_->record;
  const QString none = HitListString(language, kNoFileSystem);
  const QString format = record.format[0] != '\0' ? QString::fromLatin1(record.format) : none;
  const QString file_system =
      record.file_system != nullptr
          ? QString::fromLatin1(VariantName(record.file_system, facts_.variant))
          : none;
  format_label_->setText(HitListString(language, kFormatAndFileSystem).arg(format, file_system));

  QStringList lines;
  if (image_->disk != nullptr) {
    const DiskGeometry& geometry = image_->disk->geometry();
    QString disk = HitListString(language, kDiskGeometry)
                       .arg(geometry.sector_count)
                       .arg(geometry.sector_length);
    if (const int density = DensityText(geometry)) {
      disk += QStringLiteral(", ") + HitListString(language, density);
    }
    lines << disk;
  }
  if (facts_.sector_counts) {
    lines << HitListString(language, kSectorUse)
                 .arg(facts_.used_sectors)
                 .arg(facts_.free_sectors);
  }
  QStringList volume;
  const std::string volume_name = VolumeNameText(facts_.volume_name);
  if (!volume_name.empty()) {
    volume << HitListString(language, kVolumeNameLine).arg(QString::fromLatin1(volume_name));
  }
  if (facts_.volume_date.present) {
    volume << HitListString(language, kFormattedOn)
                  .arg(DateText(facts_.volume_date, record.file_system));
  }
  if (!volume.isEmpty()) lines << volume.join(QStringLiteral("     "));
  // An image read only in part, or not at all, says why.
  if (record.grade != ImageGrade::kSearched) {
    lines << ProblemReason(language, record.grade, record.problem, record.io_code,
                           record.format[0] != '\0');
  }
  disk_label_->setText(lines.join(QLatin1Char('\n')));
}

void ImageContentsWindow::ApplyLanguage() {
  const Language& language = state_.language;
  save_->setText(HitListString(language, kSaveFileCommand));
  view_->setText(FileViewString(language, kViewCommand));
  save_all_->setText(FileViewString(language, kSaveAllFilesCommand));
  file_view_->ApplyLanguage();
  close_->setText(HitListString(language, kCloseCommand));
  file_menu_->setTitle(WithAccessKey(QString::fromStdString(language.Text(TextTable::H_MENU, 1))));
  tree_->setHeaderLabels({HitListString(language, kNameColumn), HitListString(language, kKindColumn),
                          HitListString(language, kSizeColumn), HitListString(language, kDateColumn)});
  if (image_ == nullptr) return;
  const ImageRecord& record = image_->record;
  setWindowTitle(HitListString(language, kContentsTitle).arg(image_name_));
  ShowHeader();
  // The kinds and the sizes' units are words of the language; a directory
  // has no size of its own.
  const std::vector<DirectoryEntry>& entries = record.entries;
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    const auto index = (*it)->data(kName, kEntryRole).toULongLong();
    if (index >= entries.size()) continue;
    const DirectoryEntry& entry = entries[index];
    (*it)->setText(kKind, HitListString(language, entry.is_directory ? kDirectoryKind : kFileKind));
    (*it)->setText(kSize, entry.is_directory ? QString()
                                             : SizeText(language, entry.size, entry.size_unit));
    if (!(*it)->icon(kName).isNull()) (*it)->setToolTip(kName, HitListString(language, kDamagedMark));
  }
  FitColumns();
}

void ImageContentsWindow::UpdateCommands() {
  const QTreeWidgetItem* item = tree_->currentItem();
  bool file = false;
  if (item != nullptr && image_ != nullptr) {
    const auto index = item->data(kName, kEntryRole).toULongLong();
    file = index < image_->record.entries.size() && !image_->record.entries[index].is_directory;
  }
  save_->setEnabled(file);
  view_->setEnabled(file);
  save_all_->setEnabled(image_ != nullptr && image_->disk != nullptr);
}

void ImageContentsWindow::SaveFileClick() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || image_ == nullptr) return;
  bool damaged = false;
  saver_.Save(this, *image_, static_cast<std::size_t>(item->data(kName, kEntryRole).toULongLong()),
              &damaged);
  // Once read, a damaged file keeps a sign beside its name.
  if (damaged && item->icon(kName).isNull()) {
    item->setIcon(kName, DamagedMark());
    item->setToolTip(kName, HitListString(state_.language, kDamagedMark));
    tree_->resizeColumnToContents(kName);
  }
}

void ImageContentsWindow::ViewFileClick() {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || image_ == nullptr) return;
  const auto index = static_cast<std::size_t>(item->data(kName, kEntryRole).toULongLong());
  if (index >= image_->record.entries.size() || image_->record.entries[index].is_directory) return;
  file_view_->ShowEntry(*image_, index, item->text(kName));
}

void ImageContentsWindow::SaveAllFilesClick() {
  if (image_ != nullptr) folder_saver_->SaveAll(this, *image_);
}

void ImageContentsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) PlaceOnce();
}

void ImageContentsWindow::PlaceOnce() {
  if (placed_) return;
  placed_ = true;
  // Where the user left it last, or else beside its parent.
  if (window_settings_ == nullptr || !window_settings_->RestorePlace(kSettingsName, *this)) {
    resize(560, 480);
    if (parentWidget() != nullptr) move(parentWidget()->pos() + QPoint(60, 60));
  }
  KeepOnScreen(*this);
}

void ImageContentsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous() && window_settings_ != nullptr) {
    window_settings_->StorePlace(kSettingsName, *this);
  }
}

bool ImageContentsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter saves the current file, as a double-click does.
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SaveFileClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brenvik
