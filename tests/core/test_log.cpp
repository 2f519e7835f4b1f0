// The daily log: file names, line layout, the day switch, literal percent
// signs, an unwritable file and writers on several threads.
#include "CaseName.h"
#include "Clock.h"
#include "TLogFile.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

// Gives each test a fresh temporary folder, points the log to a path below it that does not exist
// yet, and reads the written files back line by line.
class LogTest : public ::testing::Test {
protected:
  // The fixed time is shared by the whole process; left in place it would reach the tests that run
  // afterwards.
  void TearDown() override { Clock::Reset(); }
  // Two levels below the temporary folder, so the log has to create the missing parent as well.
  QString Folder() const { return dir.path() + "/deep/Log/"; }
  QStringList Lines(const QString& name) const
  {
    QFile f(Folder() + name);
    // A missing file reads as no lines, and the comparison then fails with a clear difference.
    if (!f.open(QIODevice::ReadOnly))
      return {};
    // Splits at CR LF, the log's line end. The last line has one too, and the empty part after it
    // is skipped.
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  QTemporaryDir dir;
};

TEST_F(LogTest, AnEmptyTextWritesNothingAndCreatesNoFolder)
{
  TLogFile log(Folder());
  log.Log(QString());
  // Neither the constructor nor the empty text may touch the disk.
  EXPECT_FALSE(QDir(Folder()).exists());
}

TEST_F(LogTest, LinesCarryDateTimeAndTextWithLeadingZeros)
{
  Clock::SetFixed(QDateTime(QDate(2026, 5, 3), QTime(8, 7, 9)));
  TLogFile log(Folder());
  log.Log("abc");
  // The text has to arrive as written; used as a format, "%s" would read an argument that nobody
  // passed.
  log.Log(QStringLiteral("百分号 %s %d 100%"));
  EXPECT_EQ(Lines("20260503.txt"),
            QStringList({"2026-05-03 08:07:09  abc", QStringLiteral("2026-05-03 08:07:09  百分号 %s %d 100%")}));
}

TEST_F(LogTest, TheFirstLineAfterMidnightStartsANewFile)
{
  // The same object writes on both days, so the file name must be worked out for each line and not
  // once at the start.
  TLogFile log(Folder());
  Clock::SetFixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
  log.Log("last");
  // Exactly midnight already belongs to the new day.
  Clock::SetFixed(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
  log.Log("first");
  EXPECT_EQ(Lines("20261231.txt"), QStringList({"2026-12-31 23:59:59  last"}));
  EXPECT_EQ(Lines("20270101.txt"), QStringList({"2027-01-01 00:00:00  first"}));
}

TEST_F(LogTest, AnUnopenableFileLosesTheLineAndIsTriedAgain)
{
  Clock::SetFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
  QDir().mkpath(Folder());
  // A folder where the day's file should be: it cannot be opened as a file.
  QDir().mkpath(Folder() + "20261215.txt");
  TLogFile log(Folder());
  // LogFmt reports the failure as its result, which Log does not do.
  EXPECT_FALSE(log.LogFmt("lost"));
  QDir(Folder() + "20261215.txt").removeRecursively();
  // The same object succeeds once the obstacle is gone, so one failure does not switch the log
  // off.
  EXPECT_TRUE(log.LogFmt("kept"));
  // The lost line is not written later; only the new one is there.
  EXPECT_EQ(Lines("20261215.txt"), QStringList({"2026-12-15 10:00:00  kept"}));
}

// Four threads share one log object, each with a filler letter of its own, so a mixed line can be
// recognised by its end.
TEST_F(LogTest, WritersOnSeveralThreadsNeverInterleave)
{
  // With the time fixed, all lines go to one file and begin with the same stamp.
  Clock::SetFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
  TLogFile log(Folder());
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, t] {
      for (int i = 0; i < 250; ++i)
        log.Log(QStringLiteral("线程%1-%2-").arg(t).arg(i) + QString(40, QChar('x' + t)));
    });
  // All writers must have ended before the file is read, and a thread destroyed without join would
  // end the program.
  for (auto& w : writers)
    w.join();
  const QStringList lines = Lines("20261215.txt");
  // 4 threads of 250 lines each; fewer would mean a lost or merged line.
  ASSERT_EQ(lines.size(), 1000);
  for (const QString& line : lines) {
    ASSERT_TRUE(line.startsWith("2026-12-15 10:00:00  ")) << line.toStdString();
    const QString tail = line.right(40);
    // The last 40 characters have to be one letter repeated. A piece from another thread would
    // bring in a different one.
    EXPECT_EQ(tail, QString(40, tail[0])) << line.toStdString();
  }
}

unsigned ModeOf(const QString& path)
{
  struct stat info {};
  // On failure the answer is 07777, which equals neither of the expected modes, so a missing file
  // fails the test.
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
}

TEST_F(LogTest, FolderAndFilesAreTheOwnersAloneWhateverTheUmask)
{
  Clock::SetFixed(QDateTime(QDate(2026, 5, 3), QTime(8, 0)));
  // With mask 0 nothing is taken away from the requested rights, so the log itself has to ask for
  // narrow ones. 022 is the usual setting.
  for (const mode_t mask : {mode_t(0), mode_t(022)}) {
    SCOPED_TRACE(mask);
    // Removes everything from the round before, since rights of existing folders and files would
    // say nothing about the new mask.
    QDir(dir.path()).removeRecursively();
    // The mask belongs to the whole process, so it is put back before the checks.
    const mode_t saved = ::umask(mask);
    {
      TLogFile log(Folder());
      log.Log("x");
    }
    ::umask(saved);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(Folder() + "20260503.txt"), 0600u);
  }
}

TEST_F(LogTest, DailyNames) { EXPECT_EQ(TLogFile::FileNameFor(QDate(2026, 1, 2)), "20260102.txt"); }

// ---- The daily log case by case: its folder and prefix, nothing made before the first line, a second log of the
// same day appending, a folder that cannot be made, and the start-up clean-up of old "<prefix>*.log" files.

using CasePrinter::PrintTo; // gtest prints a case as its name

// Works with a program folder made for the test, so that a log built without arguments uses its
// default place there.
class LogFolderTest : public ::testing::Test {
protected:
  void TearDown() override { Clock::Reset(); }
  static void Touch(const QString& file)
  {
    QFile f(file);
    // A fatal check ends only this helper and not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write("x");
  }
  TempProgramFolder folder;
};

TEST_F(LogFolderTest, TheDefaultFolderIsLogUnderTheProgramFolderAndNothingIsMadeEarly)
{
  // The log folder may be there already; without removing it the last check could not tell who
  // made it.
  ASSERT_TRUE(QDir(folder.File("Log")).removeRecursively());
  TLogFile log;
  EXPECT_EQ(log.Folder(), folder.File("Log/"));
  EXPECT_EQ(log.Prefix(), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  EXPECT_EQ(log.KeepDays(), 31);
  EXPECT_FALSE(QDir(folder.File("Log")).exists());
}

TEST_F(LogFolderTest, ASecondLogOfTheSameDayAppendsToItsFile)
{
  Clock::SetFixed(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  {
    // The inner block destroys the first log, as if the program had ended, before the second one
    // opens the same file.
    TLogFile first;
    first.Log("one");
  }
  Clock::SetFixed(QDateTime(QDate(2026, 1, 2), QTime(13, 14, 15)));
  TLogFile second;
  second.Log("two");
  EXPECT_EQ(folder.LogLines(), QStringList({"2026-01-02 03:04:05  one", "2026-01-02 13:14:15  two"}));
  EXPECT_TRUE(QFile::exists(folder.File("Log/20260102.txt")));
}

TEST_F(LogFolderTest, AFolderThatCannotBeMadeAnswersFalseAndWritesNothing)
{
  // An ordinary file stands where a parent folder is needed, so creating the path must fail
  // whatever the user's rights.
  Touch(folder.File("blocker"));
  TLogFile log(folder.File("blocker/Log"));
  EXPECT_FALSE(log.LogFmt("lost"));
  log.Log("also lost"); // never raises
  EXPECT_TRUE(QFileInfo(folder.File("blocker")).isFile());
}

// Old and recent files are told apart by moving the clock forward, since the files themselves are
// created at the real present.
struct CleanupCase {
  const char* name;
  int daysAhead; // how far "now" lies past the files' creation
  bool oldLogsGo;
};

// LogFolderTest is already a gtest fixture, so only the parameter part is added; TestWithParam
// would bring in a second Test base.
class CleanupTest : public LogFolderTest, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(CleanupTest, RemovesOnlyOldPrefixedLogFiles)
{
  TLogFile log;
  const QString dir = log.Folder();
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString prefix = log.Prefix();
  // The prefix alone, the prefix with more text, and another letter case all count as old logs.
  const QStringList matching = {prefix + ".log", prefix + "-2025.log", prefix.toUpper() + "X.LOG"};
  // Each misses one condition: the daily file and "other.log" lack the prefix, one has another
  // ending, and one has a dot before the prefix.
  const QStringList kept = {"20261215.txt", "other.log", prefix + ".txt", "." + prefix + ".log"};
  for (const QString& name : matching + kept)
    Touch(dir + name);
  // A folder with a matching name has to stay, because the clean-up is for files.
  ASSERT_TRUE(QDir().mkpath(dir + prefix + "folder.log"));

  // Starts from the real time and not from a fixed date, so that the distance to the files' own
  // times is exactly the days of the case.
  Clock::SetFixed(QDateTime::currentDateTime().addDays(GetParam().daysAhead));
  log.DeleteOldLogs();
  for (const QString& name : matching)
    EXPECT_EQ(QFile::exists(dir + name), !GetParam().oldLogsGo) << name.toStdString();
  for (const QString& name : kept)
    EXPECT_TRUE(QFile::exists(dir + name)) << name.toStdString();
  EXPECT_TRUE(QDir(dir + prefix + "folder.log").exists());
}

// Files are kept for 31 days, so the cases lie one day to either side, which leaves room for the
// time the test itself takes.
INSTANTIATE_TEST_SUITE_P(Ages, CleanupTest,
                         ::testing::Values(CleanupCase{"Recent", 30, false}, CleanupCase{"PastKeepDays", 32, true}),
                         CaseName());

TEST_F(LogFolderTest, CleanupWithoutAFolderDoesNothing)
{
  ASSERT_TRUE(QDir(folder.File("Log")).removeRecursively());
  TLogFile log;
  log.DeleteOldLogs();
  EXPECT_FALSE(QDir(folder.File("Log")).exists());
}

// A failure a client repeats at will writes a few lines a minute for its key,
// and the first line after the minute says how many were left out; other
// keys are counted apart, and beyond the keys kept the rest share one count.
TEST_F(LogTest, ARepeatedFailureWritesAFewLinesAMinuteAndThenSaysHowManyItLeftOut)
{
  const QDateTime start(QDate(2026, 5, 3), QTime(8, 0, 0));
  Clock::SetFixed(start);
  TLogFile log(Folder());
  // Of these 50 lines only the first RepeatLines are written; the others are just counted.
  for (int i = 0; i < 50; ++i)
    log.LogRepeated("login 10.0.0.1", "failed " + QString::number(i));
  log.LogRepeated("login 10.0.0.2", "other address");
  const QString file = TLogFile::FileNameFor(start.date());
  QStringList lines = Lines(file);
  // The extra line comes from the second address, which has its own count and is not held back by
  // the first.
  ASSERT_EQ(lines.size(), TLogFile::RepeatLines + 1);
  EXPECT_TRUE(lines.last().endsWith("other address"));

  // One millisecond before the window ends the line is still held back and counted.
  Clock::SetFixed(start.addMSecs(TLogFile::RepeatWindowMs - 1));
  log.LogRepeated("login 10.0.0.1", "still within the minute");
  EXPECT_EQ(Lines(file).size(), TLogFile::RepeatLines + 1);
  // The window is over exactly at its length, not one millisecond later.
  Clock::SetFixed(start.addMSecs(TLogFile::RepeatWindowMs));
  log.LogRepeated("login 10.0.0.1", "a minute on");
  lines = Lines(file);
  ASSERT_EQ(lines.size(), TLogFile::RepeatLines + 2);
  EXPECT_TRUE(lines.last().contains("a minute on"));
  // Left out were 50 less the lines written, plus the one from just before the end of the minute.
  EXPECT_TRUE(lines.last().contains(QString::number(50 - TLogFile::RepeatLines + 1))) << lines.last().toStdString();

  // Many clients at once: what is kept stays bounded and so do the lines.
  Clock::SetFixed(start.addSecs(3600));
  // Three times as many keys as are kept, with five lines each, so most keys have to share the
  // common count.
  for (int i = 0; i < 3 * TLogFile::MaxRepeatKeys; ++i)
    for (int j = 0; j < 5; ++j)
      log.LogRepeated("login 10.1." + QString::number(i), "many");
  // The upper bound adds the lines already in the file to a full allowance for each kept key and
  // one more for the shared count.
  EXPECT_LE(Lines(file).size(), TLogFile::RepeatLines + 2 + (TLogFile::MaxRepeatKeys + 1) * TLogFile::RepeatLines);
}

TEST_F(LogTest, ALineBeyondItsLengthIsCutAndItsLengthSaid)
{
  Clock::SetFixed(QDateTime(QDate(2026, 5, 3), QTime(8, 7, 9)));
  TLogFile log(Folder());
  log.Log(QString(1 << 20, 'x'));
  const QStringList lines = Lines("20260503.txt");
  ASSERT_EQ(lines.size(), 1);
  // The limit applies to the text alone; the time stamp before it and the note after it come on
  // top. The note gives the full length, 1 << 20 = 1048576.
  EXPECT_EQ(lines[0], "2026-05-03 08:07:09  " + QString(TLogFile::MaxLineChars, 'x') + "…（共 1048576 字）");
}

struct OutsideCase {
  std::string name;
  QString value;
  QString shown;
};
// gtest prints a failing case through this operator, which keeps a value of a million characters
// out of the output.
std::ostream& operator<<(std::ostream& os, const OutsideCase& c) { return os << c.name; }

class LogOutsideTest : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(LogOutsideTest, AValueFromOutsideIsCutAndKeptOnItsLine)
{
  EXPECT_EQ(TLogFile::Outside(GetParam().value), GetParam().shown);
}

// A value of exactly the limit gets no note. In "LineEnds" CR, LF, U+0085 and U+2028 each become
// "?", so one value cannot pose as two log lines. In "PairNotHalved" 63 letters, an emoji of two
// units and "b" make 66; a cut at 64 would split the emoji, so it falls at 63.
INSTANTIATE_TEST_SUITE_P(
    Values, LogOutsideTest,
    ::testing::Values(OutsideCase{"Short", "wang", "wang"},
                      OutsideCase{"Exact", QString(TLogFile::MaxValueChars, 'a'),
                                  QString(TLogFile::MaxValueChars, 'a')},
                      OutsideCase{"Long", QString(1 << 20, 'a'),
                                  QString(TLogFile::MaxValueChars, 'a') + QStringLiteral("…（共 1048576 字）")},
                      OutsideCase{"LineEnds", QStringLiteral("a\r\nb") + QChar(0x85) + QChar(0x2028), "a??b??"},
                      OutsideCase{"PairNotHalved", QString(TLogFile::MaxValueChars - 1, 'a') + QStringLiteral("😀b"),
                                  QString(TLogFile::MaxValueChars - 1, 'a') + QStringLiteral("…（共 66 字）")}),
    CaseName());
