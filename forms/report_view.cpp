#include "forms/report_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace brenvik {
namespace {

// The room between the text and the view's edges, as a text edit leaves it.
constexpr int kMargin = 4;

bool IsBlank(QChar c) { return c.isSpace(); }

}  // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("ReportView"));
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

ReportView::~ReportView() = default;

void ReportView::SetLines(std::size_t count, LineAt line_at) {
  count_ = count;
  line_at_ = std::move(line_at);
  anchor_ = caret_ = Place();
  selecting_ = false;
  ForgetLayout();
  UpdateScrollRange();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

std::size_t ReportView::FirstShownLine() const {
  return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

void ReportView::ScrollToTop() { verticalScrollBar()->setValue(0); }

void ReportView::ClearSelection() {
  anchor_ = caret_;
  viewport()->update();
}

void ReportView::SelectAll() {
  if (count_ == 0) return;
  anchor_ = Place();
  caret_ = Place{count_ - 1, static_cast<int>(LineText(count_ - 1).size())};
  viewport()->update();
}

QString ReportView::LineText(std::size_t k) const {
  // Names keep the bytes the file system gave them, as the file dialogs do.
  const std::string_view bytes = line_at_(k);
  return QFile::decodeName(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString ReportView::SelectedText() const {
  if (!HasSelection()) return QString();
  const Place from = std::min(anchor_, caret_);
  const Place to = std::max(anchor_, caret_);
  QString text;
  for (std::size_t k = from.line; k <= to.line; ++k) {
    const QString line = LineText(k);
    const int begin = k == from.line ? std::min<int>(from.column, static_cast<int>(line.size())) : 0;
    const int end = k == to.line ? std::min<int>(to.column, static_cast<int>(line.size()))
                                 : static_cast<int>(line.size());
    text += line.mid(begin, std::max(0, end - begin));
    if (k != to.line) text += QLatin1Char('\n');
  }
  return text;
}

void ReportView::Copy() {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

QString ReportView::Text() const {
  QStringList lines;
  for (std::size_t k = 0; k < count_; ++k) lines << LineText(k);
  return lines.join(QLatin1Char('\n'));
}

int ReportView::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

std::unique_ptr<QTextLayout> ReportView::LayOut(std::size_t k) const {
  auto layout = std::make_unique<QTextLayout>(LineText(k), font(), viewport());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  const int width = TextWidth();
  qreal y = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout->endLayout();
  return layout;
}

int ReportView::RowsOf(std::size_t k) const { return k < count_ ? LayOut(k)->lineCount() : 0; }

const std::vector<ReportView::ShownLine>& ReportView::Shown() const {
  if (shown_valid_) return shown_;
  shown_.clear();
  const int bottom = viewport()->height();
  int top = kMargin;
  for (std::size_t k = FirstShownLine(); k < count_ && top < bottom; ++k) {
    ShownLine shown;
    shown.line = k;
    shown.top = top;
    shown.layout = LayOut(k);
    top += static_cast<int>(std::ceil(shown.layout->boundingRect().height()));
    shown_.push_back(std::move(shown));
  }
  shown_valid_ = true;
  return shown_;
}

void ReportView::ForgetLayout() {
  shown_.clear();
  shown_valid_ = false;
}

void ReportView::UpdateScrollRange() {
  // The lines from the end backwards, as many as fill the view: the first of
  // them is as far as the view scrolls.
  const int room = std::max(1, viewport()->height() - kMargin);
  std::size_t first = count_;
  int height = 0;
  int lines_in_view = 0;
  while (first > 0) {
    const int line_height = static_cast<int>(std::ceil(LayOut(first - 1)->boundingRect().height()));
    if (height + line_height > room && lines_in_view > 0) break;
    height += line_height;
    --first;
    ++lines_in_view;
  }
  const auto last_first =
      static_cast<int>(std::min<std::size_t>(first, std::numeric_limits<int>::max()));
  verticalScrollBar()->setRange(0, last_first);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setPageStep(std::max(1, lines_in_view - 1));
}

void ReportView::scrollContentsBy(int, int) {
  ForgetLayout();
  viewport()->update();
}

void ReportView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ForgetLayout();
  UpdateScrollRange();
}

void ReportView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    ForgetLayout();
    UpdateScrollRange();
    viewport()->update();
  }
}

void ReportView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const Place from = std::min(anchor_, caret_);
  const Place to = std::max(anchor_, caret_);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  for (const ShownLine& shown : Shown()) {
    QVector<QTextLayout::FormatRange> ranges;
    if (HasSelection() && from.line <= shown.line && shown.line <= to.line) {
      const int length = static_cast<int>(shown.layout->text().size());
      const int begin = shown.line == from.line ? from.column : 0;
      const int end = shown.line == to.line ? to.column : length;
      if (end > begin) ranges.push_back({begin, end - begin, selected});
    }
    shown.layout->draw(&painter, QPointF(kMargin, shown.top), ranges);
  }
}

ReportView::Place ReportView::PlaceAt(const QPoint& point) const {
  const std::vector<ShownLine>& shown = Shown();
  if (shown.empty()) return Place();
  if (point.y() < shown.front().top) return Place{shown.front().line, 0};
  for (const ShownLine& line : shown) {
    const QTextLayout& layout = *line.layout;
    const qreal y = point.y() - line.top;
    for (int row = 0; row < layout.lineCount(); ++row) {
      const QTextLine text_line = layout.lineAt(row);
      if (y < text_line.y() + text_line.height()) {
        return Place{line.line, text_line.xToCursor(point.x() - kMargin)};
      }
    }
  }
  const ShownLine& last = shown.back();
  return Place{last.line, static_cast<int>(last.layout->text().size())};
}

void ReportView::SetCaret(const Place& place, bool keep_anchor) {
  caret_ = place;
  if (!keep_anchor) anchor_ = place;
  viewport()->update();
}

void ReportView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  SetCaret(PlaceAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
  selecting_ = true;
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
  const QPoint point = event->position().toPoint();
  // Dragged past an edge, the view scrolls on with the selection.
  QScrollBar* bar = verticalScrollBar();
  if (point.y() < 0) {
    bar->setValue(bar->value() - 1);
  } else if (point.y() >= viewport()->height()) {
    bar->setValue(bar->value() + 1);
  }
  SetCaret(PlaceAt(point), true);
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = false;
  // X11 and Wayland keep a selection of their own for the middle button.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The word under the pointer: a run of characters between blanks.
  const Place place = PlaceAt(event->position().toPoint());
  const QString line = count_ > 0 ? LineText(place.line) : QString();
  int begin = std::min<int>(place.column, static_cast<int>(line.size()));
  int end = begin;
  while (begin > 0 && !IsBlank(line[begin - 1])) --begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  anchor_ = Place{place.line, begin};
  caret_ = Place{place.line, end};
  viewport()->update();
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  // The texts of Qt's own text fields, in the language Qt was given.
  QMenu menu(this);
  QAction* copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                 this, &ReportView::Copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(HasSelection());
  menu.addSeparator();
  QAction* all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                                this, &ReportView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  all->setEnabled(count_ > 0);
  menu.exec(event->globalPos());
}

void ReportView::keyPressEvent(QKeyEvent* event) {
  // The keys that scroll, as in a read-only text field.
  static const std::pair<int, QAbstractSlider::SliderAction> kScrollKeys[] = {
      {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
      {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
      {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
      {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
      {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
      {Qt::Key_End, QAbstractSlider::SliderToMaximum},
  };
  if (event == QKeySequence::Copy) {
    Copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  for (const auto& [key, action] : kScrollKeys) {
    if (event->key() == key) {
      verticalScrollBar()->triggerAction(action);
      return;
    }
  }
  // Escape and the window's shortcuts go on to the window.
  event->ignore();
}

}  // namespace brenvik
