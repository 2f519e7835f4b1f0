#pragma once
// A strip of tabs that may have no selected tab at all: the calendar lists the
// weeks of a term even when today lies outside it, and then no week is shown
// until the user picks one. QTabBar always keeps one tab current, so the strip
// paints its own tabs with the style's tab shapes and keeps the index itself.
#include <QStringList>
#include <QWidget>

class QToolButton;

class TWeekTabBar : public QWidget {
  Q_OBJECT

public:
  explicit TWeekTabBar(QWidget* parent = nullptr);

  int AddTab(const QString& caption);
  // Removes every tab; afterwards no tab is selected. Emits nothing.
  void Clear();
  int Count() const { return captions_.size(); }
  QString TabText(int index) const { return captions_.value(index); }

  // -1 when no tab is selected.
  int CurrentIndex() const { return current_; }
  // Selecting a tab other than the current one emits CurrentChanged; -1 (or
  // any index outside the tabs) selects none, silently.
  void SetCurrentIndex(int index);

  // Where tab index is drawn, in widget coordinates (empty when scrolled out of view).
  QRect TabRect(int index) const;
  // The first tab drawn at the left edge.
  int FirstVisible() const { return first_; }
  void EnsureVisible(int index);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void CurrentChanged(int index);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  int TabWidth(int index) const { return widths_.value(index); }
  // Shaping a caption costs far more than the rest of a layout, and the strip
  // asks for every width on each added tab, scroll and paint: each caption is
  // measured once, and again only when the font changes.
  int MeasureTab(const QString& caption) const;
  void Remeasure();
  // Measures one caption and adds it to the kept widths and their total.
  void KeepWidth(const QString& caption);
  int TabHeight() const;
  // Width left for tabs once the scroll buttons take their place.
  int StripWidth() const;
  bool Overflows() const;
  void Scroll(int delta);
  void UpdateButtons();

  QStringList captions_;
  QList<int> widths_; // each caption's measure, margins included
  int totalWidth_ = 0;
  int current_ = -1;
  int first_ = 0;
  QToolButton* btnLeft_ = nullptr;
  QToolButton* btnRight_ = nullptr;
};
