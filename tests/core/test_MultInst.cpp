// Where the single-instance guard lives (only a folder private to the user),
// and what it does with peers that are not a second copy of the program.
#include "CaseName.h"
#include "MultInst.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray* value) : name_(name)
  {
    had_ = qEnvironmentVariableIsSet(name);
    old_ = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv()
  {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  bool had_ = false;
  QByteArray old_;
};

int Mode(const QString& path)
{
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

struct FolderCase {
  const char* name;
  int runtimeMode;     // 0: XDG_RUNTIME_DIR unset
  bool homeFolderLink; // "~/.veltrano" is a link to a shared folder
  int homeFolderMode;  // 0: not there yet
  const char* chosen;  // "runtime", "home" or "" (no guard)
};

inline void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PrivateFolderTest, TakesOnlyAFolderClosedToOtherUsers)
{
  const FolderCase& c = GetParam();
  QTemporaryDir dir;
  const QString runtime = dir.filePath("runtime");
  const QString home = dir.filePath("home");
  const QString shared = dir.filePath("shared");
  QDir().mkpath(runtime);
  QDir().mkpath(home);
  QDir().mkpath(shared);
  ::chmod(QFile::encodeName(shared).constData(), 0777);
  if (c.runtimeMode)
    ::chmod(QFile::encodeName(runtime).constData(), c.runtimeMode);
  const QString homeFolder = home + "/.veltrano";
  if (c.homeFolderLink)
    QFile::link(shared, homeFolder);
  else if (c.homeFolderMode) {
    QDir().mkpath(homeFolder);
    ::chmod(QFile::encodeName(homeFolder).constData(), c.homeFolderMode);
  }
  const QByteArray runtimeValue = QFile::encodeName(runtime);
  const QByteArray homeValue = QFile::encodeName(home);
  ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.runtimeMode ? &runtimeValue : nullptr);
  ScopedEnv homeEnv("HOME", &homeValue);

  const QString chosen = TSingleInstance::PrivateFolder();
  const QString expected = QString(c.chosen) == "runtime" ? runtime : QString(c.chosen) == "home" ? homeFolder : "";
  EXPECT_EQ(chosen, expected);
  if (!expected.isEmpty()) {
    EXPECT_EQ(Mode(chosen) & 077, 0);
  }
  // Nothing lands in the shared folder, and a guard without a private folder
  // lets the program run.
  TSingleInstance guard;
  EXPECT_FALSE(guard.SecondInstance());
  EXPECT_TRUE(QDir(shared).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateFolderTest,
                         ::testing::Values(FolderCase{"PrivateRuntimeFolder", 0700, false, 0, "runtime"},
                                           FolderCase{"NoRuntimeFolderMakesOneUnderHome", 0, false, 0, "home"},
                                           FolderCase{"RuntimeFolderOpenToOthers", 0777, false, 0, "home"},
                                           FolderCase{"HomeFolderOpenToOthersIsClosed", 0, false, 0755, "home"},
                                           FolderCase{"HomeFolderIsALinkToASharedFolder", 0, true, 0, ""}),
                         CaseName());

class PeerTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  TSingleInstance first{dir.path()};
};

TEST_F(PeerTest, APeerThatSendsNothingIsDropped)
{
  ASSERT_FALSE(first.SecondInstance());
  QLocalSocket silent;
  silent.connectToServer(first.SocketName());
  ASSERT_TRUE(silent.waitForConnected(2000));
  QSignalSpy dropped(&silent, &QLocalSocket::disconnected);
  EXPECT_TRUE(dropped.wait(MultInst::PeerTimeoutMs + 2000));

  QSignalSpy restore(&first, &TSingleInstance::RestoreRequested);
  TSingleInstance second(dir.path());
  EXPECT_TRUE(second.AskFirstToRestore());
  EXPECT_TRUE(restore.wait(3000));
}

TEST_F(PeerTest, AtMostAFewPeersAreServedAtOnce)
{
  std::vector<std::unique_ptr<QLocalSocket>> peers;
  for (int i = 0; i < 3 * MultInst::MaxPeers; ++i) {
    peers.push_back(std::make_unique<QLocalSocket>());
    peers.back()->connectToServer(first.SocketName());
    ASSERT_TRUE(peers.back()->waitForConnected(2000));
  }
  const auto connected = [&] {
    return std::count_if(peers.begin(), peers.end(),
                         [](const auto& peer) { return peer->state() == QLocalSocket::ConnectedState; });
  };
  // Well before the silent ones time out, the surplus has been dropped.
  EXPECT_TRUE(QTest::qWaitFor([&] { return connected() <= MultInst::MaxPeers; }, MultInst::PeerTimeoutMs / 2));
  EXPECT_GT(connected(), 0);

  // Once they are gone a second copy is heard again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return connected() == 0; }, MultInst::PeerTimeoutMs + 3000));
  QSignalSpy restore(&first, &TSingleInstance::RestoreRequested);
  TSingleInstance second(dir.path());
  EXPECT_TRUE(second.AskFirstToRestore());
  EXPECT_TRUE(restore.wait(3000));
}
