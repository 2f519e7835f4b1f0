// The web site's application as the main database stores it: each outcome of
// its checks, and the checks and the insert holding one write transaction, so
// a second connection cannot change what was checked before the row is in.
#include "CaseName.h"
#include "MainDbFixture.h"

#include <sqlite3.h>

void PrintTo(TWebApplyOutcome outcome, std::ostream* os)
{
  static const char* const names[] = {"waStored",     "waTaken",   "waOutsideTerms", "waBeyondDay",
                                      "waLessonOver", "waUnknown", "waFailed"};
  *os << names[int(outcome)];
}

namespace {

// Wednesday 2026-09-02 at twelve past ten: its first lesson is over, its
// third under way.
const QDate ApplyDay{2026, 9, 2};
const QDateTime ApplyTime{ApplyDay, QTime(10, 12)};

class WebApplyTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    AddYear(*db, 2026, "2026-09-01", "2027-01-20", "2027-02-21", "2027-07-09",
            "8:00-8:45 9:00-9:45 10:00-10:45 11:00-11:45", "14:00-14:45 15:00-15:45 16:00-16:45");
    ASSERT_TRUE(db->ExecSQLList({
        "insert into Staff(StaffID,StaffType,Username,Password,Name) values(1,2,'wang','x','王老师')",
        "insert into Staff(StaffID,StaffType,Username,Password,Name) values(2,2,'li','x','李老师')",
        "insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(1,'初一(1)班','1',2)",
        "insert into Labs(LabID,LabType,Name) values(1,1,'物理实验室一')",
        "insert into Topic(TopicID,BookID,Name) values(1,1,'测量')",
        "insert into Topic(TopicID,BookID,Name,Abandon) values(2,1,'旧课',1)",
        "insert into Topic(TopicID,BookID,Name) values(3,1,'空课')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title) values(1,1,7,1,1,'测量长度')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title) values(2,2,1,1,1,'测量质量')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Abandon) "
        "values(3,1,1,1,2,'旧实验',1)",
    }));
  }

  // Experiment 1 for class 1 in laboratory 1 at lesson 4 of tomorrow, by staff 1.
  static TWebApplication Application()
  {
    TWebApplication a;
    a.ProposerID = 1;
    a.ClassID = 1;
    a.LabID = 1;
    a.ExperimentID = 1;
    a.ExperimentDate = ApplyDay.addDays(1);
    a.Session = 4;
    a.Now = ApplyTime;
    return a;
  }

  qint64 Rows() { return db->GetInt64("select count(*) from ArrangeExperiment"); }
};

using Outcome = TWebApplyOutcome;

struct ApplyCase {
  std::string name;
  std::function<void(TWebApplication&)> change;
  Outcome outcome;
  int rows = 0;                                 // stored by the application
  const char* before = nullptr;                 // run first on the file
  std::function<void(TDBVeltrano&)> check = {}; // the stored rows
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class WebApplyOutcomeTest : public WebApplyTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(WebApplyOutcomeTest, AnswersItsOutcomeAndStoresOnlyWhenStored)
{
  const ApplyCase& c = GetParam();
  if (c.before)
    Exec(c.before);
  const qint64 before = Rows();
  TWebApplication application = Application();
  if (c.change)
    c.change(application);
  EXPECT_EQ(db->WebApply(application), c.outcome);
  EXPECT_EQ(Rows() - before, c.rows);
  if (c.check)
    c.check(*db);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The application as stored: status 0, today as its status date, the class's
// subject teacher, the experiment's type, term and the term's stage.
void StoredAsApplied(TDBVeltrano& db)
{
  auto row = db.GetRow("select TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
                       "SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate,GroupID from ArrangeExperiment",
                       {});
  ASSERT_TRUE(row);
  const QVariantList expected{1, 1, 3, 7, 1, J(2026, 9, 3), 4, 1, 2, 0, 1, 0, J(2026, 9, 2), 0};
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_EQ(row->FieldAsDouble(i), expected[i].toDouble()) << "column " << i;
}

void StoredAsOneGroup(TDBVeltrano& db)
{
  EXPECT_EQ(db.GetInt64("select count(distinct GroupID) from ArrangeExperiment where GroupID>0"), 1);
  EXPECT_EQ(db.GetInt64("select count(*) from ArrangeExperiment where StatusID=0 and SubjectTeacherID=2 and "
                        "ProposerID=1 and LabID=0"),
            2);
}

const char* const SameRowStored =
    "insert into ArrangeExperiment(TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
    "ArrangeDate) values(1,1,3,7,1,julianday('2026-09-03'),4,1,julianday('2026-09-01'))";

INSTANTIATE_TEST_SUITE_P(
    Cases, WebApplyOutcomeTest,
    ::testing::Values(
        ApplyCase{"Stored", {}, Outcome::waStored, 1, nullptr, StoredAsApplied},
        ApplyCase{"StoredInTheClassroom", [](TWebApplication& a) { a.LabID = 0; }, Outcome::waStored, 1},
        ApplyCase{"StoredForALessonUnderWay", [](TWebApplication& a) { a.ExperimentDate = ApplyDay, a.Session = 3; },
                  Outcome::waStored, 1},
        ApplyCase{"TopicStoredAsOneGroup", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 1, a.LabID = 0; },
                  Outcome::waStored, 2, nullptr, StoredAsOneGroup},
        ApplyCase{"Taken", {}, Outcome::waTaken, 0, SameRowStored},
        ApplyCase{"TopicTakenStoresNone", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 1; },
                  Outcome::waTaken, 0, SameRowStored},
        ApplyCase{"OutsideTerms", [](TWebApplication& a) { a.ExperimentDate = QDate(2027, 2, 1); },
                  Outcome::waOutsideTerms},
        ApplyCase{"BeyondTheDaysLessons", [](TWebApplication& a) { a.Session = 8; }, Outcome::waBeyondDay},
        ApplyCase{"LastLessonOfTheDay", [](TWebApplication& a) { a.Session = 7; }, Outcome::waStored, 1},
        ApplyCase{"LessonOver", [](TWebApplication& a) { a.ExperimentDate = ApplyDay, a.Session = 1; },
                  Outcome::waLessonOver},
        // The lesson's checks come first: an unknown class at a lesson gone by is the lesson's answer.
        ApplyCase{"LessonOverBeforeAnUnknownClass",
                  [](TWebApplication& a) { a.ExperimentDate = ApplyDay, a.Session = 1, a.ClassID = 99; },
                  Outcome::waLessonOver},
        ApplyCase{"NoSuchClass", [](TWebApplication& a) { a.ClassID = 99; }, Outcome::waUnknown},
        ApplyCase{"NoSuchLab", [](TWebApplication& a) { a.LabID = 99; }, Outcome::waUnknown},
        ApplyCase{"NoSuchExperiment", [](TWebApplication& a) { a.ExperimentID = 99; }, Outcome::waUnknown},
        ApplyCase{"AbandonedExperiment", [](TWebApplication& a) { a.ExperimentID = 3; }, Outcome::waUnknown},
        ApplyCase{"AbandonedTopic", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 2; }, Outcome::waUnknown},
        ApplyCase{"TopicWithoutExperiments", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 3; },
                  Outcome::waUnknown},
        ApplyCase{"NoSuchTopic", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 99; }, Outcome::waUnknown},
        // The insert itself refused: nothing stays, and the outcome is no answer of the checks.
        ApplyCase{"InsertRefused",
                  {},
                  Outcome::waFailed,
                  0,
                  "create trigger Refuse before insert on ArrangeExperiment begin select raise(abort,'refused'); end"},
        ApplyCase{"TopicInsertRefused", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 1; },
                  Outcome::waFailed, 0,
                  "create trigger Refuse before insert on ArrangeExperiment when new.ExperimentID=2 "
                  "begin select raise(abort,'refused'); end"}),
    CaseName());

// ---- One write transaction -------------------------------------------------

// A second connection to the file (another program, or the other side of the
// program) deletes the class as soon as the application's connection has
// read it, before its next statement runs.
struct Interloper {
  TDBVeltrano* other = nullptr;
  bool classRead = false;
  bool tried = false;
  bool deleted = false;
};

int DeleteTheClassAfterItsCheck(unsigned type, void* context, void* statement, void*)
{
  auto& interloper = *static_cast<Interloper*>(context);
  if (type != SQLITE_TRACE_STMT || interloper.tried)
    return 0;
  if (interloper.classRead) {
    interloper.tried = true;
    interloper.deleted = interloper.other->ExecSQL("delete from Classes where ClassID=1");
    return 0;
  }
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql && QByteArray(sql).contains("from Classes"))
    interloper.classRead = true;
  return 0;
}

struct InterloperCase {
  std::string name;
  std::function<void(TWebApplication&)> change;
};
void PrintTo(const InterloperCase& c, std::ostream* os) { *os << c.name; }

class WebApplyTransactionTest : public WebApplyTest, public ::testing::WithParamInterface<InterloperCase> {};

TEST_P(WebApplyTransactionTest, AClassDeletedAfterItsCheckLeavesNoApplicationOfAGoneClass)
{
  // No wait: the second connection is refused at once while the first writes.
  TDBVeltrano other(folder.File("Database/Veltrano.db"), folder.Key(), QStringLiteral("MutexInterloper"), 0);
  Interloper interloper{&other};
  sqlite3* handle = db->Connection()->Handle();
  ASSERT_EQ(sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, DeleteTheClassAfterItsCheck, &interloper), SQLITE_OK);
  TWebApplication application = Application();
  GetParam().change(application);
  const Outcome outcome = db->WebApply(application);
  sqlite3_trace_v2(handle, 0, nullptr, nullptr);

  ASSERT_TRUE(interloper.tried) << "the class was never read";
  EXPECT_FALSE(interloper.deleted) << "the class went while the application was being stored";
  EXPECT_EQ(outcome, Outcome::waStored);
  EXPECT_EQ(db->GetInt64("select count(*) from ArrangeExperiment as a "
                         "where not exists (select 1 from Classes where ClassID=a.ClassID)"),
            0);
  // Once the application is in, the second connection writes as before.
  EXPECT_TRUE(other.ExecSQL("update Classes set Alias='一' where ClassID=1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WebApplyTransactionTest,
                         ::testing::Values(InterloperCase{"Experiment", [](TWebApplication&) {}},
                                           InterloperCase{
                                               "Topic", [](TWebApplication& a) { a.ExperimentID = 0, a.TopicID = 1; }}),
                         CaseName());

} // namespace
