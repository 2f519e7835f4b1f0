// The week strip: a term's tabs may stand with none selected, and only a real
// change of the selected tab reports itself.
#include "TWeekTabBar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void AddWeeks(TWeekTabBar& bar, int weeks)
{
  for (int n = 1; n <= weeks; ++n)
    bar.AddTab(QString("第%1周").arg(n));
}

} // namespace

TEST(WeekTabBar, TabsAddedStandWithoutSelection)
{
  TWeekTabBar bar;
  QSignalSpy changed(&bar, &TWeekTabBar::CurrentChanged);
  AddWeeks(bar, 3);
  EXPECT_EQ(bar.Count(), 3);
  EXPECT_EQ(bar.TabText(0), "第1周");
  EXPECT_EQ(bar.TabText(2), "第3周");
  EXPECT_EQ(bar.CurrentIndex(), -1);
  EXPECT_EQ(changed.count(), 0);
}

TEST(WeekTabBar, SelectionReportsOnlyRealChanges)
{
  TWeekTabBar bar;
  AddWeeks(bar, 5);
  QSignalSpy changed(&bar, &TWeekTabBar::CurrentChanged);

  struct Step {
    const char* name;
    int select;
    int current;
    int signals_;
  };
  const std::vector<Step> steps = {
      {"first selection", 2, 2, 1}, {"same tab again", 2, 2, 1},   {"another tab", 4, 4, 2},
      {"none", -1, -1, 2},          {"beyond the tabs", 9, -1, 2}, {"first tab after none", 0, 0, 3},
  };
  for (const Step& s : steps) {
    bar.SetCurrentIndex(s.select);
    EXPECT_EQ(bar.CurrentIndex(), s.current) << s.name;
    EXPECT_EQ(changed.count(), s.signals_) << s.name;
  }
  EXPECT_EQ(changed.last().at(0).toInt(), 0);
}

TEST(WeekTabBar, ClearLeavesNoTabAndNoSelection)
{
  TWeekTabBar bar;
  AddWeeks(bar, 4);
  bar.SetCurrentIndex(1);
  QSignalSpy changed(&bar, &TWeekTabBar::CurrentChanged);
  bar.Clear();
  EXPECT_EQ(bar.Count(), 0);
  EXPECT_EQ(bar.CurrentIndex(), -1);
  EXPECT_EQ(changed.count(), 0);
}

TEST(WeekTabBar, ClickOnATabSelectsIt)
{
  TWeekTabBar bar;
  AddWeeks(bar, 4);
  bar.resize(800, bar.sizeHint().height());
  bar.show();
  QSignalSpy changed(&bar, &TWeekTabBar::CurrentChanged);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.TabRect(3).center());
  EXPECT_EQ(bar.CurrentIndex(), 3);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
}

TEST(WeekTabBar, SelectedTabScrollsIntoViewOnANarrowStrip)
{
  TWeekTabBar bar;
  AddWeeks(bar, 22);
  bar.resize(300, bar.sizeHint().height());
  bar.show();
  EXPECT_TRUE(bar.TabRect(21).isEmpty());
  bar.SetCurrentIndex(21);
  const QRect r = bar.TabRect(21);
  ASSERT_FALSE(r.isEmpty());
  EXPECT_LE(r.right(), 300);
  EXPECT_GT(bar.FirstVisible(), 0);
  // Back to the first week brings the strip back to its start.
  bar.SetCurrentIndex(0);
  EXPECT_EQ(bar.FirstVisible(), 0);
}

TEST(WeekTabBar, ArrowKeysMoveTheSelection)
{
  TWeekTabBar bar;
  AddWeeks(bar, 3);
  bar.show();
  QTest::keyClick(&bar, Qt::Key_Right);
  EXPECT_EQ(bar.CurrentIndex(), 0) << "from none the first tab";
  QTest::keyClick(&bar, Qt::Key_Right);
  QTest::keyClick(&bar, Qt::Key_Right);
  QTest::keyClick(&bar, Qt::Key_Right);
  EXPECT_EQ(bar.CurrentIndex(), 2);
  QTest::keyClick(&bar, Qt::Key_Left);
  EXPECT_EQ(bar.CurrentIndex(), 1);
}
