#include "forms/image_contents_window.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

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

// As SpartaDOS lists it: day-month-year and the time.
QString DateText(const EntryDate& date) {
  if (!date.present) return QString();
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%02u-%02u %02u:%02u:%02u", date.day, date.month,
                date.year, date.hour, date.minute, date.second);
  return QString::fromLatin1(text);
}

}  // namespace

ImageContentsWindow::ImageContentsWindow(ProgramState& state, Prompter& prompter,
                                         AtariFileSaver& saver, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), prompter_(prompter), saver_(saver) {
  setObjectName(QStringLiteral("ImageContentsWindow"));
  save_ = MakeAction(this, "SaveContentsFile", QKeySequence(Qt::CTRL | Qt::Key_S));
  view_ = MakeAction(this, "ViewContentsFile", QKeySequence(Qt::CTRL | Qt::Key_W));
  save_all_ = MakeAction(this, "SaveAllContentsFiles");
  close_ = MakeAction(this, "CloseContents", QKeySequence(Qt::Key_Escape));
  addActions({save_, view_, save_all_, close_});
  connect(save_, &QAction::triggered, this, &ImageContentsWindow::SaveFileClick);
  connect(view_, &QAction::triggered, this, &ImageContentsWindow::ViewFileClick);
  connect(save_all_, &QAction::triggered, this, &ImageContentsWindow::SaveAllFilesClick);
  file_view_ = new FileViewWindow(state_, this);
  folder_saver_ = std::make_unique<ImageFolderSaver>(state_, prompter_);
  connect(close_, &QAction::triggered, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  auto* tool_bar = new QToolBar(this);
  tool_bar->setObjectName(QStringLiteral("ContentsToolBar"));
  tool_bar->addActions({save_, view_, save_all_, close_});
  layout->addWidget(tool_bar);
  format_label_ = new QLabel(this);
  format_label_->setObjectName(QStringLiteral("ContentsFormat"));
  layout->addWidget(format_label_);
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
    item->setText(kSize, SizeText(state_.language, entry.size, entry.size_unit));
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kDate, DateText(entry.date));
    if (entry.is_directory) items[index] = item;
    if (index == selected) current = item;
  }
  tree_->expandAll();
  if (current == nullptr && tree_->topLevelItemCount() > 0) current = tree_->topLevelItem(0);
  if (current != nullptr) tree_->setCurrentItem(current);
  tree_->resizeColumnToContents(kName);
}

void ImageContentsWindow::ApplyLanguage() {
  const Language& language = state_.language;
  save_->setText(HitListString(language, kSaveFileCommand));
  view_->setText(FileViewString(language, kViewCommand));
  save_all_->setText(FileViewString(language, kSaveAllFilesCommand));
  file_view_->ApplyLanguage();
  close_->setText(HitListString(language, kCloseCommand));
  tree_->setHeaderLabels({HitListString(language, kNameColumn), HitListString(language, kKindColumn),
                          HitListString(language, kSizeColumn), HitListString(language, kDateColumn)});
  if (image_ == nullptr) return;
  const ImageRecord& record = image_->record;
  setWindowTitle(HitListString(language, kContentsTitle).arg(image_name_));
  format_label_->setText(
      HitListString(language, kFormatAndFileSystem)
          .arg(QString::fromLatin1(record.format),
               record.file_system != nullptr ? QString::fromLatin1(record.file_system->Name())
                                             : HitListString(language, kNoFileSystem)));
  // The kinds and the sizes' units are words of the language.
  const std::vector<DirectoryEntry>& entries = record.entries;
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    const auto index = (*it)->data(kName, kEntryRole).toULongLong();
    if (index >= entries.size()) continue;
    const DirectoryEntry& entry = entries[index];
    (*it)->setText(kKind, HitListString(language, entry.is_directory ? kDirectoryKind : kFileKind));
    (*it)->setText(kSize, SizeText(language, entry.size, entry.size_unit));
  }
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
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || image_ == nullptr) return;
  saver_.Save(this, *image_, static_cast<std::size_t>(item->data(kName, kEntryRole).toULongLong()));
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
