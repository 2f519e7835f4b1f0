// The database base class case by case: how statement lists trim and skip
// their lines, clearing databases with and without AUTOINCREMENT counters, a
// failure inside a caller's transaction, the scalar readers' neutral answers,
// the progress window and the file check's reasons.
#include "CaseName.h"
#include "ScriptedDialogService.h"
#include "SharedState.h"
#include "TSqliteDataBase.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using CasePrinter::PrintTo; // gtest prints a case as its name

// Runs TSqliteDataBase against real database files in a temporary program folder, with a.db opened
// anew for each test. A test drives db or a second database from Open, then compares what the
// queries answer with what reached the log and, for progress and file checks, what the scripted
// dialogs recorded. Log lines are counted from the start of the test, so setup statements must
// succeed silently or the totals shift. The parameterised suites add a case table to this fixture,
// and their expected values must agree with each other, since a refused list or a failed read
// costs exactly one log line.
class BaseAuditTest : public ::testing::Test {
protected:
  void SetUp() override { db = Open("a.db"); }
  void TearDown() override { db.reset(); }
  // Places each database in the Database subfolder under the folder's key, so a check started from
  // db can read any file made here. Tests that pass such a file by path must therefore write
  // "Database/" themselves.
  std::unique_ptr<TSqliteDataBase> Open(const QString& name)
  {
    return std::make_unique<TSqliteDataBase>(folder.File("Database/" + name), folder.Key(), "MutexAudit", 1000);
  }

  // Declared before log, which is constructed from it. Members are destroyed in reverse order, so
  // the folder also outlives the log and the database.
  TempProgramFolder folder;
  ScriptedDialogService dialogs;
  TestLog log{folder};
  std::unique_ptr<TSqliteDataBase> db;
};

struct ListCase {
  const char* name;
  QStringList lines;
  bool lockAll;
  bool result;
  // Rows left in t afterwards; a refused list must leave 0, even when its first insert had
  // succeeded.
  qint64 rows;
};

class ListTest : public BaseAuditTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListTest, RunsTrimmedLinesInOneTransaction)
{
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  const ListCase& c = GetParam();
  EXPECT_EQ(db->ExecSQLList(c.lines, c.lockAll), c.result);
  EXPECT_EQ(db->GetInt64("select count(*) from t"), c.rows);
  EXPECT_FALSE(db->Connection()->InTransaction());
  EXPECT_EQ(folder.LogLines().size(), c.result ? 0 : 1);
}

// In FailingLineLockedAsAWhole the first insert works and the second names a missing table, so 0
// rows proves the first was undone. SecondStatementOfALineIsNotRun expects true with 1 row: the
// text after the semicolon is dropped without an error, so a list needs one statement per line.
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
  bool result;
};

class ClearTest : public BaseAuditTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, EmptiesEveryTable)
{
  auto other = Open("clear.db");
  const ClearCase& c = GetParam();
  ASSERT_TRUE(other->ExecSQLList(c.schema));
  // Every schema that creates tables includes t, so this one flag guards all statements on t.
  // Without it the NoTables case would query a missing table and add log lines that break the last
  // check.
  const bool hasTables = other->GetInt64("select count(*) from sqlite_master where type='table'") > 0;
  if (hasTables) {
    ASSERT_TRUE(other->ExecSQL("insert into t(a) values('x')"));
  }
  EXPECT_EQ(other->ClearData(), c.result);
  if (hasTables) {
    EXPECT_EQ(other->GetInt64("select count(*) from t"), 0);
    ASSERT_TRUE(other->ExecSQL("insert into t(a) values('y')"));
    // The first row took rowid 1. With a counter left behind, the AUTOINCREMENT table would now
    // hand out 2, so 1 shows that the rows and the counter both went.
    EXPECT_EQ(other->GetInt64("select max(rowid) from t"), 1);
  }
  EXPECT_EQ(folder.LogLines().size(), 0) << folder.LogLines().join('\n').toStdString();
}

// In OddTableName the doubled quote stands for one, so the table is called a b"c. Its name is only
// valid SQL when quoted and escaped, which ClearData has to manage for names it finds in the
// schema.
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

TEST_F(BaseAuditTest, AFailedQueryEndsTheCallersTransaction)
{
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  TSQLite3DB& c = *db->Connection();
  c.BeginTransaction();
  EXPECT_TRUE(db->ExecSQL("insert into t values('gone')"));
  // A failed read rolls back just as a failed write does: the answer is a plain 0, the caller's
  // transaction is gone, and the insert that had already answered true is lost with it.
  EXPECT_EQ(db->GetInt64("select x from nowhere"), 0);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(db->GetInt64("select count(*) from t"), 0);
  EXPECT_EQ(folder.LogLines().size(), 1);
}

struct DoubleCase {
  const char* name;
  const char* sql;
  double value;
  // Separates a real zero from a failure: NoRow and TextColumn both answer 0, but only the second
  // leaves a line in the log.
  int logLines;
};

class DoubleTest : public BaseAuditTest, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(DoubleTest, NeutralAnswers)
{
  ASSERT_TRUE(db->ExecSQL("create table t(r REAL, s TEXT)"));
  ASSERT_TRUE(db->ExecSQL("insert into t values(?, ?)", {2.75, QStringLiteral("文本")}));
  EXPECT_DOUBLE_EQ(db->GetDouble(GetParam().sql), GetParam().value);
  EXPECT_EQ(folder.LogLines().size(), GetParam().logLines);
}

INSTANTIATE_TEST_SUITE_P(Queries, DoubleTest,
                         ::testing::Values(DoubleCase{"Real", "select r from t", 2.75, 0},
                                           DoubleCase{"Integer", "select count(*) from t", 1, 0},
                                           DoubleCase{"NoRow", "select r from t where 0", 0, 0},
                                           DoubleCase{"TextColumn", "select s from t", 0, 1},
                                           DoubleCase{"SyntaxError", "select r frm t", 0, 1}),
                         CaseName());

TEST_F(BaseAuditTest, ProgressWindowIsShownOnlyForARange)
{
  ScriptedProgress& p = dialogs.progress;
  // A leftover position, so that the 0 expected below proves a reset even when the range is empty
  // and no window appears.
  p.position = 7;
  db->ShowProgress(0, QString());
  EXPECT_EQ(p.min, 0);
  EXPECT_EQ(p.max, 0);
  EXPECT_EQ(p.position, 0);
  EXPECT_FALSE(p.visible);
  EXPECT_EQ(p.processed, 0);

  db->ShowProgress(12, QStringLiteral("正在备份"));
  EXPECT_EQ(p.max, 12);
  EXPECT_EQ(p.text, QStringLiteral("正在备份"));
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.processed, 1);
  p.position = 5;
  db->ShowProgress(3, QString()); // no text keeps the one shown
  EXPECT_EQ(p.text, QStringLiteral("正在备份"));

  // The text handed over here does not stay in the window; text and position both end up cleared.
  db->HideProgress(QStringLiteral("完成"));
  EXPECT_FALSE(p.visible);
  EXPECT_EQ(p.position, 0);
  EXPECT_EQ(p.text, QString());
}

TEST_F(BaseAuditTest, AFileCheckTellsWhyAFileIsNotADatabaseOfThisKey)
{
  const QString plain = folder.File("plain.db");
  // The plain file carries the right version name, so the missing encipherment is the only ground
  // left for refusing it.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(plain.toUtf8().constData(), &h), SQLITE_OK);
  sqlite3_exec(h, "create table DBVersion(Name text, UpdateDate real); insert into DBVersion values('Veltrano',1);",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  QFile junk(folder.File("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'j'));
  junk.close();
  // This database and the next stay open while they are checked, so the check must cope with a
  // second connection on the same file.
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
    // Cleared for each file, so that exactly one message, at index 0, belongs to the current case.
    dialogs.messages.clear();
    EXPECT_FALSE(db->CheckDatabaseFile(c.file, "Veltrano"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString text = dialogs.messages[0].text;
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

class FailedCopyTest : public BaseAuditTest, public ::testing::WithParamInterface<bool> {};

// A copy that cannot be written fails without changing the journal mode.
TEST_P(FailedCopyTest, AFailedBackupKeepsTheJournalMode)
{
  db->Connection()->SetWalMode(GetParam());
  ASSERT_TRUE(db->ExecSQL("create table t(a text)"));
  // SQLite creates a missing file but not missing folders, so this target cannot be opened.
  EXPECT_FALSE(db->Backup(folder.File("no/such/folder/copy.bak")));
  EXPECT_EQ(db->Connection()->GetJournalMode(), GetParam() ? "wal" : "delete");
  EXPECT_EQ(folder.LogLines().size(), 1);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_TRUE(db->ExecSQL("insert into t values('still usable')"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FailedCopyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

// A file last used in WAL mode keeps that mode in its header; the read-only
// check still reads it, with or without the journal files beside it.
TEST_F(BaseAuditTest, AFileCheckReadsADatabaseInWalMode)
{
  auto wal = Open("wal.db");
  ASSERT_TRUE(wal->ExecSQLList(
      {"create table DBVersion(Name text, UpdateDate real)", "insert into DBVersion values('Veltrano', 1)"}));
  wal->Connection()->SetWalMode(true);
  ASSERT_TRUE(wal->ExecSQL("insert into DBVersion values('Veltrano', 2)"));
  const QString file = folder.File("Database/wal.db");
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano")) << dialogs.LastText().toStdString();
  // Closing the last connection normally folds the WAL back into the file and removes the side
  // files. The first check thus runs with them present, the second with only the WAL mark in the
  // header.
  wal.reset();
  EXPECT_TRUE(db->CheckDatabaseFile(file, "Veltrano")) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
}
