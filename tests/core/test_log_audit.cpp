// The daily log case by case: its folder and prefix, nothing made before the
// first line, a second log of the same day appending, a folder that cannot be
// made, and the start-up clean-up of old "<prefix>*.log" files.
#include "CaseName.h"
#include "Clock.h"
#include "TLogFile.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using CasePrinter::PrintTo; // gtest prints a case as its name

// Runs TLogFile against a temporary program folder and checks what is left on disk, with the clock
// fixed where a line's time or a file's age matters. The plain tests use this fixture directly,
// and the clean-up cases inherit it and add a parameter. The fixed time is static state, so it is
// reset after each test or it would carry over into the next.
class LogAuditTest : public ::testing::Test {
protected:
  void TearDown() override { Clock::Reset(); }
  static void Touch(const QString& file)
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write("x");
  }
  TempProgramFolder folder;
};

TEST_F(LogAuditTest, TheDefaultFolderIsLogUnderTheProgramFolderAndNothingIsMadeEarly)
{
  // Clears the folder first, so that its absence at the end shows that building a log and reading
  // its settings creates nothing.
  ASSERT_TRUE(QDir(folder.File("Log")).removeRecursively());
  TLogFile log;
  EXPECT_EQ(log.Folder(), folder.File("Log/"));
  EXPECT_EQ(log.Prefix(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  EXPECT_EQ(log.KeepDays(), 31);
  EXPECT_FALSE(QDir(folder.File("Log")).exists());
}

TEST_F(LogAuditTest, ASecondLogOfTheSameDayAppendsToItsFile)
{
  Clock::SetFixed(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  {
    TLogFile first;
    first.Log("one");
  }
  Clock::SetFixed(QDateTime(QDate(2026, 1, 2), QTime(13, 14, 15)));
  TLogFile second;
  second.Log("two");
  EXPECT_EQ(folder.LogLines(), QStringList({"2026-01-02 03:04:05  one", "2026-01-02 13:14:15  two"}));
  EXPECT_TRUE(QFile::exists(folder.File("Log/20260102.txt")));
}

TEST_F(LogAuditTest, AFolderThatCannotBeMadeAnswersFalseAndWritesNothing)
{
  // A plain file stands where the parent folder would have to be, so creating "blocker/Log" fails
  // whatever the user's rights.
  Touch(folder.File("blocker"));
  TLogFile log(folder.File("blocker/Log"));
  EXPECT_FALSE(log.LogFmt("lost"));
  log.Log("also lost"); // never raises
  EXPECT_TRUE(QFileInfo(folder.File("blocker")).isFile());
}

struct CleanupCase {
  const char* name;
  int daysAhead; // how far "now" lies past the files' creation
  bool oldLogsGo;
};

class CleanupTest : public LogAuditTest, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(CleanupTest, RemovesOnlyOldPrefixedLogFiles)
{
  TLogFile log;
  const QString dir = log.Folder();
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString prefix = log.Prefix();
  const QStringList matching = {prefix + ".log", prefix + "-2025.log", prefix.toUpper() + "X.LOG"};
  // Each name misses the pattern in its own way: no prefix, a different ending, or a dot before
  // the prefix.
  const QStringList kept = {"20261215.txt", "other.log", prefix + ".txt", "." + prefix + ".log"};
  for (const QString& name : matching + kept)
    Touch(dir + name);
  ASSERT_TRUE(QDir().mkpath(dir + prefix + "folder.log"));

  // The files carry their real creation time, so the clock moves forward instead. With 31 days
  // kept, 30 days ahead leaves them and 32 removes them.
  Clock::SetFixed(QDateTime::currentDateTime().addDays(GetParam().daysAhead));
  log.DeleteOldLogs();
  for (const QString& name : matching)
    EXPECT_EQ(QFile::exists(dir + name), !GetParam().oldLogsGo) << name.toStdString();
  for (const QString& name : kept)
    EXPECT_TRUE(QFile::exists(dir + name)) << name.toStdString();
  EXPECT_TRUE(QDir(dir + prefix + "folder.log").exists());
}

INSTANTIATE_TEST_SUITE_P(Ages, CleanupTest,
                         ::testing::Values(CleanupCase{"Recent", 30, false}, CleanupCase{"PastKeepDays", 32, true}),
                         CaseName());

TEST_F(LogAuditTest, CleanupWithoutAFolderDoesNothing)
{
  ASSERT_TRUE(QDir(folder.File("Log")).removeRecursively());
  TLogFile log;
  log.DeleteOldLogs();
  EXPECT_FALSE(QDir(folder.File("Log")).exists());
}
