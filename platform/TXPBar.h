#pragma once
// A collapsible navigation section: a caption button over a list of action
// buttons. Bars of one group in a TXPContainer are exclusive: expanding one
// collapses the others.
#include <QList>
#include <QToolButton>
#include <QWidget>

class QAction;
class QVBoxLayout;

// The caption strip of a bar: the bold caption in white on the bar colour with
// rounded corners, after the arrow that points right while the bar is
// collapsed and down while it is open. It paints itself: a style sheet here
// would put Qt's style-sheet style over every widget of the column.
class TXPBarHeader : public QToolButton {
  Q_OBJECT
public:
  explicit TXPBarHeader(const QString& caption, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr QRgb Background = 0x3d6ab3;

protected:
  void paintEvent(QPaintEvent* event) override;
};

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
  TXPBarHeader* header_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QList<QAction*> items_;
  QList<QToolButton*> buttons_;
  bool collapsed_ = true;
  bool grouped_ = false;
};
