// One running copy per user session: a second guard (and a second start of the
// program) finds the first, asks it to restore its window and ends with 0
// without touching the program folder; a killed copy's lock keeps nobody out.
// One running copy per program folder, whatever the session.
#include "DataModule.h"
#include "MultInst.h"
#include "ScriptedDialogService.h"
#include "TfrmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const char* HoldEnv = "VELTRANO_TEST_HOLD_GUARD";

// The program as the build lays it out, beside the test folders.
QString ProgramFile()
{
  const QString file = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../../program/veltrano");
  return QFileInfo(file).isExecutable() ? QDir::cleanPath(file) : QString();
}

// A program folder with nothing but a copy of the program.
QString CopyProgram(const QTemporaryDir& dir)
{
  const QString target = dir.filePath("veltrano");
  if (!QFile::copy(ProgramFile(), target))
    return {};
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return target;
}

QProcessEnvironment ProgramEnvironment()
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("VELTRANO_DB_KEY");
  return env;
}

// Waits until a running copy answers on its socket in folder. Taking the lock
// to look would race with a copy that is just starting.
bool WaitUntilListening(const QString& folder, int timeoutMs)
{
  const QString name = QDir(folder).filePath(MultInst::Name);
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(200)) {
      socket.disconnectFromServer();
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

} // namespace

// Not a test of its own: the child process of KilledCopyDoesNotKeepTheNextOut.
TEST(SingleInstanceHelper, DISABLED_HoldGuard)
{
  const QString folder = qEnvironmentVariable(HoldEnv);
  if (folder.isEmpty())
    GTEST_SKIP() << "only run as a child process";
  TSingleInstance guard(folder);
  printf("%s\n", guard.SecondInstance() ? "second" : "held");
  fflush(stdout);
  QThread::sleep(120);
}

TEST(SingleInstance, SecondGuardAsksTheFirstToRestore)
{
  QTemporaryDir dir;
  TSingleInstance first(dir.path());
  ASSERT_FALSE(first.SecondInstance());
  QSignalSpy restore(&first, &TSingleInstance::RestoreRequested);
  {
    TSingleInstance second(dir.path());
    EXPECT_TRUE(second.SecondInstance());
    EXPECT_TRUE(second.AskFirstToRestore());
  }
  EXPECT_TRUE(restore.wait(3000));
  EXPECT_EQ(restore.count(), 1);
  // A peer that sends anything else is ignored, and the first copy goes on.
  {
    QLocalSocket peer;
    peer.connectToServer(first.SocketName());
    ASSERT_TRUE(peer.waitForConnected(2000));
    peer.write("quit\nclose\n");
    peer.waitForBytesWritten(2000);
    QTest::qWait(200);
  }
  EXPECT_EQ(restore.count(), 1);
  TSingleInstance third(dir.path());
  EXPECT_TRUE(third.SecondInstance());
}

TEST(SingleInstance, NextStartAfterTheFirstEndedRunsNormally)
{
  QTemporaryDir dir;
  {
    TSingleInstance first(dir.path());
    ASSERT_FALSE(first.SecondInstance());
  }
  TSingleInstance next(dir.path());
  EXPECT_FALSE(next.SecondInstance());
}

TEST(SingleInstance, KilledCopyDoesNotKeepTheNextOut)
{
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(HoldEnv, dir.path());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceHelper.DISABLED_HoldGuard"});
  ASSERT_TRUE(child.waitForStarted(5000));
  QByteArray out;
  while (!out.contains("held") && child.waitForReadyRead(10000))
    out += child.readAllStandardOutput();
  ASSERT_TRUE(out.contains("held")) << out.constData();
  {
    TSingleInstance blocked(dir.path());
    EXPECT_TRUE(blocked.SecondInstance());
  }
  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(5000));

  // The lock died with the copy; its socket file is left behind and replaced.
  TSingleInstance next(dir.path());
  EXPECT_FALSE(next.SecondInstance());
  QSignalSpy restore(&next, &TSingleInstance::RestoreRequested);
  TSingleInstance second(dir.path());
  ASSERT_TRUE(second.SecondInstance());
  EXPECT_TRUE(second.AskFirstToRestore());
  EXPECT_TRUE(restore.wait(3000));
}

TEST(SingleInstance, SecondStartOfTheProgramEndsWithZeroAndTouchesNothing)
{
  if (ProgramFile().isEmpty())
    GTEST_SKIP() << "program not built";
  // The program's guard lives in the user's runtime folder, as this one does.
  TSingleInstance first;
  ASSERT_FALSE(first.SecondInstance());
  QSignalSpy restore(&first, &TSingleInstance::RestoreRequested);
  QTemporaryDir dir;
  const QString program = CopyProgram(dir);
  ASSERT_FALSE(program.isEmpty());

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment());
  second.setWorkingDirectory(dir.path());
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(restore.wait(3000));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({"veltrano"}));
}

TEST(SingleInstance, ProgramStartsAfterItsFirstCopyWasKilled)
{
  if (ProgramFile().isEmpty())
    GTEST_SKIP() << "program not built";
  QTemporaryDir dir;
  const QString program = CopyProgram(dir);
  ASSERT_FALSE(program.isEmpty());
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);

  // The first copy stops at the first-run dialog, holding the lock; then it dies.
  QProcess firstCopy;
  firstCopy.setProcessEnvironment(ProgramEnvironment());
  firstCopy.start(program, {});
  ASSERT_TRUE(firstCopy.waitForStarted(5000));
  ASSERT_TRUE(WaitUntilListening(runtime, 20000));
  ::kill(pid_t(firstCopy.processId()), SIGKILL);
  ASSERT_TRUE(firstCopy.waitForFinished(5000));

  // The next copy is the first again and is still running (at its first-run dialog).
  QProcess next;
  next.setProcessEnvironment(ProgramEnvironment());
  next.start(program, {});
  ASSERT_TRUE(next.waitForStarted(5000));
  EXPECT_TRUE(WaitUntilListening(runtime, 20000));
  EXPECT_FALSE(next.waitForFinished(1000));
  EXPECT_EQ(next.state(), QProcess::Running)
      << "exit code " << next.exitCode() << ": " << next.readAllStandardError().constData()
      << QDir(dir.filePath("Log")).entryList().join(",").toStdString();
  next.kill();
  next.waitForFinished(5000);
}

TEST(ProgramFolderLock, ACopyFromAnotherSessionIsRefusedWhileTheProgramRuns)
{
  if (ProgramFile().isEmpty())
    GTEST_SKIP() << "program not built";
  QTemporaryDir dir;
  const QString program = CopyProgram(dir);
  ASSERT_FALSE(program.isEmpty());
  QTemporaryDir runtime;
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The program in a session of its own stops at the first-run dialog, which
  // it reaches after it has made the main database under the folder's lock.
  QProcess first;
  QProcessEnvironment env = ProgramEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  ASSERT_TRUE(WaitUntilListening(runtime.path(), 20000));
  const QString mainFile = dir.filePath("Database/Veltrano.db");
  for (int waited = 0; waited < 60000 && !QFileInfo::exists(mainFile); waited += 100)
    QThread::msleep(100);
  ASSERT_TRUE(QFileInfo::exists(mainFile)) << first.readAllStandardError().constData();

  // A start from this session, whose guard knows nothing of that copy.
  ScriptedDialogService dialogs;
  {
    TdmMain second;
    second.SetAppPath(dir.path());
    second.PortCheck = [](int) { return true; };
    TfrmMain window(&second);
    EXPECT_FALSE(window.FormCreate());
    EXPECT_EQ(second.ExitCode(), 1);
  }
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QString("数据库文件夹 \"%1/Database\" 正被另一个运行中的程序使用").arg(dir.path()));
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}
