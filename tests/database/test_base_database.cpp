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

using CasePrinter::PrintTo; // gtest prints a case as its name

// Tests TSqliteDataBase on real files, from single statements up to whole-file checks and two
// threads on one connection. This fixture gives each test a fresh keyed database with a counted
// table t; the trust tests instead build their file first and open it afterwards, and a later
// fixture opens databases without any table. Results are judged by query answers, by the log, by
// recorded dialogs and by comparing file bytes. Databases that write a file for a byte comparison
// are closed before it is read, and log totals count from the start of a test, so setup must not
// fail.
class BaseDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = std::make_unique<TSqliteDataBase>(folder.File("Database/a.db"), folder.Key(), "MutexTest", 1000);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without t.
    ASSERT_TRUE(db->ExecSQL("create table t(id INTEGER PRIMARY KEY AUTOINCREMENT, a text)"));
  }
  void TearDown() override { db.reset(); }

  QStringList LogLines() const { return folder.LogLines(); }

  // The log is built from this folder and db lives inside it, so the folder must be declared first
  // and is destroyed last.
  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TestLog log{folder};
  std::unique_ptr<TSqliteDataBase> db;
};

TEST_F(BaseDatabaseTest, EmptyAndBlankListsCommitAndAnswerTrue)
{
  EXPECT_TRUE(db->ExecSQLList({}));
  // Lines of blanks, tabs or line ends count as no statement at all. Handing them to SQLite is not
  // expected to fail or log, and the answer is the same true as for an empty list.
  EXPECT_TRUE(db->ExecSQLList({"", "   ", "\t\r\n"}));
  EXPECT_FALSE(db->Connection()->InTransaction());
  EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(BaseDatabaseTest, AListWhoseThirdLineFailsChangesNothing)
{
  EXPECT_FALSE(db->ExecSQLList({"insert into t(a) values('1')", "insert into t(a) values('2')",
                                "insert into nowhere values(3)", "insert into t(a) values('4')"}));
  // Two inserts had succeeded before the third line failed. A count of 0 shows that they were
  // undone and also that the fourth line was not run on its own afterwards.
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  const QStringList lines = LogLines();
  // Fatal, because the next check reads lines[0].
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
  // The failed insert has already rolled back the transaction, so there is nothing to commit and
  // SQLite reports an error, which the connection throws. A caller that ignores the false answer
  // therefore cannot keep half of its work.
  EXPECT_THROW(c.Commit(), ESQLite3);
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  EXPECT_FALSE(c.InTransaction());
}

// One query with the answers expected from each of the readers: value for GetInt64, text for
// GetString, and a table for GetTable unless the query fails.
struct ScalarCase {
  const char* name;
  const char* sql;
  qint64 value;
  QString text;
  // Lines logged by one reader. The test runs the query through three readers, so a SyntaxError
  // with 1 here gives 3 lines in all.
  int logLines;
};

class ScalarTest : public BaseDatabaseTest, public ::testing::WithParamInterface<ScalarCase> {};

TEST_P(ScalarTest, NeutralAnswers)
{
  // Gives NullCell a row to find, so that a null cell is tested apart from a missing row; both
  // read as 0 and as empty text.
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values(null)"));
  const ScalarCase& c = GetParam();
  EXPECT_EQ(db->GetInt64(c.sql), c.value);
  EXPECT_EQ(db->GetString(c.sql), c.text);
  // A null table means failure only. NoRow still returns a table object, just one without rows.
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
  // The text would close the literal and delete the table if it were pasted into the statement.
  // Bound as a value, it must come back character for character.
  EXPECT_TRUE(db->ExecSQL("insert into t(a) values(?)", {QStringLiteral("'); delete from t; --")}));
  EXPECT_EQ(db->GetString("select a from t where id = ?", {1}), QStringLiteral("'); delete from t; --"));
  EXPECT_FALSE(db->ExecSQL("insert into t(a) values(?)", {QVariant()})); // an empty value cannot be bound
  // Still 1: the invalid QVariant made the statement fail instead of being stored as null.
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 1);
}

TEST_F(BaseDatabaseTest, ClearDataEmptiesEveryTableAndResetsCounters)
{
  ASSERT_TRUE(db->ExecSQLList({"insert into t(a) values('x')", "insert into t(a) values('y')"}));
  EXPECT_TRUE(db->ClearData());
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values('z')"));
  // The rows x and y had ids 1 and 2. With the counter kept, z would get 3; the reset makes it
  // start at 1 again.
  EXPECT_EQ(db->GetInt64("select id from t"), 1);

  TSqliteDataBase empty(folder.File("Database/empty.db"), folder.Key(), QString(), 1000);
  // A database without any table has nothing to clear, and ClearData answers false for it.
  EXPECT_FALSE(empty.ClearData());
}

class JournalTest : public BaseDatabaseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalTest, CompactAndBackupKeepTheJournalMode)
{
  // Set before the insert, so the row is written in the mode under test: true stands for WAL,
  // false for the rollback journal that SQLite calls delete.
  db->Connection()->SetWalMode(GetParam());
  const QString mode = GetParam() ? "wal" : "delete";
  ASSERT_TRUE(db->ExecSQL("insert into t(a) values('x')"));
  EXPECT_TRUE(db->Compact());
  // Checked after each step separately, so that a mode lost in Compact is not put down to Backup.
  EXPECT_EQ(db->Connection()->GetJournalMode(), mode);
  EXPECT_TRUE(db->Backup(folder.File("copy.bak")));
  EXPECT_EQ(db->Connection()->GetJournalMode(), mode);
  EXPECT_FALSE(dialogs.progress.visible);
  // Opened with the same key as the source: a backup has to be readable under the key of the
  // database it came from.
  TSqliteDataBase copy(folder.File("copy.bak"), folder.Key(), QString(), 1000);
  EXPECT_EQ(copy.GetString("select a from t"), "x");
}

INSTANTIATE_TEST_SUITE_P(Modes, JournalTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

TEST_F(BaseDatabaseTest, AFailedBackupAnswersFalse)
{
  EXPECT_FALSE(db->Backup(folder.File("no/such/folder/copy.bak")));
  EXPECT_EQ(LogLines().size(), 1);
  // The failure must not leave the source connection locked or inside a transaction.
  EXPECT_TRUE(db->ExecSQL("insert into t(a) values('still usable')"));
}

class FileCheckTest : public BaseDatabaseTest {
protected:
  // A file that cannot be opened reads as an empty array, so comparing two results only says
  // something about a file known to exist.
  QByteArray Bytes(const QString& file)
  {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(FileCheckTest, TheExpectedNameOfTheNewestVersionRowPasses)
{
  // UpdateDate decides which row counts: 2 is newer than 1, so Veltrano is compared and the older
  // Standard row is ignored.
  ASSERT_TRUE(
      db->ExecSQLList({"create table DBVersion(Name text, UpdateDate real)",
                       "insert into DBVersion values('Standard', 1)", "insert into DBVersion values('Veltrano', 2)"}));
  const QString file = folder.File("Database/a.db");
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // The name is compared with regard to case. A readable file with the wrong name gets the short
  // message without a reason.
  EXPECT_FALSE(db->CheckDatabaseFile(file, "veltrano"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("数据库文件 \"%1\" 非法。").arg(file));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
}

TEST_F(FileCheckTest, AnUnreadableFileIsReportedWithTheReasonAndLeftUntouched)
{
  // A plain database: a check reads it with the key and fails, and never rewrites it.
  const QString plain = folder.File("plain.db");
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(plain.toUtf8().constData(), &h), SQLITE_OK);
  sqlite3_exec(h, "create table DBVersion(Name text, UpdateDate real); insert into DBVersion values('Veltrano',1);",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  // Taken after sqlite3_close, when the file has its final content, so any later difference must
  // come from the check.
  const QByteArray before = Bytes(plain);

  EXPECT_FALSE(db->CheckDatabaseFile(plain, "Veltrano"));
  EXPECT_EQ(Bytes(plain), before);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("数据库文件 \"%1\" 非法：\r\n").arg(plain)))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(LogLines().size(), 1);

  EXPECT_FALSE(db->CheckDatabaseFile(folder.File("missing.db"), "Veltrano"));
  // SQLite creates a missing file on an ordinary open, so the check has to open in a way that does
  // not. Otherwise a mistyped path would leave an empty database behind.
  EXPECT_FALSE(QFile::exists(folder.File("missing.db")));
}

// A copy damaged in a page far from the version row still reads that row;
// the quick check over every page refuses it, under the name the caller shows.
TEST_F(FileCheckTest, ADamagedCopyIsRefusedUnderTheNameShown)
{
  ASSERT_TRUE(db->ExecSQLList(
      {"create table DBVersion(Name text, UpdateDate real)", "insert into DBVersion values('Veltrano', 1)"}));
  QStringList rows;
  // 400 rows of 200 letters make about 80,000 bytes of text, enough to spread t over many pages
  // and keep the end of the file well away from the version row.
  for (int i = 0; i < 400; ++i)
    rows << QStringLiteral("insert into t(a) values('%1')").arg(QString(200, QChar('a' + i % 26)));
  ASSERT_TRUE(db->ExecSQLList(rows));
  const QString copy = folder.File("copy.db");
  ASSERT_TRUE(db->Backup(copy));
  // The undamaged copy passes first, so the refusal further down can only come from the changed
  // byte.
  EXPECT_TRUE(db->CheckDatabaseFile(copy, "Veltrano", "shown.bak"));
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Turned over, not overwritten: an enciphered byte may already hold any
    // value written.
    file.seek(file.size() - 100);
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    // getChar moved the position on by one; without seeking back, the neighbouring byte would be
    // overwritten.
    file.seek(file.size() - 100);
    // All eight bits change, for example 0x41 becomes 0xBE, so the new byte can never equal the
    // old one. The cast is needed because the complement is computed as an int.
    file.putChar(char(~byte));
  }
  const QByteArray before = Bytes(copy);

  EXPECT_FALSE(db->CheckDatabaseFile(copy, "Veltrano", "shown.bak"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The message names shown.bak and not the path really read, which lets a caller check a
  // temporary copy under a name the user knows.
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("数据库文件 \"shown.bak\" 非法：\r\n")))
      << dialogs.messages[0].text.toStdString();
  EXPECT_EQ(Bytes(copy), before);
  EXPECT_EQ(LogLines().size(), 1);
}

// The window's thread writes in transactions while a server thread reads
// through the same connection: no torn transaction, no failure, no crash.
TEST_F(BaseDatabaseTest, TwoThreadsShareOneLockedConnection)
{
  // Atomic, since one thread writes these flags while the other reads them, without any lock of
  // the test's own.
  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!done) {
      // Rows are always written in pairs, so a reader never sees an odd count.
      const qint64 n = db->GetInt64("select count(*) from t", true, {});
      // An odd count such as 7 would mean that the reader saw half of a pair. A failed read
      // answers 0, which is even and passes here, so failures are caught by the null table below
      // and by the empty log at the end.
      if (n % 2 != 0)
        ++badReads;
      auto table = db->GetTable("select a from t order by id desc limit 2", true, {});
      if (!table)
        ++badReads;
    }
  });
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(db->ExecSQLList({"insert into t(a) values('one')", "insert into t(a) values('two')"}));
  // Set after the last write; the reader finishes its current round and leaves the loop.
  done = true;
  // The thread uses db and both atomics by reference, so it must have ended before they are judged
  // or destroyed.
  reader.join();
  EXPECT_EQ(badReads, 0);
  // 200 lists of two inserts each.
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 400);
  EXPECT_TRUE(LogLines().isEmpty());
}

// What start-up and restore ask of a database file before they trust it.
struct TrustCase {
  const char* name;
  // Makes the file; the database object opened on it with the folder's key
  // when open is true.
  std::function<void(const QString& file, const QString& key)> make;
  // Expected answer of OpensWithoutKey, which is asked before any keyed connection touches the
  // file.
  bool opensWithoutKey;
  // When false, the test stops after the look without a key; opening a missing file would create
  // it, and a plain one cannot be read with the key.
  bool open;
  bool verified; // whole and with a version row named "Veltrano"
};

// Found by gtest through the argument's type, so a failing case shows its name in place of raw
// bytes.
inline void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class TrustTest : public ::testing::TestWithParam<TrustCase> {
protected:
  TempProgramFolder folder;
  TestLog log{folder};
};

namespace {

// The database is closed when the function returns, so the file is complete before the test takes
// its bytes.
void MakeKeyed(const QString& file, const QString& key, const char* versionName)
{
  TSqliteDataBase db(file, key, QString(), 1000);
  ASSERT_TRUE(db.ExecSQLList({"create table DBVersion(Name text, UpdateDate real)",
                              QString("insert into DBVersion values('%1', 1)").arg(versionName)}));
}

QByteArray FileBytes(const QString& file)
{
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_P(TrustTest, PlainFilesReadWithoutTheKeyAndOnlyWholeFilesOfTheirKindPass)
{
  const TrustCase& c = GetParam();
  const QString file = folder.File("Database/x.db");
  c.make(file, folder.Key());
  // Taken before the look without a key, which must leave every kind of file as it was, byte for
  // byte.
  const QByteArray before = FileBytes(file);
  EXPECT_EQ(TSqliteDataBase::OpensWithoutKey(file), c.opensWithoutKey);
  EXPECT_EQ(FileBytes(file), before) << "the look without a key changed the file";
  if (!c.open)
    return;
  TSqliteDataBase db(file, folder.Key(), QString(), 1000);
  // Start-up runs the two halves apart: the quick check on a connection of its
  // own, the version row on the database's.
  EXPECT_EQ(TSqliteDataBase::QuickCheck(file, folder.Key()), QString());
  QString reason;
  EXPECT_EQ(db.VerifyVersion("Veltrano", &reason), c.verified) << reason.toStdString();
  // The reason is filled in exactly when the version is refused, so callers can rely on either the
  // answer or the text.
  EXPECT_EQ(reason.isEmpty(), c.verified);
  EXPECT_EQ(folder.LogLines().isEmpty(), c.verified) << "a refusal is logged";
  // Holds after a refusal too: a failed version check must leave the connection writable and
  // outside a transaction.
  EXPECT_TRUE(db.Writable());
  EXPECT_FALSE(db.Connection()->InTransaction());
}

// The two flags vary independently. SQLite takes an empty file for an empty database, so it opens
// without a key and also under one, but fails for want of a version row. Plain opens without a key
// and goes no further, and a missing file does not count as opening.
INSTANTIATE_TEST_SUITE_P(
    Files, TrustTest,
    ::testing::Values(
        TrustCase{"EncipheredOfItsKind", [](const QString& f, const QString& k) { MakeKeyed(f, k, "Veltrano"); }, false,
                  true, true},
        TrustCase{"EncipheredOfAnotherKind", [](const QString& f, const QString& k) { MakeKeyed(f, k, "Standard"); },
                  false, true, false},
        TrustCase{"EncipheredWithoutVersionTable",
                  [](const QString& f, const QString& k) {
                    TSqliteDataBase db(f, k, QString(), 1000);
                    ASSERT_TRUE(db.ExecSQL("create table t(a)"));
                  },
                  false, true, false},
        TrustCase{"EmptyFile",
                  [](const QString& f, const QString&) {
                    QFile file(f);
                    // Opening for writing creates the file with no bytes in it; it is closed when
                    // the function ends.
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                  },
                  true, true, false},
        TrustCase{"Plain",
                  [](const QString& f, const QString&) {
                    sqlite3* h = nullptr;
                    ASSERT_EQ(sqlite3_open(f.toUtf8().constData(), &h), SQLITE_OK);
                    sqlite3_exec(h, "create table DBVersion(Name text); insert into DBVersion values('Veltrano');",
                                 nullptr, nullptr, nullptr);
                    sqlite3_close(h);
                  },
                  true, false, false},
        TrustCase{"Missing", [](const QString&, const QString&) {}, false, false, false}),
    CaseName());

TEST(TrustCheck, ADamagedPageFailsTheQuickCheck)
{
  TempProgramFolder folder;
  TestLog log{folder};
  const QString file = folder.File("Database/x.db");
  {
    TSqliteDataBase db(file, folder.Key(), QString(), 1000);
    QStringList lines = {"create table DBVersion(Name text, UpdateDate real)",
                         "insert into DBVersion values('Veltrano', 1)", "create table t(a text)"};
    for (int i = 0; i < 400; ++i)
      lines << QString("insert into t values('%1')").arg(QString(200, QChar('a' + i % 26)));
    ASSERT_TRUE(db.ExecSQLList(lines));
  }
  QByteArray bytes = FileBytes(file);
  // Makes sure that the file spans more than 32,768 bytes, so a spot 3000 bytes before its end
  // cannot lie on the first pages.
  ASSERT_GT(bytes.size(), 8 * 4096);
  // Exclusive-or always changes the byte by one bit, for example 0x41 to 0x51, while the file
  // keeps its length.
  bytes[bytes.size() - 3000] = char(bytes[bytes.size() - 3000] ^ 0x10);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // The version row sits on the first pages: only the quick check sees the damage.
  EXPECT_FALSE(TSqliteDataBase::QuickCheck(file, folder.Key()).isEmpty());
  TSqliteDataBase db(file, folder.Key(), QString(), 1000);
  // Passes on the damaged file, because reading one row touches only the pages that hold it.
  // Start-up needs the quick check as well.
  EXPECT_TRUE(db.VerifyVersion("Veltrano"));
  // A wrong key is a reason too, not a throw.
  EXPECT_FALSE(TSqliteDataBase::QuickCheck(file, QString(64, QChar('0'))).isEmpty());
}

// ---- The database base class case by case: how statement lists trim and skip their lines, clearing databases with
// and without AUTOINCREMENT counters, a failure inside a caller's transaction, the scalar readers' neutral answers,
// the progress window and the file check's reasons.

class BaseRulesTest : public ::testing::Test {
protected:
  void SetUp() override { db = Open("a.db"); }
  void TearDown() override { db.reset(); }
  // Unlike the first fixture, this creates no table, so each test starts from an empty schema and
  // defines its own t. The shared key lets db check the files of the other databases.
  std::unique_ptr<TSqliteDataBase> Open(const QString& name)
  {
    return std::make_unique<TSqliteDataBase>(folder.File("Database/" + name), folder.Key(), "MutexRules", 1000);
  }

  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TestLog log{folder};
  // Last member, hence the first to be destroyed, while the folder and the log it uses still
  // exist.
  std::unique_ptr<TSqliteDataBase> db;
};

struct ListCase {
  const char* name;
  QStringList lines;
  // Handed to ExecSQLList as its second argument. The table has a passing and a failing list with
  // it set, and the outcome must follow the same all-or-nothing rule as without it.
  bool lockAll;
  bool result;
  qint64 rows;
};

class ListTest : public BaseRulesTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListTest, RunsTrimmedLinesInOneTransaction)
{
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  const ListCase& c = GetParam();
  EXPECT_EQ(db->ExecSQLList(c.lines, c.lockAll), c.result);
  EXPECT_EQ(db->GetInt64("select count(*) from t"), c.rows);
  // Holds for both outcomes: the list ends its own transaction whether it commits or rolls back.
  EXPECT_FALSE(db->Connection()->InTransaction());
  // One line per refused list, not one per statement undone.
  EXPECT_EQ(folder.LogLines().size(), c.result ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListTest,
    ::testing::Values(
        // Control characters at either end are trimmed like blanks, so a line of
        // them only (an end-of-file mark, say) is skipped.
        ListCase{"ControlCharactersOnly", {QStringLiteral("\x1a"), QStringLiteral("\x01\t\x02")}, false, true, 0},
        ListCase{
            "ControlCharactersAround",
            {QStringLiteral("\x1a insert into t values('a') \x1a"), QStringLiteral("\tinsert into t values('b')\r\n")},
            false,
            true,
            2},
        ListCase{"TwoLinesLockedAsAWhole", {"insert into t values('a')", "insert into t values('b')"}, true, true, 2},
        ListCase{"FailingLineLockedAsAWhole",
                 {"insert into t values('a')", "insert into nowhere values(1)"},
                 true,
                 false,
                 0},
        ListCase{"SecondStatementOfALineIsNotRun",
                 {"insert into t values('a'); insert into t values('b')"},
                 false,
                 true,
                 1}),
    CaseName());

struct ClearCase {
  const char* name;
  QStringList schema;
  // Expected answer of ClearData: true whenever there is a table, false for the empty schema.
  bool result;
};

class ClearTest : public BaseRulesTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, EmptiesEveryTable)
{
  // A second database beside a.db, so the schema under test is the only content that ClearData can
  // meet.
  auto other = Open("clear.db");
  const ClearCase& c = GetParam();
  // For NoTables the list is empty and still has to answer true, or the test would stop here.
  ASSERT_TRUE(other->ExecSQLList(c.schema));
  const bool hasTables = other->GetInt64("select count(*) from sqlite_master where type='table'") > 0;
  if (hasTables) {
    ASSERT_TRUE(other->ExecSQL("insert into t(a) values('x')"));
  }
  EXPECT_EQ(other->ClearData(), c.result);
  if (hasTables) {
    EXPECT_EQ(other->GetInt64("select count(*) from t"), 0);
    ASSERT_TRUE(other->ExecSQL("insert into t(a) values('y')"));
    // rowid exists with and without AUTOINCREMENT, so one query serves every schema.
    EXPECT_EQ(other->GetInt64("select max(rowid) from t"), 1);
  }
  EXPECT_EQ(folder.LogLines().size(), 0) << folder.LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Schemas, ClearTest,
    ::testing::Values(ClearCase{"WithCounters", {"create table t(id integer primary key autoincrement, a text)"}, true},
                      // No AUTOINCREMENT anywhere: there is no counter table to reset.
                      ClearCase{"WithoutCounters", {"create table t(id integer primary key, a text)"}, true},
                      ClearCase{"OddTableName",
                                {"create table t(id integer primary key autoincrement, a text)",
                                 "create table \"a b\"\"c\"(x)", "insert into \"a b\"\"c\" values(1)"},
                                true},
                      ClearCase{"NoTables", {}, false}),
    CaseName());

TEST_F(BaseRulesTest, AFailedQueryEndsTheCallersTransaction)
{
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  // The connection belongs to db and stays the same object after a failed query, so this reference
  // can be used to look at the transaction afterwards.
  TSQLite3DB& c = *db->Connection();
  c.BeginTransaction();
  EXPECT_TRUE(db->ExecSQL("insert into t values('gone')"));
  EXPECT_EQ(db->GetInt64("select x from nowhere"), 0);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  // Only the failed select is logged; the rollback that follows it adds no line of its own.
  EXPECT_EQ(folder.LogLines().size(), 1);
}

struct DoubleCase {
  const char* name;
  const char* sql;
  double value;
  int logLines;
};

class DoubleTest : public BaseRulesTest, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(DoubleTest, NeutralAnswers)
{
  ASSERT_TRUE(db->ExecSQL("create table t(r REAL, s TEXT)"));
  // 2.75 has an exact binary form, so the value read back does not depend on rounding. The text
  // gives TextColumn something that is not a number.
  ASSERT_TRUE(db->ExecSQL("insert into t values(?, ?)", {2.75, QStringLiteral("文本")}));
  EXPECT_DOUBLE_EQ(db->GetDouble(GetParam().sql), GetParam().value);
  EXPECT_EQ(folder.LogLines().size(), GetParam().logLines);
}

// SQLite itself would turn the text into 0 without complaint, yet TextColumn expects a log line:
// reading text as a double counts as a failure.
INSTANTIATE_TEST_SUITE_P(Queries, DoubleTest,
                         ::testing::Values(DoubleCase{"Real", "select r from t", 2.75, 0},
                                           DoubleCase{"Integer", "select count(*) from t", 1, 0},
                                           DoubleCase{"NoRow", "select r from t where 0", 0, 0},
                                           DoubleCase{"TextColumn", "select s from t", 0, 1},
                                           DoubleCase{"SyntaxError", "select r frm t", 0, 1}),
                         CaseName());

TEST_F(BaseRulesTest, ProgressWindowIsShownOnlyForARange)
{
  // A reference to the object inside dialogs, so every check sees the state that the last call
  // left.
  ScriptedProgress& p = dialogs.progress;
  p.position = 7;
  db->ShowProgress(0, QString());
  EXPECT_EQ(p.min, 0);
  EXPECT_EQ(p.max, 0);
  EXPECT_EQ(p.position, 0);
  EXPECT_FALSE(p.visible);
  // Stays 0 while nothing is shown and becomes 1 with the first real range below.
  EXPECT_EQ(p.processed, 0);

  db->ShowProgress(12, QStringLiteral("正在备份"));
  EXPECT_EQ(p.max, 12);
  EXPECT_EQ(p.text, QStringLiteral("正在备份"));
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.processed, 1);
  p.position = 5;
  db->ShowProgress(3, QString()); // no text keeps the one shown
  EXPECT_EQ(p.text, QStringLiteral("正在备份"));

  db->HideProgress(QStringLiteral("完成"));
  EXPECT_FALSE(p.visible);
  EXPECT_EQ(p.position, 0);
  EXPECT_EQ(p.text, QString());
}

TEST_F(BaseRulesTest, AFileCheckTellsWhyAFileIsNotADatabaseOfThisKey)
{
  const QString plain = folder.File("plain.db");
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(plain.toUtf8().constData(), &h), SQLITE_OK);
  sqlite3_exec(h, "create table DBVersion(Name text, UpdateDate real); insert into DBVersion values('Veltrano',1);",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  QFile junk(folder.File("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'j'));
  // Closing writes out what QFile still buffers; otherwise the check might read an empty file.
  junk.close();
  auto standard = Open("standard.db");
  ASSERT_TRUE(standard->ExecSQLList(
      {"create table DBVersion(Name text, UpdateDate real)", "insert into DBVersion values('Standard', 2)"}));
  auto noVersion = Open("noversion.db");
  ASSERT_TRUE(noVersion->ExecSQL("create table t(a)"));

  struct Case {
    QString file;
    QString reason; // empty: the plain "非法。" message
  };
  for (const Case& c : {Case{plain, "file is not a database"}, Case{folder.File("junk.db"), "file is not a database"},
                        Case{folder.File("Database/standard.db"), QString()},
                        Case{folder.File("Database/noversion.db"), "no such table: DBVersion"}}) {
    dialogs.messages.clear();
    EXPECT_FALSE(db->CheckDatabaseFile(c.file, "Veltrano"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString text = dialogs.messages[0].text;
    // Only standard.db takes the first branch: it can be read but carries another name. The other
    // three could not be read, so their message has a second line with SQLite's own words.
    if (c.reason.isEmpty())
      EXPECT_EQ(text, QStringLiteral("数据库文件 \"%1\" 非法。").arg(c.file));
    else
      EXPECT_TRUE(text.startsWith(QStringLiteral("数据库文件 \"%1\" 非法：\r\n").arg(c.file)) &&
                  text.contains(c.reason))
          << text.toStdString();
    EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbOK);
  }
  // Every failure to read went to the log as well; the wrong name did not.
  EXPECT_EQ(folder.LogLines().size(), 3);
}

class FailedCopyTest : public BaseRulesTest, public ::testing::WithParamInterface<bool> {};

// A copy that cannot be written fails without changing the journal mode.
TEST_P(FailedCopyTest, AFailedBackupKeepsTheJournalMode)
{
  // Chosen before the first write. The mode read back after the failed backup must be this one,
  // whatever the backup switched to on the way.
  db->Connection()->SetWalMode(GetParam());
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  EXPECT_FALSE(db->Backup(folder.File("no/such/folder/copy.bak")));
  EXPECT_EQ(db->Connection()->GetJournalMode(), GetParam() ? "wal" : "delete");
  EXPECT_EQ(folder.LogLines().size(), 1);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_TRUE(db->ExecSQL("insert into t values('still usable')"));
}

// The parameter is a plain bool without a name field, so the test name is made here and not by
// CaseName.
INSTANTIATE_TEST_SUITE_P(Modes, FailedCopyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

// A file last used in WAL mode keeps that mode in its header; the read-only
// check still reads it, with or without the journal files beside it.
TEST_F(BaseRulesTest, AFileCheckReadsADatabaseInWalMode)
{
  auto wal = Open("wal.db");
  ASSERT_TRUE(wal->ExecSQLList(
      {"create table DBVersion(Name text, UpdateDate real)", "insert into DBVersion values('Veltrano', 1)"}));
  wal->Connection()->SetWalMode(true);
  // Written after the switch to WAL, so this row may still sit in the side file when the first
  // check runs. Both rows carry the same name, so the check passes whichever is the newest it
  // sees.
  ASSERT_TRUE(wal->ExecSQL("insert into DBVersion values('Veltrano', 2)"));
  const QString file = folder.File("Database/wal.db");
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano")) << dialogs.LastText().toStdString();
  wal.reset();
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano")) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
}
