// The shared progress dialog and its window: layout with and without picture
// and text, live updates, one window per showing, the empty range, and no way
// for the user to close it while Cancel is not offered.
#include "TWidgetProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The 48 px side enters the layout sums below: text starts at x = 16 + 48 + 10 = 74 and the bar at
// y = 12 + 48 + 8 = 68, so another size breaks those expectations.
QPixmap Picture()
{
  QPixmap picture(48, 48);
  picture.fill(Qt::blue);
  return picture;
}

// Looks through the whole application, not one dialog, so a window left visible by an earlier test
// would be counted too; hidden ones are not.
int OpenProgressWindows()
{
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmProgress*>(w) && w->isVisible())
      ++count;
  return count;
}

} // namespace

TEST(ProgressDialog, TextBeforeShowingStandsRightOfThePicture)
{
  TWidgetProgressDialog dialog;
  dialog.SetPicture(Picture());
  dialog.SetMax(10);
  dialog.SetText("正在复制数据库");
  dialog.Show();
  TfrmProgress* window = dialog.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(dialog.Visible());
  EXPECT_TRUE(window->lblStatus->isVisible());
  EXPECT_EQ(window->lblStatus->pos(), QPoint(16 + 48 + 10, 12 + 10));
  EXPECT_EQ(window->lblStatus->text(), "正在复制数据库");
  // Bar under the picture, 16 px below it the window ends.
  EXPECT_EQ(window->pbProgress->y(), 12 + 48 + 8);
  EXPECT_EQ(window->height(), 12 + 48 + 8 + 13 + 16);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->tmProgress->isActive());
  EXPECT_EQ(window->tmProgress->interval(), 200);
  EXPECT_FALSE(window->btnCancel->isVisible());
  dialog.Hide();
  EXPECT_FALSE(dialog.Visible());
  // Once hidden, the dialog hands out no window, so `window` is read only before Hide.
  EXPECT_EQ(dialog.Window(), nullptr);
}

TEST(ProgressDialog, WithoutPictureOrTextTheBarIsAtTheTop)
{
  TWidgetProgressDialog dialog;
  dialog.Show();
  TfrmProgress* window = dialog.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->lblStatus->isVisible());
  // With no picture to clear, the bar moves up to the 12 px margin and the height falls from 97 to
  // 41.
  EXPECT_EQ(window->pbProgress->y(), 12);
  EXPECT_EQ(window->height(), 12 + 13 + 16);
  dialog.Hide();
}

TEST(ProgressDialog, ChangesWhileOpenShowAtOnce)
{
  TWidgetProgressDialog dialog;
  dialog.SetMin(0);
  dialog.SetMax(4);
  dialog.Show();
  TfrmProgress* window = dialog.Window();
  dialog.SetPosition(3);
  EXPECT_EQ(window->pbProgress->value(), 3);
  dialog.SetText("后来的文字");
  EXPECT_TRUE(window->lblStatus->isVisible());
  EXPECT_EQ(window->lblStatus->text(), "后来的文字");
  dialog.SetMax(8);
  EXPECT_EQ(window->pbProgress->maximum(), 8);
  // A timer step keeps the dialog's values.
  QSignalSpy steps(window->tmProgress, &QTimer::timeout);
  // The wait runs the event loop until a timeout arrives; at the 200 ms interval, 3000 ms leaves
  // room for a slow machine.
  ASSERT_TRUE(steps.wait(3000)) << "the window's timer never stepped";
  EXPECT_EQ(window->pbProgress->value(), 3);
  EXPECT_TRUE(dialog.Visible());
  dialog.Hide();
}

TEST(ProgressDialog, ShowingTwiceLeavesOneWindowAndHidingTwiceIsHarmless)
{
  TWidgetProgressDialog dialog;
  dialog.Hide(); // nothing open: nothing happens
  dialog.Show();
  // A QPointer turns null only when its object is destroyed, so the check below proves that the
  // first window was deleted and not just hidden.
  QPointer<TfrmProgress> first = dialog.Window();
  dialog.Show();
  EXPECT_TRUE(first.isNull()); // the earlier window is gone
  EXPECT_NE(dialog.Window(), nullptr);
  EXPECT_EQ(OpenProgressWindows(), 1);
  dialog.Hide();
  dialog.Hide();
  EXPECT_EQ(OpenProgressWindows(), 0);
}

TEST(ProgressDialog, AnEmptyRangeShowsNoProgress)
{
  TWidgetProgressDialog dialog;
  dialog.SetMax(0);
  dialog.SetPosition(5);
  dialog.Show();
  EXPECT_EQ(dialog.Window()->pbProgress->value(), 0);
  // A QProgressBar whose minimum and maximum are both 0 shows a busy animation; the range 0 to 1
  // at value 0 gives a still, empty bar instead.
  EXPECT_EQ(dialog.Window()->pbProgress->maximum(), 1);
  dialog.Hide();
}

TEST(ProgressDialog, UserCannotCloseItWithoutCancel)
{
  TWidgetProgressDialog dialog;
  dialog.Show();
  TfrmProgress* window = dialog.Window();
  window->close();
  EXPECT_TRUE(window->isVisible());
  window->Action1->trigger(); // Alt+F4
  // By default Escape rejects a QDialog and so hides it; the window has to override that to stay
  // visible here.
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->Cancelled());
  dialog.Hide();
}

TEST(ProgressWindow, CancelWhenOfferedClosesAndReports)
{
  TfrmProgress window;
  TProgressSettings settings;
  settings.ShowCancel = true;
  int cancelled = 0;
  // The third argument is called on cancelling; the counter shows that it ran exactly once.
  window.Setup(settings, {}, [&] { ++cancelled; });
  window.show();
  EXPECT_TRUE(window.btnCancel->isVisible());
  // The button starts at 41, the very height at which a window without Cancel ends.
  EXPECT_EQ(window.btnCancel->y(), 12 + 13 + 16);
  window.Action1->trigger();
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(window.Cancelled());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Rejected);
}
