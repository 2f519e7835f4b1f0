#pragma once
// The column that stacks the navigation bars from the top and keeps the
// grouped ones exclusive.
#include <QList>
#include <QScrollArea>

class TXPBar;
class QVBoxLayout;

class TXPContainer : public QScrollArea {
  Q_OBJECT
public:
  explicit TXPContainer(QWidget* parent = nullptr);
  void AddBar(TXPBar* bar);
  QList<TXPBar*> Bars() const { return bars_; }

private:
  void BarExpanded(TXPBar* bar);

  QWidget* content_;
  QVBoxLayout* layout_;
  QList<TXPBar*> bars_;
};
