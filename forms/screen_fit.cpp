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

void KeepOnScreen(QWidget& window) {
  const QRect available = AvailableArea(window);
  if (available.isEmpty()) return;
  const QRect place = FitIntoArea(window.pos(), window.size(), FrameMargins(window), available);
  if (place.size() != window.size()) window.resize(place.size());
  if (place.topLeft() != window.pos()) window.move(place.topLeft());
}

}  // namespace brenvik
