// Searching the stock page by a pinyin keyword over 20,000 stock rows, typed
// one character at a time with search-on-type on, so each keystroke re-runs the
// page's search and reopens its first packet of rows. Reports the spread and
// the 99th percentile of the keystrokes (goal: under 20 ms at the 99th).
// The search alone (statement, first packet, grid model) is reported apart
// from the repaint that follows it. --without-index drops the stock's search
// index the page makes, as in a file before it; --trace prints every keystroke.
// Run: bench_stock_search [rounds] [--without-index] [--trace]
#include "BenchTimes.h"
#include "DatabaseSharedState.h"
#include "IMCode.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "TfrmAdminInstrumentInOut.h"

#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int StockRows = 20000;

// Pieces of instrument names; a row's name is three or four of them.
const QStringList Pieces = {"烧杯",   "试管",   "漏斗",   "量筒",   "酒精灯", "铁架台", "温度计", "天平",
                            "电流表", "电压表", "滑动",   "变阻器", "弹簧",   "测力计", "凸透镜", "光具座",
                            "显微镜", "载玻片", "培养皿", "锥形瓶", "蒸发皿", "坩埚",   "研钵",   "药匙",
                            "玻璃棒", "胶头",   "滴管",   "橡胶塞", "导管",   "水槽",   "集气瓶", "燃烧匙"};

bool Seed(TDBVeltrano& db)
{
  QRandomGenerator random(20261216);
  QStringList lines;
  lines.reserve(StockRows / 500 + 1);
  QStringList values;
  for (int i = 1; i <= StockRows; ++i) {
    QString name;
    for (int p = 0, n = 3 + int(random.bounded(2)); p < n; ++p)
      name += Pieces[int(random.bounded(Pieces.size()))];
    values << QStringLiteral("('%1',%2,'%3','%4',%5,'规格%6','个',1,1)")
                  .arg(GetPinyin(name, 4, 20))
                  .arg(2 + int(random.bounded(2)))
                  .arg(i, 5, 10, QLatin1Char('0'))
                  .arg(name)
                  .arg(1 + int(random.bounded(40)))
                  .arg(i);
    if (values.size() == 500 || i == StockRows) {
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

void Report(const char* what, const std::vector<double>& ms)
{
  std::printf("  %-34s %7.3f  %7.3f  %7.3f ms\n", what, Spread(ms).median, Percentile(ms, 0.99), Spread(ms).max);
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = Rounds(argc, argv, 20);
  const QStringList args = QCoreApplication::arguments();
  const bool withoutIndex = args.contains(QStringLiteral("--without-index"));
  const bool trace = args.contains(QStringLiteral("--trace"));

  TempProgramFolder folder;
  TestLog log(folder);
  TDBVeltrano db(folder.File("Database/Veltrano.db"), folder.Key());
  db.CreateTables();
  DataModule::MainDB = &db;
  DataModule::SubjectID = 2;
  DataModule::SchoolTypeID = 100;
  DataModule::SearchOnType = true;
  if (!Seed(db)) {
    std::fprintf(stderr, "seeding failed\n");
    return 1;
  }
  std::printf("stock rows: %lld\n", db.GetInt64("select count(*) from InstrumentInOut"));

  TfrmAdminInstrumentInOut page;
  page.resize(1200, 800);
  page.show();
  page.OpenData(false);
  if (withoutIndex) // as a file before the search index, for the comparison
    db.ExecSQL(QStringLiteral("drop index if exists IX_InstrumentInOut_Search;"));
  std::printf("search index: %s\n", withoutIndex ? "dropped" : "made by the page");
  QApplication::processEvents();

  // Keywords a teacher types: the initials of names in the stock, and one that finds nothing.
  const QStringList words = {"sgld", "jjdtjt", "dlbdyb", "thclj", "xwjzbp", "rsc", "qqqq"};
  // Wall time, and the CPU time of the process: on a machine busy with other
  // work the wall time waits for a core, the CPU time does not.
  std::vector<double> keystrokes, searches, keystrokesCpu, searchesCpu;
  for (int r = 0; r < rounds; ++r) {
    for (const QString& word : words) {
      page.txtSearch->clear();
      QApplication::processEvents();
      for (int n = 1; n <= word.size(); ++n) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = CpuMs();
        page.txtSearch->setText(word.left(n)); // the change runs the search
        searches.push_back(ElapsedMs(timer));
        searchesCpu.push_back(CpuMs() - cpu);
        QApplication::processEvents();
        keystrokes.push_back(ElapsedMs(timer));
        keystrokesCpu.push_back(CpuMs() - cpu);
        if (trace)
          std::printf("%-8s search %7.3f ms   with repaint %7.3f ms   rows %d\n", qPrintable(word.left(n)),
                      searches.back(), keystrokes.back(), page.DataSet().RecordCount());
      }
    }
  }
  std::printf("%zu keystrokes over %d rows           median      p99      max\n", keystrokes.size(), StockRows);
  Report("search and first packet, wall", searches);
  Report("search and first packet, CPU", searchesCpu);
  Report("with the repaint, wall", keystrokes);
  Report("with the repaint, CPU", keystrokesCpu);
  std::printf("goal: p99 under 20 ms with the repaint: %s (wall), %s (CPU)\n",
              Percentile(keystrokes, 0.99) < 20.0 ? "met" : "NOT met",
              Percentile(keystrokesCpu, 0.99) < 20.0 ? "met" : "NOT met");

  DataModule::MainDB = nullptr;
  return 0;
}
