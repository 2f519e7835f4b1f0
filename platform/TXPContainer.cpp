/*
 * Stacks bars in a scrolling column and listens for each one opening. When a grouped bar opens,
 * the other grouped bars are collapsed; ungrouped ones neither cause this nor are touched by it.
 */
#include "TXPContainer.h"

#include "TXPBar.h"

#include <QVBoxLayout>

TXPContainer::TXPContainer(QWidget* parent) : QScrollArea(parent)
{
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("XPContainer"));
  layout_ = new QVBoxLayout(content_);
  layout_->setContentsMargins(6, 6, 6, 6);
  layout_->setSpacing(6);
  layout_->addStretch(1);
  setWidget(content_);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
}

void TXPContainer::AddBar(TXPBar* bar)
{
  bar->setParent(content_);
  // The stretch has to stay last to keep the bars at the top, so a bar goes in just before it: the
  // first at index 0, the second at 1.
  layout_->insertWidget(layout_->count() - 1, bar);
  bars_.append(bar);
  connect(bar, &TXPBar::Expanded, this, &TXPContainer::BarExpanded);
}

void TXPContainer::BarExpanded(TXPBar* bar)
{
  if (!bar->Grouped())
    return;
  for (TXPBar* other : bars_)
    if (other != bar && other->Grouped())
      other->SetCollapsed(true);
}
