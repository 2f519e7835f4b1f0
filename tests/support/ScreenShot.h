#pragma once
// What the screenshot tests share: a widget's picture, kept for a look under
// VELTRANO_SHOT_DIR when that is set, and a count of the drawn (clearly dark)
// pixels in an area of it.
#include <QImage>
#include <QRect>

class QWidget;

// The widget as drawn; saved as <name>.png in VELTRANO_SHOT_DIR when set.
QImage GrabShot(QWidget* widget, const char* name);
// How many pixels of the area are clearly darker than the background.
int DarkPixels(const QImage& shot, const QRect& area);
// The area a child widget covers in a picture of one of its ancestors.
QRect AreaOf(const QWidget* child, const QWidget* ancestor);
