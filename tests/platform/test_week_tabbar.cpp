// The week strip: a term's tabs may stand with none selected, and only a real
// change of the selected tab reports itself.
#include "TWeekTabBar.h"

#include "CaseName.h"

#include <QFont>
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

namespace {

// A strip whose tabs were laid out over a history of fonts, widths and
// clears, held against a strip that is given the final font and width first
// and then its tabs: both must show the same tabs in the same places with the
// same scroll buttons.
struct TTabStripCase {
  const char* name;
  int tabs;          // in the end
  int firstFontPt;   // while the tabs are added
  int finalFontPt;   // 0: the font stays
  double widthShare; // of the tabs' natural width in the final font
  int widthDelta;    // px beside the share
  int initialWidth;  // 0: the final width from the start
  int clearedTabs;   // 0: no clear; else added first, then cleared
  int current;       // -1: none
  bool overflows;
};

void PrintTo(const TTabStripCase& c, std::ostream* os) { *os << c.name; }

QFont PointFont(int pt)
{
  QFont font;
  font.setPointSize(pt);
  return font;
}

int NaturalWidth(int tabs, int fontPt)
{
  TWeekTabBar measure;
  measure.setFont(PointFont(fontPt));
  AddWeeks(measure, tabs);
  return measure.sizeHint().width();
}

bool ButtonShown(const TWeekTabBar& bar, const char* name)
{
  const auto* button = bar.findChild<QWidget*>(name);
  return button && button->isVisibleTo(&bar);
}

bool ButtonEnabled(const TWeekTabBar& bar, const char* name)
{
  const auto* button = bar.findChild<QWidget*>(name);
  return button && button->isEnabled();
}

class WeekTabStrip : public ::testing::TestWithParam<TTabStripCase> {};

} // namespace

TEST_P(WeekTabStrip, LaysOutAsAFreshStripWould)
{
  const TTabStripCase& c = GetParam();
  const int finalPt = c.finalFontPt > 0 ? c.finalFontPt : c.firstFontPt;
  const int width = int(NaturalWidth(c.tabs, finalPt) * c.widthShare) + c.widthDelta;
  const int height = 30;

  // Inside a shown window a resize reaches the strip at once, as on the page.
  QWidget host;
  host.resize(4000, 100);
  auto& bar = *new TWeekTabBar(&host);
  auto& fresh = *new TWeekTabBar(&host);
  bar.setFont(PointFont(c.firstFontPt));
  bar.resize(c.initialWidth > 0 ? c.initialWidth : width, height);
  host.show();
  if (c.clearedTabs > 0) {
    AddWeeks(bar, c.clearedTabs);
    bar.SetCurrentIndex(c.clearedTabs - 1);
    bar.Clear();
  }
  AddWeeks(bar, c.tabs);
  bar.SetCurrentIndex(c.current);
  if (c.finalFontPt > 0)
    bar.setFont(PointFont(c.finalFontPt));
  if (c.initialWidth > 0)
    bar.resize(width, height);

  fresh.setFont(PointFont(finalPt));
  fresh.resize(width, height);
  AddWeeks(fresh, c.tabs);
  fresh.SetCurrentIndex(c.current);

  EXPECT_EQ(ButtonShown(fresh, "btnWeeksLeft"), c.overflows) << "the case's own premise";
  EXPECT_EQ(ButtonShown(bar, "btnWeeksLeft"), c.overflows);
  EXPECT_EQ(ButtonShown(bar, "btnWeeksRight"), c.overflows);
  EXPECT_EQ(ButtonEnabled(bar, "btnWeeksLeft"), ButtonEnabled(fresh, "btnWeeksLeft"));
  EXPECT_EQ(ButtonEnabled(bar, "btnWeeksRight"), ButtonEnabled(fresh, "btnWeeksRight"));
  EXPECT_EQ(bar.sizeHint(), fresh.sizeHint());
  EXPECT_EQ(bar.CurrentIndex(), c.current);
  EXPECT_EQ(bar.FirstVisible(), fresh.FirstVisible());
  ASSERT_EQ(bar.Count(), c.tabs);
  for (int i = 0; i < c.tabs; ++i)
    EXPECT_EQ(bar.TabRect(i), fresh.TabRect(i)) << "tab " << i;
  if (c.current >= 0) {
    const QRect r = bar.TabRect(c.current);
    EXPECT_FALSE(r.isEmpty()) << "the selected tab stands in view";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeekTabStrip,
    ::testing::Values(
        // name, tabs, first pt, final pt, width share, delta, initial width, cleared, current, overflows
        TTabStripCase{"FewTabsOnAWideStrip", 3, 10, 0, 2.0, 0, 0, 0, -1, false},
        TTabStripCase{"ExactFit", 22, 10, 0, 1.0, 0, 0, 0, 21, false},
        TTabStripCase{"OnePixelShort", 22, 10, 0, 1.0, -1, 0, 0, 21, true},
        TTabStripCase{"TermOnANarrowStrip", 22, 10, 0, 0.3, 0, 0, 0, 21, true},
        TTabStripCase{"NarrowStripNoSelection", 22, 10, 0, 0.3, 0, 0, 0, -1, true},
        TTabStripCase{"SelectionInTheMiddle", 22, 10, 0, 0.4, 0, 0, 0, 12, true},
        TTabStripCase{"FontGrowsPastTheWidth", 22, 6, 16, 0.8, 0, 0, 0, 21, true},
        TTabStripCase{"FontShrinksIntoTheWidth", 22, 16, 6, 1.0, 0, 0, 0, 21, false},
        TTabStripCase{"WidenedAfterTheTabs", 22, 10, 0, 1.5, 0, 200, 0, 21, false},
        TTabStripCase{"NarrowedAfterTheTabs", 22, 10, 0, 0.5, 0, 3000, 0, 3, true},
        TTabStripCase{"ClearedLongTermThenShortOne", 5, 10, 0, 1.0, 0, 0, 40, 4, false},
        TTabStripCase{"ClearedShortTermThenLongOne", 22, 10, 0, 0.5, 0, 0, 3, 21, true}),
    CaseName());
