/*
 * Lays out, paints and scrolls a row of tabs, with an optional current one. Widths are measured
 * once into widths_ and summed in totalWidth_, which decides whether the arrow buttons are needed.
 * first_ is the scroll position in whole tabs; TabRect turns it into rectangles that both painting
 * and mouse clicks use. Clicks and keys go through SetCurrentIndex, which scrolls the tab into
 * view and signals the change. UpdateButtons has to run after any change of the widths, the size
 * or first_.
 */
#include "TWeekTabBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int TextMargin = 12;  // each side of a caption
constexpr int ButtonWidth = 18; // each scroll arrow

} // namespace

TWeekTabBar::TWeekTabBar(QWidget* parent) : QWidget(parent)
{
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  btnLeft_ = new QToolButton(this);
  btnLeft_->setObjectName("btnWeeksLeft");
  btnLeft_->setArrowType(Qt::LeftArrow);
  // A held arrow goes on sending clicks, so the strip keeps scrolling.
  btnLeft_->setAutoRepeat(true);
  btnLeft_->setFocusPolicy(Qt::NoFocus);
  btnRight_ = new QToolButton(this);
  btnRight_->setObjectName("btnWeeksRight");
  btnRight_->setArrowType(Qt::RightArrow);
  btnRight_->setAutoRepeat(true);
  btnRight_->setFocusPolicy(Qt::NoFocus);
  connect(btnLeft_, &QToolButton::clicked, this, [this] { Scroll(-1); });
  connect(btnRight_, &QToolButton::clicked, this, [this] { Scroll(1); });
  UpdateButtons();
}

int TWeekTabBar::AddTab(const QString& caption)
{
  captions_.append(caption);
  KeepWidth(caption);
  UpdateButtons();
  update();
  return captions_.size() - 1;
}

void TWeekTabBar::Clear()
{
  captions_.clear();
  widths_.clear();
  totalWidth_ = 0;
  current_ = -1;
  first_ = 0;
  UpdateButtons();
  update();
}

void TWeekTabBar::SetCurrentIndex(int index)
{
  if (index < 0 || index >= captions_.size()) {
    if (current_ != -1) {
      current_ = -1;
      update();
    }
    return;
  }
  if (index == current_)
    return;
  current_ = index;
  // Scrolling comes before the signal, so a listener already finds the tab in view.
  EnsureVisible(index);
  update();
  emit CurrentChanged(index);
}

int TWeekTabBar::MeasureTab(const QString& caption) const
{
  return fontMetrics().horizontalAdvance(caption) + 2 * TextMargin;
}

void TWeekTabBar::Remeasure()
{
  widths_.clear();
  totalWidth_ = 0;
  for (const QString& caption : std::as_const(captions_))
    KeepWidth(caption);
}

// Appends in step with captions_, so that both lists share one index.
void TWeekTabBar::KeepWidth(const QString& caption)
{
  widths_.append(MeasureTab(caption));
  totalWidth_ += widths_.last();
}

int TWeekTabBar::TabHeight() const { return fontMetrics().height() + 10; }

bool TWeekTabBar::Overflows() const { return totalWidth_ > width(); }

// The arrows take 36 px at the right: a strip 300 px wide leaves 264 for tabs once they total more
// than 300.
int TWeekTabBar::StripWidth() const { return Overflows() ? width() - 2 * ButtonWidth : width(); }

// Adds up widths from first_ on. A tab that starts inside the strip keeps its full rectangle even
// if its right part is cut off; one that starts at or past the strip's end gets an empty one.
QRect TWeekTabBar::TabRect(int index) const
{
  if (index < first_ || index >= captions_.size())
    return {};
  int x = 0;
  for (int i = first_; i < index; ++i)
    x += TabWidth(i);
  const QRect r(x, 0, TabWidth(index), height());
  if (r.left() >= StripWidth())
    return {};
  return r;
}

void TWeekTabBar::EnsureVisible(int index)
{
  if (index < 0 || index >= captions_.size())
    return;
  if (index < first_) {
    first_ = index;
  } else {
    // Move the left edge on until the tab ends inside the strip.
    const int strip = StripWidth();
    int right = 0;
    for (int i = first_; i <= index; ++i)
      right += TabWidth(i);
    // Drops tabs from the left until the wanted one fits. With tabs of 100 px, a strip of 264 and
    // first_ at 0, index 3 ends at 400, then 300, then 200, which leaves first_ at 2. The test
    // against index stops a tab wider than the strip from being scrolled out itself.
    while (first_ < index && right > strip)
      right -= TabWidth(first_++);
  }
  UpdateButtons();
  update();
}

void TWeekTabBar::Scroll(int delta)
{
  // With no tabs the upper bound is 0, so first_ stays 0.
  const int last = qMax(0, int(captions_.size()) - 1);
  first_ = qBound(0, first_ + delta, last);
  UpdateButtons();
  update();
}

void TWeekTabBar::UpdateButtons()
{
  const bool show = Overflows();
  btnLeft_->setVisible(show);
  btnRight_->setVisible(show);
  // Once all tabs fit, the arrows are hidden and the user could not scroll back, so the strip
  // returns to its first tab.
  if (!show)
    first_ = 0;
  const int h = height();
  btnLeft_->setGeometry(width() - 2 * ButtonWidth, 0, ButtonWidth, h);
  btnRight_->setGeometry(width() - ButtonWidth, 0, ButtonWidth, h);
  btnLeft_->setEnabled(first_ > 0);
  btnRight_->setEnabled(first_ < captions_.size() - 1);
}

QSize TWeekTabBar::sizeHint() const { return {qMax(totalWidth_, 100), TabHeight()}; }

QSize TWeekTabBar::minimumSizeHint() const { return {4 * ButtonWidth, TabHeight()}; }

void TWeekTabBar::paintEvent(QPaintEvent*)
{
  QStylePainter p(this);
  const int strip = StripWidth();
  // Keeps a partly visible last tab from painting under the arrows.
  p.setClipRect(0, 0, strip, height());

  // The base line under the tabs, broken only by a selected tab.
  QStyleOptionTabBarBase base;
  base.initFrom(this);
  base.shape = QTabBar::RoundedNorth;
  base.rect = QRect(0, height() - 2, strip, 2);
  base.tabBarRect = rect();
  // This is empty with no tab selected or the selected one scrolled away, and then the line has no
  // gap.
  base.selectedTabRect = TabRect(current_);
  p.drawPrimitive(QStyle::PE_FrameTabBarBase, base);

  for (int i = first_; i < captions_.size(); ++i) {
    const QRect r = TabRect(i);
    // Tabs run left to right, so after the first one outside the strip the rest are outside too.
    if (r.isEmpty())
      break;
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.rect = r;
    opt.text = captions_[i];
    // initFrom takes the focus state from the whole widget; it is cleared here so that only the
    // current tab can show it.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (i == current_) {
      opt.state |= QStyle::State_Selected;
      if (hasFocus())
        opt.state |= QStyle::State_HasFocus;
    }
    opt.position = i == 0                      ? QStyleOptionTab::Beginning
                   : i == captions_.size() - 1 ? QStyleOptionTab::End
                                               : QStyleOptionTab::Middle;
    // A single tab has index 0 and would otherwise be drawn as the beginning of a row.
    if (captions_.size() == 1)
      opt.position = QStyleOptionTab::OnlyOneTab;
    opt.selectedPosition = QStyleOptionTab::NotAdjacent;
    if (current_ >= 0) {
      if (i == current_ - 1)
        opt.selectedPosition = QStyleOptionTab::NextIsSelected;
      else if (i == current_ + 1)
        opt.selectedPosition = QStyleOptionTab::PreviousIsSelected;
    }
    p.drawControl(QStyle::CE_TabBarTab, opt);
  }
}

void TWeekTabBar::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  for (int i = first_; i < captions_.size(); ++i) {
    const QRect r = TabRect(i);
    if (r.isEmpty())
      break;
    if (r.contains(pos)) {
      SetCurrentIndex(i);
      return;
    }
  }
}

void TWeekTabBar::wheelEvent(QWheelEvent* event)
{
  // Only the direction counts: one event moves one tab however large its delta. A sideways wheel
  // is used when there is no vertical movement.
  const int steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (steps != 0 && Overflows())
    Scroll(steps > 0 ? -1 : 1);
  // Accepted even when nothing scrolls, so the wheel does not move a parent's scroll area instead.
  event->accept();
}

void TWeekTabBar::keyPressEvent(QKeyEvent* event)
{
  if (captions_.isEmpty())
    return QWidget::keyPressEvent(event);
  switch (event->key()) {
  case Qt::Key_Left:
    // With no tab selected, either arrow key picks the first one. At the ends the index is clamped
    // to the current tab, and SetCurrentIndex then returns without a signal.
    SetCurrentIndex(current_ < 0 ? 0 : qMax(0, current_ - 1));
    break;
  case Qt::Key_Right:
    SetCurrentIndex(current_ < 0 ? 0 : qMin(int(captions_.size()) - 1, current_ + 1));
    break;
  case Qt::Key_Home:
    SetCurrentIndex(0);
    break;
  case Qt::Key_End:
    SetCurrentIndex(captions_.size() - 1);
    break;
  default:
    QWidget::keyPressEvent(event);
  }
}

void TWeekTabBar::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  UpdateButtons();
  // A narrower strip may have cut off the selected tab. This also undoes manual scrolling that had
  // moved it out of view.
  if (current_ >= 0)
    EnsureVisible(current_);
}

void TWeekTabBar::changeEvent(QEvent* event)
{
  QWidget::changeEvent(event);
  if (event->type() != QEvent::FontChange)
    return;
  // The total has to be renewed first, since UpdateButtons and EnsureVisible both work from it.
  Remeasure();
  UpdateButtons();
  if (current_ >= 0)
    EnsureVisible(current_);
  updateGeometry();
  update();
}
