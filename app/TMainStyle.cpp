#include "TMainStyle.h"

#include "MainImages.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleOption>

TMainStyle::TMainStyle() = default;

QIcon TMainStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
  // Every tool bar asks for its extension arrow when it is made, and reading
  // it sets up the icon theme and the image readers on the way to the
  // window; the arrow only shows when the bar does not fit. The arrow's
  // picture depends only on the layout direction, which is taken now.
  if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    return LazyIcon([base = QPointer<QStyle>(baseStyle()), standardIcon, direction] {
      QStyleOption taken;
      taken.direction = direction;
      return base ? base->standardIcon(standardIcon, &taken) : QIcon();
    });
  }
  return QProxyStyle::standardIcon(standardIcon, option, widget);
}
