#include "TEmbeddedFormPanel.h"

TEmbeddedFormPanel::TEmbeddedFormPanel(QWidget* parent) : QStackedWidget(parent)
{
  // The empty area is the panel's own background, not a page.
  blank_ = new QWidget(this);
  blank_->setObjectName(QStringLiteral("EmptyArea"));
  addWidget(blank_);
}

void TEmbeddedFormPanel::SetFormLink(QWidget* page)
{
  if (page == link_)
    return;
  link_ = page;
  if (!page) {
    setCurrentWidget(blank_);
    return;
  }
  if (indexOf(page) < 0)
    addWidget(page);
  setCurrentWidget(page);
  emit PageShown(page);
}
