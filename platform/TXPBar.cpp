#include "TXPBar.h"

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

TXPBar::TXPBar(const QString& caption, QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(0);

  header_ = new QToolButton(this);
  header_->setObjectName(QStringLiteral("Header"));
  header_->setText(caption);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setAutoRaise(true);
  header_->setArrowType(Qt::RightArrow);
  header_->setStyleSheet(QStringLiteral("QToolButton{font-weight:bold;text-align:left;padding:4px;"
                                        "background:#3d6ab3;color:white;border-radius:3px;}"));
  layout->addWidget(header_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("Body"));
  body_->setAutoFillBackground(true);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(4, 4, 4, 4);
  bodyLayout_->setSpacing(2);
  layout->addWidget(body_);
  body_->setVisible(false);

  connect(header_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
}

QString TXPBar::Caption() const { return header_->text(); }

void TXPBar::AddAction(QAction* action)
{
  auto* button = new QToolButton(body_);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bodyLayout_->addWidget(button);
  items_.append(action);
  buttons_.append(button);
}

void TXPBar::SetCollapsed(bool collapsed)
{
  if (collapsed == collapsed_)
    return;
  collapsed_ = collapsed;
  body_->setVisible(!collapsed);
  header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  if (!collapsed)
    emit Expanded(this);
}
