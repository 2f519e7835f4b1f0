// The calendar page's finer rules: a click on a grid cell lists that cell
// whatever gesture came before it, and the day list's columns align their
// captions as their contents.
#include "CaseName.h"
#include "TWeekTabBar.h"
#include "TfrmHome.h"
#include "test_home_fixture.h"

#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

class HomeAuditTest : public HomePageDbTest {
protected:
  // Where a grid cell lies in the page's window; the centre of the day list
  // for a cell of -1 (off the grid).
  QPoint InWindow(int column, int row) const
  {
    if (column < 0)
      return List()->mapTo(page.get(), List()->rect().center());
    const QModelIndex index = Grid()->model()->index(row, column);
    Grid()->scrollTo(index);
    return Grid()->viewport()->mapTo(page.get(), Grid()->visualRect(index).center());
  }
  // Mouse events through the window system, so the application knows which
  // buttons are held, as it does for a real mouse.
  void Press(const QPoint& at) { QTest::mousePress(page->windowHandle(), Qt::LeftButton, {}, at); }
  void Move(const QPoint& at) { QTest::mouseMove(page->windowHandle(), at); }
  void Release(const QPoint& at) { QTest::mouseRelease(page->windowHandle(), Qt::LeftButton, {}, at); }
  void Click(const QPoint& at) { QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, at); }
  void ClickTab(int index)
  {
    Tabs()->EnsureVisible(index);
    Click(Tabs()->mapTo(page.get(), Tabs()->TabRect(index).center()));
  }
};

// ---- A click lists its cell -------------------------------------------------------

struct GestureCase {
  const char* name;
  int pressColumn, pressRow;     // where the gesture before the click starts
  int releaseColumn, releaseRow; // where it ends; column -1: off the grid
};

class HomeClickAfterGestureTest : public HomeAuditTest, public ::testing::WithParamInterface<GestureCase> {};

// Week 2's Tuesday, session 3, holds one arrangement; the gesture happens in
// week 1 on the same cell or beside it, then week 2 is picked and the cell
// clicked.
TEST_P(HomeClickAfterGestureTest, ListsTheClickedCell)
{
  const GestureCase& c = GetParam();
  Open();
  const QPoint from = InWindow(c.pressColumn, c.pressRow);
  const QPoint to = InWindow(c.releaseColumn, c.releaseRow);
  Press(from);
  Move(to);
  Release(to);

  ClickTab(1);
  ASSERT_EQ(Tabs()->CurrentIndex(), 1);
  ASSERT_EQ(List()->rowCount(), 0) << "a new week empties the day list";
  Click(InWindow(3, 3));
  EXPECT_THAT(ListedKeys(), ElementsAre(A7));
}

INSTANTIATE_TEST_SUITE_P(Calendar, HomeClickAfterGestureTest,
                         ::testing::Values(GestureCase{"PlainClickOnAnotherCell", 2, 3, 2, 3},
                                           GestureCase{"PlainClickOnTheSameCell", 3, 3, 3, 3},
                                           GestureCase{"DragEndingOnTheCell", 2, 3, 3, 3},
                                           GestureCase{"PressOnTheCellReleasedOffTheGrid", 3, 3, -1, -1},
                                           GestureCase{"DragOffTheGrid", 2, 3, -1, -1}),
                         CaseName());

// ---- Day list column alignment --------------------------------------------------

TEST_F(HomeAuditTest, DayListCaptionsAlignAsTheirColumns)
{
  Open();
  ASSERT_GT(List()->rowCount(), 0);
  // Column 0 (status) and column 9 (title) read from the left, the others centred.
  std::vector<int> expected(14, Qt::AlignHCenter);
  expected[0] = expected[9] = Qt::AlignLeft;
  std::vector<int> captions, cells;
  for (int c = 0; c < List()->columnCount(); ++c) {
    const QTableWidgetItem* caption = List()->horizontalHeaderItem(c);
    ASSERT_NE(caption, nullptr) << c;
    const QVariant align = caption->data(Qt::TextAlignmentRole);
    captions.push_back(align.isValid() ? int(Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask) : 0);
    cells.push_back(int(Qt::Alignment(List()->item(0, c)->textAlignment()) & Qt::AlignHorizontal_Mask));
  }
  EXPECT_THAT(cells, ElementsAreArray(expected));
  EXPECT_THAT(captions, ElementsAreArray(expected));
}

} // namespace
