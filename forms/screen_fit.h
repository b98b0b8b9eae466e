// Keeps windows inside the part of the screen that windows may use (the
// screen less its panels), whatever the desktop's scale factor.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace brenvik {

// Where a window goes whose frame's top-left corner is asked at CORNER (the
// point move() takes), whose inside is SIZE and whose frame adds FRAME: the
// size shrinks to what fits into AVAILABLE, then the window moves left and up
// as far as its frame needs, but never beyond the area's top-left corner.
// Returns the corner and the size, to be given to move() and resize().
QRect FitIntoArea(QPoint corner, QSize size, const QMargins& frame, const QRect& available);

// Where a window goes beside the main window, whose frame is MAIN_FRAME, when
// it does not fit the area where it was asked: right of the main window when
// its width fits there, else left of it, else on the side with more room and
// as wide as that room, but not narrower than SMALLEST_WIDTH. Its top is the
// main window's, and its height what the area allows. Nothing when neither
// side has room for SMALLEST_WIDTH: the window cannot help covering the
// main window.
std::optional<QRect> PlaceBesideMainWindow(const QRect& main_frame, QSize size,
                                           int smallest_width, const QMargins& frame,
                                           const QRect& available);

// The available area of the screen WINDOW is on, or of the primary screen.
QRect AvailableArea(const QWidget& window);

// The frame the window system draws around WINDOW. Until it has drawn one the
// frame is unknown; a title bar's height is then kept free above the window.
QMargins FrameMargins(const QWidget& window);

// Moves WINDOW, and shrinks it where it is larger than the area, so that it
// lies wholly inside the available area of its screen. A window of the
// program that does not fit where it stands, and would cover the main window
// (the top window it belongs to, when that is shown) once moved in, goes
// beside the main window instead, so that the main window and its Cancel
// button stay in sight.
void KeepOnScreen(QWidget& window);

}  // namespace brenvik
