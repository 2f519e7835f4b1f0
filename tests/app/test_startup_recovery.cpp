// A program killed in the middle of a write, or a file held by another writer
// for a moment: the next start rolls the cut-off write back and opens the
// school's data as it was; a write waits for the other writer instead of
// failing.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "ChildProcess.h"
#include "TDBVeltrano.h"
#include "TTerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace startup_test;

namespace {

const char* RecoveryFolderEnv = "VELTRANO_TEST_RECOVERY_FOLDER";
const char* RecoveryModeEnv = "VELTRANO_TEST_RECOVERY_MODE";

// A web application for the class, date and lesson given.
TArrangementRow WebApplication(int session)
{
  TArrangementRow row;
  row.ExperimentID = 1;
  row.ClassID = 1;
  row.ExperimentDate = QDate(2026, 9, 7);
  row.Session = session;
  row.ProposerID = 1;
  row.StatusID = 0;
  row.ArrangeDate = QDate(2026, 9, 2);
  return row;
}

QStringList LabNames(TSqliteDataBase& db)
{
  QStringList names;
  auto rows = db.GetTable(QStringLiteral("select Name from Labs order by LabID"));
  if (rows)
    for (rows->MoveFirst(); !rows->Eof(); rows->Next())
      names << rows->FieldAsString(0);
  return names;
}

QList<int> Sessions(TSqliteDataBase& db)
{
  QList<int> sessions;
  auto rows = db.GetTable(QStringLiteral("select Session from ArrangeExperiment order by ArrangeExperimentID"));
  if (rows)
    for (rows->MoveFirst(); !rows->Eof(); rows->Next())
      sessions << rows->FieldAsInteger(0);
  return sessions;
}

} // namespace

// Not a test of its own: a write on the main database of the folder that is
// cut off by SIGKILL once its pages have gone into the file, so its journal is
// left hot. "page" changes the laboratories as a record page's apply does;
// "web" first stores one application as the web site does, then more of them
// in a transaction that never ends.
TEST_CHILD(RecoveryKilledMidWrite)
{
  const QString folder = qEnvironmentVariable(RecoveryFolderEnv);
  const QString mode = qEnvironmentVariable(RecoveryModeEnv);
  QFile keyFile(folder + QStringLiteral("Database/db.key"));
  if (!keyFile.open(QIODevice::ReadOnly))
    return 3;
  const QString key = QString::fromLatin1(keyFile.readAll()).trimmed();
  TDBVeltrano db(folder + QStringLiteral("Database/Veltrano.db"), key, QStringLiteral("MutexVeltrano"), 5000);
  TSQLite3DB& connection = *db.Connection();
  if (mode == QLatin1String("web") && db.InsertCheckedArrangement(WebApplication(1)) != TArrangementWrite::awDone)
    return 4;
  // A small cache spills the changed pages into the file long before the
  // commit, after the journal holds their old content.
  connection.ExecSQL(QStringLiteral("PRAGMA cache_size=4;"));
  connection.BeginTransaction(TSQLite3DB::tmImmediate);
  if (mode == QLatin1String("web"))
    for (int session = 2; session <= 6; ++session)
      if (db.InsertCheckedArrangement(WebApplication(session)) != TArrangementWrite::awDone)
        return 5;
  connection.ExecSQL(QStringLiteral("update Labs set Name = Name || '（改）'"));
  for (int i = 0; i < 2000; ++i)
    connection.ExecSQL(QStringLiteral("insert into Labs(Name, Misc) values(?, ?)"),
                       {QStringLiteral("半途%1").arg(i), QString(400, QLatin1Char('x'))});
  ::kill(::getpid(), SIGKILL);
  return 6;
}

struct KilledWriteCase {
  const char* name;
  const char* mode;
  bool wal; // the main database kept in write-ahead mode
};

inline void PrintTo(const KilledWriteCase& c, std::ostream* os) { *os << c.name; }

class KilledWriteTest : public StartupTest, public ::testing::WithParamInterface<KilledWriteCase> {
protected:
  // A whole start with two laboratories (and, for the web case, the stored
  // application), ended in order.
  void SetUp() override
  {
    StartupTest::SetUp();
    UseStandardTemplate();
    answer.subjectIndex = 1;
    ASSERT_TRUE(Start());
    TDBVeltrano& main = *DataModule::MainDB;
    ASSERT_TRUE(main.ExecSQL(QStringLiteral("insert into Labs(Name) values('化学一室')")));
    ASSERT_TRUE(main.ExecSQL(QStringLiteral("insert into Labs(Name) values('化学二室')")));
    main.Connection()->SetWalMode(GetParam().wal);
    CloseWindow();
    window.reset();
    dm.reset();
  }
};

// The journal is hot after the kill; the real start (its files checked ahead
// as the program does) rolls it back, logs it and shows the main window over
// every row as it was before the cut.
TEST_P(KilledWriteTest, TheNextStartRollsTheWriteBackAndShowsEveryRow)
{
  const KilledWriteCase& c = GetParam();
  const QString live = Path(QStringLiteral("Database/Veltrano.db"));
  const QByteArray before = ReadFile(live);

  QProcess child;
  StartTestChild(child, "RecoveryKilledMidWrite",
                 {{RecoveryFolderEnv, folder.Path()}, {RecoveryModeEnv, QString::fromLatin1(c.mode)}});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.exitCode() << child.readAll().constData();
  ASSERT_TRUE(TSqliteDataBase::HasJournal(live)) << "the kill left no journal";
  if (!c.wal) {
    EXPECT_NE(ReadFile(live), before) << "no page of the cut-off write reached the file";
  }

  checkAhead = true;
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  ASSERT_TRUE(window);
  TDBVeltrano& main = *DataModule::MainDB;
  EXPECT_EQ(LabNames(main), (QStringList{QStringLiteral("化学一室"), QStringLiteral("化学二室")}));
  EXPECT_EQ(Sessions(main), QString(c.mode) == "web" ? QList<int>{1} : QList<int>{});
  EXPECT_EQ(main.GetString(QStringLiteral("PRAGMA quick_check;")), QStringLiteral("ok"));
  EXPECT_FALSE(QFileInfo::exists(live + QStringLiteral("-journal")));
  EXPECT_TRUE(folder.LogLines().filter(QStringLiteral("rolled back the journal of an interrupted write")).size() == 1)
      << folder.LogLines().join('\n').toStdString();
  window->CreatePages();
  window->show();
  EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Writes, KilledWriteTest,
                         ::testing::Values(KilledWriteCase{"RecordPageApply", "page", false},
                                           KilledWriteCase{"WebApplications", "web", false},
                                           KilledWriteCase{"WebApplicationsInWal", "web", true}),
                         CaseName());

// Another writer holds the main database for longer than a second; a write of
// the program waits for it and then goes through.
TEST_F(StartupTest, AWriteWaitsForAnotherWriterHoldingTheFile)
{
  UseStandardTemplate();
  answer.subjectIndex = 1;
  ASSERT_TRUE(Start());
  auto other = TSQLite3DB::CreateForFile(DataModule::MainDBFile, DataModule::DBKey, 0);
  other->Open();
  other->BeginTransaction(TSQLite3DB::tmImmediate);
  other->ExecSQL(QStringLiteral("insert into Labs(Name) values('另一程序')"));
  std::jthread holder([&] {
    // The other writer's hold is what the program must outlast.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    other->Commit();
  });
  EXPECT_TRUE(DataModule::MainDB->ExecSQL(QStringLiteral("insert into Labs(Name) values('本程序')")));
  holder.join();
  other->Close();
  EXPECT_EQ(LabNames(*DataModule::MainDB), (QStringList{QStringLiteral("另一程序"), QStringLiteral("本程序")}));
}

// ---- A signal to end the program ------------------------------------------------

namespace {

const char* SignalFolderEnv = "VELTRANO_TEST_SIGNAL_FOLDER";

bool PortAnswers(int port)
{
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port));
  return socket.waitForConnected(2000);
}

} // namespace

// Not a test of its own: the program on the folder, with the window shown and
// the web server running, watching the signals as the program does, until a
// signal ends it.
TEST_CHILD(RecoverySignalledProgram)
{
  int code = 0;
  {
    TChildProgram program(qEnvironmentVariable(SignalFolderEnv));
    if (!program.started)
      return 3;
    program.window->CreatePages();
    program.window->show();
    TTerminationSignals endSignals(*program.window, program.dm);
    printf("ready\n");
    fflush(stdout);
    code = QApplication::exec();
  }
  printf("ended %d\n", code);
  fflush(stdout);
  _exit(code);
}

struct SignalCase {
  const char* name;
  int signal;
};

inline void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalCloseTest : public StartupTest, public ::testing::WithParamInterface<SignalCase> {};

// The signal closes the program as its window's close does: the settings are
// written (the out-of-range time-out read at the start is written back as
// the 60 it became), the browser script file is emptied and the port closed.
TEST_P(SignalCloseTest, ClosesInOrder)
{
  StartOnceAndClose();
  int port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
    port = probe.serverPort();
  }
  WriteFile(Path("Config.ini"),
            QString("[Global]\nPort=%1\nSessionTimeout=3000\nTemplate=Default\nActiveServer=1\n").arg(port).toUtf8());
  QDir(folder.Path()).mkpath("Web/Template/Default");
  const QString script = Path("Web/Template/Default/inc");

  QProcess child;
  StartTestChild(child, "RecoverySignalledProgram", {{SignalFolderEnv, folder.Path()}});
  QByteArray output;
  while (!output.contains("ready") && child.waitForReadyRead(30000))
    output += child.readAll();
  ASSERT_TRUE(output.contains("ready")) << output.constData();
  EXPECT_GT(QFileInfo(script).size(), 0) << "the running server wrote no script file";
  EXPECT_TRUE(PortAnswers(port));

  ::kill(pid_t(child.processId()), GetParam().signal);
  ASSERT_TRUE(child.waitForFinished(30000));
  output += child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  EXPECT_TRUE(output.contains("ended 0")) << output.constData();
  const QString config = QString::fromUtf8(ReadFile(Path("Config.ini")));
  EXPECT_TRUE(config.contains("SessionTimeout=60")) << config.toStdString();
  EXPECT_TRUE(config.contains("ActiveServer=1")) << config.toStdString();
  EXPECT_TRUE(config.contains(QString("Port=%1").arg(port))) << config.toStdString();
  EXPECT_EQ(QFileInfo(script).size(), 0);
  EXPECT_FALSE(PortAnswers(port));
  EXPECT_EQ(folder.LogLines().filter(QString("Signal %1 ").arg(GetParam().signal)).size(), 1)
      << folder.LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCloseTest,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP}),
                         CaseName());

// ---- Work files left by a killed run ------------------------------------------------

// A killed restore, backup or clear leaves its work files in the database
// folder; the next start removes those, by their exact forms, and nothing else.
TEST_F(StartupTest, TheNextStartRemovesTheWorkFilesOfAKilledRunAndNothingElse)
{
  StartOnceAndClose();
  const QStringList leftovers = {"Veltrano.restore.a1B2c3",
                                 "Veltrano.bak.Zz09xY",
                                 "Veltrano_20260902.bak.part",
                                 "Veltrano_20260902.bak.part-journal",
                                 "Standard.db.part",
                                 "Veltrano.db.part-journal",
                                 "db.key.4711.part"};
  const QStringList kept = {"Veltrano.bak",           "Veltrano_20260902103015.bak", "Veltrano_20260902103015_2.bak",
                            "Veltrano.restore.short", "Veltrano.bak.toolong7",       "notes.txt",
                            "Veltrano.restore.bak"};
  for (const QString& name : leftovers + kept)
    WriteFile(Path("Database/" + name), QByteArray(100, 'l'));
  const QStringList before = QDir(Path("Database")).entryList(QDir::Files, QDir::Name);

  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  const QStringList after = QDir(Path("Database")).entryList(QDir::Files, QDir::Name);
  QStringList expected = before;
  for (const QString& name : leftovers)
    expected.removeAll(name);
  QStringList afterWithoutJournals = after;
  afterWithoutJournals.removeIf([](const QString& n) { return n.endsWith("-wal") || n.endsWith("-shm"); });
  EXPECT_EQ(afterWithoutJournals, expected);
  for (const QString& name : kept)
    EXPECT_EQ(ReadFile(Path("Database/" + name)), QByteArray(100, 'l')) << name.toStdString();
}

// ---- A missing main database beside a copy of it -------------------------------------

struct MissingMainCase {
  const char* name;
  const char* copy;
};

inline void PrintTo(const MissingMainCase& c, std::ostream* os) { *os << c.name; }

class MissingMainTest : public StartupTest, public ::testing::WithParamInterface<MissingMainCase> {};

// The start names the copy and ends instead of making a new, empty main
// database over the school's data in silence; the copy stays.
TEST_P(MissingMainTest, TheStartNamesTheCopyAndMakesNoNewFile)
{
  StartOnceAndClose();
  const QString copy = Path(QString("Database/") + GetParam().copy);
  ASSERT_TRUE(QFile::rename(Path("Database/Veltrano.db"), copy));
  const QByteArray bytes = ReadFile(copy);
  EXPECT_FALSE(Start());
  EXPECT_EQ(answer.shown, 1) << "only the first start's set-up";
  EXPECT_FALSE(QFileInfo::exists(Path("Database/Veltrano.db")));
  EXPECT_EQ(ReadFile(copy), bytes);
  EXPECT_EQ(dialogs.LastText(),
            QString("数据库文件 \"%1\" 不存在，但文件夹中有数据库的副本 \"%2\"。请将该副本改名为 \"Veltrano.db\" "
                    "后重新启动程序。")
                .arg(Path("Database/Veltrano.db"), copy));

  // Put back, the data is there again.
  ASSERT_TRUE(QFile::rename(copy, Path("Database/Veltrano.db")));
  dialogs.messages.clear();
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select SubjectID from DBVersion"), 2);
}

INSTANTIATE_TEST_SUITE_P(Copies, MissingMainTest,
                         ::testing::Values(MissingMainCase{"SafetyCopy", "Veltrano.bak"},
                                           MissingMainCase{"RestoreCopy", "Veltrano.restore.Ab12Cd"}),
                         CaseName());

// ---- Kill loop (run by hand: scripts/kill-loop.sh) ----------------------------------

namespace {

const char* LoopFolderEnv = "VELTRANO_TEST_LOOP_FOLDER";
const char* LoopModeEnv = "VELTRANO_TEST_LOOP_MODE";

} // namespace

// Not a test of its own: the program on the folder compacts its main database
// through the window's command again and again ("compact"), or stores web
// applications from four threads as the web server's do ("web", each stored
// one reported), until it is killed.
TEST_CHILD(RecoveryLoopVictim)
{
  TChildProgram program(qEnvironmentVariable(LoopFolderEnv));
  if (!program.started)
    return 3;
  printf("ready\n");
  fflush(stdout);
  if (qEnvironmentVariable(LoopModeEnv) == QLatin1String("compact")) {
    for (;;)
      program.window->acZipData->trigger();
  }
  std::atomic<int> next{0};
  std::vector<std::jthread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      for (;;) {
        const int n = next++;
        TArrangementRow row = WebApplication(1 + n % 8);
        row.ClassID = 1000 + n;
        if (DataModule::MainDB->InsertCheckedArrangement(row) == TArrangementWrite::awDone) {
          printf("stored %d\n", row.ClassID);
          fflush(stdout);
        }
      }
    });
  return 0;
}

// 32 kills during compacts and 32 during web writes, each followed by a real
// start: every start must open the folder with every committed row, none
// doubled. Prints its figures.
TEST_F(StartupTest, DISABLED_KillLoop)
{
  StartOnceAndClose();
  ASSERT_TRUE(Start());
  TDBVeltrano& main = *DataModule::MainDB;
  main.Connection()->BeginTransaction(TSQLite3DB::tmImmediate);
  for (int i = 0; i < 6000; ++i)
    main.Connection()->ExecSQL(QStringLiteral("insert into Labs(Name, Misc) values(?, ?)"),
                               {QStringLiteral("室%1").arg(i), QString(2000, QLatin1Char('m'))});
  main.Connection()->ExecSQL(QStringLiteral("delete from Labs where LabID % 2 = 0"));
  main.Connection()->Commit();
  const QStringList labs = LabNames(main);
  CloseWindow();
  window.reset();
  dm.reset();

  for (const char* mode : {"compact", "web"}) {
    int kills = 0, journals = 0, starts = 0, lost = 0, doubled = 0;
    QSet<int> stored;
    for (int round = 0; round < 32; ++round) {
      QProcess child;
      StartTestChild(child, "RecoveryLoopVictim",
                     {{LoopFolderEnv, folder.Path()}, {LoopModeEnv, QString::fromLatin1(mode)}});
      QByteArray output;
      while (!output.contains("ready") && child.waitForReadyRead(30000))
        output += child.readAll();
      ASSERT_TRUE(output.contains("ready")) << output.constData();
      // The moment of the cut is what the loop is about.
      std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(20, 700)));
      ::kill(pid_t(child.processId()), SIGKILL);
      child.waitForFinished(30000);
      output += child.readAll();
      ++kills;
      for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("stored "))
          stored.insert(line.mid(7).toInt());
      if (TSqliteDataBase::HasJournal(Path("Database/Veltrano.db")))
        ++journals;

      dialogs.messages.clear();
      checkAhead = true;
      const bool started = Start();
      ASSERT_TRUE(started) << mode << " round " << round << ": " << dialogs.LastText().toStdString() << "\n"
                           << folder.LogLines().mid(folder.LogLines().size() - 8).join('\n').toStdString();
      ++starts;
      TDBVeltrano& db = *DataModule::MainDB;
      EXPECT_EQ(LabNames(db), labs) << mode << " round " << round;
      EXPECT_EQ(db.GetString(QStringLiteral("PRAGMA quick_check;")), QStringLiteral("ok"));
      QSet<int> found;
      auto rows = db.GetTable(QStringLiteral("select ClassID from ArrangeExperiment"));
      for (rows->MoveFirst(); rows && !rows->Eof(); rows->Next()) {
        const int id = int(rows->FieldAsInteger(0));
        if (found.contains(id))
          ++doubled;
        found.insert(id);
      }
      for (int id : stored)
        if (!found.contains(id))
          ++lost;
      CloseWindow();
      window.reset();
      dm.reset();
    }
    printf("kill loop %s: %d kills, %d left a journal, %d starts opened the data, %d web rows stored before the "
           "kills, %d lost, %d doubled\n",
           mode, kills, journals, starts, int(stored.size()), lost, doubled);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
      printf("  load: %s", load.readAll().constData());
    EXPECT_EQ(starts, kills);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
  }
}
