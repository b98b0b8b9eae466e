#include "forms/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace brenvik {

QRect FitIntoArea(QPoint corner, QSize size, const QMargins& frame, const QRect& available) {
  const int frame_width = frame.left() + frame.right();
  const int frame_height = frame.top() + frame.bottom();
  const QSize room(std::max(0, available.width() - frame_width),
                   std::max(0, available.height() - frame_height));
  const QSize fitted = size.boundedTo(room).expandedTo(QSize(0, 0));
  // Right and bottom first, then left and top, so that a window too large for
  // the area keeps its top-left corner (and its title bar) visible.
  const int x = std::max(available.left(),
                         std::min(corner.x(), available.left() + available.width() -
                                                  fitted.width() - frame_width));
  const int y = std::max(available.top(),
                         std::min(corner.y(), available.top() + available.height() -
                                                  fitted.height() - frame_height));
  return QRect(QPoint(x, y), fitted);
}

std::optional<QRect> PlaceBesideMainWindow(const QRect& main_frame, QSize size,
                                           int smallest_width, const QMargins& frame,
                                           const QRect& available) {
  constexpr int kGap = 8;
  const int frame_width = frame.left() + frame.right();
  // The gap is kept to the screen's edge too: before a window is first shown
  // its frame's sides are not known yet.
  const int right_room = available.left() + available.width() -
                         (main_frame.left() + main_frame.width() + kGap) - frame_width - kGap;
  const int left_room = main_frame.left() - kGap - available.left() - frame_width - kGap;
  const int wanted = size.width();
  bool right = true;
  int width = wanted;
  if (wanted <= right_room) {
    right = true;
  } else if (wanted <= left_room) {
    right = false;
  } else {
    right = right_room >= left_room;
    width = std::max(right ? right_room : left_room, 0);
    if (width < smallest_width) return std::nullopt;
  }
  const int x = right ? main_frame.left() + main_frame.width() + kGap
                      : main_frame.left() - kGap - frame_width - width;
  // Down from the main window's top; up as far as the height needs.
  return FitIntoArea(QPoint(x, main_frame.top()), QSize(width, size.height()), frame, available);
}

QRect AvailableArea(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

QMargins FrameMargins(const QWidget& window) {
  if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return QMargins();
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  if (outer != inner) {
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  return QMargins(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0,
                  0);
}

namespace {

// The program's main window WINDOW belongs to: the top of its parents.
const QWidget* MainWindowOf(const QWidget& window) {
  const QWidget* main = window.parentWidget();
  while (main != nullptr && main->parentWidget() != nullptr) main = main->parentWidget();
  return main;
}

// The narrowest a window is made to stand beside the main window.
constexpr int kSmallestBesideWidth = 240;

}  // namespace

void KeepOnScreen(QWidget& window) {
  const QRect available = AvailableArea(window);
  if (available.isEmpty()) return;
  const QMargins frame = FrameMargins(window);
  QRect place = FitIntoArea(window.pos(), window.size(), frame, available);
  const QWidget* main = MainWindowOf(window);
  // Only a window that had to give way to the screen's edge is moved beside
  // the main window; one that stands where it was asked stays there.
  const bool gave_way = place != QRect(window.pos(), window.size());
  const QRect outer(place.topLeft(), place.size().grownBy(frame));
  if (gave_way && main != nullptr && main->isVisible() &&
      outer.intersects(main->frameGeometry())) {
    const int smallest = std::max({kSmallestBesideWidth, window.minimumWidth(),
                                   std::min(window.minimumSizeHint().width(), window.width())});
    if (const std::optional<QRect> beside =
            PlaceBesideMainWindow(main->frameGeometry(), window.size(), smallest, frame, available)) {
      place = *beside;
    }
  }
  if (place.size() != window.size()) window.resize(place.size());
  if (place.topLeft() != window.pos()) window.move(place.topLeft());
}

}  // namespace brenvik
