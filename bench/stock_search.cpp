// Searching the stock page by a pinyin keyword over 20,000 (or --rows N) stock
// rows, typed one character at a time with search-on-type on, so each
// keystroke re-runs the page's search and reopens its first packet of rows.
// The search alone (statement, first packet, grid model) is reported apart
// from the repaint that follows it, as the median and the 99th percentile of
// the keystrokes, both through the page's full-text index and through LIKE
// alone (the same page without the index's condition), the keystrokes of the
// first round (each text met for the first time) apart from the later ones,
// and the repaint of a bare table view over the same first packet as the
// floor.
// Goals at the 99th percentile with the repaint: within 1.3 times the bare
// view's reset and repaint at 20,000 and 100,000 rows, under 100 ms at
// 1,000,000. Then the page's memory: the heap it holds on its first packet,
// after 末页 (every row fetched) and after it closes, with the times of the
// open, 末页 and a search over every row; at most 80 MB after 末页 at 100,000.
// Run: bench_stock_search [rounds] [--rows N] [--trace]
#include "BenchDatabase.h"
#include "BenchTimes.h"
#include "DatabaseSharedState.h"
#include "IMCode.h"
#include "RecordTableModel.h"
#include "SharedState.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TfrmAdminInstrumentInOut.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

// Pieces of instrument names; a row's name is three or four of them.
const QStringList Pieces = {"烧杯",   "试管",   "漏斗",   "量筒",   "酒精灯", "铁架台", "温度计", "天平",
                            "电流表", "电压表", "滑动",   "变阻器", "弹簧",   "测力计", "凸透镜", "光具座",
                            "显微镜", "载玻片", "培养皿", "锥形瓶", "蒸发皿", "坩埚",   "研钵",   "药匙",
                            "玻璃棒", "胶头",   "滴管",   "橡胶塞", "导管",   "水槽",   "集气瓶", "燃烧匙"};

bool Seed(TDBVeltrano& db, int count)
{
  QRandomGenerator random(20261216);
  QStringList lines;
  lines.reserve(count / 500 + 1);
  QStringList values;
  for (int i = 1; i <= count; ++i) {
    QString name;
    for (int p = 0, n = 3 + int(random.bounded(2)); p < n; ++p)
      name += Pieces[int(random.bounded(Pieces.size()))];
    values << QStringLiteral("('%1',%2,'%3','%4',%5,'规格%6','个',1,1)")
                  .arg(GetPinyin(name, 4, 20))
                  .arg(2 + int(random.bounded(2)))
                  .arg(i, 6, 10, QLatin1Char('0'))
                  .arg(name)
                  .arg(1 + int(random.bounded(40)))
                  .arg(i);
    if (values.size() == 500 || i == count) {
      lines << QStringLiteral("insert into InstrumentInOut (KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,QuantityMin,"
                              "QuantityMax) values ") +
                   values.join(QLatin1Char(','));
      values.clear();
    }
  }
  return db.ExecSQLList(lines);
}

double Percentile(std::vector<double> ms, double p)
{
  if (ms.empty())
    return 0;
  std::sort(ms.begin(), ms.end());
  const size_t i = size_t(std::ceil(p * double(ms.size()))) - 1;
  return ms[std::min(i, ms.size() - 1)];
}

double CpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TKeystrokes {
  std::vector<double> search, repaint, total, searchCpu, repaintCpu, totalCpu;
};

void Report(const char* what, const std::vector<double>& ms)
{
  std::printf("  %-36s %8.3f %8.3f %8.3f ms\n", what, Spread(ms).median, Percentile(ms, 0.99), Spread(ms).max);
}

void Report(const char* title, const TKeystrokes& k)
{
  std::printf(" %s\n", title);
  Report("search and first packet", k.search);
  Report("search and first packet, CPU", k.searchCpu);
  Report("repaint", k.repaint);
  Report("repaint, CPU", k.repaintCpu);
  Report("keystroke with the repaint", k.total);
  Report("keystroke with the repaint, CPU", k.totalCpu);
}

// Keywords a teacher types: the initials of names in the stock, and one that finds nothing.
const QStringList Words = {"sgld", "jjdtjt", "dlbdyb", "thclj", "xwjzbp", "rsc", "qqqq"};

TKeystrokes Type(TfrmDBAdmin& page, int rounds, bool trace)
{
  TKeystrokes k;
  for (int r = 0; r < rounds; ++r) {
    for (const QString& word : Words) {
      page.txtSearch->clear();
      QApplication::processEvents();
      for (int n = 1; n <= word.size(); ++n) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = CpuMs();
        page.txtSearch->setText(word.left(n)); // the change runs the search
        const double searched = ElapsedMs(timer);
        const double searchedCpu = CpuMs() - cpu;
        QApplication::processEvents(); // the repaint
        const double total = ElapsedMs(timer);
        const double totalCpu = CpuMs() - cpu;
        k.search.push_back(searched);
        k.repaint.push_back(total - searched);
        k.total.push_back(total);
        k.searchCpu.push_back(searchedCpu);
        k.repaintCpu.push_back(totalCpu - searchedCpu);
        k.totalCpu.push_back(totalCpu);
        if (trace)
          std::printf("%-10s %-8s search %7.3f ms   with repaint %7.3f ms   rows %d\n",
                      page.Descriptor().SearchIndexCondition ? "indexed" : "like", qPrintable(word.left(n)), searched,
                      total, page.DataSet().RecordCount());
      }
    }
  }
  return k;
}

// A bare table model over fixed texts that can be reset as the page's model
// is on every search.
class BareModel : public QAbstractTableModel {
public:
  explicit BareModel(std::vector<QStringList> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override
  {
    return parent.isValid() || rows_.empty() ? 0 : int(rows_[0].size());
  }
  QVariant data(const QModelIndex& index, int role) const override
  {
    return role == Qt::DisplayRole ? QVariant(rows_[size_t(index.row())][index.column()]) : QVariant();
  }
  void Reset()
  {
    beginResetModel();
    endResetModel();
  }

private:
  std::vector<QStringList> rows_;
};

struct TRepaints {
  std::vector<double> afterReset, viewport;
};

// The floor: a bare table view over the same first packet, reset and
// repainted as the page's grid is after a search, and its viewport alone.
TRepaints BareRepaints(TfrmDBAdmin& page, int count)
{
  std::vector<QStringList> rows;
  for (int r = 0; r < page.Model()->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < page.Model()->columnCount(); ++c)
      row << page.Model()->index(r, c).data().toString();
    rows.push_back(row);
  }
  BareModel model(std::move(rows));
  QTableView view;
  view.setModel(&model);
  // The same cells on show: the grid's row height and column widths.
  view.verticalHeader()->setDefaultSectionSize(page.DBGrid->verticalHeader()->defaultSectionSize());
  for (int c = 0; c < model.columnCount(); ++c)
    view.setColumnWidth(c, page.DBGrid->columnWidth(c));
  view.resize(page.DBGrid->size());
  view.show();
  QApplication::processEvents();
  TRepaints ms;
  for (int i = 0; i < count; ++i) {
    model.Reset();
    QElapsedTimer timer;
    timer.start();
    QApplication::processEvents();
    ms.afterReset.push_back(ElapsedMs(timer));
    timer.restart();
    view.viewport()->repaint();
    ms.viewport.push_back(ElapsedMs(timer));
  }
  return ms;
}

// The page's grid viewport alone, repainted as the floor's is.
std::vector<double> GridRepaints(TfrmDBAdmin& page, int count)
{
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    QElapsedTimer timer;
    timer.start();
    page.DBGrid->viewport()->repaint();
    ms.push_back(ElapsedMs(timer));
  }
  return ms;
}

} // namespace

int main(int argc, char** argv)
{
  TBenchPageRun run(argc, argv, 20, 2, 100);
  const int rounds = run.rounds;
  const QStringList args = QCoreApplication::arguments();
  const bool trace = args.contains(QStringLiteral("--trace"));
  const int rowsAt = int(args.indexOf(QStringLiteral("--rows")));
  const int stockRows = rowsAt > 0 && rowsAt + 1 < args.size() ? args[rowsAt + 1].toInt() : 20000;

  TDBVeltrano& db = run.db;
  DataModule::SearchOnType = true;
  if (SeedFailed(Seed(db, stockRows)))
    return 1;
  std::printf("stock rows: %lld   load average: %s\n", db.GetInt64("select count(*) from InstrumentInOut"),
              qPrintable(LoadAverage()));

  TfrmAdminInstrumentInOut indexed;
  TPageDescriptor likeOnly = TfrmAdminInstrumentInOut::MakeDescriptor();
  likeOnly.SearchIndexCondition = nullptr;
  likeOnly.ShowDetail = nullptr;
  TfrmDBAdmin plain(likeOnly);
  for (TfrmDBAdmin* page : {static_cast<TfrmDBAdmin*>(&indexed), &plain}) {
    page->resize(1200, 800);
    page->show();
    page->OpenData(false);
  }
  QApplication::processEvents();

  // The two pages take turns by round, so both meet the same load.
  TKeystrokes withIndex, withLike;
  // The first round meets every text for the first time (its index match,
  // its rows read from the file); the later ones type what was typed before.
  std::vector<double> firstRound, laterRounds;
  for (int r = 0; r < rounds; ++r) {
    const TKeystrokes a = Type(indexed, 1, trace), b = Type(plain, 1, trace);
    std::vector<double>& round = r == 0 ? firstRound : laterRounds;
    round.insert(round.end(), a.total.begin(), a.total.end());
    for (auto [to, from] : {std::pair{&withIndex, &a}, std::pair{&withLike, &b}}) {
      to->search.insert(to->search.end(), from->search.begin(), from->search.end());
      to->repaint.insert(to->repaint.end(), from->repaint.begin(), from->repaint.end());
      to->total.insert(to->total.end(), from->total.begin(), from->total.end());
      to->searchCpu.insert(to->searchCpu.end(), from->searchCpu.begin(), from->searchCpu.end());
      to->repaintCpu.insert(to->repaintCpu.end(), from->repaintCpu.begin(), from->repaintCpu.end());
      to->totalCpu.insert(to->totalCpu.end(), from->totalCpu.begin(), from->totalCpu.end());
    }
  }
  indexed.txtSearch->setText(QStringLiteral("s"));
  QApplication::processEvents();
  const TRepaints bare = BareRepaints(indexed, 100);
  const std::vector<double> grid = GridRepaints(indexed, 100);

  const double floorP99 = Percentile(bare.afterReset, 0.99);
  const double goal = stockRows >= 1000000 ? 100.0 : 1.3 * floorP99;
  std::printf("%zu keystrokes a page over %d rows        median      p99      max\n", withIndex.total.size(),
              stockRows);
  Report("through the full-text index", withIndex);
  Report("through LIKE alone", withLike);
  std::printf(" through the full-text index, keystroke with the repaint\n");
  Report("the first round", firstRound);
  Report("the later rounds", laterRounds);
  std::printf(" floor\n");
  Report("bare table view, reset and repaint", bare.afterReset);
  Report("bare table view, viewport repaint", bare.viewport);
  Report("page's grid, viewport repaint", grid);
  // On a machine busy with other work the wall time waits for a core, the CPU time does not.
  std::printf("goal: p99 with the repaint under %.1f ms (%s): %.1f ms %s (wall), %.1f ms %s (CPU)   load average "
              "now: %s\n",
              goal, stockRows >= 1000000 ? "fixed" : "1.3 x the bare view's p99", Percentile(withIndex.total, 0.99),
              Percentile(withIndex.total, 0.99) < goal ? "met" : "NOT met", Percentile(withIndex.totalCpu, 0.99),
              Percentile(withIndex.totalCpu, 0.99) < goal ? "met" : "NOT met", qPrintable(LoadAverage()));

  // The page's memory over every row. The heap is counted with the page
  // closed, so what the rows take is all that differs.
  plain.close();
  indexed.txtSearch->clear();
  QApplication::processEvents();
  indexed.DataSet().Close();
  malloc_trim(0);
  const auto heap = [] {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0); };
  const double closed = heap();
  QElapsedTimer timer;
  timer.start();
  indexed.OpenData(false);
  QApplication::processEvents();
  const double openMs = ElapsedMs(timer);
  const double firstPacket = heap();
  timer.restart();
  indexed.NavAction(TfrmDBAdmin::nbLast)->trigger();
  QApplication::processEvents();
  const double lastMs = ElapsedMs(timer);
  const double afterLast = heap();
  const int lastRows = indexed.DataSet().RecordCount();
  timer.restart();
  indexed.txtSearch->setText(QStringLiteral("s"));
  QApplication::processEvents();
  const double searchMs = ElapsedMs(timer);
  indexed.txtSearch->clear();
  QApplication::processEvents();
  indexed.DataSet().Close();
  malloc_trim(0);
  const double reclosed = heap();
  std::printf("page memory over %d rows (load %s)\n", stockRows, qPrintable(LoadAverage()));
  std::printf("  open + first packet shown %9.3f ms   heap %7.1f MB over the closed page\n", openMs,
              firstPacket - closed);
  std::printf("  末页 (%d rows)          %9.3f ms   heap %7.1f MB over the closed page (%.0f bytes a row)   goal "
              "<= 80 MB at 100,000: %s\n",
              lastRows, lastMs, afterLast - closed, (afterLast - closed) * 1024.0 * 1024.0 / stockRows,
              (afterLast - closed) * 100000.0 / stockRows <= 80.0 ? "met" : "NOT met");
  std::printf("  search \"s\" after 末页      %9.3f ms\n", searchMs);
  std::printf("  closed again: heap %7.1f MB over the first close\n", reclosed - closed);

  return 0;
}
