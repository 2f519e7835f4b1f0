#pragma once
// The search row of a tool bar that record pages and pickers share: the label
// "关键词", the search box and the button "开始查询" at their fixed widths.
#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

struct TSearchBar {
  QLabel* Label = nullptr;
  QLineEdit* Edit = nullptr;
  QPushButton* Button = nullptr;
};

// Adds the row to the bar; the box reports its events (a double-click empties
// it) to eventFilter.
TSearchBar AddSearchBar(QToolBar* bar, QObject* eventFilter);
