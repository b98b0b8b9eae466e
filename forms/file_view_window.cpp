/*
 * Shows one file's bytes in a window with a box to choose the view. ShowEntry keeps the bytes and
 * picks the first view that recognises them; ViewChosen renders them, both then and whenever the
 * user picks another view. Positions in the box are positions in the view table, and the code
 * relies on both having the same order. ApplyLanguage writes the label, the view names and the
 * title, and can be called again at any time after construction.
 */
#include "forms/file_view_window.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/program_state.h"
#include "core/search/image_access.h"
#include "core/views/file_views.h"
#include "forms/file_view_texts.h"
#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"

namespace brenvik {

FileViewWindow::FileViewWindow(const ProgramState& state, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
  setObjectName(QStringLiteral("FileViewWindow"));
  close_ = MakeAction(this, "CloseFileView", QKeySequence(Qt::Key_Escape));
  // The shortcut works only once the action belongs to a widget; a plain window, unlike a dialog,
  // does not close on Escape by itself.
  addAction(close_);
  connect(close_, &QAction::triggered, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  auto* choice = new QHBoxLayout();
  view_label_ = new QLabel(this);
  view_box_ = new QComboBox(this);
  view_box_->setObjectName(QStringLiteral("ViewChoice"));
  view_label_->setBuddy(view_box_);
  // The items start without text; ApplyLanguage names them by position and needs them to be there.
  for (std::size_t k = 0; k < FileViews().size(); ++k) view_box_->addItem(QString());
  choice->addWidget(view_label_);
  choice->addWidget(view_box_);
  choice->addStretch(1);
  layout->addLayout(choice);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ViewText"));
  text_->setReadOnly(true);
  // Wrapped lines would break the columns of the hex dump and the segment list.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_, 1);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("ViewNote"));
  note_->setWordWrap(true);
  note_->hide();
  layout->addWidget(note_);
  // This signal comes only from the user's choice, not from setCurrentIndex, so ViewChosen can set
  // the box without being called again.
  connect(view_box_, qOverload<int>(&QComboBox::activated), this, &FileViewWindow::ViewChosen);
  ApplyLanguage();
}

void FileViewWindow::ShowEntry(const OpenImage& image, std::size_t index, const QString& name) {
  FileData file = image.ReadFile(index);
  // The bytes are kept because each later choice of a view renders them anew.
  bytes_ = std::move(file.bytes);
  damaged_ = file.damaged;
  name_ = name;
  const FileView& chosen = ChooseFileView(bytes_);
  int position = 0;
  for (std::size_t k = 0; k < FileViews().size(); ++k) {
    if (FileViews()[k].kind == chosen.kind) position = static_cast<int>(k);
  }
  view_box_->setCurrentIndex(position);
  // Setting the box sends no signal that reaches ViewChosen, so it is called here to render the
  // new file.
  ViewChosen(position);
  // The title contains the name, which has changed by now.
  ApplyLanguage();
  // A window already open keeps the size and place the user gave it.
  if (!isVisible()) {
    resize(720, 520);
    if (parentWidget() != nullptr) move(parentWidget()->pos() + QPoint(80, 80));
  }
  KeepOnScreen(*this);
  show();
  raise();
  activateWindow();
}

void FileViewWindow::ViewChosen(int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= FileViews().size()) return;
  view_box_->setCurrentIndex(position);
  const RenderedView view = FileViews()[static_cast<std::size_t>(position)].render(bytes_);
  text_->setPlainText(QString::fromStdString(view.text));
  const Language& language = state_.language;
  QStringList notes;
  // Damage in the image and a view that stops early are separate matters; when both apply, each
  // gets its own line.
  if (damaged_) notes << FileViewString(language, kDamagedFileShown).arg(bytes_.size());
  if (!view.note.empty()) {
    notes << FileViewString(language, kViewStopsEarly).arg(QString::fromStdString(view.note));
  }
  note_->setText(notes.join(QLatin1Char('\n')));
  note_->setVisible(!notes.isEmpty());
}

void FileViewWindow::ApplyLanguage() {
  const Language& language = state_.language;
  view_label_->setText(FileViewString(language, kViewLabel));
  close_->setText(FileViewString(language, kCloseViewCommand));
  for (std::size_t k = 0; k < FileViews().size(); ++k) {
    view_box_->setItemText(static_cast<int>(k), ViewName(language, FileViews()[k].kind));
  }
  setWindowTitle(FileViewString(language, kViewTitle).arg(name_));
}

}  // namespace brenvik
