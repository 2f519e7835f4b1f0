// One running copy per user session: a second guard (and a second start of the
// program) finds the first, asks it to restore its window and ends with 0
// without touching the program folder; a killed copy's lock keeps nobody out;
// under a window manager the minimised first copy comes back.
// One running copy per program folder, whatever the session.
#include "CaseName.h"
#include "ChildProcess.h"
#include "DataModule.h"
#include "MultInst.h"
#include "ScriptedDialogService.h"
#include "TfrmMain.h"
#include "WaitFor.h"
#include "XTestSession.h"
#include "test_startup_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <xcb/xcb.h>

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
  return WaitFor(
      [&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(200))
          return false;
        socket.disconnectFromServer();
        return true;
      },
      timeoutMs);
}

} // namespace

// The child process of KilledCopyDoesNotKeepTheNextOut: holds the guard until
// it is killed. The sleep only bounds the life of a child whose parent is gone.
TEST_CHILD(HoldGuard)
{
  TSingleInstance guard(qEnvironmentVariable(HoldEnv));
  printf("%s\n", guard.SecondInstance() ? "second" : "held");
  fflush(stdout);
  QThread::sleep(120);
  return 0;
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
    QSignalSpy dropped(&peer, &QLocalSocket::disconnected);
    peer.write("quit\nclose\n");
    peer.waitForBytesWritten(2000);
    // The first copy has read the lines once it drops the peer that sent no request.
    EXPECT_TRUE(dropped.wait(MultInst::PeerTimeoutMs + 3000));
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
  child.start(QCoreApplication::applicationFilePath(), ChildArguments("HoldGuard"));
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
  ASSERT_FALSE(ProgramFile().isEmpty()) << "the build lays out build/program/veltrano";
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
  ASSERT_FALSE(ProgramFile().isEmpty()) << "the build lays out build/program/veltrano";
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
  ASSERT_FALSE(ProgramFile().isEmpty()) << "the build lays out build/program/veltrano";
  QTemporaryDir dir;
  const QString program = CopyProgram(dir);
  ASSERT_FALSE(program.isEmpty());
  QTemporaryDir runtime;
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The program in a session of its own stops at the first-run dialog, which
  // it reaches while it makes the main database under the folder's lock.
  QProcess first;
  QProcessEnvironment env = ProgramEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  ASSERT_TRUE(WaitUntilListening(runtime.path(), 20000));
  const QString mainFile = dir.filePath("Database/Veltrano.db");
  const auto making = [&] { return QFileInfo::exists(mainFile) || QFileInfo::exists(mainFile + ".part"); };
  ASSERT_TRUE(WaitFor(making, 60000)) << first.readAllStandardError().constData();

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

// ---- The running window brought back under a window manager -----------------------

namespace {

// A child process ended on scope exit.
struct TChild {
  QProcess process;
  ~TChild()
  {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
      }
    }
  }
};

struct WindowManagerCase {
  const char* Name;
  const char* Program;
};
void PrintTo(const WindowManagerCase& c, std::ostream* os) { *os << c.Name; }

class WindowManagerRestoreTest : public startup_test::StartupTest,
                                 public ::testing::WithParamInterface<WindowManagerCase> {};

} // namespace

// The first copy's window, maximised over the work area and then minimised by
// the window manager, comes back in the same state, on top and active when
// the program is started again. Needs Xvfb and the window manager.
TEST_P(WindowManagerRestoreTest, TheMinimisedFirstCopyIsRestoredRaisedAndActivated)
{
  ASSERT_FALSE(ProgramFile().isEmpty()) << "the build lays out build/program/veltrano";
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString manager = QStandardPaths::findExecutable(GetParam().Program);
  if (xvfb.isEmpty() || manager.isEmpty())
    GTEST_SKIP() << "Xvfb or " << GetParam().Program << " is not installed";

  // A program folder set up once (a senior school, chemistry), on a free port.
  ASSERT_NO_FATAL_FAILURE(StartOnceAndClose());
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  startup_test::WriteFile(Path("Config.ini"),
                          QStringLiteral("[Global]\nPort=%1\nActiveServer=0\n").arg(port).toLatin1());
  const QString program = Path("veltrano");
  ASSERT_TRUE(QFile::copy(ProgramFile(), program));
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  XTestSession session;
  const QString reason = session.Start(QString::fromLatin1(GetParam().Program));
  if (reason.endsWith("is not installed"))
    GTEST_SKIP() << reason.toStdString();
  ASSERT_TRUE(reason.isEmpty()) << reason.toStdString();
  XDisplay x(session.Display());
  ASSERT_TRUE(x.Open());
  ASSERT_TRUE(x.ManagerRunning());
  QProcessEnvironment env = session.Environment(ProgramEnvironment());

  // The guard's folder of this test alone.
  QTemporaryDir runtime;
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  TChild first;
  first.process.setProcessEnvironment(env);
  first.process.setWorkingDirectory(folder.Path());
  first.process.start(program, {});
  ASSERT_TRUE(first.process.waitForStarted(5000));
  xcb_window_t shown = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        shown = x.ProgramWindow();
        return shown != 0 && x.State(shown) == 1 && x.Maximised(shown);
      },
      30000))
      << "the first copy's window did not show maximised (window " << shown << ", state "
      << (shown ? qint64(x.State(shown)) : -1) << ", maximised " << (shown && x.Maximised(shown)) << ", program "
      << (first.process.state() == QProcess::Running ? "running" : "ended")
      << "): " << first.process.readAllStandardError().constData();

  x.Iconify(shown);
  ASSERT_TRUE(WaitFor([&] { return x.State(shown) == 3; }, 10000)) << "the window manager did not minimise it";

  QProcess second;
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(folder.Path());
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);

  EXPECT_TRUE(WaitFor([&] { return x.State(shown) == 1; }, 10000)) << "still minimised";
  EXPECT_TRUE(WaitFor([&] { return x.Active() == shown; }, 10000)) << "not the active window";
  EXPECT_TRUE(x.Maximised(shown)) << "back in the state it had";
  EXPECT_EQ(first.process.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerRestoreTest,
                         ::testing::Values(WindowManagerCase{"Openbox", "openbox"},
                                           WindowManagerCase{"Fluxbox", "fluxbox"}),
                         CaseName());
