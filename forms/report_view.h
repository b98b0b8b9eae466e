// A read-only text view of many lines that it does not copy: it asks for the
// lines it shows as it paints them, so a report of millions of lines costs the
// view nothing per line. Long lines wrap at the view's width; the text can be
// selected with the mouse (or all of it with Ctrl+A) and copied.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QMenu;
class QTextLayout;

namespace brenvik {

class ReportView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Line K (below the count) as raw bytes, valid until the next call.
  using LineAt = std::function<std::string_view(std::size_t)>;

  explicit ReportView(QWidget* parent = nullptr);
  ~ReportView() override;

  // Shows COUNT lines from LINE_AT, from the top, nothing selected. The
  // lines must stay as they are until the next SetLines.
  void SetLines(std::size_t count, LineAt line_at);
  std::size_t LineCount() const { return count_; }

  // The view's place: the first line shown, scrolled to the top.
  std::size_t FirstShownLine() const;
  void ScrollToTop();
  // No text is selected.
  bool HasSelection() const { return anchor_ != caret_; }
  void ClearSelection();
  void SelectAll();
  // The selected text, its lines joined by line feeds.
  QString SelectedText() const;
  // Puts the selected text on the clipboard.
  void Copy();
  // Every line, joined by line feeds (for small reports and tests).
  QString Text() const;
  // The rows line K takes at the view's width.
  int RowsOf(std::size_t k) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // A place in the text: a line and a position in its decoded characters.
  struct Place {
    std::size_t line = 0;
    int column = 0;
    bool operator==(const Place& other) const { return line == other.line && column == other.column; }
    bool operator!=(const Place& other) const { return !(*this == other); }
    bool operator<(const Place& other) const {
      return line < other.line || (line == other.line && column < other.column);
    }
  };
  // A line laid out where it is painted.
  struct ShownLine {
    std::size_t line = 0;
    int top = 0;
    std::unique_ptr<QTextLayout> layout;
  };

  QString LineText(std::size_t k) const;
  std::unique_ptr<QTextLayout> LayOut(std::size_t k) const;
  int TextWidth() const;
  // The lines that the viewport shows now, laid out.
  const std::vector<ShownLine>& Shown() const;
  void ForgetLayout();
  // The scroll bar's range: the last line can be shown at the bottom.
  void UpdateScrollRange();
  // The place under POINT (viewport coordinates).
  Place PlaceAt(const QPoint& point) const;
  void SetCaret(const Place& place, bool keep_anchor);

  std::size_t count_ = 0;
  LineAt line_at_;
  Place anchor_;
  Place caret_;
  bool selecting_ = false;
  mutable std::vector<ShownLine> shown_;
  mutable bool shown_valid_ = false;
};

}  // namespace brenvik
