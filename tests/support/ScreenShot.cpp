#include "ScreenShot.h"

#include <QWidget>

QImage GrabShot(QWidget* widget, const char* name)
{
  const QImage shot = widget->grab().toImage();
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (!dir.isEmpty())
    shot.save(dir + "/" + name + ".png");
  return shot;
}

int DarkPixels(const QImage& shot, const QRect& area)
{
  int dark = 0;
  const QRect r = area & shot.rect();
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
