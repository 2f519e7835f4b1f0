#pragma once
// A collapsible navigation section: a caption button over a list of action
// buttons. Bars of one group in a TXPContainer are exclusive: expanding one
// collapses the others.
#include <QList>
#include <QWidget>

class QAction;
class QToolButton;
class QVBoxLayout;

class TXPBar : public QWidget {
  Q_OBJECT
public:
  explicit TXPBar(const QString& caption, QWidget* parent = nullptr);

  QString Caption() const;
  void AddAction(QAction* action);
  QList<QAction*> Items() const { return items_; }
  // The button that shows one item, for tests and the tool tips.
  QToolButton* ItemButton(int index) const { return buttons_.value(index); }

  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool collapsed);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool grouped) { grouped_ = grouped; }

signals:
  void Expanded(TXPBar* bar);

private:
  QToolButton* header_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QList<QAction*> items_;
  QList<QToolButton*> buttons_;
  bool collapsed_ = true;
  bool grouped_ = false;
};
