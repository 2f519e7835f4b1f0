// What the calendar grid looks like on screen: today's day header is drawn on
// the today colour, the other headers on the frame colour, afternoon cells on
// their own colour. Runs offscreen in the test suite and also under a real X
// server (QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "HomeGridModel.h"
#include "TWeekTabBar.h"
#include "TfrmHome.h"
#include "test_home_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QTest>

namespace {

class HomeScreenshotTest : public HomePageDbTest {
protected:
  void Open()
  {
    ASSERT_NO_FATAL_FAILURE(HomePageDbTest::Open());
    grid = page->findChild<QTableView*>("sgAnnual");
    ASSERT_NE(grid, nullptr);
  }

  // Set VELTRANO_SHOT_DIR to keep the pictures for a look.
  QImage Shot() const
  {
    const QImage shot = grid->viewport()->grab().toImage();
    const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
    if (!dir.isEmpty())
      page->grab().save(dir + "/home_" + QString::number(++shots_) + ".png");
    return shot;
  }

  // A point inside a cell away from its centred text and from the current cell's frame.
  QPoint Inside(int column, int row) const
  {
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    return {r.left() + 6, r.bottom() - 6};
  }
  QColor At(const QImage& shot, int column, int row) const { return shot.pixelColor(Inside(column, row)); }

  // Whether any pixel of the cell has the colour.
  bool CellHas(const QImage& shot, int column, int row, const QColor& colour) const
  {
    const QRect r = grid->visualRect(grid->model()->index(row, column)) & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (shot.pixelColor(x, y) == colour)
          return true;
    return false;
  }

  QTableView* grid = nullptr;
  mutable int shots_ = 0;
};

TEST_F(HomeScreenshotTest, TodaysColumnHeaderIsHighlighted)
{
  Open();
  const QImage shot = Shot();
  ASSERT_FALSE(shot.isNull());
  const QColor today(0x00, 0x80, 0x80), frame(0xF2, 0xF2, 0xF9);
  EXPECT_EQ(At(shot, 4, 0), today) << "Wednesday 2026-09-02 is today";
  EXPECT_TRUE(CellHas(shot, 4, 0, QColor(Qt::white))) << "today's header text is white";
  for (int c : {1, 2, 3, 5, 6, 7})
    EXPECT_EQ(At(shot, c, 0), frame) << "column " << c;
  EXPECT_EQ(At(shot, 0, 0), frame);
  EXPECT_EQ(At(shot, 0, 3), frame);
  EXPECT_EQ(At(shot, 3, 5), QColor(0xF7, 0xFD, 0xFF)) << "afternoon cell";
  EXPECT_NE(At(shot, 3, 2), QColor(0xF7, 0xFD, 0xFF)) << "morning cell";
}

TEST_F(HomeScreenshotTest, HighlightStaysWhenTheCurrentCellMovesAndFollowsTheWeek)
{
  Open();
  grid->setCurrentIndex(grid->model()->index(2, 6));
  EXPECT_EQ(At(Shot(), 4, 0), QColor(0x00, 0x80, 0x80));

  // In another week no column is today's.
  grid->setCurrentIndex(grid->model()->index(0, 4));
  const QImage before = Shot();
  EXPECT_EQ(At(before, 4, 0), QColor(0x00, 0x80, 0x80)) << "the current cell keeps today's colour";
  page->findChild<TWeekTabBar*>("tcWeeks")->SetCurrentIndex(1);
  const QImage after = Shot();
  for (int c = 1; c <= 7; ++c)
    EXPECT_EQ(At(after, c, 0), QColor(0xF2, 0xF2, 0xF9)) << "column " << c;
}

} // namespace
