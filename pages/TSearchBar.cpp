#include "TSearchBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

TSearchBar AddSearchBar(QToolBar* bar, QObject* eventFilter)
{
  TSearchBar row;
  row.Label = new QLabel(QStringLiteral("关键词"), bar);
  row.Label->setObjectName(QStringLiteral("lblSearch"));
  row.Label->setFixedWidth(50);
  row.Label->setAlignment(Qt::AlignCenter);
  row.Edit = new QLineEdit(bar);
  row.Edit->setObjectName(QStringLiteral("txtSearch"));
  row.Edit->setFixedWidth(120);
  row.Edit->installEventFilter(eventFilter);
  row.Button = new QPushButton(QStringLiteral("开始查询"), bar);
  row.Button->setObjectName(QStringLiteral("btnSearch"));
  row.Button->setFixedWidth(80);
  row.Button->setAutoDefault(false);
  bar->addWidget(row.Label);
  bar->addWidget(row.Edit);
  bar->addWidget(row.Button);
  return row;
}
