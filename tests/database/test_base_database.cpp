// The database base class: failures become log lines and neutral answers,
// statement lists run in one transaction, maintenance keeps the journal mode,
// the file check never touches the file, and two threads share one connection.
#include "CaseName.h"
#include "ScriptedDialogService.h"
#include "SharedState.h"
#include "TSqliteDataBase.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

class BaseDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = std::make_unique<TSqliteDataBase>(folder.File("Database/a.db"), folder.Key(), "MutexTest", 1000);
    ASSERT_TRUE(db->ExecSQL("create table t(id INTEGER PRIMARY KEY AUTOINCREMENT, a text)"));
  }
  void TearDown() override { db.reset(); }

  QStringList LogLines() const { return folder.LogLines(); }

  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TestLog log{folder};
  std::unique_ptr<TSqliteDataBase> db;
};

TEST_F(BaseDatabaseTest, EmptyAndBlankListsCommitAndAnswerTrue)
{
  EXPECT_TRUE(db->ExecSQLList({}));
  EXPECT_TRUE(db->ExecSQLList({"", "   ", "\t\r\n"}));
  EXPECT_FALSE(db->Connection()->InTransaction());
  EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(BaseDatabaseTest, AListWhoseThirdLineFailsChangesNothing)
{
  EXPECT_FALSE(db->ExecSQLList({"insert into t(a) values('1')", "insert into t(a) values('2')",
                                "insert into nowhere values(3)", "insert into t(a) values('4')"}));
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("no such table: nowhere")) << lines[0].toStdString();
  EXPECT_FALSE(db->Connection()->InTransaction());
}

TEST_F(BaseDatabaseTest, AFailureInsideAnOuterTransactionIsNeverCommitted)
{
  TSQLite3DB& c = *db->Connection();
  c.BeginTransaction();
  EXPECT_TRUE(db->ExecSQL("insert into t(a) values('kept?')"));
  EXPECT_FALSE(db->ExecSQL("insert into nowhere values(1)"));
  EXPECT_THROW(c.Commit(), ESQLite3);
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  EXPECT_FALSE(c.InTransaction());
}

struct ScalarCase {
  const char* name;
  const char* sql;
  qint64 value;
  QString text;
  int logLines;
};

class ScalarTest : public BaseDatabaseTest, public ::testing::WithParamInterface<ScalarCase> {};

TEST_P(ScalarTest, NeutralAnswers)
{
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values(null)"));
  const ScalarCase& c = GetParam();
  EXPECT_EQ(db->GetInt64(c.sql), c.value);
  EXPECT_EQ(db->GetString(c.sql), c.text);
  EXPECT_EQ(db->GetTable(c.sql) == nullptr, c.logLines > 0);
  EXPECT_EQ(LogLines().size(), c.logLines * 3);
}

INSTANTIATE_TEST_SUITE_P(Queries, ScalarTest,
                         ::testing::Values(ScalarCase{"NoRow", "select id from t where 0", 0, "", 0},
                                           ScalarCase{"NullCell", "select a from t", 0, "", 0},
                                           ScalarCase{"Value", "select 41+1", 42, "42", 0},
                                           ScalarCase{"SyntaxError", "selec 1", 0, "", 1}),
                         CaseName());

TEST_F(BaseDatabaseTest, BoundValuesAreNeverPartOfTheStatement)
{
  EXPECT_TRUE(db->ExecSQL("insert into t(a) values(?)", {QStringLiteral("'); delete from t; --")}));
  EXPECT_EQ(db->GetString("select a from t where id = ?", {1}), QStringLiteral("'); delete from t; --"));
  EXPECT_FALSE(db->ExecSQL("insert into t(a) values(?)", {QVariant()})); // an empty value cannot be bound
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 1);
}

TEST_F(BaseDatabaseTest, ClearDataEmptiesEveryTableAndResetsCounters)
{
  ASSERT_TRUE(db->ExecSQLList({"insert into t(a) values('x')", "insert into t(a) values('y')"}));
  EXPECT_TRUE(db->ClearData());
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values('z')"));
  EXPECT_EQ(db->GetInt64("select id from t"), 1);

  TSqliteDataBase empty(folder.File("Database/empty.db"), folder.Key(), QString(), 1000);
  EXPECT_FALSE(empty.ClearData());
}

class JournalTest : public BaseDatabaseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalTest, CompactAndBackupKeepTheJournalMode)
{
  db->Connection()->SetWalMode(GetParam());
  const QString mode = GetParam() ? "wal" : "delete";
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values('x')"));
  EXPECT_TRUE(db->Compact());
  EXPECT_EQ(db->Connection()->GetJournalMode(), mode);
  EXPECT_TRUE(db->Backup(folder.File("copy.bak")));
  EXPECT_EQ(db->Connection()->GetJournalMode(), mode);
  EXPECT_FALSE(dialogs.progress.visible);
  TSqliteDataBase copy(folder.File("copy.bak"), folder.Key(), QString(), 1000);
  EXPECT_EQ(copy.GetString("select a from t"), "x");
}

INSTANTIATE_TEST_SUITE_P(Modes, JournalTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

TEST_F(BaseDatabaseTest, AFailedBackupAnswersFalse)
{
  EXPECT_FALSE(db->Backup(folder.File("no/such/folder/copy.bak")));
  EXPECT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(db->ExecSQL("insert into t(a) values('still usable')"));
}

class FileCheckTest : public BaseDatabaseTest {
protected:
  QByteArray Bytes(const QString& file)
  {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(FileCheckTest, TheExpectedNameOfTheNewestVersionRowPasses)
{
  ASSERT_TRUE(
      db->ExecSQLList({"create table DBVersion(Name text, UpdateDate real)",
                       "insert into DBVersion values('Standard', 1)", "insert into DBVersion values('Veltrano', 2)"}));
  const QString file = folder.File("Database/a.db");
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(db->CheckDatabaseFile(file, "veltrano"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("数据库文件 \"%1\" 非法。").arg(file));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
}

TEST_F(FileCheckTest, AnUnreadableFileIsReportedWithTheReasonAndLeftUntouched)
{
  // A plain database: opening it with the key would encipher it, a check must not.
  const QString plain = folder.File("plain.db");
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(plain.toUtf8().constData(), &h), SQLITE_OK);
  sqlite3_exec(h, "create table DBVersion(Name text, UpdateDate real); insert into DBVersion values('Veltrano',1);",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  const QByteArray before = Bytes(plain);

  EXPECT_FALSE(db->CheckDatabaseFile(plain, "Veltrano"));
  EXPECT_EQ(Bytes(plain), before);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("数据库文件 \"%1\" 非法：\r\n").arg(plain)))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(LogLines().size(), 1);

  EXPECT_FALSE(db->CheckDatabaseFile(folder.File("missing.db"), "Veltrano"));
  EXPECT_FALSE(QFile::exists(folder.File("missing.db")));
}

// A copy damaged in a page far from the version row still reads that row;
// the quick check over every page refuses it, under the name the caller shows.
TEST_F(FileCheckTest, ADamagedCopyIsRefusedUnderTheNameShown)
{
  ASSERT_TRUE(db->ExecSQLList(
      {"create table DBVersion(Name text, UpdateDate real)", "insert into DBVersion values('Veltrano', 1)"}));
  QStringList rows;
  for (int i = 0; i < 400; ++i)
    rows << QStringLiteral("insert into t(a) values('%1')").arg(QString(200, QChar('a' + i % 26)));
  ASSERT_TRUE(db->ExecSQLList(rows));
  const QString copy = folder.File("copy.db");
  ASSERT_TRUE(db->Backup(copy));
  EXPECT_TRUE(db->CheckDatabaseFile(copy, "Veltrano", "shown.bak"));
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() - 100);
    file.write("!");
  }
  const QByteArray before = Bytes(copy);

  EXPECT_FALSE(db->CheckDatabaseFile(copy, "Veltrano", "shown.bak"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("数据库文件 \"shown.bak\" 非法：\r\n")))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(Bytes(copy), before);
  EXPECT_EQ(LogLines().size(), 1);
}

// The window's thread writes in transactions while a server thread reads
// through the same connection: no torn transaction, no failure, no crash.
TEST_F(BaseDatabaseTest, TwoThreadsShareOneLockedConnection)
{
  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!done) {
      // Rows are always written in pairs, so a reader never sees an odd count.
      const qint64 n = db->GetInt64("select count(*) from t", true, {});
      if (n % 2 != 0)
        ++badReads;
      auto table = db->GetTable("select a from t order by id desc limit 2", true, {});
      if (!table)
        ++badReads;
    }
  });
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(db->ExecSQLList({"insert into t(a) values('one')", "insert into t(a) values('two')"}));
  done = true;
  reader.join();
  EXPECT_EQ(badReads, 0);
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 400);
  EXPECT_TRUE(LogLines().isEmpty());
}
