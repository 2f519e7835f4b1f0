#pragma once
// The search row of a tool bar that record pages and pickers share: the label
// "关键词", the search box and the button "开始查询" at their fixed widths. The
// row owns what every search box does alike: the button asks for a search, a
// change of the text asks for one while searching on type is on, and a
// double-click empties the box (which, searching on type, searches again).
#include <QObject>
#include <functional>

class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

class TSearchBar : public QObject {
  Q_OBJECT
public:
  // Adds the row to the bar, which owns it.
  explicit TSearchBar(QToolBar* bar);

  // Asked before every search the row asks for: false (an open cell editor
  // refused its value) asks for none. Unset, nothing stops a search.
  std::function<bool()> BeforeSearch;

  void txtSearchChange();
  void txtSearchDblClick();
  void btnSearchClick();

  QLabel* Label;
  QLineEdit* Edit;
  QPushButton* Button;

signals:
  // The page runs its search.
  void Search();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void RequestSearch();
};
