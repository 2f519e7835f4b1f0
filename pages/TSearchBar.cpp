/*
 * Builds the search row and leads its triggers to one place: a button click and, while
 * DataModule::SearchOnType is set, a text change both reach RequestSearch, which emits Search
 * unless BeforeSearch answers false.
 */
#include "TSearchBar.h"

#include "SharedState.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

TSearchBar::TSearchBar(QToolBar* bar) : QObject(bar)
{
  setObjectName(QStringLiteral("SearchBar"));
  Label = new QLabel(QStringLiteral("关键词"), bar);
  Label->setObjectName(QStringLiteral("lblSearch"));
  Label->setFixedWidth(50);
  Label->setAlignment(Qt::AlignCenter);
  Edit = new QLineEdit(bar);
  Edit->setObjectName(QStringLiteral("txtSearch"));
  Edit->setFixedWidth(120);
  // QLineEdit has no signal for a double-click, so the event is caught here by a filter.
  Edit->installEventFilter(this);
  Button = new QPushButton(QStringLiteral("开始查询"), bar);
  Button->setObjectName(QStringLiteral("btnSearch"));
  Button->setFixedWidth(80);
  Button->setAutoDefault(false);
  bar->addWidget(Label);
  bar->addWidget(Edit);
  bar->addWidget(Button);
  connect(Edit, &QLineEdit::textChanged, this, &TSearchBar::txtSearchChange);
  connect(Button, &QPushButton::clicked, this, &TSearchBar::btnSearchClick);
}

void TSearchBar::RequestSearch()
{
  if (!BeforeSearch || BeforeSearch())
    emit Search();
}

void TSearchBar::txtSearchChange()
{
  if (DataModule::SearchOnType)
    RequestSearch();
}

// Searching is left to the textChanged signal this causes; a box that is already empty sends none.
void TSearchBar::txtSearchDblClick() { Edit->clear(); }

void TSearchBar::btnSearchClick() { RequestSearch(); }

bool TSearchBar::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == Edit && event->type() == QEvent::MouseButtonDblClick) {
    txtSearchDblClick();
    // Answering true keeps the double-click from the edit, which would otherwise select a word.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
