// The connection, statement and result-table rules case by case: open options,
// connect and create events, read-only keyed files, transactions whose COMMIT
// fails, statement messages and busy handling, typed cells, value conversions
// and binding.
#include "CaseName.h"
#include "ESQLite3.h"
#include "PlainFile.h"
#include "SQLite3Utils.h"
#include "TSQLite3DB.h"
#include "TSQLite3Statement.h"
#include "TSQLiteTable.h"
#include "TempProgramFolder.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using CasePrinter::PrintTo; // gtest prints a case as its name

namespace {

// Gives the text of the ESQLite3 that f throws, so a test can compare messages with a plain
// equality. An exception of another type is not caught here and fails the test by itself. When
// nothing is thrown the answer is "no error", which then shows up in the failed comparison.
QString Message(const std::function<void()>& f)
{
  try {
    f();
  } catch (const ESQLite3& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing two
// results proves something only when the file is known to have content.
QByteArray Bytes(const QString& file)
{
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The folder is a member of the fixture, while connections are locals of a test or members of a
// derived fixture. Both are destroyed before the folder, so no connection outlives the directory
// its file lies in.
class AuditTest : public ::testing::Test {
protected:
  // Two calls with the same name give two connections to one file under the same key, which
  // BusyTest relies on; different names give separate files.
  std::unique_ptr<TSQLite3DB> OpenDB(const QString& name = "a.db", int busyTimeout = 1000)
  {
    auto db = TSQLite3DB::CreateForFile(folder.File(name), folder.Key(), busyTimeout);
    db->Open();
    return db;
  }
  TempProgramFolder folder;
};

// ---- open options -------------------------------------------------------------

struct FlagCase {
  const char* name;
  std::function<void(TSQLite3DB&)> set;
  // The whole expected value, not a mask: the test compares it for equality, so a stray extra bit
  // fails as well as a missing one.
  int flags;
  // Checks the getter separately, since the flag value alone would not show that the option itself
  // was stored.
  std::function<bool(const TSQLite3DB&)> readBack;
};

class OpenFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(OpenFlagTest, EachOptionSetsItsOwnBitOnly)
{
  // The connection is never opened: the flags are computed from the options alone, so no file is
  // needed.
  TSQLite3DB db;
  GetParam().set(db);
  EXPECT_EQ(db.OpenFlags(), GetParam().flags);
  EXPECT_TRUE(GetParam().readBack(db));
}

INSTANTIATE_TEST_SUITE_P(
    Options, OpenFlagTest,
    ::testing::Values(
        FlagCase{"Defaults", [](TSQLite3DB&) {}, 0,
                 [](const TSQLite3DB& d) {
                   return d.Access() == TSQLite3AccessOption::aoDefault &&
                          d.Mutex() == TSQLite3MutexOption::moDefault && d.Cache() == TSQLite3CacheOption::coDefault;
                 }},
        FlagCase{"ReadOnly", [](TSQLite3DB& d) { d.SetAccess(TSQLite3AccessOption::aoReadOnly); }, 0x1,
                 [](const TSQLite3DB& d) { return d.Access() == TSQLite3AccessOption::aoReadOnly; }},
        FlagCase{"MemoryReplacesReadOnly",
                 [](TSQLite3DB& d) {
                   // Access is one choice, not a set of bits. Setting aoMemory after aoReadOnly
                   // must drop 0x1, so the result is 0x80 and not 0x81.
                   d.SetAccess(TSQLite3AccessOption::aoReadOnly);
                   d.SetAccess(TSQLite3AccessOption::aoMemory);
                 },
                 0x80, [](const TSQLite3DB& d) { return d.Access() == TSQLite3AccessOption::aoMemory; }},
        FlagCase{"NoMutex", [](TSQLite3DB& d) { d.SetMutex(TSQLite3MutexOption::moNoMutex); }, 0x8000,
                 [](const TSQLite3DB& d) { return d.Mutex() == TSQLite3MutexOption::moNoMutex; }},
        FlagCase{"FullMutex", [](TSQLite3DB& d) { d.SetMutex(TSQLite3MutexOption::moFullMutex); }, 0x10000,
                 [](const TSQLite3DB& d) { return d.Mutex() == TSQLite3MutexOption::moFullMutex; }},
        FlagCase{"SharedCache", [](TSQLite3DB& d) { d.SetCache(TSQLite3CacheOption::coSharedCache); }, 0x20000,
                 [](const TSQLite3DB& d) { return d.Cache() == TSQLite3CacheOption::coSharedCache; }},
        FlagCase{"PrivateCacheThenDefault",
                 [](TSQLite3DB& d) {
                   // Going back to the default must clear the bit of the earlier choice, which
                   // leaves 0.
                   d.SetCache(TSQLite3CacheOption::coPrivateCache);
                   d.SetCache(TSQLite3CacheOption::coDefault);
                 },
                 0, [](const TSQLite3DB& d) { return d.Cache() == TSQLite3CacheOption::coDefault; }}),
    CaseName());

// ---- connect and create -------------------------------------------------------

TEST_F(AuditTest, ConnectFiresItsEventsInOrderAndAFailedConnectStopsBeforeInit)
{
  // Declared before the connection because the handlers hold it by reference. The connection is
  // destroyed first, so a handler that runs during its destruction still finds a live list.
  QStringList events;
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), folder.Key(), 1000);
  db->BeforeConnect = [&](TSQLite3DB&) { events << "BeforeConnect"; };
  db->InitDatabase = [&](TSQLite3DB&) { events << "InitDatabase"; };
  db->AfterConnect = [&](TSQLite3DB&) { events << "AfterConnect"; };
  db->BeforeDisconnect = [&](TSQLite3DB&) { events << "BeforeDisconnect"; };
  db->AfterDisconnect = [&](TSQLite3DB&) { events << "AfterDisconnect"; };
  db->Open();
  // Opening an open connection and closing a closed one fire nothing: the four calls give five
  // events, one of each kind.
  db->Open();
  db->Close();
  db->Close();
  EXPECT_EQ(events,
            QStringList({"BeforeConnect", "InitDatabase", "AfterConnect", "BeforeDisconnect", "AfterDisconnect"}));

  events.clear();
  QFile junk(folder.File("junk.db"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // 2048 bytes of the same letter are not a database that the key can open, so the failure comes
  // from the file's content and not from a missing file.
  junk.write(QByteArray(2048, 'j'));
  junk.close();
  // The same object is used again with its handlers still attached, so the list records what the
  // failed connect fires.
  db->SetDatabaseName(folder.File("junk.db"));
  EXPECT_THROW(db->Open(), ESQLite3);
  // BeforeConnect runs before the file is examined. After the failure neither InitDatabase nor
  // AfterConnect follows, and no disconnect event is fired for a connection that was never made.
  EXPECT_EQ(events, QStringList({"BeforeConnect"}));
  EXPECT_FALSE(db->Connected());
}

TEST_F(AuditTest, CreateDatabaseReplacesAnExistingFileAndFiresTheCreateEvents)
{
  {
    auto db = OpenDB();
    db->ExecSQL("create table old(a)");
  }
  QStringList events;
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), folder.Key(), 1000);
  // The init-capture "name = name" copies the string into the handler. Before C++20 a lambda
  // cannot capture a structured binding directly, and a reference would dangle because the vector
  // lives only as long as the loop. The slots are pointers into the connection, so the assignment
  // sets its real handlers.
  for (auto [slot, name] :
       std::vector<std::pair<TSQLite3DB::TNotifyEvent*, QString>>{{&db->BeforeConnect, "BeforeConnect"},
                                                                  {&db->BeforeCreateDatabase, "BeforeCreateDatabase"},
                                                                  {&db->InitDatabase, "InitDatabase"},
                                                                  {&db->AfterCreateDatabase, "AfterCreateDatabase"},
                                                                  {&db->AfterConnect, "AfterConnect"}})
    *slot = [&events, name = name](TSQLite3DB&) { events << name; };
  db->CreateDatabase();
  EXPECT_EQ(events, QStringList({"BeforeConnect", "BeforeCreateDatabase", "InitDatabase", "AfterCreateDatabase",
                                 "AfterConnect"}));
  // An empty schema shows that the file was replaced: had the old one been opened, its table would
  // make the count 1.
  EXPECT_EQ(db->GetTableValue("select count(*) from sqlite_master"), 0);
  // The first CreateDatabase leaves the connection open, so a second call is refused instead of
  // replacing a file in use.
  EXPECT_EQ(Message([&] { db->CreateDatabase(); }), "Cannot perform this operation on an open database");
}

TEST_F(AuditTest, BusyTimeoutOfAClosedConnection)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("a.db"), QString(), 1000);
  db->SetBusyTimeout(1000); // the same value touches nothing
  // A different value needs an open connection. The call raises before it stores anything, which
  // is why the next line still reads 1000.
  EXPECT_EQ(Message([&] { db->SetBusyTimeout(500); }), "Cannot perform this operation on a closed database");
  EXPECT_EQ(db->BusyTimeout(), 1000);
  db->Open();
  db->SetBusyTimeout(500);
  EXPECT_EQ(db->BusyTimeout(), 500);
}

// A read-only connection can never rewrite the file, so a plain file opened
// read-only with a key fails with SQLite's own reason and keeps every byte.
TEST_F(AuditTest, APlainFileOpenedReadOnlyWithAKeyFailsAsNoDatabaseAndStaysPlain)
{
  const QString file = folder.File("plain.db");
  MakePlainFile(file);
  // Taken before the connection exists, so that the later comparison covers whatever Open does to
  // the file.
  const QByteArray before = Bytes(file);
  auto db = TSQLite3DB::CreateForFile(file, folder.Key(), 1000);
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  try {
    db->Open();
    FAIL() << "a plain file cannot be read with a key";
  } catch (const ESQLite3& e) {
    // The low byte of an SQLite result is the primary code; the mask keeps the test valid if an
    // extended code is reported.
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_NOTADB) << e.Message().toStdString();
  }
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(Bytes(file), before);
  // The failed open must not leave a file with this suffix beside the database either.
  EXPECT_FALSE(QFile::exists(file + ".enc-tmp"));
}

// ---- transactions ---------------------------------------------------------------

TEST_F(AuditTest, AFailedCommitLeavesTheTransactionForTheCallersRollback)
{
  auto db = OpenDB();
  db->ExecSQL("PRAGMA foreign_keys = ON");
  db->ExecSQL("create table p(id integer primary key)");
  // A deferred constraint is checked at COMMIT. The insert of 5 without a parent row therefore
  // succeeds and the error is raised by Commit itself, which is the situation under test.
  db->ExecSQL("create table c(p integer references p(id) deferrable initially deferred)");
  db->BeginTransaction(TSQLite3DB::tmImmediate);
  db->ExecSQL("insert into c values(5)");
  const QString message = Message([&] { db->Commit(); });
  EXPECT_TRUE(message.startsWith("SQLite3 Error 19 - FOREIGN KEY constraint failed")) << message.toStdString();
  // SQLite keeps the transaction open when a deferred constraint stops COMMIT. The count must stay
  // at 1 to match: if it dropped to 0, Rollback would find nothing to do and the connection would
  // remain inside the transaction.
  EXPECT_EQ(db->Nesting(), 1);
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(db->GetTableValue("select count(*) from c"), 0);
}

TEST_F(AuditTest, TransactionStatementsOfAClosedConnectionRaiseAndLeaveTheCount)
{
  TSQLite3DB db;
  // Without an open handle the BEGIN is answered with code 21, SQLITE_MISUSE, and there is no
  // SQLite text to append. The count rises only for a transaction that really began, so it stays
  // 0.
  EXPECT_EQ(Message([&] { db.BeginTransaction(); }), "SQLite3 Error 21");
  EXPECT_EQ(db.Nesting(), 0);
  db.Commit(); // nothing open: nothing to do
  db.Rollback();
}

// ---- statements -----------------------------------------------------------------

struct StatementCase {
  const char* name;
  // Receives an open connection that holds table t, and a statement not yet tied to it; a case
  // that needs the connection has to set it itself.
  std::function<void(TSQLite3DB&, TSQLite3Statement&)> run;
  const char* message; // a prefix
};

class StatementMessageTest : public AuditTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(StatementMessageTest, Raises)
{
  auto db = OpenDB();
  db->ExecSQL("create table t(a integer)");
  // Declared after the connection and so destroyed before it, also when a case leaves the
  // statement open.
  TSQLite3Statement s;
  const QString m = Message([&] { GetParam().run(*db, s); });
  EXPECT_TRUE(m.startsWith(QString::fromUtf8(GetParam().message))) << m.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StatementMessageTest,
    ::testing::Values(StatementCase{"NoDatabase", [](TSQLite3DB&, TSQLite3Statement& s) { s.Open(); },
                                    "Missing dabatase"},
                      StatementCase{"OnlyAComment",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // SQLite prepares a text of blanks and comments without an
                                      // error but yields no statement. Open has to notice this
                                      // itself, so the message is not one of SQLite's.
                                      s.SetSQL(" -- nothing");
                                      s.Open();
                                    },
                                    "Empty SQL Statement"},
                      StatementCase{"PrepareFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // An unknown table is found while preparing, so Open raises
                                      // and no Step is needed.
                                      s.SetSQL("select * from nowhere");
                                      s.Open();
                                    },
                                    "SQLite3 Error 1 - no such table: nowhere"},
                      StatementCase{"StepWhileClosed", [](TSQLite3DB&, TSQLite3Statement& s) { s.Step(); },
                                    "Cannot perform this operation on a closed statement"},
                      StatementCase{"ColumnNameWhileClosed", [](TSQLite3DB&, TSQLite3Statement& s) { s.ColumnName(0); },
                                    "Cannot perform this operation on a closed statement"},
                      StatementCase{"DatabaseChangedWhileOpen",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      s.SetSQL("select a from t");
                                      s.Open();
                                      // Detaching counts as a change of connection too: even
                                      // nullptr is refused while the statement is open.
                                      s.SetDatabase(nullptr);
                                    },
                                    "Cannot perform this operation on an open statement"},
                      StatementCase{"StepFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // The smallest 64-bit integer has no positive counterpart:
                                      // 9223372036854775808 is one more than the largest value.
                                      // The text prepares without an error and fails when it runs,
                                      // so Open succeeds and Step raises.
                                      s.SetSQL("select abs(-9223372036854775808)");
                                      s.Open();
                                      s.Step();
                                    },
                                    "SQLite3 Error 1 - integer overflow"},
                      StatementCase{"ExecuteFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      s.SetSQL("insert into t values(abs(-9223372036854775808))");
                                      // The same overflow inside an insert, so that the failure
                                      // reaches the caller through Execute instead of Step.
                                      s.Open();
                                      s.Execute();
                                    },
                                    "SQLite3 Error 1 - integer overflow"}),
    CaseName());

TEST_F(AuditTest, StatementStepsExecutesAndReadsItsColumns)
{
  auto db = OpenDB();
  db->ExecSQL("create table t(a INTEGER, b VARCHAR(9))");
  TSQLite3Statement insert;
  insert.SetDatabase(db.get());
  insert.SetSQL("insert into t values(1, 'x')");
  insert.Open();
  EXPECT_EQ(insert.Execute(), SQLITE_DONE);
  EXPECT_EQ(insert.Execute(), SQLITE_DONE); // reset after each run: it runs again
  EXPECT_EQ(insert.ParamCount(), 0);

  TSQLite3Statement select;
  // Assign takes over the connection but not the open state: the copy starts closed although its
  // source is open. That is also why SetSQL is allowed a few lines below.
  select.Assign(insert);
  EXPECT_EQ(select.Database(), db.get());
  EXPECT_FALSE(select.Active());
  // Closing a statement that is not open is harmless.
  select.Close();
  select.SetSQL("select a, b, a + 1 as c from t");
  EXPECT_EQ(select.ColumnDeclType(0), QString()); // closed: no declared type, no error
  select.Open();
  EXPECT_EQ(select.ColumnCount(), 3);
  EXPECT_EQ(select.ColumnDeclType(1), "VARCHAR(9)");
  // The third column is an expression. SQLite knows a declared type only for a result that comes
  // straight from a table column, so the text is empty even on an open statement.
  EXPECT_EQ(select.ColumnDeclType(2), QString());
  EXPECT_EQ(select.ColumnOriginName(1), "b");
  EXPECT_EQ(select.ColumnTableName(0), "t");
  EXPECT_EQ(select.ColumnDatabaseName(0), "main");
  EXPECT_EQ(select.GetTableName(), QString()); // the expression has no table
  // The insert ran twice, so the steps must give two rows and then SQLITE_DONE.
  EXPECT_EQ(select.Step(), SQLITE_ROW);
  EXPECT_EQ(select.ColumnInt(0), 1);
  EXPECT_EQ(select.ColumnText(1), "x");
  EXPECT_EQ(select.ColumnName(2), "c");
  TSQLite3Value v;
  select.ReadValue(1, v);
  EXPECT_EQ(v.kind, TSQLite3Value::vkText);
  // Text is handed over as raw bytes; turning it into a QString is left to the caller.
  EXPECT_EQ(v.bytes, "x");
  EXPECT_EQ(select.Step(), SQLITE_ROW);
  EXPECT_EQ(select.Step(), SQLITE_DONE);
  // Reset goes back before the first row of the same prepared statement, so the next Step returns
  // a row again without another Open.
  select.Reset();
  EXPECT_EQ(select.Step(), SQLITE_ROW);
}

TEST_F(AuditTest, TableNamesOfOtherSchemasArePrefixed)
{
  auto db = OpenDB();
  db->ExecSQL("create temp table tt(a)");
  // The file name is bound as a parameter, so a path with quotes or blanks needs no escaping.
  db->ExecSQL("attach database ? as aux", {folder.File("aux.db")});
  db->ExecSQL("create table aux.x(a, b)");
  struct Case {
    const char* sql;
    const char* name;
  };
  // A name is given only when the columns agree on one table. Both parts are quoted, as in
  // "aux"."x", unlike the bare column table name read in the test before; a join of two tables
  // gives an empty name.
  for (const Case& c : {Case{"select a from tt", "\"temp\".\"tt\""}, Case{"select a, b from aux.x", "\"aux\".\"x\""},
                        Case{"select tt.a, x.b from tt, aux.x", ""}}) {
    TSQLite3Statement s;
    s.SetDatabase(db.get());
    s.SetSQL(c.sql);
    s.Open();
    EXPECT_EQ(s.GetTableName(), c.name) << c.sql;
  }
}

// A second connection holds the file; the busy timeout of the first is 0, so
// only the statement's own retries wait.
class BusyTest : public AuditTest {
protected:
  // Both connections get a timeout of 0, so SQLite itself does not wait and a busy answer comes
  // back at once. The order matters: the table must be written before the exclusive transaction,
  // which would block that write as well.
  void SetUp() override
  {
    db = OpenDB("busy.db", 0);
    db->ExecSQL("create table t(a)");
    db->ExecSQL("insert into t values(1)");
    db->GetTableValue("select count(*) from t"); // the schema is read before the other locks
    other = OpenDB("busy.db", 0);
    other->BeginTransaction(TSQLite3DB::tmExclusive);
  }
  // Ends the exclusive transaction while both connections still exist; the members are destroyed
  // after this, first the other connection, then db, then the folder.
  void TearDown() override { other->Rollback(); }
  std::unique_ptr<TSQLite3DB> db, other;
};

TEST_F(BusyTest, AStatementThatStaysBusyRaisesAfterItsRetries)
{
  TSQLite3Statement s;
  s.SetDatabase(db.get());
  s.SetSQL("select a from t");
  // Stands outside the try block on purpose: preparing must succeed from the schema already read,
  // so that the lock is first met in Step.
  s.Open();
  try {
    s.Step();
    FAIL() << "the file stays locked";
  } catch (const ESQLite3& e) {
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_BUSY) << e.Message().toStdString();
  }
}

TEST_F(BusyTest, ATableReadWhileBusyRaisesTheBusyMessage)
{
  // GetTable reports a lock in its own words with the statement quoted, while a statement object
  // raises the SQLite code checked above.
  EXPECT_EQ(Message([&] { db->GetTable("select a from t"); }),
            "Could not prepare SQL statement \"select a from t\" : SQLite is Busy");
}

// ---- result tables --------------------------------------------------------------

struct TypeCase {
  const char* name;
  // A null pointer selects a query without a table, where the column has no declared type and the
  // type must come from the value.
  const char* declared; // nullptr: an expression column
  const char* value;
  int type;
};

class DeclaredTypeTest : public AuditTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DeclaredTypeTest, DecidesTheColumnType)
{
  auto db = OpenDB();
  const TypeCase& c = GetParam();
  QString sql;
  if (c.declared) {
    db->ExecSQL(QStringLiteral("create table t(a %1)").arg(c.declared));
    // One row is stored so that the value could influence the result. The DATE case stores the
    // number 2461389.5 and must still be text, which shows that the declaration decides.
    db->ExecSQL(QStringLiteral("insert into t values(%1)").arg(c.value));
    sql = "select a from t";
  } else {
    sql = QStringLiteral("select %1 as a").arg(c.value);
  }
  auto t = db->GetTable(sql);
  EXPECT_EQ(t->ColumnTypeOf(0), c.type);
}

// Declared names are matched as whole words without regard to case, not by SQLite's affinity
// rules: BOOLEAN is an integer column but BOOL is text, DOUBLE is a float but DOUBLE PRECISION is
// text, and BIGINT is text although SQLite gives it integer affinity. Adding a name to the
// recognised set changes how existing columns are read.
INSTANTIATE_TEST_SUITE_P(Types, DeclaredTypeTest,
                         ::testing::Values(TypeCase{"Integer", "INTEGER", "1", TSQLiteTable::ctInteger},
                                           TypeCase{"LowerCaseInteger", "integer", "1", TSQLiteTable::ctInteger},
                                           TypeCase{"Boolean", "BOOLEAN", "1", TSQLiteTable::ctInteger},
                                           TypeCase{"Bool", "BOOL", "1", TSQLiteTable::ctText},
                                           TypeCase{"BigInt", "BIGINT", "1", TSQLiteTable::ctText},
                                           TypeCase{"Numeric", "NUMERIC", "1", TSQLiteTable::ctFloat},
                                           TypeCase{"Double", "DOUBLE", "1", TSQLiteTable::ctFloat},
                                           TypeCase{"DoublePrecision", "DOUBLE PRECISION", "1", TSQLiteTable::ctText},
                                           TypeCase{"Blob", "BLOB", "x'01'", TSQLiteTable::ctBlob},
                                           TypeCase{"Date", "DATE", "2461389.5", TSQLiteTable::ctText},
                                           TypeCase{"ExpressionInteger", nullptr, "1 + 1", TSQLiteTable::ctInteger},
                                           TypeCase{"ExpressionFloat", nullptr, "1.5", TSQLiteTable::ctFloat},
                                           TypeCase{"ExpressionText", nullptr, "'x'", TSQLiteTable::ctText},
                                           TypeCase{"ExpressionBlob", nullptr, "x'00'", TSQLiteTable::ctBlob},
                                           TypeCase{"ExpressionNull", nullptr, "null", TSQLiteTable::ctNull}),
                         CaseName());

struct CellCase {
  const char* name;
  const char* expression; // one expression column, or a REAL column's value
  // True sends the value through a REAL column. There SQLite returns 100 as a floating point
  // number, whereas "select 100" would give an integer and miss the float formatting.
  bool realColumn;
  QString text;
  qint64 integer;
  double real;
};

class CellTest : public AuditTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellTest, ReadsAsTextIntegerAndDouble)
{
  auto db = OpenDB();
  const CellCase& c = GetParam();
  std::unique_ptr<TSQLiteTable> t;
  if (c.realColumn) {
    db->ExecSQL("create table t(r REAL)");
    db->ExecSQL(QStringLiteral("insert into t values(%1)").arg(c.expression));
    t = db->GetTable("select r from t");
  } else {
    t = db->GetTable(QStringLiteral("select %1").arg(c.expression));
  }
  // A fatal check, because the reads below need a current row. They also show that a new table
  // stands on its first row without a call to move there.
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->FieldAsString(0), c.text);
  EXPECT_EQ(t->FieldAsInteger(0), c.integer);
  EXPECT_DOUBLE_EQ(t->FieldAsDouble(0), c.real);
}

// Floats are written with 15 significant digits: 0.1 + 0.2 reads "0.3" while the double keeps its
// last bits. 123456789012345 has 15 whole digits and stays plain; 1e15 has 16 and becomes "1E15".
// Downwards 0.0001 is still fixed and 0.00001 becomes "1E-5". As an integer, -2.9 is cut towards
// zero to -2. 9007199254740993 is 2^53 + 1, which a double cannot hold, so text and integer must
// not be taken through one.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellTest,
    ::testing::Values(
        CellCase{"WholeReal", "100", true, "100", 100, 100}, CellCase{"NegativeReal", "-2.9", true, "-2.9", -2, -2.9},
        CellCase{"FifteenDigits", "123456789012345", true, "123456789012345", 123456789012345, 123456789012345.0},
        CellCase{"SixteenDigits", "1e15", true, "1E15", 1000000000000000, 1e15},
        CellCase{"SmallFixed", "0.0001", true, "0.0001", 0, 0.0001},
        CellCase{"SmallExponent", "0.00001", true, "1E-5", 0, 0.00001},
        CellCase{"RoundedTo15", "0.1 + 0.2", true, "0.3", 0, 0.1 + 0.2},
        CellCase{"BigInteger", "9007199254740993", false, "9007199254740993", 9007199254740993LL, 9007199254740993.0},
        CellCase{"Julian", "julianday('2026-12-15')", false, "2461389.5", 2461389, 2461389.5}),
    CaseName());

TEST_F(AuditTest, TextBlobAndNameRules)
{
  auto db = OpenDB();
  db->ExecSQL("create table t(v TEXT, b BLOB)");
  // Both cells contain a zero byte, so the row shows how each type treats it.
  db->ExecSQL("insert into t values('ab' || char(0) || 'cd', x'41004243')");
  auto t = db->GetTable("select v, b, 1 as dup, 2 as DUP from t");
  EXPECT_EQ(t->FieldAsString(0), "ab"); // text ends at its first NUL byte
  // The length 4 is needed: without it QByteArray would stop at the zero byte and hold just "A".
  EXPECT_EQ(t->FieldAsBlobText(1), QByteArray("A\0BC", 4));
  // Reading a blob as a string maps each byte to the Latin-1 character of the same number and
  // keeps the zero byte, unlike the text cell above.
  EXPECT_EQ(t->FieldAsString(1), QString::fromLatin1(QByteArray("A\0BC", 4)));
  EXPECT_EQ(Message([&] { t->FieldAsBlobText(0); }), "Not a Blob field");
  EXPECT_EQ(Message([&] { t->FieldAsInteger(1); }), "Not an integer or numeric field");
  // The lookup ignores case, so "Dup" matches both column 2 and column 3, and the lower index
  // wins.
  EXPECT_EQ(t->FieldIndex("Dup"), 2); // the first of two equal names
  // The name keeps the spelling of the query; only the lookup ignores case.
  EXPECT_EQ(t->ColumnName(3), "DUP");
}

TEST_F(AuditTest, TableFailuresNameTheStatement)
{
  auto db = OpenDB();
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  // The three cases fail at different stages: while a row is computed, while a parameter is bound,
  // and with a text that holds no statement. An invalid QVariant() is refused as a parameter and
  // is not taken for NULL; SqlNull() is the value that binds NULL. The second message is compared
  // up to its colon.
  for (const Case& c :
       {Case{[&] { db->GetTable("select abs(-9223372036854775808)"); },
             "Could not retrieve data \"select abs(-9223372036854775808)\" : integer overflow"},
        Case{[&] { db->GetTable("select ?", {QVariant()}); }, "Error prepare SQL statement \"select ?\" : "},
        Case{[&] { db->GetTable("/* nothing */"); },
             "Could not prepare SQL statement \"/* nothing */\" : No message"}}) {
    const QString m = Message(c.run);
    EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.message))) << m.toStdString();
  }
  // The check for an open connection comes before the statement is looked at, so this message does
  // not quote the SQL.
  TSQLite3DB closed;
  EXPECT_EQ(Message([&] { closed.GetTable("select 1"); }), "Cannot perform this operation on a closed database");
}

// ---- value routines -------------------------------------------------------------

struct ValueCase {
  const char* name;
  TSQLite3Value value;
  QString text;
  double real;
  // Takes the low 32 bits of a larger integer: 0x100000005 gives 5, while the 64-bit reading keeps
  // the whole value.
  qint32 integer;
  qint64 int64;
};

// Fills one value from its parts. The kind tells the converters which field counts, so the others
// can stay at zero or empty; text goes in as UTF-8 bytes.
TSQLite3Value Make(TSQLite3Value::Kind kind, qint64 i = 0, double r = 0, QByteArray b = {})
{
  TSQLite3Value v;
  v.kind = kind;
  v.integer = i;
  v.real = r;
  v.bytes = b;
  return v;
}

class ValueRoutineTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueRoutineTest, Converts)
{
  const ValueCase& c = GetParam();
  EXPECT_EQ(ValueAsText(c.value), c.text);
  EXPECT_EQ(ValueAsWideText(c.value), c.text);
  EXPECT_DOUBLE_EQ(ValueAsFloat(c.value), c.real);
  EXPECT_EQ(ValueAsInteger(c.value), c.integer);
  EXPECT_EQ(ValueAsInt64(c.value), c.int64);
  // Ties the date conversion to the float reading: whatever number ValueAsFloat gives is taken as
  // a Julian day, also the 0 of blobs and nulls. The calendar arithmetic itself is not tested
  // here.
  EXPECT_DOUBLE_EQ(ValueAsDateTime(c.value), JulianDayToDateTime(c.real));
}

// A whole float reads "3.0" here, unlike a table cell, where 100 reads "100". The text "2.5" gives
// 2.5 as a float but 0 as an integer, because text that is not a whole number is not cut down to
// one; the float -2.5 is cut, to -2. A blob holding the bytes "12" gives empty text and 0, so its
// content is never parsed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueRoutineTest,
    ::testing::Values(ValueCase{"Integer", Make(TSQLite3Value::vkInteger, 42), "42", 42, 42, 42},
                      ValueCase{"IntegerBeyond32Bits", Make(TSQLite3Value::vkInteger, 0x100000005LL), "4294967301",
                                4294967301.0, 5, 0x100000005LL},
                      ValueCase{"Float", Make(TSQLite3Value::vkFloat, 0, -2.5), "-2.5", -2.5, -2, -2},
                      ValueCase{"WholeFloat", Make(TSQLite3Value::vkFloat, 0, 3), "3.0", 3, 3, 3},
                      ValueCase{"NumberText", Make(TSQLite3Value::vkText, 0, 0, "12"), "12", 12, 12, 12},
                      ValueCase{"DecimalText", Make(TSQLite3Value::vkText, 0, 0, "2.5"), "2.5", 2.5, 0, 0},
                      ValueCase{"ChineseText", Make(TSQLite3Value::vkText, 0, 0, "物理"), QStringLiteral("物理"), 0, 0,
                                0},
                      ValueCase{"Blob", Make(TSQLite3Value::vkBlob, 0, 0, "12"), "", 0, 0, 0},
                      ValueCase{"Null", Make(TSQLite3Value::vkNull), "", 0, 0, 0},
                      ValueCase{"None", Make(TSQLite3Value::vkNone), "", 0, 0, 0}),
    CaseName());

struct ParseCase {
  const char* name;
  const char* text;
  // The default has to differ from every number the cases parse to, otherwise a refused text could
  // not be told from an accepted one.
  double value; // -1 stands for the default
};

class TextToFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TextToFloatTest, Parses) { EXPECT_DOUBLE_EQ(SQLTextToFloat(GetParam().text, -1), GetParam().value); }

// Control characters around the number are ignored, but a blank inside makes it invalid. An
// exponent mark without digits counts as no exponent, so "1e" is 1 and "2E+" is 2. A digit is
// required before the point, so "-.5" gives the default. "-25e-1" is -25 times 0.1, which is -2.5.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToFloatTest,
    ::testing::Values(ParseCase{"ControlCharactersAround", "\t3\r\n", 3}, ParseCase{"ExponentWithoutDigits", "1e", 1},
                      ParseCase{"SignedExponentWithoutDigits", "2E+", 2}, ParseCase{"NegativeExponent", "-25e-1", -2.5},
                      ParseCase{"PointWithoutLeadingDigit", "-.5", -1}, ParseCase{"BlankInside", "1 2", -1},
                      ParseCase{"TrailingLetter", "1.5e3x", -1}, ParseCase{"SignOnly", "+", -1},
                      ParseCase{"Hexadecimal", "0x10", -1}),
    CaseName());

struct FloatTextCase {
  const char* name;
  double value;
  // Differs from the general form for whole numbers in plain notation, which get ".0" here; with
  // an exponent or a fraction the two are equal.
  const char* sql;
  const char* general;
};

class FloatTextTest : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatTextTest, Formats)
{
  EXPECT_EQ(FloatToSQLText(GetParam().value), GetParam().sql);
  EXPECT_EQ(FloatToGeneralText(GetParam().value), GetParam().general);
}

// 9999999999999999 has no double of its own and is already 1E16 when it arrives.
// 123456789012345678 is rounded at the 15th digit, so ...345678 ends as ...346 in the mantissa.
// -0.00012 lies above the limit of 0.0001 in size and stays in fixed notation.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatTextTest,
    ::testing::Values(FloatTextCase{"NotANumber", std::nan(""), "NAN", "NAN"},
                      FloatTextCase{"Infinity", INFINITY, "INF", "INF"},
                      FloatTextCase{"NegativeInfinity", -INFINITY, "-INF", "-INF"},
                      FloatTextCase{"FifteenWholeDigits", 999999999999999.0, "999999999999999.0", "999999999999999"},
                      FloatTextCase{"RoundsUpToSixteen", 9999999999999999.0, "1E16", "1E16"},
                      FloatTextCase{"ManyDigitsExponent", 123456789012345678.0, "1.23456789012346E17",
                                    "1.23456789012346E17"},
                      FloatTextCase{"NegativeSmall", -0.00012, "-0.00012", "-0.00012"},
                      FloatTextCase{"RoundedFraction", 2.0 / 3.0, "0.666666666666667", "0.666666666666667"}),
    CaseName());

// ---- binding --------------------------------------------------------------------

struct BindCase {
  const char* name;
  QVariant value;
  // Shows the storage class that SQLite received, which the text alone cannot: the integer 0 and
  // the text "0" would read the same.
  const char* type; // typeof() of the bound value
  const char* text; // its text as SQLite gives it
};

class BindTest : public AuditTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindTest, BindsByType)
{
  auto db = OpenDB();
  // The parameter ?1 is used twice but bound once, so the type and the text describe the same
  // value.
  auto t = db->GetTable("select typeof(?1), cast(?1 as text)", {GetParam().value});
  EXPECT_EQ(t->FieldAsString(0), GetParam().type);
  // A cast of NULL to text is NULL again and reads as an empty string. The Null and EmptyText
  // cases therefore differ only in the type column.
  EXPECT_EQ(t->FieldAsString(1), GetParam().text);
}

// True is bound as -1, so SQL that compares such a column with 1 does not match it. 4000000000
// exceeds the largest signed 32-bit number, 2147483647, and must travel as 64 bits to stay
// positive. A QVariant holding a null QString is still text and binds an empty string, not NULL.
INSTANTIATE_TEST_SUITE_P(
    Variants, BindTest,
    ::testing::Values(BindCase{"Null", SqlNull(), "null", ""}, BindCase{"True", QVariant(true), "integer", "-1"},
                      BindCase{"False", QVariant(false), "integer", "0"},
                      BindCase{"Short", QVariant::fromValue<short>(-7), "integer", "-7"},
                      BindCase{"UnsignedByte", QVariant::fromValue<uchar>(200), "integer", "200"},
                      BindCase{"Unsigned32", QVariant::fromValue<uint>(4000000000u), "integer", "4000000000"},
                      BindCase{"Int64", QVariant::fromValue<qint64>(-9000000000LL), "integer", "-9000000000"},
                      BindCase{"Single", QVariant::fromValue<float>(0.5f), "real", "0.5"},
                      BindCase{"Double", QVariant(2461389.5), "real", "2461389.5"},
                      // A date binds its day count, not a Julian number.
                      BindCase{"Date", QVariant(QDate(1900, 1, 1)), "real", "2.0"},
                      BindCase{"EmptyText", QVariant(QString()), "text", ""},
                      BindCase{"ChineseText", QVariant(QStringLiteral("化学")), "text", "化学"}),
    CaseName());

TEST(AuditRoutines, ExecFirstStatementAndPragmaTextWithoutAHandle)
{
  // Starts with content so that the test can see the output being cleared even though the call
  // fails; a caller never keeps a stale value.
  QByteArray text = "old";
  EXPECT_EQ(ExecFirstStatement(nullptr, "select 1"), SQLITE_MISUSE);
  EXPECT_EQ(GetPragmaText(nullptr, "journal_mode", QString(), text), SQLITE_NOTFOUND);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(IsMemoryName(":memory:"));
  // The memory name is compared exactly, including its case.
  EXPECT_FALSE(IsMemoryName(":MEMORY:"));
  EXPECT_EQ(PragmaPrefix("main"), "PRAGMA ");
  // The argument is taken as a bare name, not as quoted SQL: its own quote characters are doubled
  // and the whole is quoted again. The schema main needs no prefix, as the line above shows.
  EXPECT_EQ(PragmaPrefix("\"Temp\""), "PRAGMA \"\"\"Temp\"\"\".");
  EXPECT_EQ(SchemaKind("\"\""), 2);
}

TEST_F(AuditTest, ExecFirstStatementAnswersTheFailingCode)
{
  auto db = OpenDB();
  // Anything after the first statement is left alone: the second one names a missing table and
  // would fail if it were prepared.
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "select 1; select x from nowhere"), SQLITE_OK);
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "select abs(-9223372036854775808)"), SQLITE_ERROR);
  // A blank text has nothing to run and counts as success.
  EXPECT_EQ(ExecFirstStatement(db->Handle(), "   "), SQLITE_OK);
  // The close succeeds; the message comes from GetJournalMode, which needs the handle that is now
  // gone.
  EXPECT_EQ(Message([&] {
              db->Close();
              db->GetJournalMode();
            }),
            "Cannot perform this operation on a closed database");
}

TEST(AuditCollation, DescendingIsTheMirrorOfAscending)
{
  // The empty text covers length zero, "化" is a prefix of "化学", and the wide "Ａ" differs from the
  // plain letters in its bytes. Nine texts give 81 pairs, each text with itself included.
  const std::vector<QByteArray> texts = {"", "a", "B", "阿", "化学", "化", "物理", "1", "Ａ"};
  for (const QByteArray& a : texts)
    for (const QByteArray& b : texts) {
      // The arguments follow SQLite's collation callback: a context pointer, unused here, then
      // each text as a byte length and a pointer, with no reliance on a terminating zero.
      const int asc = CompareChineseAsc(nullptr, a.size(), a.constData(), b.size(), b.constData());
      const int desc = CompareChineseDesc(nullptr, a.size(), a.constData(), b.size(), b.constData());
      EXPECT_TRUE(asc == -1 || asc == 0 || asc == 1);
      EXPECT_EQ(desc, -asc) << a.constData() << " / " << b.constData();
      // Only identical bytes may compare equal. Otherwise SQLite would treat two different texts
      // as one wherever the collation is used, for example in a unique index or in GROUP BY.
      EXPECT_EQ(asc == 0, a == b) << a.constData() << " / " << b.constData();
    }
}

// ---- connection settings and the statement registry -----------------------------

struct PragmaCase {
  const char* name;
  bool keyed;
  int synchronous; // 1 NORMAL, 2 FULL (SQLite's default)
};

class ConnectPragmaTest : public AuditTest, public ::testing::WithParamInterface<PragmaCase> {};

TEST_P(ConnectPragmaTest, TempStoreAlwaysAndNormalSyncOnlyWithAKey)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("p.db"), GetParam().keyed ? folder.Key() : QString(), 1000);
  db->Open();
  // The value 2 means that SQLite keeps temporary tables and indexes in memory; it is expected
  // with and without a key.
  EXPECT_EQ(db->GetTableValue("PRAGMA temp_store"), 2);
  EXPECT_EQ(db->GetTableValue("PRAGMA synchronous"), GetParam().synchronous);
  // Asks SQLite for the value, so it proves that the timeout given at creation was applied to the
  // handle and not just remembered by the object.
  EXPECT_EQ(db->GetTableValue("PRAGMA busy_timeout"), 1000);
  db->ExecSQL("create table t(a text)");
  db->ExecSQL("insert into t values('b'), ('a')");
  EXPECT_EQ(db->Changes(), 2);
  // The collation is available on a fresh connection without any further call. Descending order
  // puts "b" first, and GetTableString reads the first cell of the result.
  EXPECT_EQ(db->GetTableString("select a from t order by a collate chinese_desc"), "b");
}

INSTANTIATE_TEST_SUITE_P(Keys, ConnectPragmaTest,
                         ::testing::Values(PragmaCase{"Keyed", true, 1}, PragmaCase{"Plain", false, 2}), CaseName());

TEST_F(AuditTest, ABackupWithoutAKeyIsAPlainCopy)
{
  auto db = TSQLite3DB::CreateForFile(folder.File("plain.db"), QString(), 1000);
  db->Open();
  db->ExecSQL("create table t(a text)");
  db->ExecSQL("insert into t values('copy')");
  EXPECT_EQ(db->BackupTo(folder.File("plain.bak")), 0);
  // An unencrypted database starts with these 16 bytes, the last one a zero, so the length is
  // given explicitly. An encrypted copy would not show them.
  EXPECT_EQ(Bytes(folder.File("plain.bak")).left(16), QByteArray("SQLite format 3\0", 16));
  // Opening the copy without a key and reading the row proves that the whole content is usable,
  // not just the header.
  auto copy = TSQLite3DB::CreateForFile(folder.File("plain.bak"), QString(), 1000);
  copy->Open();
  EXPECT_EQ(copy->GetTableString("select a from t"), "copy");
}

TEST_F(AuditTest, AStatementMovedToAnotherConnectionLeavesTheFirstOnesRegistry)
{
  auto first = OpenDB("one.db");
  auto second = OpenDB("two.db");
  // Declared before the statement whose handler refers to it, so it is still alive when the
  // statement is destroyed.
  int closes = 0;
  TSQLite3Statement s;
  s.OnAfterClose = [&] { ++closes; };
  s.SetDatabase(first.get());
  // The move is allowed because the statement is not open. It has to leave the first connection's
  // list as it enters the second's, or closing the first would close a statement that no longer
  // belongs to it.
  s.SetDatabase(second.get());
  s.SetSQL("select 1");
  s.Open();
  first->Close();
  EXPECT_TRUE(s.Active());
  EXPECT_EQ(closes, 0);
  // Closing a connection closes the statements registered with it, and the handler runs once for
  // each real close.
  second->Close();
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(closes, 1);
  // The statement kept its connection and its SQL through the close, so it can be opened again
  // without setting either.
  second->Open();
  s.Open();
  second.reset(); // the connection goes first: the statement is closed and detached
  EXPECT_FALSE(s.Active());
  // The pointer is cleared as the connection goes, so the statement's own later destruction does
  // not reach into a deleted object.
  EXPECT_EQ(s.Database(), nullptr);
  EXPECT_EQ(closes, 2);
}
