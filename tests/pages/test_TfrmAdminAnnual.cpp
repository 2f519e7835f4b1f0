// The school-year page: its checks in order (range, a year twice for new and
// edited rows, the date ranges, the lesson timetables), the search by year,
// and a posted or deleted year stored at once with the main window's refresh
// asked for once per change.
#include "PagesFixture.h"

#include "RecordGridView.h"
#include "RecordTableModel.h"
#include "TDateEdit.h"
#include "TfrmAdminAnnual.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// A row's values as typed: dates "yyyy-MM-dd", the timetables as texts.
using TRowValues = std::vector<std::pair<const char*, const char*>>;

// Base row that passes the page's checks. NewYear writes it first and the case's values over it,
// so a case lists just the fields it is about. Its year 2026 must stay different from the stored
// 2024 and 2025, or the duplicate check would answer first.
const TRowValues ValidYear = {
    {"SchoolYear", "2026"},           {"Term1StartDate", "2026-09-01"}, {"Term1EndDate", "2027-01-20"},
    {"Term2StartDate", "2027-02-20"}, {"Term2EndDate", "2027-07-10"},   {"Term1AM", "08:00-08:45 08:55-09:40"},
    {"Term1PM", "14:00-14:45"},       {"Term2AM", "08:00-08:45"},       {"Term2PM", "14:00-14:45 14:55-15:40"},
};

// One run of the posting checks. The values are written over ValidYear for a new row, but over the
// stored columns for an edited one, so an edit case with few values keeps the stored dates and
// timetables.
struct AnnualCase {
  const char* name;
  int editYear; // 0: a new row; else the stored row of that year is edited
  TRowValues values;
  const char* message; // "" when the row is stored
};
using CasePrinter::PrintTo;

// Stored before each case: the years 2024 and 2025.
const std::vector<AnnualCase> AnnualCases = {
    {"ValidNewYear", 0, {}, ""},
    {"EmptyYear", 0, {{"SchoolYear", ""}}, "学年不能为空。"},
    {"Year1999Accepted", 0, {{"SchoolYear", "1999"}}, ""},
    {"Year2999Accepted", 0, {{"SchoolYear", "2999"}}, ""},
    {"Year1998Refused", 0, {{"SchoolYear", "1998"}}, "学年数值范围有误。"},
    {"Year3000Refused", 0, {{"SchoolYear", "3000"}}, "学年数值范围有误。"},
    {"RangeBeforeDuplicate", 0, {{"SchoolYear", "3000"}, {"Term1AM", ""}}, "学年数值范围有误。"},
    {"NewRowOfAStoredYear", 0, {{"SchoolYear", "2025"}}, "已存在学年【2025】"},
    {"EditedRowTakingAStoredYear", 2024, {{"SchoolYear", "2025"}}, "已存在学年【2025】"},
    {"EditedTimetableOfItsOwnYear", 2025, {{"SchoolYear", "2025"}, {"Term1AM", "08:10-08:55"}}, ""},
    {"DuplicateBeforeEmptyDates", 0, {{"SchoolYear", "2025"}, {"Term1StartDate", ""}}, "已存在学年【2025】"},
    {"EmptyTerm1Start", 0, {{"Term1StartDate", ""}, {"Term2EndDate", ""}}, "第1学期开学日期不能为空。"},
    {"EmptyTerm1End", 0, {{"Term1EndDate", ""}}, "第1学期结束日期不能为空。"},
    {"EmptyTerm2Start", 0, {{"Term2StartDate", ""}}, "第2学期开学日期不能为空。"},
    {"EmptyTerm2End", 0, {{"Term2EndDate", ""}}, "第2学期结束日期不能为空。"},
    {"EmptyTerm1AM", 0, {{"Term1AM", " "}}, "第1学期上午课时不能为空。"},
    {"EmptyTerm1PM", 0, {{"Term1PM", ""}}, "第1学期下午课时不能为空。"},
    {"EmptyTerm2AM", 0, {{"Term2AM", ""}}, "第2学期上午课时不能为空。"},
    {"EmptyTerm2PM", 0, {{"Term2PM", ""}}, "第2学期下午课时不能为空。"},
    {"Term1EndsOnItsStart", 0, {{"Term1EndDate", "2026-09-01"}}, "第1学期日期范围有误。"},
    {"Term2EndsBeforeItsStart", 0, {{"Term2EndDate", "2027-02-19"}}, "第2学期日期范围有误。"},
    {"Term2StartsOnTheDayTerm1Ends", 0, {{"Term2StartDate", "2027-01-20"}}, "第1、2学期间日期范围有误。"},
    {"DateRangesBeforeTimetables", 0, {{"Term1EndDate", "2026-08-01"}, {"Term1AM", "x"}}, "第1学期日期范围有误。"},
    {"AfternoonPeriodAsMorning", 0, {{"Term1AM", "13:30-14:15"}}, "第1学期上午课时有误。"},
    {"AfternoonPeriodAsAfternoon", 0, {{"Term1PM", "13:30-14:15"}}, ""},
    {"MorningEndingPastNoon", 0, {{"Term2AM", "11:40-12:25 12:30-13:10"}}, "第2学期上午课时有误。"},
    {"AfternoonWithoutHyphen", 0, {{"Term1PM", "14:00"}}, "第1学期下午课时有误。"},
    {"Term2AfternoonEndingAtItsStart", 0, {{"Term2PM", "14:00-14:00"}}, "第2学期下午课时有误。"},
    {"TimetableTrimmedFirst", 0, {{"Term1AM", "  08:00-08:45 "}}, ""},
};

// A text handed straight to CheckSessionTimes. The morning flag picks the stricter rule:
// 13:30-14:15 is refused as a morning period and accepted as an afternoon one.
struct TimesCase {
  const char* name;
  const char* text;
  bool morning;
  bool valid;
};

// An empty text passes here, so the page needs its own check for an empty timetable. The morning
// limit lies past noon: 11:30-12:15 passes. Periods are judged one by one, so overlapping or
// unordered ones are accepted, while two blanks between periods are refused.
const std::vector<TimesCase> TimesCases = {
    {"TwoMorningPeriods", "08:00-08:45 08:55-09:40", true, true},
    {"EmptyText", "", true, true},
    {"AfternoonPeriodAsMorning", "13:30-14:15", true, false},
    {"AfternoonPeriodAsAfternoon", "13:30-14:15", false, true},
    {"NoonIsStillMorning", "11:30-12:15", true, true},
    {"HoursWithoutLeadingZero", "8:05-8:50", true, true},
    {"WithSeconds", "08:00:00-08:45:30", true, true},
    {"TwoBlanksBetweenPeriods", "08:00-08:45  08:55-09:40", true, false},
    {"NoHyphen", "08:00", false, false},
    {"EmptyEnd", "08:00-", false, false},
    {"EndEqualsStart", "08:00-08:00", true, false},
    {"EndBeforeStart", "09:00-08:00", true, false},
    {"StartNotATime", "ab:cd-09:00", true, false},
    {"EndNotATime", "08:00-9点", true, false},
    {"HourOutOfRange", "23:00-24:30", false, false},
    {"OverlappingPeriodsPass", "08:00-08:45 08:30-09:00", true, true},
    {"UnorderedPeriodsPass", "10:00-10:45 08:00-08:45", true, true},
};

// A date typed into a grid cell as keys; no date means the text is refused.
struct TypedDateCase {
  const char* name;
  const char* typed;
  // A default QDate() is invalid, and the test takes isValid() as the switch between its accepted
  // and refused branches.
  QDate date;
};

// The separators -, / and . are accepted with or without leading zeros, but not mixed. Without
// separators eight digits are needed. The day must exist in its year: February 29 passes in 2028
// and is refused in 2027.
const std::vector<TypedDateCase> TypedDateCases = {
    {"Dashed", "2026-09-01", QDate(2026, 9, 1)},
    {"DashedWithoutZeros", "2026-9-1", QDate(2026, 9, 1)},
    {"Slashed", "2026/9/1", QDate(2026, 9, 1)},
    {"Dotted", "2026.9.1", QDate(2026, 9, 1)},
    {"EightDigits", "20260901", QDate(2026, 9, 1)},
    {"MonthAndDayOfTwoDigits", "2027-02-20", QDate(2027, 2, 20)},
    {"LastDayOfALeapFebruary", "2028-2-29", QDate(2028, 2, 29)},
    {"MonthThirteen", "2026-13-01", QDate()},
    {"February30", "2026-02-30", QDate()},
    {"February29OfACommonYear", "2027-02-29", QDate()},
    {"Letters", "abc", QDate()},
    {"MixedSeparators", "2026-09/01", QDate()},
    {"SevenDigits", "2026091", QDate()},
    {"DayMissing", "2026-09", QDate()},
};

} // namespace

// Fixture with two stored years and an opened page. The page sits in a unique_ptr so that a test
// can destroy it and build another under different conditions.
class AdminAnnualTest : public PagesTest {
protected:
  // The base runs first because db is used right after it. The years go in before OpenData, so the
  // first load already shows them.
  void SetUp() override
  {
    PagesTest::SetUp();
    AddYear(*db, 2024, "2024-09-01", "2025-01-20", "2025-02-20", "2025-07-10", "08:00-08:45", "14:00-14:45",
            "08:00-08:45", "14:00-14:45");
    AddYear(*db, 2025, "2025-09-01", "2026-01-20", "2026-02-20", "2026-07-10", "08:00-08:45", "14:00-14:45",
            "08:00-08:45", "14:00-14:45");
    page = std::make_unique<TfrmAdminAnnual>();
    page->OpenData(false);
  }
  // A refused row leaves the page in the middle of an edit. It is cancelled here, with the answer
  // to the question queued beforehand, and the page is destroyed before the base cleans up what
  // the page works on. An inactive data set has nothing to cancel and is skipped.
  void TearDown() override
  {
    if (page && page->DataSet().Active()) {
      dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
      page->acDBadminCancel->trigger();
    }
    page.reset();
    PagesTest::TearDown();
  }
  // The row must already be in insert or edit state. Pairs are written in order, so a later value
  // for the same field wins: 2026 from ValidYear followed by 1999 from a case leaves 1999.
  void Set(const TRowValues& values)
  {
    for (const auto& [field, value] : values)
      page->DataSet().SetValue(QLatin1String(field), QString::fromUtf8(value));
  }
  // A new year, all values valid but those given.
  void NewYear(const TRowValues& values = {})
  {
    // The insert has to come before the values, since Set writes into the current row and would
    // otherwise aim at a stored year.
    page->acDBadminInsert->trigger();
    Set(ValidYear);
    Set(values);
  }
  // Reads the rows the page holds, in their shown order, so a comparison checks the sorting
  // (latest year first) as well as the filter.
  QList<int> ShownYears() const
  {
    QList<int> years;
    for (int r = 0; r < page->DataSet().RecordCount(); ++r)
      years << page->DataSet().RowValue(r, page->DataSet().FieldNo("SchoolYear")).toInt();
    return years;
  }
  // Counts in the database and not in the page's data set, so a row that is typed or posted but
  // not yet stored does not count.
  qint64 Years() { return db->GetInt64("select count(*) from Annual"); }

  std::unique_ptr<TfrmAdminAnnual> page;
};

class AdminAnnualChecks : public AdminAnnualTest, public ::testing::WithParamInterface<AnnualCase> {};

// Fills a new or stored row, posts it once and expects either a stored row or a single warning.
// Several cases break two rules at once to pin the order: EmptyTerm1Start also blanks the end of
// term 2, yet just the first message may appear.
TEST_P(AdminAnnualChecks, FirstFailingCheckIsShownAlone)
{
  const AnnualCase& c = GetParam();
  if (c.editYear == 0) {
    NewYear(c.values);
  } else {
    // An assertion, because with the row not found the edit would go to whichever year is current.
    ASSERT_TRUE(page->DataSet().Locate("SchoolYear", c.editYear));
    page->acDBadminEdit->trigger();
    Set(c.values);
  }
  // Taken after the row is filled but before the post. The pending row is not in the table yet, so
  // a stored new row shows as exactly one more.
  const qint64 before = Years();
  page->acDBadminPost->trigger();
  const QString expected = QString::fromUtf8(c.message);
  if (expected.isEmpty()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    EXPECT_EQ(Years(), before + (c.editYear == 0 ? 1 : 0));
    // No cached change may remain: the post has to reach the database without a separate submit.
    EXPECT_EQ(page->DataSet().ChangeCount(), 0);
  } else {
    // Must stop the test when it fails, as the next lines index the first message. A size of 1
    // also proves that the later checks stayed silent.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, expected);
    EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
    EXPECT_NE(page->DataSet().State(), dsBrowse) << "the row keeps its edits";
    EXPECT_EQ(Years(), before);
  }
  // Matters most for EditedRowTakingAStoredYear, which edits 2024 into 2025: had the refused edit
  // been written, the count for 2024 would be 0.
  EXPECT_EQ(db->GetInt64("select count(*) from Annual where SchoolYear=2024"), 1) << "the stored rows stay";
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminAnnualChecks, ::testing::ValuesIn(AnnualCases), CaseName());

class CheckSessionTimesTest : public ::testing::TestWithParam<TimesCase> {};

// Calls the function directly, so this suite needs neither a page nor a database.
TEST_P(CheckSessionTimesTest, Answers)
{
  const TimesCase& c = GetParam();
  EXPECT_EQ(CheckSessionTimes(QString::fromUtf8(c.text), c.morning), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckSessionTimesTest, ::testing::ValuesIn(TimesCases), CaseName());

TEST_F(AdminAnnualTest, ColumnsAndDateFields)
{
  RecordTableModel* model = page->Model();
  ASSERT_EQ(model->columnCount(), 10);
  QStringList titles;
  for (int c = 0; c < model->columnCount(); ++c)
    titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, QStringList({"ID", "学年", "第1学期始", "第1学期终", "第2学期始", "第2学期终", "第1学期上午课时",
                                 "第1学期下午课时", "第2学期上午课时", "第2学期下午课时"}));
  EXPECT_EQ(ShownYears(), QList<int>({2025, 2024}));
  // Right after opening, the first row is current. That is 2025, so its dates are the ones read
  // here.
  EXPECT_EQ(page->DataSet().AsDate("Term1StartDate"), QDate(2025, 9, 1));
  // The ID column is locked, while the year beside it can be typed into.
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
  // Stored as the Julian day of the date.
  const char* eightLessons = "08:00-08:45 08:55-09:40 09:50-10:35 10:45-11:30 11:40-12:20 12:25-12:40 "
                             "12:45-12:50 12:55-12:59";
  // Eight periods of 11 characters and seven blanks make 95 characters, far above 20. The last one
  // ends at 12:59 and still counts as morning, whereas the case ending at 13:10 is refused.
  NewYear({{"Term1AM", eightLessons}});
  page->acDBadminPost->trigger();
  // Read as a number on purpose: a date stored as text would not equal the Julian day that J
  // returns.
  EXPECT_EQ(db->GetDouble("select Term1StartDate from Annual where SchoolYear=2026"), J(2026, 9, 1));
  EXPECT_EQ(db->GetString("select Term1AM from Annual where SchoolYear=2026"), eightLessons) << "not cut at 20";
}

// The year is stored after the page was opened, so finding it also shows that a search reads the
// database again.
TEST_F(AdminAnnualTest, SearchIsByWholeYear)
{
  AddYear(*db, 2016, "2016-09-01", "2017-01-20", "2017-02-20", "2017-07-10");
  page->txtSearch->setText("2016");
  page->btnSearchClick();
  EXPECT_EQ(ShownYears(), QList<int>({2016}));
  // The beginning of 2016, which a search for parts of the text would find.
  page->txtSearch->setText("201");
  page->btnSearchClick();
  EXPECT_TRUE(ShownYears().isEmpty()) << "no part of a year";
  // Pasted into the statement as it stands, this text would widen the condition to every row. It
  // has to be taken as a search text that is no whole number.
  page->txtSearch->setText("2016' or 1=1 --");
  page->btnSearchClick();
  EXPECT_TRUE(ShownYears().isEmpty()) << "a text that is no whole number finds nothing";
  // A blank text lifts the filter, so the year added above appears with the two from the fixture.
  page->txtSearch->setText(" ");
  page->btnSearchClick();
  EXPECT_EQ(ShownYears(), QList<int>({2025, 2024, 2016}));
}

// Three changes take different routes (moving away, the submit button, a deletion). The spies live
// through the whole test, so their counts add up: 1, 2 and 3 for the full refresh.
TEST_F(AdminAnnualTest, APostedYearIsStoredAtOnceAndTheWindowRefreshedOnce)
{
  QSignalSpy refreshed(page.get(), &TfrmDBAdmin::Refreshed);
  QSignalSpy refreshAll(page.get(), &TfrmAdminAnnual::RefreshAllRequested);
  NewYear();
  // Moving to another row posts the new one; no submit is pressed.
  ASSERT_TRUE(page->DataSet().SetRecNo(0));
  // The move has posted the row into the data set, but the table still holds two years. Storing
  // waits for the event loop, which processEvents runs on the next line.
  EXPECT_EQ(Years(), 2) << "stored once the move is done";
  QCoreApplication::processEvents();
  EXPECT_EQ(Years(), 3);
  EXPECT_EQ(page->DataSet().ChangeCount(), 0);
  EXPECT_EQ(refreshed.count(), 1) << "the year lists reload";
  EXPECT_EQ(refreshAll.count(), 1);
  EXPECT_EQ(ShownYears(), QList<int>({2026, 2025, 2024}));
  // With nothing left to store, the submit button must be disabled again.
  EXPECT_FALSE(Enabled(*page, TfrmDBAdmin::nbPost));

  // An edit stored by the submit button: still one refresh of everything.
  page->acDBadminEdit->trigger();
  // No row is selected first: after the reload the new year has to be the current row, or the
  // value read back for 2026 below would not match.
  page->DataSet().SetValue("Term2PM", "15:00-15:45");
  page->acDBadminPost->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(db->GetString("select Term2PM from Annual where SchoolYear=2026"), "15:00-15:45");
  EXPECT_EQ(refreshAll.count(), 2);
  EXPECT_EQ(refreshed.count(), 2);

  // A deletion likewise; the arrangements of the year stay.
  Exec("insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,ArrangeDate) "
       "values(1,2,1,julianday('2026-09-03'),julianday('2026-09-01'))");
  // The arrangement inserted above is dated 2026-09-03, inside the first term of the year about to
  // be deleted.
  ASSERT_TRUE(page->DataSet().Locate("SchoolYear", 2026));
  // Queued before the trigger, because the deletion asks its question while the trigger runs.
  dialogs.answers.push_back(TModalResult::mrYes);
  page->acDBadminDelete->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Years(), 2);
  EXPECT_EQ(refreshAll.count(), 3);
  EXPECT_EQ(db->GetInt64("select count(*) from ArrangeExperiment"), 1);
}

TEST_F(AdminAnnualTest, ARefusedRowIsNeitherStoredNorRefreshed)
{
  QSignalSpy refreshAll(page.get(), &TfrmAdminAnnual::RefreshAllRequested);
  NewYear({{"SchoolYear", "2024"}});
  // Leaving the row posts it, the duplicate check refuses, and so the move itself fails and the
  // new row stays current.
  EXPECT_FALSE(page->DataSet().SetRecNo(0));
  // Storing is deferred, so the event loop must run before the counts below can prove that nothing
  // was queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.LastText(), "已存在学年【2024】");
  EXPECT_EQ(Years(), 2);
  EXPECT_EQ(refreshAll.count(), 0);
  EXPECT_EQ(page->DataSet().State(), dsInsert);
}

TEST_F(AdminAnnualTest, AFailedDuplicateCountRefusesTheYear)
{
  NewYear();
  // The checks ask the program's main database: one without the table cannot count.
  TDBVeltrano empty(folder.File("Database/Empty.db"), folder.Key());
  // The page keeps the data set it opened, and just the lookup of the duplicate check goes to the
  // empty database.
  DataModule::MainDB = &empty;
  page->acDBadminPost->trigger();
  // Put back before the expectations: the empty database is a local object, and the main pointer
  // must not outlive it.
  DataModule::MainDB = db.get();
  // A count that fails is treated like a year found, so the row is refused with the duplicate
  // message although 2026 is not stored.
  EXPECT_EQ(dialogs.LastText(), "已存在学年【2026】");
  EXPECT_EQ(Years(), 2);
  EXPECT_FALSE(LogLines().isEmpty()) << "the failed count is logged";
}

TEST_F(AdminAnnualTest, WithoutTheMainDatabaseThePageOpensNothing)
{
  // The fixture's page was built with a database, so it is replaced by one that starts without it.
  page.reset();
  DataModule::MainDB = nullptr;
  page = std::make_unique<TfrmAdminAnnual>();
  page->OpenData(false);
  EXPECT_FALSE(page->DataSet().Active());
  // The columns come with the opened data, so a page that could not open has none.
  EXPECT_EQ(page->Model()->columnCount(), 0);
}

class AdminAnnualTypedDate : public AdminAnnualTest, public ::testing::WithParamInterface<TypedDateCase> {};

// The keys typed into the real cell editor of 第1学期始, then Tab: a date in a
// form people type is that date; a text that is no date is refused with a
// warning naming the column, and the editor stays open on the text.
TEST_P(AdminAnnualTypedDate, IsThatDateOrRefusedNamingTheColumn)
{
  const TypedDateCase& c = GetParam();
  page->show();
  // Focus and key events need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  // The start date is blanked because ValidYear already holds 2026-09-01, the date several cases
  // expect. Without this a key press that wrote nothing would pass.
  NewYear({{"Term1StartDate", ""}});
  const QModelIndex cell = page->Model()->index(page->DataSet().RecNo(), page->Model()->ColumnOf("Term1StartDate"));
  page->DBGrid->setCurrentIndex(cell);
  page->DBGrid->setFocus();
  QTest::keyClick(page->DBGrid, Qt::Key_F2);
  auto* editor = qobject_cast<TDateEdit*>(page->DBGrid->OpenEditor());
  ASSERT_NE(editor, nullptr);
  // The editor carries the column title, not the database field, since the warning quotes it to
  // the user.
  EXPECT_EQ(editor->FieldName(), "第1学期始");
  // Selects what the editor shows, so that the typed keys replace it instead of being added to it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, c.typed);
  // Rules out an editor that filters or reformats while typing. Even abc must get in, or the
  // refusal below would test a different text.
  ASSERT_EQ(editor->text(), c.typed) << "the keys go in as typed";
  QTest::keyClick(editor, Qt::Key_Tab);
  if (c.date.isValid()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    EXPECT_EQ(page->DataSet().AsDate("Term1StartDate"), c.date);
    // The start date's editor must be closed. Tab may have opened another one in the next cell, so
    // the pointer is compared with the old editor and not with null.
    EXPECT_NE(page->DBGrid->OpenEditor(), editor);
    return;
  }
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QString("“第1学期始”只能填写日期，如2026-09-01，“%1”不是日期。").arg(c.typed));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  // The same editor object has to be open, with its text kept, so the user can correct the entry
  // instead of typing it again.
  ASSERT_EQ(page->DBGrid->OpenEditor(), editor) << "the editor stays open";
  EXPECT_EQ(editor->text(), c.typed);
  EXPECT_FALSE(page->DataSet().AsDate("Term1StartDate").isValid()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminAnnualTypedDate, ::testing::ValuesIn(TypedDateCases), CaseName());
