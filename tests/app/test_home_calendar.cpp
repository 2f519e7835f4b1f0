// The year calendar page on a fixture year: headers, week tabs, the counts of
// the week grid, the filters, the day list, status changes with the conflict
// test, deletion and the arrangement dialog's entry points.
#include "CaseName.h"
#include "HomeGridModel.h"
#include "ScopedTimeZone.h"
#include "TAnnualGrid.h"
#include "TImageList.h"
#include "TWeekTabBar.h"
#include "TextChecks.h"
#include "TfrmHome.h"
#include "VeltranoClass.h"
#include "test_home_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>
#include <map>
#include <sqlite3.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

using CellMap = std::map<std::pair<int, int>, QString>; // (column, row) -> Stored() text


// ---- Texts computed without the page ----------------------------------------

struct CountCase {
  const char* name;
  // Chooses which of the two counts may appear: 0 lets both through, 1 the demonstrations alone, 2
  // the groups alone. The table below has rows for all three values.
  int typeID;
  qint64 demonstrations;
  qint64 groups;
  // The whole expected text. A count of zero contributes nothing, not even an empty bracket, so 0
  // and 0 read as an empty string.
  const char* text;
};

class CellCountTextTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CellCountTextTest, Reads)
{
  const CountCase& c = GetParam();
  // Neither the database nor the page is involved: the text follows from three numbers. With type
  // 0, 2 demonstrations and 1 group it is "演示[2] 分组[1]"; with type 2 the same groups would stand
  // alone, without a leading blank.
  EXPECT_EQ(Str(CellCountText(c.typeID, c.demonstrations, c.groups)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cells, CellCountTextTest,
                         ::testing::Values(CountCase{"Nothing", 0, 0, 0, ""},
                                           CountCase{"OneGroupWithoutLeadingBlank", 0, 0, 1, "分组[1]"},
                                           CountCase{"BothJoinedByABlank", 0, 2, 1, "演示[2] 分组[1]"},
                                           CountCase{"Demonstrations", 0, 3, 0, "演示[3]"},
                                           CountCase{"GroupFilterIgnoresDemonstrations", 2, 5, 2, "分组[2]"},
                                           CountCase{"GroupFilterWithoutGroups", 2, 5, 0, ""},
                                           CountCase{"DemonstrationFilter", 1, 4, 9, "演示[4]"}),
                         CaseName());

// ---- The calendar's reads of the main database ---------------------------------

using CalendarDbTest = HomeDbTest;

// Runs against the database layer without a page. The year added here is newer than those of the
// fixture, so asking for year 0 has to find it.
TEST_F(CalendarDbTest, LessonLabelsEndAtEveryBlankAndYearZeroIsTheNewest)
{
  // The four label strings are first term morning and afternoon, then second term morning and
  // afternoon. Blanks around a string are dropped, but inside it each blank ends a label, so "8:00
  // 9:00" gives "8:00", an empty label and "9:00". A string of blanks alone gives an empty list.
  AddYear(2030, {2030, 9, 1}, {2031, 1, 20}, {2031, 2, 20}, {2031, 7, 7}, "8:00 9:00 10:00", "  8:00 9:00  ",
          "8:00  9:00", "   ");
  TSchoolYearData year;
  db->LoadCalendarYear(0, year);
  EXPECT_EQ(year.SchoolYear, 2030);
  EXPECT_THAT(year.AMLessons[1], ElementsAre("8:00", "9:00", "10:00"));
  EXPECT_THAT(year.PMLessons[1], ElementsAre("8:00", "9:00"));
  EXPECT_THAT(year.AMLessons[2], ElementsAre("8:00", "", "9:00")) << "two blanks leave an empty label";
  EXPECT_TRUE(year.PMLessons[2].isEmpty());
  EXPECT_EQ(year.TermStart[2], QDate(2031, 2, 20));

  db->LoadCalendarYear(2026, year);
  EXPECT_EQ(year.SchoolYear, 2026);
  // The same structure still holds 2026 from the load before. A year that is not stored has to
  // reset SchoolYear to 0, so a caller can tell the failure from a stale result.
  db->LoadCalendarYear(1999, year);
  EXPECT_EQ(year.SchoolYear, 0) << "no such year";
}

TEST_F(CalendarDbTest, CountsTakeADaysStrayFractionIntoItsCell)
{
  // Dates are stored as day numbers, so 0.25 puts A2 at six in the morning of the same day.
  // Grouping or comparing by the raw number would give A2 a count row of its own, or lose it at
  // the edge of a range; the cell has to go by the whole day.
  Exec("update ArrangeExperiment set ExperimentDate=ExperimentDate+0.25 where ArrangeExperimentID=?", {A2});
  TPendingFilter filter;
  filter.From = {2026, 9, 2};
  filter.To = {2026, 9, 3};
  // Session 0 asks for the whole range of sessions. The result is ordered by date and then
  // session, which the indexed checks below rely on: Wednesday 1, Thursday 2, Thursday 5. Sessions
  // without an arrangement get no row.
  const std::vector<TCalendarCount> counts = db->CalendarCounts(filter, 0);
  ASSERT_EQ(counts.size(), 3u) << "Wednesday 1, Thursday 2 and 5";
  EXPECT_EQ(counts[0].Date, QDate(2026, 9, 2));
  EXPECT_EQ(counts[0].Session, 1);
  EXPECT_EQ(counts[0].Demonstrations, 2) << "A1 and A2, whose date carries a quarter day";
  EXPECT_EQ(counts[0].Groups, 1);
  EXPECT_EQ(counts[1].Session, 2);
  EXPECT_EQ(counts[2].Session, 5);

  // Within the two days only Thursday has something in session 5, so one row is left.
  EXPECT_EQ(db->CalendarCounts(filter, 5).size(), 1u) << "one session";
  // The end now lies a day before the start. Such a range yields no rows; it is neither swapped
  // nor treated as open.
  filter.To = {2026, 9, 1};
  EXPECT_TRUE(db->CalendarCounts(filter, 0).empty()) << "an empty range";
  EXPECT_EQ(db->DayArrangements({2026, 9, 2}, 1).size(), 3u) << "the day list finds it too";
}

// ---- The page ------------------------------------------------------------------

// The counts of week 1 without a filter, on Wednesday 2026-09-02.
const CellMap AllWeekOne{
    {{2, 1}, "0 演示[1]"}, {{4, 1}, "1 演示[2] 分组[1]"}, {{5, 2}, "0 分组[1]"}, {{5, 5}, "0 演示[1]"}};

// Adds to the database fixture what the page tests share: readers that turn the grid, tabs, combo
// boxes and day list into comparable texts, and drivers that click them as a user does. Cells are
// addressed as (column, row), the order CellMap uses for its keys.
class HomePageTest : public HomePageDbTest {
protected:
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  QAction* Action(const char* name) const { return Find<QAction>(name); }

  // A cell's text and today flag in one: a day cell (column 1 on) with text,
  // or any cell marked today, reads as "1 " or "0 " before its text, the
  // notation the tables below are written in.
  QString Stored(int column, int row) const
  {
    // The helper takes the column first, but QAbstractItemModel::index takes the row first, so the
    // arguments swap here.
    const QModelIndex index = Grid()->model()->index(row, column);
    const QString text = index.data(HomeGridModel::CellTextRole).toString();
    const bool today = index.data(HomeGridModel::TodayRole).toBool();
    // Wednesday's session 1 on that very day reads "1 演示[2] 分组[1]", and a day before the term "0
    // 演示[2] 分组[1]". Session labels in column 0 come back bare unless marked. A marked cell without
    // text reads "1 ", so a stray today flag on an empty cell is not hidden.
    if (today || (column > 0 && !text.isEmpty()))
      return (today ? QStringLiteral("1 ") : QStringLiteral("0 ")) + text;
    return text;
  }
  // Reads the display role, what the grid draws. It differs from Stored(): the today flag is
  // missing and the line break is a plain newline.
  QString Shown(int column, int row) const { return Grid()->model()->index(row, column).data().toString(); }

  // Every non-empty data cell (rows and columns from 1 on).
  CellMap DataCells() const
  {
    // Row 0 holds the day headers and column 0 the session labels, so both loops start at 1.
    // Because the map keeps every cell with content, comparing it with an expected map also
    // catches counts that turn up in a wrong cell.
    CellMap cells;
    QAbstractItemModel* model = Grid()->model();
    for (int r = 1; r < model->rowCount(); ++r)
      for (int c = 1; c < model->columnCount(); ++c)
        if (!Stored(c, r).isEmpty())
          cells[{c, r}] = Stored(c, r);
    return cells;
  }

  QStringList Captions() const
  {
    QStringList captions;
    for (int i = 0; i < Tabs()->Count(); ++i)
      captions << Tabs()->TabText(i);
    return captions;
  }
  QStringList ComboTexts(const char* name) const
  {
    QStringList texts;
    for (int i = 0; i < Combo(name)->count(); ++i)
      texts << Combo(name)->itemText(i);
    return texts;
  }

  void ClickCell(int column, int row, bool twice = false)
  {
    QTableView* grid = Grid();
    const QModelIndex index = grid->model()->index(row, column);
    // A cell outside the visible part has a rectangle outside the viewport, and the click would
    // miss it. Scrolling has to come before the rectangle is taken, since it moves the cell.
    grid->scrollTo(index);
    // visualRect() is in viewport coordinates, which is why the events below go to the viewport
    // and not to the table view itself.
    const QPoint at = grid->visualRect(index).center();
    if (twice)
      DoubleClick(grid->viewport(), at);
    else
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  }
  // The events a window system delivers for a double click. QTest::mouseDClick
  // leaves the double click to the application's own timing, which a click
  // just before can swallow.
  static void DoubleClick(QWidget* target, const QPoint& at)
  {
    // A QMouseEvent carries both positions, and sending it directly leaves nobody else to work out
    // the global one.
    const QPointF global = target->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      // The held buttons describe the state after the event: the left button is down for a press
      // or a double click and already up for a release. The button that caused the event stays the
      // left one throughout.
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
      // sendEvent() delivers synchronously and takes no ownership, so the event may live on the
      // stack. When DoubleClick() returns, the page has already reacted.
      QApplication::sendEvent(target, &event);
    }
  }
  void ClickTab(int index)
  {
    // The strip may not show this tab at the moment. It has to be brought into view before
    // TabRect() is asked where to click. The index counts from 0, so 1 picks the second week.
    Tabs()->EnsureVisible(index);
    QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->TabRect(index).center());
  }
  void Search() { QTest::mouseClick(Find<QPushButton>("btnSearch"), Qt::LeftButton); }
  // Picks a combo box entry by its stored value, not by its text or position. It only sets the
  // box; the tests call Search() afterwards to have the grid follow.
  void Choose(const char* combo, const QVariant& value)
  {
    const int index = Combo(combo)->findData(value);
    // A failed ASSERT returns from this helper alone, and the calling test carries on with the
    // failure recorded. The combo's name is added to the message because several choices are made
    // in a row.
    ASSERT_GE(index, 0) << combo;
    Combo(combo)->setCurrentIndex(index);
  }

  // One row of the day list as 14 texts. The tests below index into it: 0 is the status, 2 the
  // week, 3 the weekday, 5 the room, 7 the class, 9 the experiment's title and 13 the arrangement
  // date, which a status change renews.
  QStringList ListRow(int row) const
  {
    QStringList texts;
    for (int c = 0; c < List()->model()->columnCount(); ++c)
      texts << ArrangementList::Text(*List(), row, c);
    return texts;
  }
  // The status, edit and delete actions work on the selected row, so this has to run before one is
  // triggered. The arrangement must be in the current list: indexOf() gives -1 otherwise, and the
  // test reports the id instead of selecting a wrong row.
  void SelectListed(int id)
  {
    const int row = int(ListedKeys().indexOf(id));
    ASSERT_GE(row, 0) << "arrangement " << id << " is not listed";
    List()->selectRow(row);
  }
};

// ---- Headers, tabs and the week shown for a given today -------------------------

struct TodayCase {
  // An owned string, unlike the plain pointers of the other case types, because TodayCases()
  // appends the zone's name to it.
  std::string name;
  QDate today;
  const char* header;
  int currentTab;        // -1: none selected
  int column;            // a day header to check
  const char* dayHeader; // its stored text
  const char* term;      // selTerm after the load
  const char* year;      // selSchoolYear after the load
  // Left empty in the table of days and filled in when the days are multiplied by the zones.
  const char* zone;      // the time zone the page runs in
};
// gtest finds this overload through the argument's namespace and names the case in a failure
// instead of dumping its bytes.
void PrintTo(const TodayCase& c, std::ostream* os) { *os << c.name; }

// Each day under two time zones: the week and the term follow the calendar
// date, whatever the zone.
std::vector<TodayCase> TodayCases()
{
  // Weeks run from Sunday (column 1) to Saturday (column 7), and week 1 is the one opening before
  // the term's start. For 2026-09-01, a Tuesday, it opens on 2026-08-30, and week 21 opens 140
  // days later, on 2027-01-17. The header says "第n/21周" when today lies in the term and "共21周"
  // when it does not.
  const std::vector<TodayCase> days = {
      {"FirstDayOfTheFirstTerm",
       {2026, 9, 1},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 第1/21周",
       0,
       3,
       "1 星期二\r\n2026-09-01",
       "第一学期",
       "2026",
       ""},
      {"FirstWeekOfTheFirstTerm",
       {2026, 9, 2},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 第1/21周",
       0,
       4,
       "1 星期三\r\n2026-09-02",
       "第一学期",
       "2026",
       ""},
      {"WeekOneOpensBeforeTheTermOnTuesday",
       {2026, 9, 2},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 第1/21周",
       0,
       1,
       "0 星期日\r\n2026-08-30",
       "第一学期",
       "2026",
       ""},
      {"LastDayOfTheFirstTerm",
       {2027, 1, 22},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 第21/21周",
       20,
       6,
       "1 星期五\r\n2027-01-22",
       "第一学期",
       "2026",
       ""},
      {"SecondTermOpeningOnASundayIsInWeekTwo",
       {2027, 2, 21},
       "2026学年\r\n27.2.21-27.7.9\r\n第二学期 第2/21周",
       1,
       1,
       "1 星期日\r\n2027-02-21",
       "第二学期",
       "2026",
       ""},
      {"LastDayOfTheSecondTerm",
       {2027, 7, 9},
       "2026学年\r\n27.2.21-27.7.9\r\n第二学期 第21/21周",
       20,
       6,
       "1 星期五\r\n2027-07-09",
       "第二学期",
       "2026",
       ""},
      // Before a term and between two: the term that comes next, at its first week.
      {"SaturdayBeforeWeekOneOpensWeekOne",
       {2026, 8, 22},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 共21周",
       0,
       1,
       "0 星期日\r\n2026-08-30",
       "第一学期",
       "2026",
       ""},
      {"TwoWeeksBeforeTheTerm",
       {2026, 8, 15},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 共21周",
       0,
       7,
       "0 星期六\r\n2026-09-05",
       "第一学期",
       "2026",
       ""},
      {"BeforeTheFirstYear",
       {2025, 8, 1},
       "2025学年\r\n25.9.1-26.1.23\r\n第一学期 共21周",
       0,
       1,
       "0 星期日\r\n2025-08-31",
       "第一学期",
       "2025",
       ""},
      {"BetweenTheTerms",
       {2027, 2, 5},
       "2026学年\r\n27.2.21-27.7.9\r\n第二学期 共21周",
       0,
       2,
       "0 星期一\r\n2027-02-15",
       "第二学期",
       "2026",
       ""},
      {"BetweenTheYears",
       {2026, 8, 1},
       "2026学年\r\n26.9.1-27.1.22\r\n第一学期 共21周",
       0,
       1,
       "0 星期日\r\n2026-08-30",
       "第一学期",
       "2026",
       ""},
      // After the last stored term: that term, at its last week.
      {"AfterTheSecondTerm",
       {2027, 8, 1},
       "2026学年\r\n27.2.21-27.7.9\r\n第二学期 共21周",
       20,
       1,
       "0 星期日\r\n2027-07-04",
       "第二学期",
       "2026",
       ""},
  };
  std::vector<TodayCase> cases;
  // The zones lie on either side of UTC. Local midnight in Shanghai is still the previous day in
  // UTC, and UTC midnight is still the previous day in Los Angeles, so a date that slipped through
  // UTC would move by a day in one of them. Twelve days under two zones make 24 cases.
  for (const auto& [zoneName, zone] :
       {std::pair{"Shanghai", "Asia/Shanghai"}, std::pair{"LosAngeles", "America/Los_Angeles"}})
    for (TodayCase c : days) {
      // The loop works on a copy, so the suffix goes onto the plain day name in both rounds. It
      // also keeps the names distinct, which gtest requires of parameterised tests.
      c.name += zoneName;
      c.zone = zone;
      cases.push_back(c);
    }
  return cases;
}

// Takes the page helpers from HomePageTest and the day, zone and expected texts from the
// parameter.
class HomeTodayTest : public HomePageTest, public ::testing::WithParamInterface<TodayCase> {};

// Never a week outside the term: the header gives the term's weeks when
// today lies outside it, and a week tab is always selected.
TEST_P(HomeTodayTest, HeaderTabsAndWeek)
{
  const TodayCase& c = GetParam();
  // Has to be in place before the page is built in Open(), and stays until the end of the test, so
  // building the page and reading it back happen in the same zone.
  ScopedTimeZone zone(c.zone);
  SetToday(c.today);
  Open();
  EXPECT_EQ(Str(Stored(0, 0)), c.header);
  EXPECT_EQ(Tabs()->CurrentIndex(), c.currentTab);
  EXPECT_EQ(Str(Stored(c.column, 0)), c.dayHeader);
  EXPECT_EQ(Str(Combo("selTerm")->currentText()), c.term);
  EXPECT_EQ(Str(Combo("selSchoolYear")->currentText()), c.year);

  QStringList expected;
  // Both terms of both fixture years span 21 weeks, so a single list of captions serves all the
  // cases.
  for (int n = 1; n <= 21; ++n)
    expected << QStringLiteral("第%1周").arg(n);
  EXPECT_EQ(Captions(), expected);
  if (c.currentTab < 0) {
    EXPECT_TRUE(DataCells().empty()) << "no week is shown, so nothing is counted";
  }
  // The current column is today's weekday.
  EXPECT_EQ(Grid()->currentIndex().column(), c.today.dayOfWeek() % 7 + 1);
}

INSTANTIATE_TEST_SUITE_P(Calendar, HomeTodayTest, ::testing::ValuesIn(TodayCases()), CaseName());

// ---- One today for a whole rebuild ------------------------------------------------

// Wednesday 23:59:59.999 at the first read of the clock, Thursday after it:
// the page takes the first read everywhere, so the header's week, the marked
// day header and counts, the current column and the day list all agree.
class HomeMidnightTest : public HomePageTest {
protected:
  // Call it after Open() and right before the step under test. The very next read of the clock is
  // then Wednesday's last millisecond and the later ones are Thursday. If it were set earlier,
  // opening the page would use up the Wednesday read.
  void PassMidnightAfterTheNextRead()
  {
    Clock::SetSource([this] {
      return ++reads == 1 ? QDateTime(QDate(2026, 9, 2), QTime(23, 59, 59, 999))
                          : QDateTime(QDate(2026, 9, 3), QTime(0, 0));
    });
  }
  // A second read of the clock during the rebuild would show up here as a flag on Thursday's
  // header, or as "0 " before Wednesday's counts.
  void ExpectWednesday()
  {
    EXPECT_EQ(Str(Stored(0, 0)), "2026学年\r\n26.9.1-27.1.22\r\n第一学期 第1/21周");
    EXPECT_EQ(Str(Stored(4, 0)), "1 星期三\r\n2026-09-02");
    EXPECT_EQ(Str(Stored(5, 0)), "0 星期四\r\n2026-09-03");
    EXPECT_EQ(DataCells(), AllWeekOne);
  }
  // Counts the reads since the source was set. gtest builds a new fixture for each test, so it
  // starts from 0 again.
  int reads = 0;
};

TEST_F(HomeMidnightTest, ReloadReadsTodayOnce)
{
  Open();
  PassMidnightAfterTheNextRead();
  page->Reload();
  ExpectWednesday();
  EXPECT_EQ(Grid()->currentIndex().column(), 4);
  EXPECT_THAT(ListedKeys(), ElementsAre(A1, A2, A3)) << "Wednesday's arrangements";
  // Guards the test itself. If nothing had read the clock a second time, midnight would not have
  // passed and the checks above would prove nothing.
  EXPECT_GE(reads, 2) << "the clock was read again after midnight, by the year list";
}

TEST_F(HomeMidnightTest, SearchReadsTodayOnceAndAnotherWeekKeepsIt)
{
  Open();
  PassMidnightAfterTheNextRead();
  Search();
  ExpectWednesday();
  // Changing to week 2 and back draws week 1 anew, now with the clock on Thursday. The marks have
  // to stay on Wednesday, so a change of week uses the day that the search took.
  ClickTab(1);
  ClickTab(0);
  ExpectWednesday();
}

TEST_F(HomePageTest, FrameLabelsAndToolBarListsAfterReload)
{
  Open();
  QAbstractItemModel* model = Grid()->model();
  // The label column and seven weekdays. The rows are counted likewise: the header row, four
  // morning and two afternoon sessions make 7.
  EXPECT_EQ(model->columnCount(), 8);
  EXPECT_EQ(model->rowCount(), 7) << "four morning and two afternoon sessions";
  EXPECT_EQ(Str(Stored(0, 1)), "第1节\r\n8:00");
  EXPECT_EQ(Str(Stored(0, 4)), "第4节\r\n11:00");
  EXPECT_EQ(Str(Stored(0, 5)), "第5节\r\n14:00") << "the afternoon numbers on";
  EXPECT_EQ(Str(Stored(0, 6)), "第6节\r\n15:00");
  EXPECT_EQ(Str(Shown(4, 0)), "星期三\n2026-09-02") << "the today flag is not drawn";

  // The newest year comes first. The fixture's school has a single kind of grade, so selGrade
  // offers no "不限", while the type and laboratory lists open with it.
  EXPECT_THAT(ComboTexts("selSchoolYear"), ElementsAre("2026", "2025"));
  EXPECT_THAT(ComboTexts("selTerm"), ElementsAre("第一学期", "第二学期"));
  EXPECT_THAT(ComboTexts("selGrade"), ElementsAre("初中"));
  EXPECT_THAT(ComboTexts("selType"), ElementsAre("不限", "演示实验", "分组实验"));
  EXPECT_THAT(ComboTexts("selLabs"), ElementsAre("不限", "教室", "化学实验室一", "化学实验室二"));
  EXPECT_EQ(Combo("selLabs")->currentIndex(), 0);
}

TEST_F(HomePageTest, WithoutAnySchoolYearOnlyTheFrameStands)
{
  // The years go before the page is built, so the page opens with nothing to show instead of
  // losing a year it had.
  Exec("delete from Annual");
  Open();
  EXPECT_EQ(Tabs()->Count(), 0);
  // Without a year there are no lesson times to give the number of rows, and the grid falls back
  // to a frame of its own: the session labels have no time and the day headers no date.
  EXPECT_EQ(Grid()->model()->rowCount(), 8);
  EXPECT_EQ(Str(Stored(0, 0)), "");
  EXPECT_EQ(Str(Stored(0, 3)), "\r\n第3节");
  EXPECT_EQ(Str(Stored(3, 0)), "0 星期二");
  EXPECT_EQ(ListRowCount(), 0);
  ClickCell(4, 1);
  EXPECT_EQ(ListRowCount(), 0);
  Search(); // no year to search: nothing changes
  EXPECT_EQ(Tabs()->Count(), 0);
}

// ---- Counts per weekday and session ------------------------------------------

TEST_F(HomePageTest, WeekCellsCountDemonstrationsAndGroupsPerDayAndSession)
{
  Open();
  EXPECT_EQ(
      DataCells(),
      (CellMap{{{2, 1}, "0 演示[1]"}, {{4, 1}, "1 演示[2] 分组[1]"}, {{5, 2}, "0 分组[1]"}, {{5, 5}, "0 演示[1]"}}))
      << "applied-for arrangements are not counted; today's cells carry the flag";
  EXPECT_EQ(Str(Shown(4, 1)), "演示[2] 分组[1]");
  // The flag belongs to cells that have a count, and to the day header. An empty session of today
  // stays empty, which keeps DataCells() down to the cells with arrangements.
  EXPECT_EQ(Str(Stored(4, 2)), "") << "an empty cell of today's column is not marked";

  // Another week, picked on the tab strip.
  ClickTab(1);
  EXPECT_EQ(Tabs()->CurrentIndex(), 1);
  // Tuesday of week 2, session 3. The map being complete also shows that nothing of week 1 is left
  // in the grid after the change of tab.
  EXPECT_EQ(DataCells(), (CellMap{{{3, 3}, "0 分组[1]"}}));
  EXPECT_EQ(Str(Stored(1, 0)), "0 星期日\r\n2026-09-06");
  EXPECT_EQ(Str(Stored(4, 0)), "0 星期三\r\n2026-09-09");
  EXPECT_EQ(ListRowCount(), 0) << "a new week empties the day list";
}

TEST_F(HomePageTest, TodayBeforeTheTermOpensItsFirstWeek)
{
  SetToday({2026, 8, 15});
  Open();
  ASSERT_EQ(Tabs()->CurrentIndex(), 0);
  // The counts are the same as on a day inside the week, but the flag is 0 throughout, since today
  // is not among the days shown.
  EXPECT_EQ(
      DataCells(),
      (CellMap{{{2, 1}, "0 演示[1]"}, {{4, 1}, "0 演示[2] 分组[1]"}, {{5, 2}, "0 分组[1]"}, {{5, 5}, "0 演示[1]"}}));
  ClickCell(4, 1);
  ASSERT_EQ(ListRowCount(), 3);
  EXPECT_EQ(Str(ListRow(0)[2]), "") << "today's week lies outside the term: no week text";
  EXPECT_EQ(Str(ListRow(0)[3]), "");
}

// ---- Filters ---------------------------------------------------------------------

struct FilterCase {
  const char* name;
  // Decides what selGrade offers: with 100 "不限", "初中" and "高中", with 2 the one entry "初中".
  int schoolType;
  // 2 is the junior grade, 3 the senior one and 0 no restriction. 0 and 3 can be chosen only when
  // the school type is 100.
  int grade; // value in selGrade
  int type;  // value in selType
  int lab;   // value in selLabs, -1 for "不限"
  // The complete grid in the notation of Stored(), so a cell that should have been filtered out
  // fails the case as well.
  CellMap cells;
};

class HomeFilterTest : public HomePageTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HomeFilterTest, Counts)
{
  const FilterCase& c = GetParam();
  // Has to be set before Open(), because the page fills its grade list from it. Set later,
  // Choose() would not find the values of a combined school.
  DataModule::SchoolTypeID = c.schoolType;
  Open();
  Choose("selGrade", c.grade);
  Choose("selType", c.type);
  Choose("selLabs", c.lab);
  Search();
  EXPECT_EQ(Tabs()->CurrentIndex(), 0);
  EXPECT_EQ(DataCells(), c.cells);
}

// The rows fit together: Wednesday's session 1 has one demonstration in the classroom, and one
// demonstration and one group in the first laboratory, which add up to the unfiltered "演示[2]
// 分组[1]". Where a filter leaves nothing, the cell drops out of the map.
INSTANTIATE_TEST_SUITE_P(
    Calendar, HomeFilterTest,
    ::testing::Values(
        FilterCase{"GroupExperimentsOnly", 2, 2, 2, -1, {{{4, 1}, "1 分组[1]"}, {{5, 2}, "0 分组[1]"}}},
        FilterCase{
            "DemonstrationsOnly", 2, 2, 1, -1, {{{2, 1}, "0 演示[1]"}, {{4, 1}, "1 演示[2]"}, {{5, 5}, "0 演示[1]"}}},
        FilterCase{"FirstLaboratory", 2, 2, 0, 1, {{{4, 1}, "1 演示[1] 分组[1]"}}},
        FilterCase{"Classroom", 2, 2, 0, 0, {{{2, 1}, "0 演示[1]"}, {{4, 1}, "1 演示[1]"}, {{5, 5}, "0 演示[1]"}}},
        FilterCase{"GroupsInTheSecondLaboratory", 2, 2, 2, 2, {{{5, 2}, "0 分组[1]"}}},
        FilterCase{"CombinedSchoolSeniorGrade", 100, 3, 0, -1, {{{5, 5}, "0 演示[1]"}}},
        FilterCase{"CombinedSchoolJuniorGrade",
                   100,
                   2,
                   0,
                   -1,
                   {{{2, 1}, "0 演示[1]"}, {{4, 1}, "1 演示[2] 分组[1]"}, {{5, 2}, "0 分组[1]"}}},
        FilterCase{"CombinedSchoolAnyGrade", 100, 0, 0, -1, AllWeekOne},
        // A junior school's only grade item filters nothing: the senior
        // demonstration in session 5 is still counted.
        FilterCase{"GradeIgnoredOutsideACombinedSchool", 2, 2, 0, -1, AllWeekOne}),
    CaseName());

TEST_F(HomePageTest, CombinedSchoolOffersBothGrades)
{
  DataModule::SchoolTypeID = 100;
  Open();
  EXPECT_THAT(ComboTexts("selGrade"), ElementsAre("不限", "初中", "高中"));
}

TEST_F(HomePageTest, YearAndTermComeFromTheToolBar)
{
  Open();
  // Only the year changes and the term stays the first. Nothing moves in the grid until Search()
  // takes the choice up.
  Combo("selSchoolYear")->setCurrentIndex(Combo("selSchoolYear")->findText("2025"));
  Search();
  EXPECT_EQ(Str(Stored(0, 0)), "2025学年\r\n25.9.1-26.1.23\r\n第一学期 共21周");
  // The number of rows follows the chosen year's lesson times: three sessions and the header.
  // Session 3 already starts at 14:00, so the mornings of this year have two sessions.
  EXPECT_EQ(Grid()->model()->rowCount(), 4);
  EXPECT_EQ(Str(Stored(0, 3)), "第3节\r\n14:00");
  EXPECT_EQ(Tabs()->CurrentIndex(), 20) << "a term over: its last week";

  Combo("selSchoolYear")->setCurrentIndex(Combo("selSchoolYear")->findText("2026"));
  Combo("selTerm")->setCurrentIndex(1);
  Search();
  EXPECT_EQ(Str(Stored(0, 0)), "2026学年\r\n27.2.21-27.7.9\r\n第二学期 共21周");
  // Three morning and three afternoon sessions and the header. The total equals the first term's,
  // so the label of row 4 is what tells the two apart: 11:00 there, 14:00 here.
  EXPECT_EQ(Grid()->model()->rowCount(), 7);
  EXPECT_EQ(Str(Stored(0, 4)), "第4节\r\n14:00") << "three morning sessions in the second term";
  EXPECT_EQ(Tabs()->Count(), 21);
  EXPECT_EQ(Tabs()->CurrentIndex(), 0) << "a term to come: its first week";
  EXPECT_EQ(Str(Stored(1, 0)), "0 星期日\r\n2027-02-14") << "week 1 opens a week before the Sunday start";
}

TEST_F(HomePageTest, OtherPagesReloadTheListsAndTheGrid)
{
  Open();
  // Written straight to the database, as another page would do it. The page does not notice by
  // itself and is told through LoadLabs().
  Exec("insert into Labs (LabID,LabType,Name) values (4,1,'化学实验室三')");
  page->LoadLabs();
  EXPECT_THAT(ComboTexts("selLabs"), ElementsAre("不限", "教室", "化学实验室一", "化学实验室二", "化学实验室三"));

  AddYear(2027, {2027, 9, 1}, {2028, 1, 21}, {2028, 2, 20}, {2028, 7, 7}, "8:00", "14:00", "8:00", "14:00");
  page->LoadSchoolYears();
  EXPECT_THAT(ComboTexts("selSchoolYear"), ElementsAre("2027", "2026", "2025"));
  // A newer year now heads the list, but rebuilding it selects by today's date and not by
  // position, so the selection stays where it was.
  EXPECT_EQ(Str(Combo("selSchoolYear")->currentText()), "2026") << "the year whose term holds today";

  // A second group experiment in Thursday's session 2. Together with A4, which is already there,
  // the cell has to read "分组[2]" once the grid is loaded again.
  Arrange({QDate(2026, 9, 3), 2, 2, 2, Fx::Junior1, Fx::Oxygen, 4, 2});
  page->btnSearchClick();
  EXPECT_EQ(Str(Stored(5, 2)), "0 分组[2]");
}

// ---- The day list ----------------------------------------------------------------

TEST_F(HomePageTest, OpensOnTodaysArrangementsInTheirOrder)
{
  Open();
  EXPECT_THAT(ListedKeys(), ElementsAre(A1, A2, A3)) << "by session, type, grade and class";
  EXPECT_THAT(ListRow(0), ElementsAre("已申请", "2026-09-02", "第1周", "星期三", "第1节", "教室", "初中", "初一(1)班",
                                      "演示实验", "水的电解", "张老师", "李老师", "王实验员", "2026-08-25"));
  EXPECT_THAT(ListRow(2),
              ElementsAre("已准备", "2026-09-02", "第1周", "星期三", "第1节", "化学实验室一", "初中", "初一(1)班",
                          "分组实验", "氧气的制取", "张老师", "李老师", "王实验员", "2026-08-25"));
}

TEST_F(HomePageTest, HeaderCellListsTheDaySessionCellListsTheSession)
{
  Open();
  // Row 0 stands for the whole day, so sessions 2 and 5 are listed together. The clicks further
  // down go to single sessions and narrow the list to them.
  ClickCell(5, 0);
  EXPECT_THAT(ListedKeys(), ElementsAre(A4, A5)) << "applied-for arrangements are left out";
  EXPECT_THAT(ListRow(1), ElementsAre("已结束", "2026-09-03", "第1周", "星期四", "第5节", "教室", "高中", "高一(1)班",
                                      "演示实验", "燃烧的条件", "张老师", "", "王实验员", "2026-08-25"));
  ClickCell(5, 2);
  EXPECT_THAT(ListedKeys(), ElementsAre(A4));
  EXPECT_EQ(Str(ListRow(0)[5]), "化学实验室二");
  ClickCell(5, 3);
  EXPECT_EQ(ListRowCount(), 0);
  // Week 1 opens on Sunday 2026-08-30 and the term on Tuesday 2026-09-01. This Monday lies between
  // the two and still belongs to the calendar.
  ClickCell(2, 1);
  EXPECT_THAT(ListedKeys(), ElementsAre(A8)) << "a day of week 1 before the term opens";
  EXPECT_EQ(Str(ListRow(0)[3]), "星期一");
}

// Deleting a laboratory, a class or an experiment leaves its arrangements as
// they are: the cells still count them, so the day list still lists them, with
// an empty name where the deleted row's was.
struct OrphanCase {
  const char* name;
  // An SQL statement that removes the row directly, leaving the arrangement that refers to it in
  // place.
  const char* deletion;
  int listColumn;    // the list column that turns empty for A3
  // Appears in the failure message alone; the check itself expects an empty text.
  const char* shown; // what that column showed before
};

class HomeOrphanTest : public HomePageTest, public ::testing::WithParamInterface<OrphanCase> {};

TEST_P(HomeOrphanTest, DayListCountsWhatTheCellsCount)
{
  const OrphanCase& c = GetParam();
  // Runs before the page opens, so the counts in the cells and the day list are both read with the
  // row already gone.
  Exec(c.deletion);
  Open();
  // Matches only numbers in square brackets, so the today flag before the text is not added in. "1
  // 演示[2] 分组[1]" counts as 2 + 1 = 3 arrangements.
  static const QRegularExpression number(QStringLiteral("\\[(\\d+)\\]"));
  const CellMap cells = DataCells();
  ASSERT_FALSE(cells.empty());
  std::map<int, int> perDay;
  for (const auto& [at, text] : cells) {
    int counted = 0;
    for (auto m = number.globalMatch(text); m.hasNext();)
      counted += m.next().captured(1).toInt();
    ClickCell(at.first, at.second);
    EXPECT_EQ(ListRowCount(), counted) << "column " << at.first << ", session " << at.second;
    // Adds up the sessions of a day for the second loop, where a click on the day header has to
    // list as many rows as its cells count together. Wednesday gives 3 and Thursday 1 + 1 = 2.
    perDay[at.first] += counted;
  }
  for (const auto& [column, counted] : perDay) {
    ClickCell(column, 0);
    EXPECT_EQ(ListRowCount(), counted) << "the whole day of column " << column;
  }
  ClickCell(4, 1);
  SelectListed(A3);
  const int row = int(ListedKeys().indexOf(A3));
  // Checked again although SelectListed() has looked already: its ASSERT leaves only the helper,
  // and a row of -1 must not be read below.
  ASSERT_GE(row, 0);
  EXPECT_EQ(Str(ListRow(row)[c.listColumn]), "") << "was " << c.shown;
}

INSTANTIATE_TEST_SUITE_P(
    Deletions, HomeOrphanTest,
    ::testing::Values(OrphanCase{"LabDeleted", "delete from Labs where LabID=1", 5, "化学实验室一"},
                      OrphanCase{"ClassDeleted", "delete from Classes where ClassID=1", 7, "初一(1)班"},
                      OrphanCase{"ExperimentDeleted", "delete from Experiment where ExperimentID=1", 9, "氧气的制取"}),
    CaseName());

TEST_F(HomePageTest, PopupShowsRowItemsOnlyWithASelectedRow)
{
  Open();
  QMenu* menu = Find<QMenu>("mnuDetail");
  QStringList names;
  for (QAction* a : page->ListActions().Actions())
    names << a->objectName();
  EXPECT_THAT(names, ElementsAre("acApply", "acPreparing", "acPrepared", "acFinish", "acAdd", "acEdit", "acDelete"));

  List()->clearSelection();
  // Emitting the signal runs the page's preparation of the menu without popping it up, so no menu
  // takes the input or has to be closed.
  emit menu->aboutToShow();
  // With no row selected only the action for a new arrangement is of use, since the other six work
  // on an existing one.
  for (QAction* a : page->ListActions().Actions())
    EXPECT_EQ(a->isVisible(), a == page->ListActions().acAdd) << Str(a->objectName());
  emit menu->aboutToHide();

  List()->selectRow(1);
  EXPECT_TRUE(page->ListActions().HasSelection());
  emit menu->aboutToShow();
  for (QAction* a : page->ListActions().Actions())
    EXPECT_TRUE(a->isVisible()) << Str(a->objectName());
}

// ---- Status changes --------------------------------------------------------------

TEST_F(HomePageTest, StatusChangeUpdatesTheRowAndTheRecord)
{
  Open();
  SelectListed(A1);
  Action("acPrepared")->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(StatusOf(A1), 3);
  // The status change also sets the arrangement date to today: it was 2026-08-25 and is now the
  // day the page opened on. The list's last column has to follow without a reload.
  EXPECT_EQ(ArrangeDateOf(A1), QDate(2026, 9, 2));
  EXPECT_EQ(Str(ListRow(0)[0]), "已准备");
  EXPECT_EQ(Str(ListRow(0)[13]), "2026-09-02");
  EXPECT_EQ(Str(Stored(4, 1)), "1 演示[2] 分组[1]") << "the grid is not touched";
}

// The rows show the pictures the main window hands over, and a status change
// its new one.
TEST_F(HomePageTest, EachRowShowsItsStatusPictureAndAChangeShowsTheNewOne)
{
  // The position in the array is the status number. A1 starts with status 1, red, and ends with 3,
  // blue.
  const QColor colours[] = {Qt::black, Qt::red, Qt::green, Qt::blue, Qt::yellow};
  TImageList images;
  for (const QColor& colour : colours) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    images.Add(QIcon(pixmap));
  }
  Open();
  page->SetStatusImages(&images);
  auto pictureOf = [this](int row) {
    const QIcon icon = qvariant_cast<QIcon>(List()->model()->index(row, 0).data(Qt::DecorationRole));
    // One pixel from the middle is enough, as the pictures are filled with one colour. A missing
    // icon gives an invalid QColor, which equals none of the five, so it cannot pass for black.
    return icon.isNull() ? QColor() : icon.pixmap(16, 16).toImage().pixelColor(8, 8);
  };
  const int row = int(ListedKeys().indexOf(A1));
  ASSERT_GE(row, 0);
  EXPECT_EQ(pictureOf(row), colours[StatusOf(A1)]);
  SelectListed(A1);
  Action("acPrepared")->trigger();
  ASSERT_EQ(StatusOf(A1), 3);
  // The row number taken before the change is still good, because a change of status updates the
  // row in place.
  EXPECT_EQ(pictureOf(row), colours[3]);
}

// A page shown without the window's pictures draws its own, for the rows and
// the menu alike.
TEST_F(HomePageTest, APageShownWithoutTheWindowsPicturesDrawsItsOwn)
{
  Open();
  const int row = int(ListedKeys().indexOf(A1));
  ASSERT_GE(row, 0);
  EXPECT_FALSE(qvariant_cast<QIcon>(List()->model()->index(row, 0).data(Qt::DecorationRole)).isNull());
  EXPECT_FALSE(Action("acPrepared")->icon().isNull());
}

TEST_F(HomePageTest, StatusChangeRefusedWhenAnIdenticalArrangementExists)
{
  Open();
  ClickCell(5, 2);
  SelectListed(A4);
  Action("acFinish")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "实验已经安排。");
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtWarning);
  // The refusal comes before anything is written: the record keeps its status, and the row its
  // text and its old arrangement date.
  EXPECT_EQ(StatusOf(A4), 1);
  EXPECT_EQ(Str(ListRow(0)[0]), "已申请");
  EXPECT_EQ(Str(ListRow(0)[13]), "2026-08-25");
}

// An SQLite authorizer, called while a statement is being compiled. For SQLITE_FUNCTION the fourth
// argument carries the function's name; other actions may leave it null, hence the test before the
// comparison. SQLITE_DENY makes the compilation fail, so statements with count() break while the
// rest still work. SQL names ignore case, and so does the comparison.
int DenyCount(void*, int action, const char*, const char* function, const char*, const char*)
{
  return action == SQLITE_FUNCTION && function && QByteArray(function).compare("count", Qt::CaseInsensitive) == 0
             ? SQLITE_DENY
             : SQLITE_OK;
}

TEST_F(HomePageTest, StatusChangeRefusedWhenTheConflictTestFails)
{
  Open();
  SelectListed(A2);
  // The arrangement still reads, but its conflict count cannot be taken.
  sqlite3_set_authorizer(db->Connection()->Handle(), DenyCount, nullptr);
  Action("acFinish")->trigger();
  // Removed before the results are read, so the queries that the checks make are not refused too.
  sqlite3_set_authorizer(db->Connection()->Handle(), nullptr, nullptr);

  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtError);
  EXPECT_EQ(Str(dialogs.LastText()), "无法检查实验安排是否冲突，未保存。");
  // When the test for a conflict cannot be made, the change is refused just as if there were one.
  // An unknown answer must not count as no conflict, so record and row keep status 2.
  EXPECT_EQ(StatusOf(A2), 2);
  EXPECT_EQ(Str(ListRow(1)[0]), "准备中");
}

TEST_F(HomePageTest, StatusActionsWithoutASelectedRowDoNothing)
{
  Open();
  List()->clearSelection();
  // acAdd is left out because it needs no selected row. The deletion would show itself by its
  // question, so an empty list of messages covers it too.
  for (const char* name : {"acApply", "acPreparing", "acPrepared", "acFinish", "acDelete", "acEdit"})
    Action(name)->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(StatusOf(A1), 1);
  EXPECT_EQ(ListRowCount(), 3);
}

// ---- Deletion ----------------------------------------------------------------------

TEST_F(HomePageTest, DeleteAsksFirstAndNoKeepsTheArrangement)
{
  Open();
  SelectListed(A2);
  // The answer has to be queued before the action is triggered, since the question is asked and
  // answered inside trigger().
  dialogs.answers.push_back(TModalResult::mrNo);
  Action("acDelete")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "确定删除初一(2)班安排于2026-09-02的实验【水的电解】？");
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogs.messages.last().buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(CountOf(A2), 1);
  EXPECT_EQ(ListRowCount(), 3);
}

TEST_F(HomePageTest, DeleteFromTheWholeDayRecountsTheArrangementsOwnCell)
{
  Open();
  // The page opens on the whole of today with today's day header current.
  ASSERT_EQ(Grid()->currentIndex().row(), 0);
  // Attached after Open(), so the signal counted below comes from the deletion alone.
  QSignalSpy changed(page.get(), &TfrmHome::ArrangementsChanged);
  SelectListed(A2);
  dialogs.answers.push_back(TModalResult::mrYes);
  Action("acDelete")->trigger();
  EXPECT_EQ(CountOf(A2), 0);
  EXPECT_THAT(ListedKeys(), ElementsAre(A1, A3));
  // The deleted arrangement was in session 1 while the current cell is the day header. The recount
  // therefore has to take the session from the arrangement: its cell drops from two demonstrations
  // to one.
  EXPECT_EQ(Str(Stored(4, 1)), "1 演示[1] 分组[1]");
  EXPECT_EQ(Str(Stored(4, 0)), "1 星期三\r\n2026-09-02") << "the day header stays";
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(HomePageTest, DeleteTheLastOfASessionEmptiesItsCell)
{
  Open();
  ClickCell(5, 2);
  SelectListed(A4);
  dialogs.answers.push_back(TModalResult::mrYes);
  Action("acDelete")->trigger();
  EXPECT_EQ(CountOf(A4), 0);
  EXPECT_EQ(CountOf(A9), 1) << "only the listed arrangement goes";
  EXPECT_EQ(ListRowCount(), 0);
  // A count that falls to zero clears the text; it does not become "分组[0]". The same day's session
  // 5 keeps its count.
  EXPECT_EQ(Str(Stored(5, 2)), "");
  EXPECT_EQ(Str(Stored(5, 5)), "0 演示[1]");
}

// ---- The arrangement dialog's entry points ------------------------------------------

TEST_F(HomePageTest, DoubleClickWithoutTheDialogDoesNothing)
{
  Open();
  // No dialog has been set on the page, so the double click has nothing to open. The clicks in it
  // still list the cell.
  ClickCell(5, 2, true);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_THAT(ListedKeys(), ElementsAre(A4));
  EXPECT_EQ(Str(Stored(5, 2)), "0 分组[1]");
}

TEST_F(HomePageTest, DoubleClickOpensTheDialogForTheCellAndReloadsAfterASave)
{
  Open();
  QList<TArrangeDialogRequest> requests;
  // Stands in for the dialog. It records what the page asked for, stores a demonstration in the
  // same cell and returns true, which tells the page that something was saved and the grid has to
  // be loaded again.
  page->SetArrangeDialog([&](const TArrangeDialogRequest& request) {
    requests << request;
    Arrange({request.Date, request.Session, 1, 2, Fx::Junior1, Fx::Burning, 0, 1});
    return true;
  });
  QSignalSpy changed(page.get(), &TfrmHome::ArrangementsChanged);

  ClickCell(5, 0, true);
  EXPECT_TRUE(requests.isEmpty()) << "a day header is no session";

  ClickCell(5, 2, true);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_FALSE(requests[0].IsEdit);
  // 0 means a new arrangement without a record yet. An edit carries the listed arrangement's id
  // instead, as the second request shows.
  EXPECT_EQ(requests[0].ArrangeExperimentID, 0);
  EXPECT_EQ(requests[0].Session, 2);
  // The sessions of the day, four in the morning and two in the afternoon, so the dialog gets the
  // range to choose from without loading the year itself.
  EXPECT_EQ(requests[0].SessionCount, 6);
  EXPECT_EQ(requests[0].Date, QDate(2026, 9, 3));
  EXPECT_EQ(Str(Stored(5, 2)), "0 演示[1] 分组[1]") << "the grid was loaded again";
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(Grid()->currentIndex(), Grid()->model()->index(2, 5)) << "the current cell survives the reload";

  ClickCell(5, 2);
  SelectListed(A4);
  // The reload may have moved A4, so its row is looked up afresh. Column 9, the title, serves as
  // the place to hit; its rectangle is in the list's viewport coordinates.
  const QRect row = List()->visualRect(List()->model()->index(int(ListedKeys().indexOf(A4)), 9));
  DoubleClick(List()->viewport(), row.center());
  ASSERT_EQ(requests.size(), 2);
  EXPECT_TRUE(requests[1].IsEdit);
  EXPECT_EQ(requests[1].ArrangeExperimentID, A4);
}

TEST_F(HomePageTest, NewArrangementFromAHeaderOrALabelLeavesTheRestToTheDialog)
{
  SetToday({2026, 8, 15});
  Open();
  QList<TArrangeDialogRequest> requests;
  // Returning false reports that nothing was saved, so the page keeps its grid and the next
  // request starts from the same state.
  page->SetArrangeDialog([&](const TArrangeDialogRequest& request) {
    requests << request;
    return false;
  });
  // Sets the current cell without a click, so the first request rests on the current cell alone.
  Grid()->setCurrentIndex(Grid()->model()->index(2, 5));
  Action("acAdd")->trigger();
  ClickTab(0);
  ClickCell(5, 0);
  Action("acAdd")->trigger();
  ClickCell(0, 3);
  Action("acAdd")->trigger();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].Session, 2) << "before the term its first week is shown";
  EXPECT_EQ(requests[0].Date, QDate(2026, 9, 3));
  // The part the cell cannot tell is passed on as unknown: a day header gives a date with session
  // 0, a session label gives the session with an invalid date.
  EXPECT_EQ(requests[1].Session, 0) << "a day header";
  EXPECT_EQ(requests[1].Date, QDate(2026, 9, 3));
  EXPECT_EQ(requests[2].Session, 3) << "a session label";
  EXPECT_FALSE(requests[2].Date.isValid());
  EXPECT_EQ(requests[2].SessionCount, 6);
}

TEST_F(HomePageTest, NoDialogWithoutASchoolYear)
{
  Exec("delete from Annual");
  Open();
  int opened = 0;
  page->SetArrangeDialog([&](const TArrangeDialogRequest&) {
    ++opened;
    return false;
  });
  // In the bare frame this is an ordinary session cell, but its column has no date. Neither the
  // double click nor the menu action may reach the dialog from it.
  ClickCell(4, 2, true);
  Action("acAdd")->trigger();
  EXPECT_EQ(opened, 0);
}

// ---- The keyboard and a small screen --------------------------------------------

struct CellKeyCase {
  const char* name;
  Qt::Key key;
  // Qt marks the Enter of the number pad with KeypadModifier, so a test for "no modifiers" would
  // miss that key.
  Qt::KeyboardModifiers modifiers;
};

class HomeCellKeyTest : public HomePageTest, public ::testing::WithParamInterface<CellKeyCase> {};

// Return, the keypad's Enter and Space on a cell do what a double-click there does.
TEST_P(HomeCellKeyTest, TheKeyOnACellDoesWhatItsDoubleClickDoes)
{
  Open();
  QList<TArrangeDialogRequest> requests;
  page->SetArrangeDialog([&](const TArrangeDialogRequest& request) {
    requests << request;
    return false;
  });
  Grid()->setCurrentIndex(Grid()->model()->index(0, 5));
  // Keys go to the table view itself, which has the focus, while mouse events go to its viewport.
  QTest::keyClick(Grid(), GetParam().key, GetParam().modifiers);
  EXPECT_TRUE(requests.isEmpty()) << "a day header is no session";
  Grid()->setCurrentIndex(Grid()->model()->index(2, 5));
  QTest::keyClick(Grid(), GetParam().key, GetParam().modifiers);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_FALSE(requests[0].IsEdit);
  EXPECT_EQ(requests[0].Session, 2);
  EXPECT_EQ(requests[0].Date, QDate(2026, 9, 3));
  EXPECT_EQ(Grid()->currentIndex(), Grid()->model()->index(2, 5)) << "the key moved nothing";
}

INSTANTIATE_TEST_SUITE_P(Keys, HomeCellKeyTest,
                         ::testing::Values(CellKeyCase{"Return", Qt::Key_Return, Qt::NoModifier},
                                           CellKeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                                           CellKeyCase{"Space", Qt::Key_Space, Qt::NoModifier}),
                         CaseName());

// On a 1024 x 768 screen the page is about 870 pixels wide, narrower than the
// grid: on a Saturday today's column lies past the right edge, yet the page
// opens at the left edge, where the lessons are named.
TEST_F(HomePageTest, ASmallScreenOpensAtTheLessonColumnWithTodayCurrent)
{
  // A Saturday in week 1, shown in column 7, the last one. This is the day for which scrolling to
  // the current cell would move the view furthest from the label column.
  SetToday({2026, 9, 5});
  // Built here by hand and not through Open(), because the small size has to be set before the
  // page is shown for the first time.
  page = std::make_unique<TfrmHome>();
  page->resize(870, 700);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  // Layout and scrolling may still be posted after the window is exposed. Read earlier, the scroll
  // bar could show a state that does not last.
  QCoreApplication::processEvents();
  QTableView* grid = Grid();
  // Without a range to scroll, the value 0 below would hold by itself and say nothing about the
  // page.
  ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the grid is wider than the page";
  EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(grid->columnViewportPosition(0), 0) << "the lesson column is on screen";
  EXPECT_EQ(grid->currentIndex().column(), 7) << "Saturday stays the current column";
  // Shown again after another page: again at the left edge.
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  page->hide();
  page->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}

} // namespace

// ---- The calendar page's finer rules: a click on a grid cell lists that cell whatever gesture came before it, and
// the day list's columns align their captions as their contents.

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// Sends its mouse events to the window instead of a widget, so Qt itself finds the receiver and
// tracks the held button and the mouse grab during a drag. Positions are therefore in window
// coordinates, where HomePageTest uses those of the viewport.
class HomeGestureTest : public HomePageDbTest {
protected:
  // Where a grid cell lies in the page's window; the centre of the day list
  // for a cell of -1 (off the grid).
  QPoint InWindow(int column, int row) const
  {
    if (column < 0)
      return List()->mapTo(page.get(), List()->rect().center());
    const QModelIndex index = Grid()->model()->index(row, column);
    // The rectangle is right only after the scrolling, which can shift the cell.
    Grid()->scrollTo(index);
    return Grid()->viewport()->mapTo(page.get(), Grid()->visualRect(index).center());
  }
  // Mouse events through the window system, so the application knows which
  // buttons are held, as it does for a real mouse.
  void Press(const QPoint& at) { QTest::mousePress(page->windowHandle(), Qt::LeftButton, {}, at); }
  // Between Press() and Release() the left button counts as held, so this move is a drag and not a
  // hover.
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

class HomeClickAfterGestureTest : public HomeGestureTest, public ::testing::WithParamInterface<GestureCase> {};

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

  // The week changes while the grid may still have the same cell current from the gesture.
  // Clicking it then changes no current cell, so the list has to follow the click itself.
  ClickTab(1);
  ASSERT_EQ(Tabs()->CurrentIndex(), 1);
  ASSERT_EQ(ListRowCount(), 0) << "a new week empties the day list";
  Click(InWindow(3, 3));
  EXPECT_THAT(ListedKeys(), ElementsAre(A7));
}

// Press and release on the same cell make a plain click. The two cases with -1 let go over the day
// list, so the grid sees a press whose release falls outside it.
INSTANTIATE_TEST_SUITE_P(Calendar, HomeClickAfterGestureTest,
                         ::testing::Values(GestureCase{"PlainClickOnAnotherCell", 2, 3, 2, 3},
                                           GestureCase{"PlainClickOnTheSameCell", 3, 3, 3, 3},
                                           GestureCase{"DragEndingOnTheCell", 2, 3, 3, 3},
                                           GestureCase{"PressOnTheCellReleasedOffTheGrid", 3, 3, -1, -1},
                                           GestureCase{"DragOffTheGrid", 2, 3, -1, -1}),
                         CaseName());

// ---- Day list column alignment --------------------------------------------------

TEST_F(HomeGestureTest, DayListCaptionsAlignAsTheirColumns)
{
  Open();
  // The alignment of the contents is read from row 0, which has to exist; the page opens on
  // today's arrangements, so it does.
  ASSERT_GT(ListRowCount(), 0);
  // Column 0 (status) and column 9 (title) read from the left, the others centred.
  std::vector<int> expected(14, Qt::AlignHCenter);
  expected[0] = expected[9] = Qt::AlignLeft;
  std::vector<int> captions, cells;
  const QAbstractItemModel* model = List()->model();
  for (int c = 0; c < model->columnCount(); ++c) {
    const QVariant align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
    // The mask drops the vertical part, so centred vertically or not makes no difference. A
    // caption without an alignment is recorded as 0, which matches neither left nor centred and
    // fails instead of passing as a default.
    captions.push_back(align.isValid() ? int(Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask) : 0);
    const QVariant cell = model->index(0, c).data(Qt::TextAlignmentRole);
    cells.push_back(cell.isValid() ? int(Qt::Alignment(cell.toInt()) & Qt::AlignHorizontal_Mask) : 0);
  }
  EXPECT_THAT(cells, ElementsAreArray(expected));
  EXPECT_THAT(captions, ElementsAreArray(expected));
}

} // namespace
