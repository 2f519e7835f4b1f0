// Refreshing the progress list of a term holding 1,000, 10,000 and 100,000
// arrangements: the page's refresh (counts, the shown tab's rows and the
// repaint), a switch of the status tab, and the database reads apart; beside
// them the floor of the refresh, a bare table view of the page's size reset
// to the shown tab's row count and repainted.
// Run: bench_pending_list [rounds]
#include "ArrangementSeed.h"
#include "BareTable.h"
#include "BenchDatabase.h"
#include "BenchTimes.h"
#include "TPendingGrid.h"
#include "TfrmPending.h"

#include <QApplication>
#include <QTabBar>
#include <cstdio>
#include <functional>
#include <vector>

int main(int argc, char** argv)
{
  TBenchPageRun run(argc, argv, 9, 2, 2, QDateTime(QDate(2026, 11, 11), QTime(10, 0)));
  TDBVeltrano& db = run.db;
  const int rounds = run.rounds;

  for (const int count : {1000, 10000, 100000}) {
    if (SeedFailed(SeedArrangements(db, count)))
      return 1;
    std::printf("%d arrangements in the term\n", count);

    TfrmPending page;
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    auto* tabs = page.findChild<QTabBar*>("tcStatus");
    ReportRounds("page: refresh (counts, shown tab, repaint)", rounds, [&] {
      page.Refresh();
      QApplication::processEvents();
    });
    TPendingFilter filter;
    filter.From = QDate(2026, 9, 1);
    filter.To = QDate(2027, 1, 22);
    {
      const int shown = int(db.CountPendingStatuses(filter)[size_t(tabs->currentIndex())]);
      TBareTable bare(0, 14, page.size());
      ReportRounds("floor: bare view of the tab's rows", rounds, [&] { bare.Show(shown); });
    }
    int tab = 0;
    ReportRounds("page: switch of the status tab", rounds, [&] {
      tab = (tab + 1) % 5;
      tabs->setCurrentIndex(tab);
      QApplication::processEvents();
    });

    ReportRounds("database: counts of the five statuses", rounds, [&] { db.CountPendingStatuses(filter); });
    ReportRounds("database: rows of one status", rounds, [&] { db.LoadPendingRows(filter, 1); });
    ReportRounds("database: rows of every status, by name", rounds, [&] { db.LoadPendingLists(filter); });
  }

  return 0;
}
