/*
 * Takes pictures of a widget or the screen and checks what shows in them. AreaOf gives a child's
 * rectangle in an ancestor's coordinates, which at a device pixel ratio of 1 are also the pixels
 * of that ancestor's picture, so it can serve as the area for DarkPixels. NotWhole compares the
 * same rectangles without any picture.
 */
#include "ScreenShot.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

QImage GrabShot(QWidget* widget, const char* name)
{
  const QImage shot = widget->grab().toImage();
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (!dir.isEmpty())
    shot.save(dir + "/" + name + ".png");
  return shot;
}

QImage GrabScreen(const char* name)
{
  // Handles the paint events already queued, which the grab could otherwise miss.
  QCoreApplication::processEvents();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage shot = screen ? screen->grabWindow(0).toImage() : QImage();
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (!dir.isEmpty() && !shot.isNull())
    shot.save(dir + "/" + name + "_screen.png");
  return shot;
}

int DarkPixels(const QImage& shot, const QRect& area)
{
  int dark = 0;
  // Clipped to the picture, where alone pixel() is valid; an area wholly outside counts 0.
  const QRect r = area & shot.rect();
  // bottom() and right() lie inside the rectangle: top 10 with height 5 covers rows 10 to 14.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(shot.pixel(x, y)) < 110)
        ++dark;
  return dark;
}

QRect AreaOf(const QWidget* child, const QWidget* ancestor)
{
  return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

std::string NotWhole(const QWidget* child, const QWidget* window)
{
  const auto text = [](const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  };
  const std::string name = child->objectName().toStdString();
  // Works for a window not yet shown, as it asks whether showing the window would show the child.
  if (!child->isVisibleTo(window))
    return name + " is hidden";
  const QRect area = AreaOf(child, window);
  // Each parent on the way up clips its children, so fitting the window alone is not enough.
  for (const QWidget* w = child->parentWidget(); w && w != window; w = w->parentWidget())
    if (!AreaOf(w, window).contains(area))
      return name + " at " + text(area) + " reaches outside " + w->objectName().toStdString() + " at " +
             text(AreaOf(w, window));
  if (!window->rect().contains(area))
    return name + " at " + text(area) + " reaches outside the window " + text(window->rect());
  // A plain widget without a layout has the hint -1x-1 and passes.
  const QSize hint = child->sizeHint();
  if (child->width() < hint.width() || child->height() < hint.height())
    return name + " is " + text(area) + ", its text needs " + std::to_string(hint.width()) + "x" +
           std::to_string(hint.height());
  return {};
}
