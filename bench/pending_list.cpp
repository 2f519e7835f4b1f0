// Refreshing the progress list of a term holding 1,000, 10,000 and 100,000
// arrangements: the page's refresh (counts, the shown tab's rows and the
// repaint), a switch of the status tab, and the database reads apart.
// Run: bench_pending_list [rounds]
#include "ArrangementSeed.h"
#include "BenchTimes.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "SharedState.h"
#include "TPendingGrid.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "TfrmPending.h"

#include <QApplication>
#include <QTabBar>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void Report(const char* what, int rounds, const std::function<void()>& step)
{
  std::vector<double> ms;
  ms.reserve(size_t(rounds));
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    step();
    ms.push_back(ElapsedMs(timer));
  }
  const TSpread spread = Spread(ms);
  std::printf("  %-40s median %9.3f ms   min %9.3f ms   max %9.3f ms   (%d rounds, load %.2f)\n", what, spread.median,
              spread.min, spread.max, rounds, LoadAverage());
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = Rounds(argc, argv, 9);

  TempProgramFolder folder;
  TestLog log(folder);
  TDBVeltrano db(folder.File("Database/Veltrano.db"), folder.Key());
  db.CreateTables();
  DataModule::MainDB = &db;
  DataModule::SubjectID = 2;
  DataModule::SchoolTypeID = 2;
  Clock::SetFixed(QDateTime(QDate(2026, 11, 11), QTime(10, 0)));

  for (const int count : {1000, 10000, 100000}) {
    if (!SeedArrangements(db, count)) {
      std::fprintf(stderr, "seeding failed\n");
      return 1;
    }
    std::printf("%d arrangements in the term\n", count);

    TfrmPending page;
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    auto* tabs = page.findChild<QTabBar*>("tcStatus");
    Report("page: refresh (counts, shown tab, repaint)", rounds, [&] {
      page.Refresh();
      QApplication::processEvents();
    });
    int tab = 0;
    Report("page: switch of the status tab", rounds, [&] {
      tab = (tab + 1) % 5;
      tabs->setCurrentIndex(tab);
      QApplication::processEvents();
    });

    TPendingFilter filter;
    filter.From = QDate(2026, 9, 1);
    filter.To = QDate(2027, 1, 22);
    Report("database: counts of the five statuses", rounds, [&] { db.CountPendingStatuses(filter); });
    Report("database: rows of one status", rounds, [&] { db.LoadPendingRows(filter, 1); });
    Report("database: rows of every status, by name", rounds, [&] { db.LoadPendingLists(filter); });
  }

  DataModule::MainDB = nullptr;
  Clock::Reset();
  return 0;
}
