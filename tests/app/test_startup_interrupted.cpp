// A start killed between the steps that make the key, the database files and
// the first-run set-up: the next start removes what the killed one left and
// either finishes the set-up or refuses clearly, never a silent half-state. Two
// first starts on one folder: one makes everything, the other is refused.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "ChildProcess.h"
#include "TDBVeltrano.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace startup_test;

namespace {

const char* FolderEnv = "VELTRANO_TEST_START_FOLDER";
const char* KillEnv = "VELTRANO_TEST_KILL_AT";
const char* PauseEnv = "VELTRANO_TEST_PAUSE_AT";

struct ChildRun {
  int exitCode = -1;
  bool killed = false;
  QByteArray output;
};

QProcess* StartChild(const QString& folder, const QString& killAt, const QString& pauseAt)
{
  auto* child = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(FolderEnv, folder);
  env.insert(KillEnv, killAt);
  env.insert(PauseEnv, pauseAt);
  env.remove("VELTRANO_DB_KEY");
  child->setProcessEnvironment(env);
  child->setProcessChannelMode(QProcess::MergedChannels);
  child->start(QCoreApplication::applicationFilePath(), ChildArguments("Start"));
  return child;
}

ChildRun Finish(QProcess* child)
{
  ChildRun run;
  child->waitForFinished(60000);
  run.killed = child->exitStatus() == QProcess::CrashExit;
  run.exitCode = child->exitCode();
  run.output = child->readAll();
  delete child;
  return run;
}

} // namespace

// Not a test of its own: the start-up in a child process, which ends itself
// with SIGKILL at the step named in its environment (or sleeps there), answers
// the first-run dialog with "高中" and "化学", closes its window and reports.
TEST_CHILD(Start)
{
  const QString folder = qEnvironmentVariable(FolderEnv);
  const QString killAt = qEnvironmentVariable(KillEnv);
  const QStringList pause = qEnvironmentVariable(PauseEnv).split('=');
  ScriptedDialogService dialogs;
  Modal::SetHook([](QDialog& dialog) {
    auto* init = qobject_cast<TfrmInit*>(&dialog);
    if (!init)
      return 0;
    printf("dialog\n");
    fflush(stdout);
    init->selSubject->setCurrentIndex(1);
    init->btnOK->click();
    return init->result();
  });
  TdmMain dm;
  dm.SetAppPath(folder);
  dm.PortCheck = [](int) { return true; };
  dm.StepHook = [&](const QString& step) {
    if (step == killAt)
      ::kill(::getpid(), SIGKILL);
    if (pause.size() == 2 && step == pause[0]) {
      printf("paused\n");
      fflush(stdout);
      // The pause is what the parent races against: no condition ends it.
      QThread::msleep(pause[1].toULong());
    }
  };
  int code = 0;
  {
    TfrmMain window(&dm);
    if (window.FormCreate())
      window.close();
    else
      code = dm.ExitCode();
  }
  for (const ScriptedMessage& m : dialogs.messages)
    printf("message %s\n", m.text.toUtf8().constData());
  fflush(stdout);
  Modal::SetHook({});
  _exit(code);
}

struct KillCase {
  const char* name;
  const char* step;
  bool freshFolder;   // nothing there yet: the killed start makes the key too
  bool setUpWasWhole; // the killed start had committed the set-up
};

inline void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledStartTest : public StartupTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledStartTest, NextStartClearsLeftoversAndFinishesTheSetUp)
{
  const KillCase& c = GetParam();
  if (!c.freshFolder)
    UseStandardTemplate();
  else
    ASSERT_TRUE(StandardTemplate().complete) << "the built-in catalogue data is incomplete";
  const ChildRun killed = Finish(StartChild(folder.Path(), c.step, QString()));
  ASSERT_TRUE(killed.killed) << "the child never reached " << c.step << ": " << killed.output.constData();
  if (QString(c.step) == "KeyWritten") {
    EXPECT_FALSE(Leftovers(folder.Path()).isEmpty()) << "the kill left no part of the key";
  }

  answer.subjectIndex = 1;
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(Leftovers(folder.Path()), QStringList());
  EXPECT_EQ(answer.shown, c.setUpWasWhole ? 0 : 1);
  TDBVeltrano& main = *DataModule::MainDB;
  EXPECT_EQ(main.GetInt64("select SubjectID from DBVersion"), 2);
  EXPECT_EQ(main.GetInt64("select SchoolTypeID from DBVersion"), 3);
  EXPECT_GT(main.GetInt64("select count(*) from Experiment"), 0);
  // The counters came with the copy, in the same transaction.
  EXPECT_EQ(main.GetInt64("select seq from sqlite_sequence where name='Experiment'"), 8000);
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledStartTest,
                         ::testing::Values(KillCase{"BeforeTheKeyIsLinked", "KeyWritten", true, false},
                                           KillCase{"BeforeTheTemplatesArePlaced", "Created:Misc.db", false, false},
                                           KillCase{"AfterTheTemplatesArePlaced", "Placed:Misc.db", false, false},
                                           KillCase{"BeforeTheMainFileIsPlaced", "Created:Veltrano.db", false, false},
                                           KillCase{"AfterTheMainFileIsPlaced", "Placed:Veltrano.db", false, false},
                                           KillCase{"BeforeTheSetUpIsWritten", "SetupChosen", false, false},
                                           KillCase{"AfterTheSetUpIsWritten", "SetupWritten", false, true}),
                         CaseName());

TEST_F(StartupTest, TwoFirstStartsOnOneFolderSetUpOnceAndTheSecondIsRefused)
{
  UseStandardTemplate();
  // The first start holds the folder while it makes the files and for as
  // long as it runs; the second arrives in that time and is refused.
  QProcess* first = StartChild(folder.Path(), QString(), "Placed:Misc.db=1500");
  ASSERT_TRUE(first->waitForStarted(5000));
  QByteArray firstOutput;
  while (!firstOutput.contains("paused") && first->waitForReadyRead(20000))
    firstOutput += first->readAll();
  ASSERT_TRUE(firstOutput.contains("paused")) << firstOutput.constData();
  QProcess* second = StartChild(folder.Path(), QString(), QString());
  const ChildRun two = Finish(second);
  const ChildRun one = Finish(first);
  const QByteArray all = firstOutput + one.output + two.output;
  EXPECT_EQ(one.exitCode, 0) << all.constData();
  EXPECT_EQ(two.exitCode, 1) << all.constData();
  EXPECT_EQ(all.count("dialog"), 1) << all.constData();
  EXPECT_FALSE((firstOutput + one.output).contains("message")) << all.constData();
  EXPECT_TRUE(two.output.contains(
      QString("message 数据库文件夹 \"%1Database\" 正被另一个运行中的程序使用").arg(folder.Path()).toUtf8()))
      << all.constData();
  EXPECT_EQ(Leftovers(folder.Path()), QStringList());

  ASSERT_TRUE(Start());
  EXPECT_EQ(answer.shown, 0);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select seq from sqlite_sequence where name='Experiment'"), 8000);
}
