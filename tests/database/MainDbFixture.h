#pragma once
// A fresh main database in a temporary program folder, with the log, the
// dialog service and the clock of the test, and a small standard database that
// holds only the catalogue tables the record texts read.
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "SQLite3Utils.h"
#include "ScopedTimeZone.h"
#include "ScriptedDialogService.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

inline double J(int y, int m, int d) { return QDateToJulianDay(QDate(y, m, d)); }

// One school year, its term dates written as the school-year page writes them,
// with each term's morning and afternoon lesson times.
inline void AddYear(TDBVeltrano& db, int year, const char* t1s, const char* t1e, const char* t2s, const char* t2e,
                    const char* am1 = "", const char* pm1 = "", const char* am2 = "", const char* pm2 = "")
{
  ASSERT_TRUE(db.ExecSQL(
      "insert into Annual(SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,Term1AM,Term1PM,"
      "Term2AM,Term2PM) values(?,julianday(?),julianday(?),julianday(?),julianday(?),?,?,?,?)",
      {year, t1s, t1e, t2s, t2e, am1, pm1, am2, pm2}));
}

// Runs a check under several zones: nothing here may depend on the machine's.
template <typename F>
inline void InZones(F check)
{
  ScopedTimeZone zone("UTC");
  for (const char* name : {"UTC", "America/Los_Angeles", "Asia/Shanghai", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(name);
    zone.Set(name);
    check();
  }
}

class MainDbTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = std::make_unique<TDBVeltrano>(folder.File("Database/Veltrano.db"), folder.Key());
    db->CreateTables();
    DataModule::MainDB = db.get();
    savedSubject = DataModule::SubjectID;
    savedSchoolType = DataModule::SchoolTypeID;
  }
  void TearDown() override
  {
    Clock::Reset();
    DataModule::SubjectID = savedSubject;
    DataModule::SchoolTypeID = savedSchoolType;
    DataModule::MainDB = nullptr;
    DataModule::StandardDB = nullptr;
    standard.reset();
    db.reset();
  }

  // The catalogue tables of one subject with just the columns the texts read.
  void MakeStandard(const QString& subject = QStringLiteral("Chemistry"))
  {
    standard = std::make_unique<TDBStandard>(folder.File("Database/Standard.db"), folder.Key(), "MutexStandard", 1000);
    ASSERT_TRUE(standard->ExecSQLList({
        "create table Instrument_Category_" + subject +
            " (CategoryID INTEGER PRIMARY KEY, ParentID INTEGER, NO TEXT, Name TEXT)",
        "create table Instrument_" + subject + " (InstrumentID INTEGER PRIMARY KEY, Name TEXT, Spec TEXT)",
        "create table Experiment_" + subject +
            " (ExperimentID INTEGER PRIMARY KEY, TypeID INTEGER, TermID INTEGER, BookID INTEGER, TopicID INTEGER, "
            "Title TEXT, Content TEXT, Instrument TEXT, Chemical TEXT)",
        "create table Book (BookID INTEGER PRIMARY KEY, Name TEXT)",
        "create table Topic (TopicID INTEGER PRIMARY KEY, BookID INTEGER, Name TEXT)",
    }));
    DataModule::StandardDB = standard.get();
  }

  void Exec(TSqliteDataBase& target, const QString& sql, const QVariantList& values = {})
  {
    ASSERT_TRUE(target.ExecSQL(sql, values)) << sql.toStdString();
  }
  void Exec(const QString& sql, const QVariantList& values = {}) { Exec(*db, sql, values); }

  QStringList LogLines() const { return folder.LogLines(); }

  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TestLog log{folder};
  std::unique_ptr<TDBVeltrano> db;
  std::unique_ptr<TDBStandard> standard;
  int savedSubject = 0;
  int savedSchoolType = 0;
};
