#pragma once
// A fresh program folder with its log and an empty main database made in it,
// set as the program's main database for the pages a benchmark drives; and
// the start the page benchmarks share around it.
#include "BenchTimes.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "SharedState.h"
#include "TDBVeltrano.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QApplication>
#include <QDateTime>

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

// Pages are drawn off screen unless the run names a display platform (under
// Xvfb, QT_QPA_PLATFORM=xcb); it must be chosen before the application starts.
struct TBenchPlatform {
  TBenchPlatform()
  {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }
};

// A page benchmark's start: the application, the rounds asked for on the
// command line, the main database, and "today" fixed when one is given (put
// back when the run ends).
struct TBenchPageRun : TBenchPlatform {
  QApplication app;
  const int rounds;
  TBenchMainDatabase bench;
  TDBVeltrano& db = bench.db;

  TBenchPageRun(int& argc, char** argv, int fallbackRounds, int subjectID, int schoolTypeID,
                const QDateTime& today = {})
      : app(argc, argv), rounds(Rounds(argc, argv, fallbackRounds)), bench(subjectID, schoolTypeID)
  {
    if (today.isValid())
      Clock::SetFixed(today);
  }
  ~TBenchPageRun() { Clock::Reset(); }
  TBenchPageRun(const TBenchPageRun&) = delete;
  TBenchPageRun& operator=(const TBenchPageRun&) = delete;
};

// Seeding is the run's ground: without it there is nothing to measure.
inline bool SeedFailed(bool seeded)
{
  if (!seeded)
    std::fprintf(stderr, "seeding failed\n");
  return !seeded;
}
