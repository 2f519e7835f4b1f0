// Time to create the three database files of a first start, in start-up order
// (web templates, standard catalogue, main data), each in a fresh temporary
// program folder with its own key. Run: bench_create_databases [rounds]
#include "BenchTimes.h"
#include "TDBMisc.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One creation's figures. Complete stays false until CreateTables has reported success or, where
// it returns nothing, has come back.
struct Result {
  double Milliseconds = 0;
  bool Complete = false;
  qint64 Rows = 0;
  qint64 Bytes = 0;
};

// Adds up the rows of every table named in sqlite_master except sqlite_sequence, SQLite's own
// bookkeeping. A failed listing gives a null result, which the loop's condition turns into a count
// of 0.
qint64 CountRows(TSqliteDataBase& db)
{
  qint64 rows = 0;
  auto tables = db.GetTable("select name from sqlite_master where type='table' and name<>'sqlite_sequence'");
  for (; tables && !tables->Eof(); tables->Next())
    rows += db.GetInt64("select count(*) from [" + tables->FieldAsString(0) + "]");
  return rows;
}

// Opens (creates) the file and fills it, as start-up does for a missing file.
template <typename TDB>
Result Create(const TempProgramFolder& folder, const QString& name, const QString& lockName)
{
  const QString fileName = folder.File("Database/" + name);
  Result result;
  QElapsedTimer timer;
  // Started before the database object exists, so opening the file under its key is timed along
  // with filling it.
  timer.start();
  {
    TDB db(fileName, folder.Key(), lockName, 1000);
    // The database classes differ in what CreateTables returns. The choice is made at compile
    // time, since assigning a void result would not compile.
    if constexpr (std::is_same_v<decltype(db.CreateTables()), bool>)
      result.Complete = db.CreateTables();
    else {
      db.CreateTables();
      result.Complete = true;
    }
    // Taken before the rows are counted, so the count's own queries stay out of the time.
    result.Milliseconds = ElapsedMs(timer);
    result.Rows = CountRows(db);
  }
  // The inner block has destroyed the database object by now, so the size is that of the file it
  // left behind.
  result.Bytes = QFileInfo(fileName).size();
  return result;
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  const int rounds = Rounds(argc, argv, 5);

  struct Row {
    const char* Name;
    std::vector<Result> Results;
  };
  // The order matters: the rounds below fill these by index, and the report finds the standard
  // catalogue at index 1.
  std::vector<Row> rows = {
      {"Misc.db (web templates)", {}}, {"Standard.db (catalogue)", {}}, {"Veltrano.db (main)", {}}};
  for (int round = 0; round < rounds; ++round) {
    // A new folder each round makes every round a creation; a kept one would have the later rounds
    // open files already filled.
    TempProgramFolder folder;
    TestLog log(folder);
    rows[0].Results.push_back(Create<TDBMisc>(folder, "Misc.db", "MutexMisc"));
    rows[1].Results.push_back(Create<TDBStandard>(folder, "Standard.db", "MutexStandard"));
    rows[2].Results.push_back(Create<TDBVeltrano>(folder, "Veltrano.db", "MutexVeltrano"));
  }

  // The standard file's share that is only assembling its statements.
  std::vector<double> building;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    QStringList statements, problems;
    TDBStandard::BuildDataList(statements, problems);
    building.push_back(ElapsedMs(timer));
  }
  const TSpread statementTexts = Spread(building);

  std::printf("Creating the database files, %d round(s), each in a fresh program folder with its own key\n", rounds);
  std::printf("%-26s %10s %10s %10s %8s %10s %s\n", "file", "min ms", "median ms", "max ms", "rows", "bytes", "");
  bool allComplete = true;
  for (Row& row : rows) {
    std::vector<double> ms;
    bool complete = true;
    for (const Result& r : row.Results) {
      ms.push_back(r.Milliseconds);
      complete = complete && r.Complete;
    }
    const TSpread spread = Spread(ms);
    // Rounds gives at least 1, so there is a last result. Rows and bytes come from that round
    // alone, the times from all of them.
    const Result& last = row.Results.back();
    std::printf("%-26s %10.1f %10.1f %10.1f %8lld %10lld %s\n", row.Name, spread.min, spread.median, spread.max,
                static_cast<long long>(last.Rows), static_cast<long long>(last.Bytes),
                complete ? "" : "(creation failed: catalogue data incomplete?)");
    allComplete = allComplete && complete;
    // Compares addresses, which works because the loop takes each row by reference; a copy would
    // never match.
    if (&row == &rows[1])
      std::printf("%-26s %10.1f %10.1f %10.1f\n", "  of which statement texts", statementTexts.min,
                  statementTexts.median, statementTexts.max);
  }
  return allComplete ? 0 : 1;
}
