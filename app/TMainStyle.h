#pragma once
// The program's style: the platform's own, except that the tool bars'
// extension arrow is read when it is first drawn.
#include <QProxyStyle>

class TMainStyle : public QProxyStyle {
  Q_OBJECT
public:
  TMainStyle();

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};
