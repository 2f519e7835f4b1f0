#pragma once
// The arrangement page over a small junior school: two school years, staff,
// a textbook with two experiments, two classes, a laboratory and four
// arrangements, with today fixed on 2026-09-10 and the pickers and dialogs of
// the page scripted.
#include "PagesFixture.h"

#include "RecordTableModel.h"
#include "TfrmAdminArrangeExperiment.h"
#include "VeltranoClass.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTableView>
#include <deque>

namespace ArrangeFx {
// Arrangements, latest first as the page lists them.
constexpr int Term2 = 102;    // 2027-03-02, group 0, status 4
constexpr int Demo = 101;     // 2026-09-11 lesson 3, group 7, status 2
constexpr int Oxygen = 100;   // 2026-09-11 lesson 2, group 7, status 1
constexpr int LastYear = 103; // 2026-03-05, group 0, status 0
} // namespace ArrangeFx

class ArrangePageTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    DataModule::SchoolTypeID = 2;
    DataModule::SubjectID = 2;
    DataModule::AdminStaffID = 0;
    Clock::SetFixed(QDateTime(QDate(2026, 9, 10), QTime(10, 0)));
    // Term 1 of 2026 has six lessons a day, its term 2 two.
    AddYear(*db, 2026, "2026-09-01", "2027-01-20", "2027-02-20", "2027-07-10",
            "08:00-08:45 08:55-09:40 10:00-10:45 10:55-11:40", "14:00-14:45 14:55-15:40", "08:00-08:45", "14:00-14:45");
    AddYear(*db, 2025, "2025-09-01", "2026-01-20", "2026-02-20", "2026-07-10", "08:00-08:45", "14:00-14:45",
            "08:00-08:45", "14:00-14:45");
    for (const auto& [id, keyword, type, name] : std::vector<std::tuple<int, const char*, int, const char*>>{
             {1, "ls", 1, "李四"}, {2, "admin", 1, "管理员"}, {3, "zls", 2, "张老师"}, {4, "wls", 2, "王老师"}})
      Exec("insert into Staff(StaffID,KeyWord,StaffType,Username,Password,Name) values(?,?,?,?,'x',?)",
           {id, keyword, type, keyword, name});
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher) values(1,2,2,'化学九年级上册','人教')");
    Exec("insert into Experiment(ExperimentID,KeyWord,TypeID,TermID,BookID,Title,Content) "
         "values(5,'yqdzq',2,5,1,'氧气的制取','加热高锰酸钾')");
    Exec(
        "insert into Experiment(ExperimentID,KeyWord,TypeID,TermID,BookID,Title) values(6,'rsdtj',1,0,1,'燃烧的条件')");
    Exec("insert into Classes(ClassID,KeyWord,NO,Name,Alias,StudentNumber,SubjectTeacherID) "
         "values(12,'csyb','901','初三(1)班','甲',40,3)");
    Exec("insert into Classes(ClassID,KeyWord,NO,Name,Alias,StudentNumber,SubjectTeacherID) "
         "values(13,'cseb','902','初三(2)班','乙',38,4)");
    Exec("insert into Labs(LabID,LabType,Name,Address) values(3,1,'化学实验室','二楼')");
    Arrange(ArrangeFx::Oxygen, 7, 5, 2, 5, 12, "2026-09-11", 2, 3, 3, 1);
    Arrange(ArrangeFx::Demo, 7, 6, 1, 0, 13, "2026-09-11", 3, 0, 4, 2);
    Arrange(ArrangeFx::Term2, 0, 5, 2, 6, 13, "2027-03-02", 1, 3, 3, 4);
    Arrange(ArrangeFx::LastYear, 0, 6, 1, 0, 12, "2026-03-05", 1, 0, 3, 0);

    DialogFactory().Select = [this](const TSelectRequest& request) {
      requests << request;
      if (picks.empty())
        return TSelectResult();
      TSelectResult result = picks.front();
      picks.pop_front();
      return result;
    };
    DialogFactory().Notice = [this](const QStringList& lines) { notices << lines; };
  }
  void TearDown() override
  {
    if (page && page->DataSet().Active()) {
      dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
      page->acDBadminCancel->trigger();
    }
    page.reset();
    DataModule::AdminStaffID = 0;
    PagesTest::TearDown();
  }

  void Arrange(int id, int group, int experiment, int type, int term, int classID, const char* date, int session,
               int lab, int teacher, int status)
  {
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,GroupID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "values(?,?,?,?,2,?,?,julianday(?),?,?,?,1,2,?,julianday('2026-09-01'))",
         {id, group, type, experiment, term, classID, date, session, lab, teacher, status});
  }
  void Open()
  {
    page = std::make_unique<TfrmAdminArrangeExperiment>();
    page->OpenData(false);
  }
  // The keys the page lists, in its order.
  QList<int> Keys() const
  {
    QList<int> keys;
    TCachedDataSet& data = page->DataSet();
    for (int r = 0; r < data.RecordCount(); ++r)
      keys << data.RowValue(r, data.FieldNo("ArrangeExperimentID")).toInt();
    return keys;
  }
  // Moves to the row only when it is not the current one, so an edit there stays open.
  void Select(int key, int column = 0)
  {
    if (page->CurrentKey() != key) {
      ASSERT_TRUE(page->DataSet().Locate("ArrangeExperimentID", key));
    }
    page->DBGrid->setCurrentIndex(page->Model()->index(page->DataSet().RecNo(), column));
  }
  void DoubleClick(int key, int column)
  {
    Select(key, column);
    page->DBGridDblClick();
  }
  qint64 Arrangements() { return db->GetInt64("select count(*) from ArrangeExperiment"); }

  std::unique_ptr<TfrmAdminArrangeExperiment> page;
  QList<TSelectRequest> requests;
  std::deque<TSelectResult> picks;
  QList<QStringList> notices;
};
