#pragma once
// A fresh main database with one school year whose first term starts on a
// Tuesday and whose second term starts on a Sunday, a few classes, staff,
// laboratories and experiments, and arrangements around the first week of the
// first term; the clock is fixed by each test.
#include "../database/MainDbFixture.h"
#include "ArrangementList.h"
#include "TWeekTabBar.h"
#include "TfrmHome.h"

#include <QDate>
#include <QDateTime>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <memory>

inline double Julian(const QDate& date) { return QDateToJulianDay(date); }

// Keys of the fixture's rows.
namespace Fx {
enum Staff { SubjectTeacher = 1, ClassTeacher = 2, Assistant = 3 };
enum Labs { Lab1 = 1, Lab2 = 2 };
enum Classes { Junior1 = 1, Junior2 = 2, Senior1 = 3 };
enum Experiments { Oxygen = 1, Electrolysis = 2, Burning = 3 };
} // namespace Fx

class HomeDbTest : public MainDbTest {
protected:
  // Term 1 runs from Tuesday 2026-09-01 (week 1 opens on Sunday 2026-08-30) to
  // 2027-01-22, 21 weeks; term 2 from Sunday 2027-02-21 (in week 2, week 1
  // opening on 2027-02-14) to 2027-07-09, also 21 weeks.
  static QDate Term1Start() { return {2026, 9, 1}; }
  static QDate Term1End() { return {2027, 1, 22}; }
  static QDate Term2Start() { return {2027, 2, 21}; }
  static QDate Term2End() { return {2027, 7, 9}; }

  void SetUp() override
  {
    MainDbTest::SetUp();
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 2;
    SetToday({2026, 9, 2});
    Seed();
  }

  static void SetToday(const QDate& date) { Clock::SetFixed(QDateTime(date, QTime(10, 30))); }

  void AddYear(int year, const QDate& s1, const QDate& e1, const QDate& s2, const QDate& e2, const QString& am1,
               const QString& pm1, const QString& am2, const QString& pm2)
  {
    Exec("insert into Annual (SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,Term1AM,Term1PM,"
         "Term2AM,Term2PM) values (?,?,?,?,?,?,?,?,?)",
         {year, Julian(s1), Julian(e1), Julian(s2), Julian(e2), am1, pm1, am2, pm2});
  }

  struct Arrangement {
    QDate date;
    int session;
    int type;
    int grade;
    int classID;
    int experimentID;
    int labID;
    int status;
    QDate arranged = QDate(2026, 8, 25);
  };

  int Arrange(const Arrangement& a)
  {
    Exec("insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,LabID,"
         "SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) values (?,?,?,1,?,?,?,?,?,?,?,?,?)",
         {a.type, a.experimentID, a.grade, a.classID, Julian(a.date), a.session, a.labID, int(Fx::SubjectTeacher),
          int(Fx::Assistant), int(Fx::SubjectTeacher), a.status, Julian(a.arranged)});
    return int(db->GetInt64("select max(ArrangeExperimentID) from ArrangeExperiment"));
  }

  int StatusOf(int id)
  {
    return int(db->GetInt64("select StatusID from ArrangeExperiment where ArrangeExperimentID=?", {id}));
  }
  QDate ArrangeDateOf(int id)
  {
    return JulianDayToQDate(
        db->GetDouble("select ArrangeDate from ArrangeExperiment where ArrangeExperimentID=?", {id}));
  }
  qint64 CountOf(int id)
  {
    return db->GetInt64("select count(*) from ArrangeExperiment where ArrangeExperimentID=?", {id});
  }

  // Keys of the seeded arrangements.
  int A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0, A6 = 0, A7 = 0, A8 = 0, A9 = 0;

  void Seed()
  {
    Exec("insert into Staff (StaffID,StaffType,Username,Password,Name) values (1,2,'t1','','张老师'),"
         "(2,3,'t2','','李老师'),(3,1,'t3','','王实验员')");
    Exec("insert into Labs (LabID,LabType,Name,Address) values (1,1,'化学实验室一','东楼101'),"
         "(2,1,'化学实验室二','东楼102'),(3,2,'物理实验室','西楼201')");
    Exec("insert into Classes (ClassID,Name,Alias,StudentNumber,ClassTeacherID) values "
         "(1,'初一(1)班','',40,2),(2,'初一(2)班','',42,2),(3,'高一(1)班','',45,0)");
    Exec("insert into Experiment (ExperimentID,TypeID,Title) values (1,2,'氧气的制取'),(2,1,'水的电解'),"
         "(3,1,'燃烧的条件')");
    AddYear(2025, {2025, 9, 1}, {2026, 1, 23}, {2026, 2, 23}, {2026, 7, 10}, "8:00 9:00", "14:00", "8:00", "14:00");
    AddYear(2026, Term1Start(), Term1End(), Term2Start(), Term2End(), "8:00 9:00 10:00 11:00", "14:00 15:00",
            "8:00 9:00 10:00", "14:00 15:00 16:00");

    using namespace Fx;
    const QDate wed(2026, 9, 2), thu(2026, 9, 3);
    // Wednesday, session 1: two demonstrations and one group experiment.
    A1 = Arrange({wed, 1, 1, 2, Junior1, Electrolysis, 0, 1});
    A2 = Arrange({wed, 1, 1, 2, Junior2, Electrolysis, Lab1, 2});
    A3 = Arrange({wed, 1, 2, 2, Junior1, Oxygen, Lab1, 3});
    // Thursday: one group experiment in session 2, and in the afternoon's
    // session 5 a senior demonstration beside one still applied for.
    A4 = Arrange({thu, 2, 2, 2, Junior2, Oxygen, Lab2, 1});
    A5 = Arrange({thu, 5, 1, 3, Senior1, Burning, 0, 4});
    A6 = Arrange({thu, 5, 1, 2, Junior1, Burning, 0, 0});
    // The next week's Tuesday, and the Monday of week 1 before the term opens.
    A7 = Arrange({QDate(2026, 9, 8), 3, 2, 2, Junior1, Oxygen, Lab1, 1});
    A8 = Arrange({QDate(2026, 8, 31), 1, 1, 2, Junior2, Burning, 0, 1});
    // Identical to A4 in class, experiment, date, session and place, still
    // applied for: it appears nowhere, but A4's status cannot change.
    A9 = Arrange({thu, 2, 2, 2, Junior2, Oxygen, Lab2, 0});
  }
};

// The year calendar page over the fixture, shown large enough for a whole week.
class HomePageDbTest : public HomeDbTest {
protected:
  void TearDown() override
  {
    page.reset();
    HomeDbTest::TearDown();
  }

  void Open()
  {
    page = std::make_unique<TfrmHome>();
    page->resize(1100, 900);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }

  template <class T>
  T* Find(const char* name) const
  {
    T* widget = page->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTableView* Grid() const { return Find<QTableView>("sgAnnual"); }
  TWeekTabBar* Tabs() const { return Find<TWeekTabBar>("tcWeeks"); }
  QTableView* List() const { return Find<QTableView>("lvDetail"); }
  int ListRowCount() const { return List()->model()->rowCount(); }

  // The keys of the arrangements in the day list, top to bottom.
  QList<int> ListedKeys() const
  {
    QList<int> keys;
    for (int r = 0; r < ListRowCount(); ++r)
      keys << ArrangementList::Key(*List(), r);
    return keys;
  }

  std::unique_ptr<TfrmHome> page;
};
