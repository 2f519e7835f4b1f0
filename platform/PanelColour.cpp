/*
 * Colours the panel's palette, then sets the application's Window colour explicitly on each named
 * child, which stops inheritance from the panel.
 */
#include "PanelColour.h"

#include <QApplication>
#include <QWidget>

void SetPanelColour(QWidget& panel, const QColor& colour, std::initializer_list<QWidget*> children)
{
  QPalette own = panel.palette();
  own.setColor(QPalette::Window, colour);
  panel.setPalette(own);
  // Without this a plain child widget would not paint the colour.
  panel.setAutoFillBackground(true);
  for (QWidget* child : children) {
    QPalette windows = child->palette();
    windows.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    child->setPalette(windows);
  }
}
