// The progress list's and the calendar's day list's reads through the status
// index: each status's rows in the list's order and its counts, and a day's
// rows, the same as the statements over the date index gave them, under every
// filter of the page.
#include "CaseName.h"
#include "MainDbFixture.h"
#include "VeltranoClass.h"

namespace {

// Arrangements alike in date, lesson, term and type, so the order of their
// keys decides; days with a stray fraction; statuses outside 0..4; rows
// before and after the term; places, grades and types of every kind.
void SeedArrangements(TDBVeltrano& db)
{
  ASSERT_TRUE(db.ExecSQLList({
      "insert into Staff(StaffID,Username,Password,Name) values(1,'a','','张老师'),(2,'b','','李老师')",
      "insert into Labs(LabID,LabType,Name) values(1,1,'实验室一'),(2,1,'实验室二')",
      "insert into Classes(ClassID,Name,Alias,ClassTeacherID) values(1,'初一(1)班','',1),(2,'高一(1)班','',2)",
      "insert into Experiment(ExperimentID,TypeID,Title) values(1,1,'甲'),(2,2,'乙')",
      // 1,400 rows over 2026-08-25 .. 2026-09-13; every 7th with a fraction of a day.
      "with recursive n(i) as (select 1 union all select i+1 from n where i<1400) "
      "insert into ArrangeExperiment(TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
      "SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
      "select 1+(i*5)%2,1+i%2,2+(i*3)%2,1+(i*7)%2,1+i%2,julianday('2026-08-25')+(i*11)%20+(case when i%7=0 then "
      "0.25 else 0 end),1+(i*13)%3,(i*17)%3,1+i%2,2-i%2,1,(i*19)%7-1,julianday('2026-08-20')+i%9 from n",
  }));
}

struct ListCase {
  std::string name;
  int grade, type, lab; // the page's filters: 0, 0 and -1 filter nothing
  QDate from, to;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PendingListTest : public MainDbTest, public ::testing::WithParamInterface<ListCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    // A school of both stages: the grade filters too.
    DataModule::SchoolTypeID = CombinedSchoolTypeID;
    SeedArrangements(*db);
  }

  TPendingFilter Filter() const
  {
    const ListCase& c = GetParam();
    TPendingFilter f;
    f.GradeID = c.grade;
    f.TypeID = c.type;
    f.LabID = c.lab;
    f.From = c.from;
    f.To = c.to;
    return f;
  }

  // The filter as the date index's statements wrote it.
  QString Condition(QVariantList& values) const
  {
    const ListCase& c = GetParam();
    QString sql;
    if (c.grade != 0) {
      sql += " and a.GradeID=?";
      values << c.grade;
    }
    if (c.type != 0) {
      sql += " and a.TypeID=?";
      values << c.type;
    }
    if (c.lab != -1) {
      sql += " and a.LabID=?";
      values << c.lab;
    }
    sql += " and a.ExperimentDate>=? and a.ExperimentDate<?";
    values << QDateToJulianDay(c.from) << QDateToJulianDay(c.to.addDays(1));
    return sql;
  }

  // The keys of one status as the date index gave them: the keys found
  // there, their rows read in the list's order (alike rows by their keys).
  QList<int> KeysBefore(int status)
  {
    QVariantList values{status};
    const QString sql = "select a.ArrangeExperimentID from ArrangeExperiment as a where a.ArrangeExperimentID in "
                        "(select a.ArrangeExperimentID from ArrangeExperiment as a where a.StatusID=?" +
                        Condition(values) +
                        ") order by a.ExperimentDate desc,a.Session desc,a.TermID,a.TypeID,a.ArrangeExperimentID";
    QList<int> keys;
    auto table = db->GetTable(sql, values);
    for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
      keys << int(table->FieldAsInteger(0));
    return keys;
  }

  std::array<qint64, 5> CountsBefore()
  {
    QVariantList values;
    const QString sql = "select a.StatusID,count(*) from ArrangeExperiment as a where a.StatusID>=0 and "
                        "a.StatusID<=4" +
                        Condition(values) + " group by a.StatusID";
    std::array<qint64, 5> counts{};
    auto table = db->GetTable(sql, values);
    for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
      counts[size_t(table->FieldAsInteger(0))] = table->FieldAsInteger(1);
    return counts;
  }
};

QList<int> Keys(const std::vector<TArrangementListRow>& rows)
{
  QList<int> keys;
  for (const TArrangementListRow& row : rows)
    keys << row.ArrangeExperimentID;
  return keys;
}

TEST_P(PendingListTest, EachStatusGivesTheRowsAndCountsOfTheDateIndexInTheListsOrder)
{
  const TPendingFilter filter = Filter();
  const auto lists = db->LoadPendingLists(filter);
  const std::array<qint64, 5> counts = db->CountPendingStatuses(filter);
  EXPECT_EQ(counts, CountsBefore());
  qint64 shown = 0;
  for (int status = 0; status < 5; ++status) {
    SCOPED_TRACE(status);
    const QList<int> before = KeysBefore(status);
    const std::vector<TArrangementListRow> rows = db->LoadPendingRows(filter, status);
    EXPECT_EQ(Keys(rows), before);
    EXPECT_EQ(Keys(lists[size_t(status)]), before);
    EXPECT_EQ(qint64(rows.size()), counts[size_t(status)]);
    for (const TArrangementListRow& row : rows)
      EXPECT_EQ(row.StatusID, status);
    shown += qint64(rows.size());
  }
  // Every case holds rows, or it would compare nothing.
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(LogLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingListTest,
                         ::testing::Values(ListCase{"WholeRange", 0, 0, -1, QDate(2026, 8, 1), QDate(2026, 9, 30)},
                                           ListCase{"OneWeek", 0, 0, -1, QDate(2026, 8, 30), QDate(2026, 9, 5)},
                                           ListCase{"OneDayWithFractions", 0, 0, -1, QDate(2026, 9, 1),
                                                    QDate(2026, 9, 1)},
                                           ListCase{"Grade", 3, 0, -1, QDate(2026, 8, 1), QDate(2026, 9, 30)},
                                           ListCase{"Type", 0, 2, -1, QDate(2026, 8, 1), QDate(2026, 9, 30)},
                                           ListCase{"Classroom", 0, 0, 0, QDate(2026, 8, 1), QDate(2026, 9, 30)},
                                           ListCase{"Laboratory", 0, 0, 2, QDate(2026, 8, 30), QDate(2026, 9, 5)},
                                           ListCase{"EveryFilter", 2, 1, 1, QDate(2026, 8, 25), QDate(2026, 9, 13)}),
                         CaseName());

struct DayCase {
  std::string name;
  QDate date;
  int session; // 0: the whole day
  bool rows;   // the day holds rows of the cells' statuses
};
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class DayListTest : public MainDbTest, public ::testing::WithParamInterface<DayCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    SeedArrangements(*db);
  }

  // The day's keys as the date index gave them: the keys of every status the
  // cells count found there, their rows read in the list's order, alike rows
  // by their keys.
  QList<int> DayKeysBefore()
  {
    const DayCase& c = GetParam();
    QVariantList values{QDateToJulianDay(c.date), QDateToJulianDay(c.date.addDays(1))};
    QString sql = "select a.ArrangeExperimentID from ArrangeExperiment as a where a.ArrangeExperimentID in "
                  "(select d.ArrangeExperimentID from ArrangeExperiment as d where d.ExperimentDate>=? and "
                  "d.ExperimentDate<?";
    if (c.session > 0) {
      sql += " and d.Session=?";
      values << c.session;
    }
    sql += " and d.StatusID>0) order by a.Session,a.TypeID,a.GradeID,a.ClassID,a.ArrangeExperimentID";
    QList<int> keys;
    auto table = db->GetTable(sql, values);
    for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
      keys << int(table->FieldAsInteger(0));
    return keys;
  }
};

TEST_P(DayListTest, TheDayGivesTheRowsOfTheDateIndexInTheListsOrder)
{
  const DayCase& c = GetParam();
  const std::vector<TArrangementListRow> rows = db->DayArrangements(c.date, c.session);
  const QList<int> before = DayKeysBefore();
  EXPECT_EQ(Keys(rows), before);
  EXPECT_EQ(!rows.empty(), c.rows);
  bool beyondFour = false;
  for (const TArrangementListRow& row : rows) {
    EXPECT_GT(row.StatusID, 0) << row.ArrangeExperimentID;
    if (c.session > 0) {
      EXPECT_EQ(row.Session, c.session) << row.ArrangeExperimentID;
    }
    beyondFour = beyondFour || row.StatusID > 4;
  }
  // A status the program never writes still stands in the list, as in the cells.
  EXPECT_EQ(beyondFour, c.rows);
  EXPECT_TRUE(LogLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DayListTest,
                         ::testing::Values(DayCase{"WholeDay", QDate(2026, 9, 2), 0, true},
                                           DayCase{"AnotherWholeDay", QDate(2026, 9, 1), 0, true},
                                           DayCase{"OneSession", QDate(2026, 9, 2), 2, true},
                                           DayCase{"AnotherDaysSession", QDate(2026, 8, 26), 3, true},
                                           DayCase{"SessionWithoutRows", QDate(2026, 9, 2), 6, false},
                                           DayCase{"DayBeforeTheRows", QDate(2026, 8, 24), 0, false}),
                         CaseName());

} // namespace
