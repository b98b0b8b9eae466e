// Keeps windows inside the part of the screen that windows may use (the
// screen less its panels), whatever the desktop's scale factor.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace brenvik {

// Where a window goes whose frame's top-left corner is asked at CORNER (the
// point move() takes), whose inside is SIZE and whose frame adds FRAME: the
// size shrinks to what fits into AVAILABLE, then the window moves left and up
// as far as its frame needs, but never beyond the area's top-left corner.
// Returns the corner and the size, to be given to move() and resize().
QRect FitIntoArea(QPoint corner, QSize size, const QMargins& frame, const QRect& available);

// The available area of the screen WINDOW is on, or of the primary screen.
QRect AvailableArea(const QWidget& window);

// The frame the window system draws around WINDOW. Until it has drawn one the
// frame is unknown; a title bar's height is then kept free above the window.
QMargins FrameMargins(const QWidget& window);

// Moves WINDOW, and shrinks it where it is larger than the area, so that it
// lies wholly inside the available area of its screen.
void KeepOnScreen(QWidget& window);

}  // namespace brenvik
