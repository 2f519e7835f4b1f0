#pragma once
// Rows the web tests list: staff, classes, laboratories, experiments and
// arrangements in the week of Wednesday 2026-09-02, and a small physics
// catalogue with stock items.
#include "SQLite3Utils.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"

#include <QDate>
#include <gtest/gtest.h>

namespace web_seed {

// The fixed "today" of the web tests: a Wednesday.
inline const QDate Today{2026, 9, 2};
inline const QDate Sunday{2026, 8, 30};

inline double Day(const QDate& d) { return QDateToJulianDay(d); }

inline void Arrangement(TDBVeltrano& db, int id, const QDate& date, int session, int status, int experiment,
                        int classID, int lab, int teacher, int type = 1)
{
  ASSERT_TRUE(db.ExecSQL("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,"
                         "ClassID,ExperimentDate,Session,LabID,SubjectTeacherID,StatusID,ArrangeDate) "
                         "values(?,?,?,2,1,?,?,?,?,?,?,?)",
                         {id, type, experiment, classID, Day(date), session, lab, teacher, status, Day(date)}));
}

inline void MainRows(TDBVeltrano& db)
{
  ASSERT_TRUE(db.ExecSQLList({
      "insert into Staff(StaffID,StaffType,Username,Password,Name) values(1,2,'wang','x','王老师')",
      "insert into Staff(StaffID,StaffType,Username,Password,Name) values(2,2,'li','x','李<b>老师')",
      "insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(1,'初一(1)班','1',1)",
      "insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(2,'初一(2)班','2',2)",
      "insert into Labs(LabID,LabType,Name) values(1,1,' 物理实验室一 ')",
      "insert into Experiment(ExperimentID,TypeID,TermID,BookID,Title) values(1,1,1,1,'测量物体的长度')",
      "insert into Experiment(ExperimentID,TypeID,TermID,BookID,Title) values(2,2,1,1,'用天平测质量 & \"密度\"')",
  }));
}

// Wednesday: two rows (status 1 in the classroom, status 3 in lab 1) and an
// application (status 0) that is not shown; Monday one row whose experiment,
// class and teacher rows are gone; Saturday only an application.
inline void WeekRows(TDBVeltrano& db)
{
  MainRows(db);
  Arrangement(db, 11, Today, 2, 3, 2, 2, 1, 2, 2);
  Arrangement(db, 10, Today, 1, 1, 1, 1, 0, 1);
  Arrangement(db, 12, Today, 3, 0, 1, 1, 1, 1);
  Arrangement(db, 20, Sunday.addDays(1), 1, 2, 99, 99, 0, 99);
  Arrangement(db, 30, Sunday.addDays(6), 1, 0, 1, 1, 0, 1);
  // Outside the week.
  Arrangement(db, 40, Sunday.addDays(-1), 1, 1, 1, 1, 0, 1);
  Arrangement(db, 41, Sunday.addDays(7), 1, 1, 1, 1, 0, 1);
}

// Physics: category 1 "力学" with child 2 "测量"; category 3 "电学" with child 4
// "电表"; stock of both stages, and one item without a category.
inline void Catalogue(TDBStandard& standard, TDBVeltrano& db)
{
  ASSERT_TRUE(standard.ExecSQLList({
      "create table if not exists Instrument_Category_Physics (CategoryID INTEGER PRIMARY KEY, ParentID INTEGER, "
      "NO TEXT, Name TEXT)",
      "insert into Instrument_Category_Physics values(1,0,'01','力学')",
      "insert into Instrument_Category_Physics values(2,1,'0101','测量')",
      "insert into Instrument_Category_Physics values(3,0,'02','电学')",
      "insert into Instrument_Category_Physics values(4,3,'0201','电表')",
  }));
  ASSERT_TRUE(db.ExecSQLList({
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,QuantityMax) "
      "values(1,2,'10001','刻度尺','2','1 m','把',0,0)",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,QuantityMax) "
      "values(2,2,'10002','游标卡尺<i>','2','0-150 mm','把',5,5)",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,QuantityMax) "
      "values(3,3,'20001','电流表','4','J0407','只',2,4)",
      "insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,QuantityMax) "
      "values(4,2,'00001','未分类','0','','个',1,1)",
  }));
}

} // namespace web_seed
