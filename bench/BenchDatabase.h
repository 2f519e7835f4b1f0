#pragma once
// A fresh program folder with its log and an empty main database made in it,
// set as the program's main database for the pages a benchmark drives.
#include "DatabaseSharedState.h"
#include "SharedState.h"
#include "TDBVeltrano.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

struct TBenchMainDatabase {
  TempProgramFolder folder;
  TestLog log{folder};
  TDBVeltrano db{folder.File("Database/Veltrano.db"), folder.Key()};

  TBenchMainDatabase(int subjectID, int schoolTypeID)
  {
    db.CreateTables();
    DataModule::MainDB = &db;
    DataModule::SubjectID = subjectID;
    DataModule::SchoolTypeID = schoolTypeID;
  }
  ~TBenchMainDatabase() { DataModule::MainDB = nullptr; }
  TBenchMainDatabase(const TBenchMainDatabase&) = delete;
  TBenchMainDatabase& operator=(const TBenchMainDatabase&) = delete;
};
