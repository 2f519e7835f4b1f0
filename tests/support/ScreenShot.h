#pragma once
// What the screenshot tests share: a widget's picture, kept for a look under
// VELTRANO_SHOT_DIR when that is set, and a count of the drawn (clearly dark)
// pixels in an area of it.
#include <QImage>
#include <QRect>
#include <string>

class QWidget;

// The widget as drawn; saved as <name>.png in VELTRANO_SHOT_DIR when set.
QImage GrabShot(QWidget* widget, const char* name);
// The whole screen, window manager frames included, once pending paints are
// done; saved as <name>_screen.png in VELTRANO_SHOT_DIR when set (for a look
// under a real X server with a window manager).
QImage GrabScreen(const char* name);
// How many pixels of the area are clearly darker than the background.
int DarkPixels(const QImage& shot, const QRect& area);
// The area a child widget covers in a picture of one of its ancestors.
QRect AreaOf(const QWidget* child, const QWidget* ancestor);
// Why a child widget does not show whole in its window: hidden, reaching
// outside the window's area or a clipping ancestor's, or smaller than its
// text needs (its size hint). Empty when it shows whole.
std::string NotWhole(const QWidget* child, const QWidget* window);
