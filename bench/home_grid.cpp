// Rebuilding the year calendar's grid for a term holding 5,000 and then
// 100,000 arrangements: the load of the year with today's week, a switch of
// the shown week, the search button's reload with a filter, and the page's
// whole rebuild; with the plan of the week's count. Beside the rebuild its
// floor: a bare table view of the page's size with the grid's cells, reset
// and repainted.
// Run: bench_home_grid [rounds]
#include "ArrangementSeed.h"
#include "BareTable.h"
#include "BenchDatabase.h"
#include "BenchTimes.h"
#include "Clock.h"
#include "HomeGridModel.h"
#include "SQLite3Utils.h"
#include "TAnnualGrid.h"
#include "TDBVeltrano.h"
#include "TWeekTabBar.h"
#include "TfrmHome.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Arrangements = 5000;

// Fills the tables for the 5,000 case. These are plain inserts with fixed ids, meant for the empty
// tables of a fresh database, so this runs once and before SeedArrangements.
bool Seed(TDBVeltrano& db)
{
  const QDate termStart(2026, 9, 1), termEnd(2027, 1, 22);
  QStringList lines;
  lines << QStringLiteral("insert into Staff (StaffID,StaffType,Username,Password,Name) values (1,2,'t','','张老师')");
  lines << QStringLiteral("insert into Labs (LabID,LabType,Name) values (1,1,'实验室一'),(2,1,'实验室二')");
  for (int c = 1; c <= 30; ++c)
    lines << QStringLiteral("insert into Classes (ClassID,Name,Alias,ClassTeacherID) values (%1,'%1班','',1)").arg(c);
  for (int e = 1; e <= 60; ++e)
    lines << QStringLiteral("insert into Experiment (ExperimentID,TypeID,Title) values (%1,%2,'实验%1')")
                 .arg(e)
                 .arg(e % 2 + 1);
  // Dates are stored as Julian day numbers; one decimal keeps a half-day fraction such as the .5
  // in the bounds of the plan query below.
  lines << QStringLiteral(
               "insert into Annual (SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,Term1AM,"
               "Term1PM,Term2AM,Term2PM) values (2026,%1,%2,%3,%4,'8:00 9:00 10:00 11:00','14:00 15:00 16:00',"
               "'8:00 9:00 10:00 11:00','14:00 15:00 16:00')")
               .arg(QDateToJulianDay(termStart), 0, 'f', 1)
               .arg(QDateToJulianDay(termEnd), 0, 'f', 1)
               .arg(QDateToJulianDay(QDate(2027, 2, 21)), 0, 'f', 1)
               .arg(QDateToJulianDay(QDate(2027, 7, 9)), 0, 'f', 1);
  // A fixed seed, so each run measures the same arrangements.
  QRandomGenerator random(20260902);
  // Both end days count: 143 days lie between them, which makes 144, and bounded(144) yields
  // offsets 0 to 143, the last being the term's end.
  const int days = int(termStart.daysTo(termEnd)) + 1;
  for (int i = 0; i < Arrangements; ++i) {
    const QDate date = termStart.addDays(random.bounded(days));
    // The upper limit of bounded is excluded: experiments run from 1 to 60 and classes from 1 to
    // 30, matching the rows inserted above, sessions from 1 to 7 and statuses from 0 to 4. LabID
    // runs from 0 to 2, where 0 matches neither laboratory.
    lines << QStringLiteral("insert into ArrangeExperiment (TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,"
                            "Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) values "
                            "(%1,%2,2,1,%3,%4,%5,%6,1,1,1,%7,%8)")
                 .arg(random.bounded(1, 3))
                 .arg(random.bounded(1, 61))
                 .arg(random.bounded(1, 31))
                 .arg(QDateToJulianDay(date), 0, 'f', 1)
                 .arg(random.bounded(1, 8))
                 .arg(random.bounded(0, 3))
                 .arg(random.bounded(0, 5))
                 .arg(QDateToJulianDay(termStart), 0, 'f', 1);
  }
  return db.ExecSQLList(lines);
}

// Measures whatever arrangements the database holds at the call. The grid, the page and the bare
// view are made anew each time, so the second call takes over no widget state from the first.
void RunAll(TDBVeltrano& db, int rounds)
{
  std::printf("arrangements in the term: %lld (load %s)\n", db.GetInt64("select count(*) from ArrangeExperiment"),
              qPrintable(LoadAverage()));
  // The week's count must walk the date index, not the table.
  if (auto plan = db.GetTable("explain query plan select a.ExperimentDate,a.Session,a.TypeID,count(*) from "
                              "ArrangeExperiment as a where a.StatusID>0 and a.ExperimentDate>=? and "
                              "a.ExperimentDate<? group by a.ExperimentDate,a.StatusID,a.Session,a.TypeID",
                              {2461300.5, 2461307.5}))
    for (plan->MoveFirst(); !plan->Eof(); plan->Next())
      std::printf("  plan: %s\n", qPrintable(plan->FieldAsString(plan->ColumnCount() - 1)));

  // The grid keeps pointers to the model and the tab bar, so both are declared before it and
  // outlive it.
  HomeGridModel model;
  TWeekTabBar tabs;
  TAnnualGrid grid(&model, &tabs);
  // Tab indexes start at 0 and weeks at 1, so the first tab shows week 1.
  QObject::connect(&tabs, &TWeekTabBar::CurrentChanged, [&](int index) { grid.ShowWeek(index + 1); });

  ReportRounds("load year + show today's week", rounds, [&] { grid.Load(2026, 0, 0, 0, -1, Clock::Today()); });
  ReportRounds("load with grade, type and place filters", rounds, [&] { grid.Load(2026, 1, 2, 2, 1, Clock::Today()); });
  int week = 0;
  // Loaded again outside the timing, so that the week switch is not measured on the filtered grid
  // the previous rounds left.
  grid.Load(2026, 1, 0, 0, -1, Clock::Today());
  ReportRounds("show another week", rounds, [&] {
    // Steps through 1 to WeekCount and wraps: with 21 weeks, 20 leads to 21 and 21 to 1. The count
    // must not be 0, so a load has to come first.
    week = week % grid.WeekCount() + 1;
    grid.ShowWeek(week);
  });

  TfrmHome page;
  page.resize(1100, 900);
  page.show();
  // Lets the first showing and painting finish here, so the first timed round does not pay for
  // them.
  QApplication::processEvents();
  ReportRounds("page: search button (grid reload)", rounds, [&] {
    page.btnSearchClick();
    // Handles the pending repaint inside the timed step; without it only the reload's own work
    // would be counted.
    QApplication::processEvents();
  });
  ReportRounds("page: whole rebuild (lists, grid, day list)", rounds, [&] {
    page.Reload();
    QApplication::processEvents();
  });
  TBareTable bare(0, 8, page.size());
  ReportRounds("floor: bare view of the grid's cells", rounds, [&] { bare.Show(grid.SessionCount() + 1); });
}

} // namespace

int main(int argc, char** argv)
{
  // Comes first because it creates the application and sets the main database the page works on.
  // The fixed day, 2026-11-11, falls inside the seeded term, so today's week is one that has
  // arrangements.
  TBenchPageRun run(argc, argv, 50, 2, 100, QDateTime(QDate(2026, 11, 11), QTime(10, 0)));
  if (SeedFailed(Seed(run.db)))
    return 1;
  RunAll(run.db, run.rounds);
  // Deletes the arrangements before inserting its own, so the second pass holds 100,000 and not
  // 105,000.
  if (SeedFailed(SeedArrangements(run.db, 100000)))
    return 1;
  RunAll(run.db, run.rounds);
  return 0;
}
