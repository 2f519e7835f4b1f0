// The progress page on the calendar's fixture year: status tabs with their
// counts, the filters, row order and texts, status moves with the conflict
// test, deletion, the arrangement dialog's entry points and a page without a
// school year.
#include "ArrangementList.h"
#include "CaseName.h"
#include "RecordCellDelegate.h"
#include "TPendingGrid.h"
#include "TextChecks.h"
#include "TfrmPending.h"
#include "test_home_fixture.h"

#include "Global.h"
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <algorithm>

#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {


// Each test seeds or alters the fixture database, opens the real page with Open() and then drives
// it through its named widgets and actions, so a renamed widget or action breaks the lookups here
// at run time and not at compile time.
class PendingPageTest : public HomeDbTest {
protected:
  // Both windows go before the base fixture is torn down. Left to the members' own destructors
  // they would outlive it, because GoogleTest destroys the fixture object after TearDown has
  // returned.
  void TearDown() override
  {
    page.reset();
    home.reset();
    HomeDbTest::TearDown();
  }

  // The page picks its term and fills its filters while it opens, so a test sets the date, the
  // school type or changed rows before calling this. A failed ASSERT leaves only this helper, not
  // the test that called it.
  void Open()
  {
    page = std::make_unique<TfrmPending>();
    page->resize(1200, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  template <class T>
  T* Find(const char* name) const
  {
    T* widget = page->findChild<T*>(name);
    // A missing widget is reported by name but does not stop the test. The callers use the pointer
    // unchecked, so the name in this message explains a crash that follows it.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTabBar* Tabs() const { return Find<QTabBar>("tcStatus"); }
  QTableView* List() const { return Find<QTableView>("lvPending"); }
  int ListRowCount() const { return List()->model()->rowCount(); }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  QAction* Action(const char* name) const { return Find<QAction>(name); }

  QStringList Captions() const
  {
    QStringList captions;
    for (int i = 0; i < Tabs()->count(); ++i)
      captions << Tabs()->tabText(i);
    return captions;
  }
  QStringList ComboTexts(const char* name) const
  {
    QStringList texts;
    for (int i = 0; i < Combo(name)->count(); ++i)
      texts << Combo(name)->itemText(i);
    return texts;
  }
  // Reads the keys from top to bottom of the tab now shown, so the result carries the row order as
  // well as the content.
  QList<int> ListedKeys() const
  {
    QList<int> keys;
    for (int r = 0; r < ListRowCount(); ++r)
      keys << ArrangementList::Key(*List(), r);
    return keys;
  }
  // Switches the page to the tab and leaves it there. Several tests call it only for that effect
  // and drop the returned keys.
  QList<int> Listed(int tab)
  {
    Tabs()->setCurrentIndex(tab);
    return ListedKeys();
  }
  // The texts follow the model's column order, which tests index directly: 1 is the date, 2 the
  // week, 3 the weekday and 5 the place.
  QStringList ListRow(int row) const
  {
    QStringList texts;
    for (int c = 0; c < List()->model()->columnCount(); ++c)
      texts << ArrangementList::Text(*List(), row, c);
    return texts;
  }
  // Looks only in the tab now shown, so the caller switches to the arrangement's tab first. An
  // unlisted id gives row -1 and fails here before anything is selected.
  void SelectListed(int id)
  {
    const int row = int(ListedKeys().indexOf(id));
    ASSERT_GE(row, 0) << "arrangement " << id << " is not listed";
    List()->selectRow(row);
  }
  // Goes through the combo box as a user's choice would. Qt signals a change only when the index
  // differs, so choosing the current entry again reloads nothing.
  void Choose(const char* combo, int index)
  {
    ASSERT_LT(index, Combo(combo)->count()) << combo;
    Combo(combo)->setCurrentIndex(index);
  }

  std::unique_ptr<TfrmPending> page;
  // Created only by the test that compares the page with the calendar's day list; elsewhere it
  // stays null and resetting it does nothing.
  std::unique_ptr<TfrmHome> home;
};

// ---- Tabs, lists and rows --------------------------------------------------------

TEST_F(PendingPageTest, ResetCountsEveryStatusOfTheTermAndListsTheFirstTab)
{
  Open();
  EXPECT_THAT(Captions(), ElementsAre("申请中[2]", "已申请[3]", "准备中[1]", "已准备[1]", "已结束[1]"));
  EXPECT_EQ(Tabs()->currentIndex(), 0);
  EXPECT_THAT(ListedKeys(), ElementsAre(A6, A9)) << "the later session of a date comes first";
  EXPECT_EQ(Str(Combo("selSchoolYear")->currentText()), "2026");
  EXPECT_THAT(ComboTexts("selSchoolYear"), ElementsAre("2026", "2025"));
  EXPECT_EQ(Str(Combo("selTerm")->currentText()), "第一学期");
  const QStringList weeks = ComboTexts("selWeek");
  // One entry for 不限 and 21 weeks, so the index of an entry is also its week number.
  ASSERT_EQ(weeks.size(), 22);
  EXPECT_EQ(Str(weeks.first()), "不限");
  EXPECT_EQ(Str(weeks.last()), "第21周") << "the week that holds the term's end";
  EXPECT_THAT(ComboTexts("selGrade"), ElementsAre("初中")) << "a junior school has one grade";
  EXPECT_THAT(ComboTexts("selType"), ElementsAre("不限", "演示实验", "分组实验"));
  EXPECT_THAT(ComboTexts("selLabs"), ElementsAre("不限", "教室", "化学实验室一", "化学实验室二"));
  EXPECT_EQ(page->PendingGrid()->SessionCount(), 6);

  // The rows of one status, latest date and session first; the Monday before
  // the term opens is not in the term.
  EXPECT_THAT(Listed(1), ElementsAre(A7, A4, A1));
  EXPECT_THAT(Listed(4), ElementsAre(A5));
}

// The list's cells are drawn by the list's own painter, which a style sheet
// over the list would send back to Qt's slower one; the panel around the tabs
// and the list keeps its colour, and the list the window's colours.
TEST_F(PendingPageTest, ListIsDrawnByItsOwnPainterOnThePanelsColour)
{
  Open();
  EXPECT_NE(qobject_cast<RecordCellDelegate*>(List()->itemDelegate()), nullptr);
  EXPECT_FALSE(List()->testAttribute(Qt::WA_StyleSheet));
  auto* panel = Find<QWidget>("pnlStatus");
  // The panel is rendered to an image because the colour that reaches the screen is what counts.
  // The two points sampled lie where neither a tab nor the list covers the panel: the top left
  // corner and the right edge at half the tab bar's height.
  const QImage shot = panel->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(0xd1, 0xdf, 0xf5)) << "the panel's margin";
  EXPECT_EQ(shot.pixelColor(shot.width() - 1, Tabs()->height() / 2), QColor(0xd1, 0xdf, 0xf5)) << "beside the tabs";
  EXPECT_EQ(List()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST_F(PendingPageTest, RowShowsTheArrangementsTextsAndTheCalendarsWeekAndWeekday)
{
  Open();
  Listed(1);
  const int row = int(ListedKeys().indexOf(A4));
  ASSERT_GE(row, 0);
  EXPECT_THAT(ListRow(row),
              ElementsAre("已申请", "2026-09-03", "第1周", "星期四", "第2节", "化学实验室二", "初中", "初一(2)班",
                          "分组实验", "氧气的制取", "张老师", "李老师", "王实验员", "2026-08-25"));
  // Column 5 is the place. A1 is held in no laboratory, and its row must say 教室 instead of staying
  // blank.
  EXPECT_EQ(Str(ListRow(int(ListedKeys().indexOf(A1)))[5]), "教室");

  // The calendar's day list shows the same week and weekday for each date.
  home = std::make_unique<TfrmHome>();
  home->show();
  auto* day = home->findChild<QTableView*>("lvDetail");
  ASSERT_NE(day, nullptr);
  for (int id : {A7, A4, A1}) {
    SCOPED_TRACE(id);
    Listed(1);
    const QStringList pending = ListRow(int(ListedKeys().indexOf(id)));
    // The date shown in the pending row is parsed back and used to open the calendar's day, so
    // both lists are asked about the same arrangement on the same date.
    home->ShowDayList(0, QDate::fromString(pending[1], Qt::ISODate));
    int found = -1;
    // The day may hold other arrangements, so the row is found by its key and not by position; -1
    // remains if the calendar does not list it.
    for (int r = 0; r < day->model()->rowCount(); ++r)
      if (ArrangementList::Key(*day, r) == id)
        found = r;
    ASSERT_GE(found, 0);
    EXPECT_EQ(Str(ArrangementList::Text(*day, found, 2)), Str(pending[2]));
    EXPECT_EQ(Str(ArrangementList::Text(*day, found, 3)), Str(pending[3]));
  }
}

TEST_F(PendingPageTest, WeekFilterListsSundayToSaturdayOfThatWeek)
{
  Open();
  Choose("selWeek", 1);
  // The counts equal those of the whole term only because A7 leaves the list as A8 enters it. The
  // keys checked next are what prove that the filter worked.
  EXPECT_THAT(Captions(), ElementsAre("申请中[2]", "已申请[3]", "准备中[1]", "已准备[1]", "已结束[1]"));
  EXPECT_THAT(Listed(1), ElementsAre(A4, A1, A8)) << "week 1 opens on the Sunday before the term";
  // A7 falls in the second week, September 6 to 12, and is the only arrangement there, so the
  // other four tabs drop to zero.
  Choose("selWeek", 2);
  EXPECT_THAT(Captions(), ElementsAre("申请中[0]", "已申请[1]", "准备中[0]", "已准备[0]", "已结束[0]"));
  EXPECT_THAT(Listed(1), ElementsAre(A7));
  Choose("selWeek", 0);
  EXPECT_THAT(Listed(1), ElementsAre(A7, A4, A1));
}

// One filter set on an otherwise unfiltered page. The index is the position in the named combo
// box, not a database id, and the counts run in tab order, status 0 to 4.
struct PendingFilterCase {
  const char* name;
  int schoolType;
  const char* combo;
  int index;
  std::vector<int> counts; // per status
};
// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// failures in place of the raw bytes of the struct.
inline void PrintTo(const PendingFilterCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture, so the parameterized tests share
// its helpers and its teardown with the plain ones.
class PendingFilterTest : public PendingPageTest, public ::testing::WithParamInterface<PendingFilterCase> {};

TEST_P(PendingFilterTest, CountsUnderTheFilter)
{
  const PendingFilterCase& c = GetParam();
  // Set before the page opens, because the school type decides which grades selGrade offers and so
  // what an index in it means.
  DataModule::SchoolTypeID = c.schoolType;
  Open();
  Choose(c.combo, c.index);
  std::vector<int> counts;
  for (int s = 0; s < 5; ++s)
    counts.push_back(int(page->PendingGrid()->Count(s)));
  EXPECT_EQ(counts, c.counts);
}

// The cases check one another. Group experiments {1,2,0,1,0} and demonstrations {1,1,1,0,1} add up
// to the unfiltered {2,3,1,1,1}, and so do the junior and senior counts. The classroom and the
// first laboratory leave one row each in status 0 and 1 for the second laboratory.
INSTANTIATE_TEST_SUITE_P(Filters, PendingFilterTest,
                         ::testing::Values(PendingFilterCase{"GroupExperiments", 2, "selType", 2, {1, 2, 0, 1, 0}},
                                           PendingFilterCase{"Demonstrations", 2, "selType", 1, {1, 1, 1, 0, 1}},
                                           PendingFilterCase{"Classroom", 2, "selLabs", 1, {1, 1, 0, 0, 1}},
                                           PendingFilterCase{"FirstLab", 2, "selLabs", 2, {0, 1, 1, 1, 0}},
                                           PendingFilterCase{"SeniorAtACombinedSchool", 100, "selGrade", 2, {0, 0, 0, 0, 1}},
                                           PendingFilterCase{"JuniorAtACombinedSchool", 100, "selGrade", 1, {2, 3, 1, 1, 0}},
                                           PendingFilterCase{
                                               "AnyGradeAtACombinedSchool", 100, "selGrade", 0, {2, 3, 1, 1, 1}}),
                         CaseName());

TEST_F(PendingPageTest, GradeListOfACombinedSchoolAndAGradeIgnoredElsewhere)
{
  DataModule::SchoolTypeID = 100;
  Open();
  EXPECT_THAT(ComboTexts("selGrade"), ElementsAre("不限", "初中", "高中"));
  page.reset();

  // A junior school never filters by grade, whatever is asked.
  DataModule::SchoolTypeID = 2;
  // A grid on a bare tab bar can be asked for a grade that the page's own list would not offer.
  // The bar is declared first so that it outlives the grid that uses it.
  QTabBar tabs;
  TPendingGrid grid(&tabs);
  // The arguments are status, school year, term, week, grade, type and place. Week 0 and type 0
  // mean no limit, and so does place -1; grade 3 is the senior grade.
  grid.Load(0, 2026, 1, 0, 3, 0, -1);
  // This is the count that proves the grade was ignored: a senior filter would leave status 1
  // empty, while status 4 would show 1 either way.
  EXPECT_EQ(grid.Count(1), 3);
  EXPECT_EQ(grid.Count(4), 1);
}

struct TermCase {
  const char* name;
  QDate today;
  const char* term;
  int activeCount; // status 1 in the loaded term
};
inline void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

class PendingTermTest : public PendingPageTest, public ::testing::WithParamInterface<TermCase> {};

TEST_P(PendingTermTest, ResetChoosesTheTermOfToday)
{
  const TermCase& c = GetParam();
  // The page reads today's date while opening to choose its term, so the date has to be in place
  // before Open().
  SetToday(c.today);
  Open();
  EXPECT_EQ(Str(Combo("selTerm")->currentText()), c.term);
  EXPECT_EQ(page->PendingGrid()->Count(1), c.activeCount);
}

// A date outside both terms falls back to the first term, both before the year begins and after it
// ends. The count tells the terms apart as well, since the second term holds no arrangement of
// status 1.
INSTANTIATE_TEST_SUITE_P(Terms, PendingTermTest,
                         ::testing::Values(TermCase{"InTheFirstTerm", {2026, 9, 2}, "第一学期", 3},
                                           TermCase{"BeforeBothTerms", {2026, 8, 15}, "第一学期", 3},
                                           TermCase{"InTheSecondTerm", {2027, 3, 1}, "第二学期", 0},
                                           TermCase{"AfterBothTerms", {2027, 8, 1}, "第一学期", 3}),
                         CaseName());

TEST_F(PendingPageTest, ChangingTheTermListsItsWeeksAndArrangements)
{
  Open();
  // A week other than the first entry is chosen beforehand; otherwise the return to 不限 after the
  // change of term could not be seen.
  Choose("selWeek", 3);
  Choose("selTerm", 1);
  EXPECT_EQ(Combo("selWeek")->currentIndex(), 0) << "the week list starts again at 不限";
  EXPECT_EQ(Combo("selWeek")->count(), 22);
  EXPECT_THAT(Captions(), ElementsAre("申请中[0]", "已申请[0]", "准备中[0]", "已准备[0]", "已结束[0]"));
  Choose("selSchoolYear", 1);
  EXPECT_EQ(Str(Combo("selSchoolYear")->currentText()), "2025");
  // The second term stays chosen when the year changes. From February 23 to July 10, 2026, with
  // weeks opening on Sunday, the last day falls in week 20, so the list has 21 entries with 不限.
  EXPECT_EQ(Combo("selWeek")->count(), 1 + WeekOfTerm(QDate(2026, 7, 10), QDate(2026, 2, 23)));
}

TEST_F(PendingPageTest, WithoutASchoolYearNothingIsListedOrOpened)
{
  // Emptied before the page opens, so the page meets the missing year in its first load. The tabs
  // then keep their bare captions, without even a zero count.
  Exec("delete from Annual");
  Open();
  EXPECT_THAT(Captions(), ElementsAre("申请中", "已申请", "准备中", "已准备", "已结束"));
  EXPECT_EQ(ListRowCount(), 0);
  EXPECT_THAT(ComboTexts("selWeek"), ElementsAre("不限"));
  EXPECT_EQ(Combo("selSchoolYear")->count(), 0);
  int opened = 0;
  // The callback would report a save if it were reached, so the counter staying at 0 shows that
  // the page stops before asking for the dialog.
  page->SetArrangeDialog([&](const TArrangeDialogRequest&) {
    ++opened;
    return true;
  });
  Action("acAdd")->trigger();
  EXPECT_EQ(opened, 0);
  // An explicit reload must also cope with there being no term to load.
  page->Refresh();
  EXPECT_EQ(ListRowCount(), 0);
}

// ---- The same lists and counts as the reading of every status ---------------------

// A row as both readings give it, all its fields in one text.
std::string RowText(const TArrangementListRow& r)
{
  return Str(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                 .arg(r.ArrangeExperimentID)
                 .arg(r.StatusID)
                 .arg(DateToStr(r.ExperimentDate))
                 .arg(r.Session)
                 .arg(r.LabID)
                 .arg(r.LabName)
                 .arg(r.GradeID)
                 .arg(r.ClassName)
                 .arg(r.TypeID) +
             QStringLiteral("|%1|%2|%3|%4|%5")
                 .arg(r.Title, r.SubjectTeacher, r.ClassTeacher, r.Assistant, DateToStr(r.ArrangeDate)));
}

// The order both readings share (rows that tie in it may come either way),
// then every row's fields.
void ExpectSameList(const std::vector<TArrangementListRow>& read, const std::vector<TArrangementListRow>& expected)
{
  // Only date and session are compared in sequence. Two rows of the same date and session give
  // equal keys, so swapping them still passes.
  auto order = [](const std::vector<TArrangementListRow>& rows) {
    std::vector<std::string> keys;
    for (const TArrangementListRow& r : rows)
      keys.push_back(Str(DateToStr(r.ExperimentDate)) + "/" + std::to_string(r.Session));
    return keys;
  };
  EXPECT_EQ(order(read), order(expected));
  // Sorting the full texts removes the effect of ties but keeps duplicates, so a row that is
  // missing, repeated or changed in any field makes the lists differ.
  auto texts = [](const std::vector<TArrangementListRow>& rows) {
    std::vector<std::string> all;
    for (const TArrangementListRow& r : rows)
      all.push_back(RowText(r));
    std::sort(all.begin(), all.end());
    return all;
  };
  EXPECT_EQ(texts(read), texts(expected));
}

struct SameListCase {
  const char* name;
  int schoolType;
  int week; // 0: the whole term
  int grade;
  int type;
  // -1 means any place and 0 the classroom, so unlike grade and type, zero is a real choice here.
  int lab;
};
inline void PrintTo(const SameListCase& c, std::ostream* os) { *os << c.name; }

class PendingSameListTest : public PendingPageTest, public ::testing::WithParamInterface<SameListCase> {
protected:
  // Many rows over the term, some of a place, class, experiment or staff
  // member that is gone, and some with a stray fraction of a day.
  void SeedMany()
  {
    // The multipliers spread 600 rows over the columns without chance, so each run gets the same
    // data. Row i=7, for example, gets type 2, grade 3, place 1, session 6 and status 2, and lies
    // 91.25 days after the term's start; each seventh row carries that quarter day. Status follows
    // i%5, which gives 120 rows to each.
    Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<600) "
         "insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
         "SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "select 1+i%2,1+(i*7)%4,2+(i*3)%2,1+i%3,1+(i*11)%4,?+(i*13)%150+(i%7=0)*0.25,1+(i*17)%6,(i/7)%5,"
         "1+(i*23)%4,1+(i*29)%4,1,(i*31)%5,?+i%9 from n",
         {Julian(Term1Start()), Julian(QDate(2026, 8, 1))});
  }
};

TEST_P(PendingSameListTest, ShownTabAndCountsMatchTheListsOfEveryStatus)
{
  const SameListCase& c = GetParam();
  DataModule::SchoolTypeID = c.schoolType;
  SeedMany();
  Open();
  // The cast is unchecked and relies on the page's list using this model type. The pointer stays
  // valid through the loop, while the grids built on the model come and go.
  auto* model = static_cast<const ArrangementList::Model*>(List()->model());
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(s);
    // The page with the case's filters and the tab of the status.
    TPendingGrid grid(Tabs(), const_cast<ArrangementList::Model*>(model));
    // The grid fills the page's own model, so the rows read from that model below are the result
    // of this call.
    grid.Load(s, 2026, 1, c.week, c.grade, c.type, c.lab);

    // The same request put together by hand for the reading of every status. Both ends of the date
    // range count, so a week runs from its first day to six days later; week 3 is September 13 to
    // 19.
    TPendingFilter filter;
    filter.GradeID = c.grade;
    filter.TypeID = c.type;
    filter.LabID = c.lab;
    filter.From = c.week == 0 ? Term1Start() : WeekStartDate(c.week, Term1Start());
    filter.To = c.week == 0 ? Term1End() : filter.From.addDays(6);
    const auto lists = db->LoadPendingLists(filter);

    // All five counts are checked whichever tab was loaded, since the captions of the hidden tabs
    // must be right as well.
    for (int t = 0; t < 5; ++t)
      EXPECT_EQ(grid.Count(t), qint64(lists[size_t(t)].size())) << "status " << t;
    std::vector<TArrangementListRow> shown;
    for (int r = 0; r < model->rowCount(); ++r)
      shown.push_back(model->Row(r));
    ExpectSameList(shown, lists[size_t(s)]);
    // Two empty lists would agree without proving anything. Cases over the whole term and both
    // types must therefore show a row in every status; cases narrowed by week or type may come up
    // empty.
    EXPECT_FALSE(shown.empty() && c.week == 0 && c.type == 0) << "the case lists something";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PendingSameListTest,
    ::testing::Values(SameListCase{"WholeTerm", 2, 0, 0, 0, -1}, SameListCase{"OneWeek", 2, 3, 0, 0, -1},
                      SameListCase{"Groups", 2, 0, 0, 2, -1}, SameListCase{"Classroom", 2, 0, 0, 0, 0},
                      SameListCase{"GoneLab", 2, 0, 0, 0, 4}, SameListCase{"SeniorAtACombinedSchool", 100, 0, 3, 0, -1},
                      SameListCase{"GradeIgnoredElsewhere", 2, 0, 3, 1, 2}),
    CaseName());

TEST_F(PendingPageTest, ShownTextsAreThoseOfTheRowsRead)
{
  Open();
  Listed(1);
  auto* model = static_cast<const ArrangementList::Model*>(List()->model());
  ASSERT_EQ(model->rowCount(), 3);
  // Header captions and the pictures of the status column.
  QStringList captions;
  for (int c = 0; c < model->columnCount(); ++c)
    captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_THAT(captions, ElementsAre("进度", "实验日期", "周次", "星期", "节次", "地点", "年级", "班级", "类型", "实验",
                                    "科任教师", "班主任", "实验员", "更新日期"));
  EXPECT_FALSE(model->index(0, ArrangementList::colStatus).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model->index(0, ArrangementList::colTitle).data(Qt::DecorationRole).isValid());
  // The value may combine horizontal and vertical flags, so only the flag in question is masked
  // out and compared.
  EXPECT_EQ(model->index(0, ArrangementList::colTitle).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft,
            int(Qt::AlignLeft));
  EXPECT_EQ(model->index(0, ArrangementList::colDate).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
            int(Qt::AlignHCenter));
  EXPECT_FALSE(model->index(0, ArrangementList::colTitle).data(ArrangementList::KeyRole).isValid())
      << "the key rides on the date column only";
}

// ---- Status moves and deletion ------------------------------------------------------

TEST_F(PendingPageTest, StatusMoveLeavesTheTabAndReloadsTheCalendar)
{
  // A date later than the row's stored one, so that the new ArrangeDate checked below can only
  // come from the move.
  SetToday({2026, 9, 4});
  Open();
  // Attached after the page has opened, so that only signals caused by the actions below are
  // counted.
  QSignalSpy changed(page.get(), &TfrmPending::ArrangementsChanged);
  Listed(1);
  SelectListed(A1);
  Action("acPreparing")->trigger();
  EXPECT_EQ(StatusOf(A1), 2);
  EXPECT_EQ(ArrangeDateOf(A1), QDate(2026, 9, 4));
  EXPECT_THAT(ListedKeys(), ElementsAre(A7, A4));
  // The total stays at 8: 已申请 falls from 3 to 2 as 准备中 rises from 1 to 2.
  EXPECT_THAT(Captions(), ElementsAre("申请中[2]", "已申请[2]", "准备中[2]", "已准备[1]", "已结束[1]"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_THAT(Listed(2), UnorderedElementsAre(A1, A2));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PendingPageTest, StatusOfTheShownTabAndAConflictChangeNothing)
{
  Open();
  QSignalSpy changed(page.get(), &TfrmPending::ArrangementsChanged);
  Listed(1);
  SelectListed(A7);
  // A7 already has the status this action sets, so its update date must stay as it was and no
  // message may appear.
  Action("acApply")->trigger();
  EXPECT_EQ(StatusOf(A7), 1);
  EXPECT_EQ(ArrangeDateOf(A7), QDate(2026, 8, 25));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // A4 has an identical twin (A9), so it cannot move.
  SelectListed(A4);
  Action("acFinish")->trigger();
  EXPECT_EQ(StatusOf(A4), 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "实验已经安排。");
  EXPECT_THAT(ListedKeys(), ElementsAre(A7, A4, A1));
  EXPECT_EQ(changed.count(), 0);

  // Without a selected row nothing happens.
  List()->clearSelection();
  Action("acFinish")->trigger();
  EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(PendingPageTest, RefusedStatusChangeIsLoggedAndWarned)
{
  // The trigger aborts each update inside the database, which lets the failure path run with a
  // valid selection. Its text is what the log is searched for at the end.
  Exec("create trigger NoUpdate before update on ArrangeExperiment begin select raise(abort,'refused'); end");
  Open();
  Listed(1);
  SelectListed(A1);
  Action("acFinish")->trigger();
  EXPECT_EQ(StatusOf(A1), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "实验进度更新失败。");
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtWarning);
  EXPECT_THAT(ListedKeys(), ElementsAre(A7, A4, A1));
  EXPECT_FALSE(LogLines().filter("refused").isEmpty());
}

TEST_F(PendingPageTest, DeleteAsksAndRemovesTheRowOnYes)
{
  Open();
  QSignalSpy changed(page.get(), &TfrmPending::ArrangementsChanged);
  Listed(1);
  SelectListed(A1);
  // The answer is set before the action is triggered, because the question is asked and answered
  // within that call.
  dialogs.answers = {TModalResult::mrNo};
  Action("acDelete")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "确定删除初一(1)班安排于2026-09-02的实验【水的电解】？");
  EXPECT_EQ(dialogs.messages.last().buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(CountOf(A1), 1);
  EXPECT_EQ(changed.count(), 0);

  // The selection has survived the refused question, so the same row is deleted now without being
  // selected again.
  dialogs.answers = {TModalResult::mrYes};
  Action("acDelete")->trigger();
  EXPECT_EQ(CountOf(A1), 0);
  EXPECT_THAT(ListedKeys(), ElementsAre(A7, A4));
  EXPECT_EQ(Str(Tabs()->tabText(1)), "已申请[2]");
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(PendingPageTest, RefusedDeleteIsLoggedAndWarned)
{
  // The delete is confirmed by the user but aborted by the database, so the row must stay both in
  // the table and in the list.
  Exec("create trigger NoDelete before delete on ArrangeExperiment begin select raise(abort,'kept'); end");
  Open();
  Listed(1);
  SelectListed(A1);
  dialogs.answers = {TModalResult::mrYes};
  Action("acDelete")->trigger();
  EXPECT_EQ(CountOf(A1), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "删除实验失败。");
  EXPECT_THAT(ListedKeys(), ElementsAre(A7, A4, A1));
  EXPECT_FALSE(LogLines().filter("kept").isEmpty());
}

// ---- The arrangement dialog ------------------------------------------------------------

TEST_F(PendingPageTest, AddAndEditOpenTheDialogAndASaveRefreshes)
{
  Open();
  QList<TArrangeDialogRequest> requests;
  // Plays the dialog: an add stores an arrangement of status 1 and reports a save, while an edit
  // reports that nothing was saved. The return value is what decides whether the page reloads and
  // signals a change.
  page->SetArrangeDialog([&](const TArrangeDialogRequest& request) {
    requests << request;
    if (!request.IsEdit)
      Arrange({QDate(2026, 9, 10), 2, 1, 2, Fx::Junior1, Fx::Burning, 0, 1});
    return !request.IsEdit;
  });
  QSignalSpy changed(page.get(), &TfrmPending::ArrangementsChanged);
  Listed(1);
  Action("acAdd")->trigger();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_FALSE(requests[0].IsEdit);
  EXPECT_EQ(requests[0].ArrangeExperimentID, 0);
  EXPECT_EQ(requests[0].Session, 0);
  EXPECT_EQ(requests[0].SessionCount, 6);
  EXPECT_FALSE(requests[0].Date.isValid()) << "the dialog takes today";
  EXPECT_EQ(Str(Tabs()->tabText(1)), "已申请[4]");
  EXPECT_EQ(ListRowCount(), 4);
  EXPECT_EQ(changed.count(), 1);

  // Nothing is selected after the reload, so the dialog must not open and the number of requests
  // stays at 1.
  Action("acEdit")->trigger();
  EXPECT_EQ(requests.size(), 1) << "editing needs a selected row";
  SelectListed(A4);
  Action("acEdit")->trigger();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_TRUE(requests[1].IsEdit);
  EXPECT_EQ(requests[1].ArrangeExperimentID, A4);
  EXPECT_EQ(changed.count(), 1) << "nothing saved, nothing reloaded";
}

TEST_F(PendingPageTest, OwnPopupShowsTheRowItemsOnlyWithASelectedRow)
{
  Open();
  auto* menu = Find<QMenu>("mnuPending");
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* a : menu->actions())
    captions << a->text();
  EXPECT_THAT(captions, ElementsAre("已申请", "准备中", "已准备", "已结束", "新建实验", "编辑实验", "删除实验"));
  // Emitting the signal by hand runs the update of the items without opening a popup, which would
  // wait for input.
  emit menu->aboutToShow();
  // The first tab does list rows at this point, but none is selected, so only acAdd, which needs
  // no row, may be shown.
  for (QAction* a : menu->actions())
    EXPECT_EQ(a->isVisible(), a->objectName() == "acAdd") << Str(a->objectName());
  Listed(1);
  SelectListed(A1);
  // Visibility is worked out when the menu is about to show, so the signal has to be sent again
  // after the selection.
  emit menu->aboutToShow();
  for (QAction* a : menu->actions())
    EXPECT_TRUE(a->isVisible()) << Str(a->objectName());
}

} // namespace
