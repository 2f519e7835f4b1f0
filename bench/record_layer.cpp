// The record layer over a stock table of 100,000 rows: opening a page's
// dataset and showing its first packet in a grid, fetching every row,
// applying 1,000 modified rows in one transaction, and the memory a cached
// row takes.
// Run: bench_record_layer [rounds]
#include "BenchTimes.h"
#include "RecordTableModel.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TCachedDataSet.h"
#include "TDBVeltrano.h"
#include "TDataSetProvider.h"
#include "TSQLite3Query.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {

constexpr int StockRows = 100000;
constexpr int ModifiedRows = 1000;

double CpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TMeasured {
  TSpread wall;
  double cpuMedian = 0;
};

TMeasured Measure(int rounds, const std::function<void()>& prepare, const std::function<void()>& step)
{
  std::vector<double> ms, cpu;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = CpuMs();
    step();
    cpu.push_back(CpuMs() - cpuStart);
    ms.push_back(ElapsedMs(timer));
  }
  return {Spread(ms), Spread(cpu).median};
}

// On a machine busy with other work the wall time waits for a core, the
// processor time does not: both stand beside the load.
void Report(const char* what, const TMeasured& m, double goal, int rounds)
{
  const TSpread& s = m.wall;
  std::printf("%-46s median %9.3f ms (CPU %8.3f)   min %9.3f ms   max %9.3f ms   goal < %6.0f ms  %s  (%d rounds, "
              "load %s)\n",
              what, s.median, m.cpuMedian, s.min, s.max, goal, s.median < goal ? "met" : "MISSED", rounds,
              qPrintable(LoadAverage()));
}

bool Seed(TDBVeltrano& db)
{
  TSQLite3DB& c = *db.Connection();
  c.BeginTransaction();
  for (int i = 1; i <= StockRows; ++i)
    c.ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,ExecutionStandardCode,Remark,"
              "ClassificationCode,QuantityCurrent,Quantity,QuantityMin,QuantityMax,QuantityAlarm,Location) "
              "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
              {QString("yq%1").arg(i), 2 + i % 2, QString("J%1").arg(i, 6, 10, QChar('0')),
               QString("仪器名称%1").arg(i), i % 300 + 1, QString("规格功能说明第%1号").arg(i), QString("台"),
               QString("JY%1").arg(i % 97), QString("备注%1").arg(i), QString("F%1").arg(i % 53), double(i % 40),
               double(i % 50), i % 5, i % 60 + 5, 2.0, QString("柜%1").arg(i % 30)});
  c.Commit();
  return db.GetInt64("select count(*) from InstrumentInOut") == StockRows;
}

// The stock page's column definitions.
void StockFieldDef(const TSQLite3Column& column, TFieldDef& def)
{
  if (def.DataType == ftLargeint && column.Unique)
    def.DataType = ftInteger;
  const QString n = column.Name;
  if (n == "Name" || n == "Unit" || n == "ExecutionStandardCode" || n == "ClassificationCode")
    def.Size = 50;
  else if (n == "Spec" || n == "Remark")
    def.Size = 255;
  else if (n == "CategoryID")
    def.DataType = ftInteger;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = Rounds(argc, argv, 10);

  TempProgramFolder folder;
  TestLog log(folder);
  TDBVeltrano db(folder.File("Database/Veltrano.db"), folder.Key());
  db.CreateTables();
  if (!Seed(db)) {
    std::fprintf(stderr, "seeding failed\n");
    return 1;
  }
  std::printf("stock rows: %d\n", StockRows);

  TSQLite3Query query;
  query.SetDatabase(db.Connection());
  query.OnInitFieldDef = StockFieldDef;
  query.SetSelectSQL("select * from InstrumentInOut order by GradeID,NO,KeyWord;");
  TDataSetProvider provider(&query);
  TCachedDataSet cds;
  cds.SetProvider(&provider);
  RecordTableModel model(&cds);
  model.SetColumnList({"InstrumentInOutID\t4\tID\tT", "GradeID\t10\t年级\tT", "NO\t10\t编号\tF", "Name\t20\t名称\tF",
                       "CategoryID\t4\t类别\tT", "Spec\t42\t规格功能\tF", "QuantityMin\t4\t最小数量\tF",
                       "QuantityMax\t4\t最大数量\tF", "Unit\t4\t单位\tF", "QuantityCurrent\t4\t当前数量\tF",
                       "Quantity\t4\t库存数量\tF", "QuantityAlarm\t4\t警戒数量\tF", "Location\t12\t存放位置\tF",
                       "Remark\t30\t备注\tF", "ExecutionStandardCode\t12\t执行标准代号\tF",
                       "ClassificationCode\t12\t分类与代码\tF", "KeyWord\t8\t关键词\tF", "Protected\t4\t修订\tF"});
  model.SetEditorList({"Protected;CheckBox;1;0"});
  QTableView view;
  view.setModel(&model);
  view.resize(1200, 700);
  view.show();
  QApplication::processEvents();

  auto closeFirst = [&] { cds.Close(); };
  auto openAndShow = [&] {
    cds.Open();
    view.viewport()->repaint();
  };
  // Without an index on its order columns SQLite sorts the whole table before
  // the first row; the second figure shows the layer with that sort taken away.
  Report("open + show first packet (page order, no index)", Measure(rounds, closeFirst, openAndShow), 20, rounds);
  db.ExecSQL("create index BenchStockOrder on InstrumentInOut(GradeID,NO,KeyWord)");
  cds.Close();
  query.SetSelectSQL(query.SelectSQL()); // prepared anew with the index
  Report("open + show first packet (page order, indexed)", Measure(rounds, closeFirst, openAndShow), 20, rounds);

  const int fetchRounds = std::max(1, rounds / 2);
  Report("fetch all rows into the grid's model",
         Measure(
             fetchRounds, [&] { cds.Reopen(); }, [&] { cds.FetchAll(); }),
         1000, fetchRounds);

  int value = 0;
  // Each round changes the same 1,000 rows, spread over the stock, to new
  // values (a remark too when withRemark), and applies them.
  const auto applyRounds = [&](bool withRemark) {
    return Measure(
        fetchRounds,
        [&] {
          ++value;
          cds.First();
          for (int i = 0; i < ModifiedRows; ++i) {
            cds.SetRecNo(i * (StockRows / ModifiedRows));
            cds.Edit();
            cds.SetValue("Quantity", double(1000 + value));
            if (withRemark)
              cds.SetValue("Remark", QString("盘点%1").arg(value));
          }
          cds.Post();
        },
        [&] {
          if (cds.ApplyUpdates() != 0)
            std::fprintf(stderr, "changes were rejected\n");
        });
  };
  Report("apply 1,000 modified rows (one transaction)", applyRounds(true), 200, fetchRounds);
  if (db.GetInt64("select count(*) from InstrumentInOut where Quantity=?", {double(1000 + value)}) != ModifiedRows)
    std::fprintf(stderr, "the applied rows are not in the database\n");
  // The same apply with only a quantity changed: no searched column, so the
  // search indexes are not touched; the difference is their upkeep.
  Report("apply 1,000 modified quantities (no searched column)", applyRounds(false), 200, fetchRounds);

  cds.Close();
  malloc_trim(0);
  const size_t before = HeapInUse();
  cds.Open();
  cds.FetchAll();
  const size_t after = HeapInUse();
  std::printf("memory per cached row: %.0f bytes (%d rows, %d fields, %.1f MB in all)\n",
              double(after - before) / cds.RecordCount(), cds.RecordCount(), cds.FieldCount(),
              double(after - before) / (1024.0 * 1024.0));
  return 0;
}
