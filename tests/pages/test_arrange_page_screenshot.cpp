// What the arrangement page looks like with rows: its filters and actions on
// the tool bar, the names of the stored codes in the grid and the detail box
// of the current arrangement drawn. Runs offscreen in the test suite and also
// under a real X server (QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "ArrangePageFixture.h"

#include "RecordTableModel.h"
#include "ScreenShot.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

TEST_F(ArrangePageTest, ThePageWithRowsIsDrawn)
{
  page = std::make_unique<TfrmAdminArrangeExperiment>();
  page->resize(1200, 640);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  page->OpenData(false);
  Select(ArrangeFx::Oxygen);
  QCoreApplication::processEvents();

  const QImage shot = GrabShot(page.get(), "arrange_page");
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 1200);

  // Every row is drawn with its texts: the rows' area holds far more ink than one row's.
  QTableView* grid = page->DBGrid;
  const int rows = page->DataSet().RecordCount();
  ASSERT_EQ(rows, 4);
  const QRect firstRow(grid->viewport()->mapTo(page.get(), QPoint(0, grid->rowViewportPosition(0))),
                       QSize(grid->viewport()->width(), grid->rowHeight(0)));
  const QRect lastRow(grid->viewport()->mapTo(page.get(), QPoint(0, grid->rowViewportPosition(rows - 1))),
                      QSize(grid->viewport()->width(), grid->rowHeight(rows - 1)));
  EXPECT_GT(DarkPixels(shot, firstRow), 150) << "the first row's texts";
  EXPECT_GT(DarkPixels(shot, lastRow), 150) << "the last row's texts";
  const QRect belowRows(lastRow.bottomLeft() + QPoint(0, 4), QSize(lastRow.width(), 40));
  EXPECT_LT(DarkPixels(shot, belowRows), 10) << "nothing drawn below the rows";

  // The term cell shows the term's name, not its number.
  const QRect term =
      grid->visualRect(page->Model()->index(0, 3)).translated(grid->viewport()->mapTo(page.get(), QPoint()));
  EXPECT_GT(DarkPixels(shot, term), 80) << "初三第二学期 rather than 6";
  const QRect header = AreaOf(grid->horizontalHeader(), page.get());
  EXPECT_GT(DarkPixels(shot, header), 300) << "the column titles";
  const QRect memo = AreaOf(page->memDetail, page.get());
  EXPECT_GT(DarkPixels(shot, memo), 400) << "the detail lines";
  const QRect caption(AreaOf(page->gbBottom, page.get()).topLeft(), QSize(page->gbBottom->width() - 30, 16));
  EXPECT_GT(DarkPixels(shot, caption), 20) << "the detail caption";
  EXPECT_TRUE(AreaOf(page->btnOuput, page.get()).right() < AreaOf(page->gbBottom, page.get()).right())
      << "the notice button sits at the caption's end";
  for (QToolButton* button : {page->btnAdds, page->btnDels, page->btnSetStatus}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_TRUE(button->isVisible());
    EXPECT_GT(DarkPixels(shot, AreaOf(button, page.get())), 20);
  }
}

// The notice button "W" at the end of the detail caption stands clear of the
// detail lines' scroll bar and its arrow, at the size the page takes in the
// main window on a 1280 x 900 screen and at a wider one.
TEST_F(ArrangePageTest, TheNoticeButtonStandsClearOfTheDetailScrollBar)
{
  // At the program's 12 pixels the caption line is lower than the button.
  const QFont before = QApplication::font();
  QFont small = before;
  small.setPixelSize(12);
  QApplication::setFont(small);
  const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
  page = std::make_unique<TfrmAdminArrangeExperiment>();
  page->OpenData(false);
  for (const QSize size : {QSize(1120, 760), QSize(1280, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()));
    page->resize(size);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    Select(ArrangeFx::Oxygen);
    QCoreApplication::processEvents();
    const QImage shot = GrabShot(page.get(), "arrange_page_notice_button");
    QScrollBar* bar = page->memDetail->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the detail lines are more than the box shows";
    const QRect button = AreaOf(page->btnOuput, page.get());
    const QRect scroll = AreaOf(bar, page.get());
    const QRect memo = AreaOf(page->memDetail, page.get());
    EXPECT_FALSE(button.intersects(scroll)) << "W over the scroll bar";
    EXPECT_FALSE(button.intersects(memo)) << "W over the detail lines";
    EXPECT_TRUE(AreaOf(page->gbBottom, page.get()).contains(button));
    EXPECT_GT(DarkPixels(shot, button), 8) << "W drawn";
  }
  // A new row not yet stored shows no caption: the box's caption line is
  // gone, and still the lines start below the button.
  page->acDBadminInsert->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(page->gbBottom->title().isEmpty());
  const QRect button = AreaOf(page->btnOuput, page.get());
  EXPECT_FALSE(button.intersects(AreaOf(page->memDetail->verticalScrollBar(), page.get())))
      << "W over the scroll bar of an empty box";
  EXPECT_FALSE(button.intersects(AreaOf(page->memDetail, page.get()))) << "W over the lines of an empty box";
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}
