/*
 * Builds the shared filters from left to right in the order of the calls, since each helper
 * appends its widget to the bar. The bar owns the widgets as their parent; the struct only points
 * to them, and a pointer stays null until its Add method has run.
 */
#include "FilterBar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

QLabel* AddToolLabel(QToolBar* bar, const char* name, const QString& text)
{
  auto* l = new QLabel(text, bar);
  l->setObjectName(name);
  l->setContentsMargins(6, 0, 3, 0);
  bar->addWidget(l);
  return l;
}

QComboBox* AddToolCombo(QToolBar* bar, const char* name, int width)
{
  auto* c = new QComboBox(bar);
  c->setObjectName(name);
  c->setMinimumWidth(width);
  bar->addWidget(c);
  return c;
}

void TFilterBar::AddTermFilters(QToolBar* bar)
{
  lblSchoolYear = AddToolLabel(bar, "lblSchoolYear", QStringLiteral("学年"));
  selSchoolYear = AddToolCombo(bar, "selSchoolYear", 70);
  lblTerm = AddToolLabel(bar, "lblTerm", QStringLiteral("学期"));
  selTerm = AddToolCombo(bar, "selTerm", 90);
  // No item data is given, so the terms are told apart by index (0 and 1) or text.
  selTerm->addItems({QStringLiteral("第一学期"), QStringLiteral("第二学期")});
}

void TFilterBar::AddArrangementFilters(QToolBar* bar)
{
  lblGrade = AddToolLabel(bar, "lblGrade", QStringLiteral("年级"));
  selGrade = AddToolCombo(bar, "selGrade", 70);
  lblType = AddToolLabel(bar, "lblType", QStringLiteral("类型"));
  selType = AddToolCombo(bar, "selType", 90);
  lblLabs = AddToolLabel(bar, "lblLabs", QStringLiteral("地点"));
  selLabs = AddToolCombo(bar, "selLabs", 100);
  // The -1 is the item's data, not its index: this entry sits at index 0 and currentData() gives
  // -1.
  selLabs->addItem(QStringLiteral("不限"), -1);
  selLabs->setCurrentIndex(0);
}

QAction* TFilterBar::AddSearchButton(QToolBar* bar)
{
  btnSearch = new QPushButton(QStringLiteral("开始查询"), bar);
  btnSearch->setObjectName("btnSearch");
  // QToolBar works by actions: this one is needed to insert a widget before the button or to hide
  // it.
  return bar->addWidget(btnSearch);
}
