// In-memory result tables and the statements under them: column typing, cell
// reads and their messages.
#include "CaseName.h"
#include "ESQLite3.h"
#include "OpenDatabase.h"
#include "TSQLite3DB.h"
#include "TSQLite3Statement.h"
#include "TSQLiteTable.h"
#include "TempProgramFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Runs SQL against real SQLite files and pins down what the result tables and prepared statements
// hand back, down to the wording of their errors. Rows go in through ExecSQL and come back either
// as a whole table from GetTable, read at a current row, or step by step from a TSQLite3Statement.
// A statement needs its database and SQL before Open, and must be open before it binds or steps.
// The first fixture shares one table with a filled row and a row of nulls; the later suites open a
// database of their own through OpenDB. Error checks catch ESQLite3 and compare its message.
class TableTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = TSQLite3DB::CreateForFile(folder.File("t.db"), folder.Key(), 1000);
    db->Open();
    // The declared types matter more than the values here: INT and DATE are present because the
    // result table does not treat them as numbers.
    db->ExecSQL("create table t(i INTEGER, r REAL, n INT, v VARCHAR(20), d DATE, b BLOB, f FLOAT)");
    db->ExecSQL("insert into t values(7, 2.9, 5, 'abc', '2026-12-15', x'0102', -2.9)");
    // The blob is zero bytes long rather than null, so the tests can check how an empty blob reads
    // beside the null cells.
    db->ExecSQL("insert into t values(null, null, null, null, null, x'', null)");
  }

  // Turns a raised ESQLite3 into its message so that a test can compare it as a value. If nothing
  // is raised the result is "no error", which makes the comparison fail with both texts shown.
  // Other exception types pass through.
  QString Message(const std::function<void()>& f)
  {
    try {
      f();
    } catch (const ESQLite3& e) {
      return e.Message();
    }
    return "no error";
  }

  // Declared before db, so it is destroyed after it: the database object goes first, then the
  // folder object that holds its file.
  TempProgramFolder folder;
  std::unique_ptr<TSQLite3DB> db;
};

TEST_F(TableTest, ResultWithoutRows)
{
  auto t = db->GetTable("select * from t where 0");
  EXPECT_EQ(t->RowCount(), 0);
  EXPECT_TRUE(t->Eof());
  EXPECT_FALSE(t->MoveFirst());
  // Reading a cell with no current row raises instead of answering an empty text.
  EXPECT_EQ(Message([&] { t->FieldAsString(0); }), "Table is at End of File");
  // The select does name i, but a result without rows finds no field and says so in a message of
  // its own.
  EXPECT_EQ(Message([&] { t->FieldIndex("i"); }), "Field i Not found. Empty dataset");
}

TEST_F(TableTest, DeclaredTypesDecideTheColumnTypes)
{
  // The window count gives an eighth column that has no declared type; its value is 2 in both
  // rows.
  auto t = db->GetTable("select i, r, n, v, d, b, f, count(*) over () as c from t");
  struct Case {
    int column;
    int type;
  };
  for (auto c : std::vector<Case>{{0, TSQLiteTable::ctInteger},
                                  {1, TSQLiteTable::ctFloat},
                                  {2, TSQLiteTable::ctText}, // INT is no exact integer name
                                  {3, TSQLiteTable::ctText},
                                  {4, TSQLiteTable::ctText},
                                  {5, TSQLiteTable::ctBlob},
                                  {6, TSQLiteTable::ctFloat},
                                  {7, TSQLiteTable::ctInteger}}) // an expression takes its first value's class
    EXPECT_EQ(t->ColumnTypeOf(c.column), c.type) << "column " << c.column;
}

TEST_F(TableTest, CellReadsByType)
{
  // Ordering by rowid puts the filled row first. Column d is left out, so b is column 4 and f is
  // column 5 in this result.
  auto t = db->GetTable("select i, r, n, v, b, f from t order by rowid");
  EXPECT_EQ(t->FieldAsInteger(0), 7);
  EXPECT_EQ(t->FieldAsInteger(1), 2); // truncated toward zero
  EXPECT_EQ(t->FieldAsInteger(5), -2);
  EXPECT_EQ(t->FieldAsString(1), "2.9");
  EXPECT_EQ(t->FieldAsString(2), "5");
  // The cell holds the integer 5, yet the column declared INT is typed as text, so the numeric
  // read is refused while the text read above works.
  EXPECT_EQ(Message([&] { t->FieldAsInteger(2); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsDouble(3); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsBlob(0); }), "Not a Blob field");
  // The stream pointer must be tested with ASSERT, because the next line dereferences it and would
  // crash on null.
  ASSERT_NE(t->FieldAsBlob(4), nullptr);
  EXPECT_EQ(*t->FieldAsBlob(4), QByteArray("\x01\x02", 2));
  // Field names are matched without regard to case: the column was selected as v.
  EXPECT_EQ(t->FieldIndex("V"), 3);
  EXPECT_EQ(Message([&] { t->FieldIndex("zz"); }), "Field not found in dataset: zz");

  // Moves to the row of nulls, which the reads below depend on.
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(t->FieldAsInteger(0), 0); // NULL reads as 0 and as empty text
  EXPECT_EQ(t->FieldAsString(3), "");
  EXPECT_EQ(t->FieldAsBlob(4), nullptr); // a blob of no bytes is no stream
  // The same cell that has no stream still gives an empty byte array here, so callers of this read
  // need no null check.
  EXPECT_EQ(t->FieldAsBlobText(4), QByteArray());

  EXPECT_TRUE(t->Next()); // moving off the last row answers True once
  EXPECT_TRUE(t->Eof());
  EXPECT_FALSE(t->Next());
}

TEST_F(TableTest, NullTypedExpressionColumn)
{
  // The first row has i = 7, so its value is null; the second has i null and yields 'late'. The
  // column type is taken from the first row and stays ctNull although a text follows.
  auto t = db->GetTable("select case when i is null then 'late' else null end as x from t order by rowid");
  EXPECT_EQ(t->ColumnTypeOf(0), TSQLiteTable::ctNull);
  ASSERT_TRUE(t->Next());
  // The current row now holds 'late', but the check goes by the column's type, and ctNull is
  // neither numeric nor blob.
  EXPECT_EQ(Message([&] { t->FieldAsInteger(0); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsBlob(0); }), "Not a Blob field");
}

TEST_F(TableTest, FailuresCarryTheSqlAndSQLitesMessage)
{
  const QString prepare = Message([&] { db->GetTable("select x from nowhere"); });
  // Compared as a prefix, since SQLite's own message goes on with the table's name.
  EXPECT_TRUE(prepare.startsWith("Error prepare SQL statement \"select x from nowhere\" : no such table"))
      << prepare.toStdString();
  // For blank text SQLite's prepare reports success but yields no statement, so there is no SQLite
  // message to quote.
  EXPECT_EQ(Message([&] { db->GetTable("   "); }), "Could not prepare SQL statement \"   \" : No message");
}

TEST_F(TableTest, StatementSingleTableName)
{
  TSQLite3Statement one;
  one.SetDatabase(db.get());
  one.SetSQL("select i, v from t");
  one.Open();
  // Both columns come from t, so the statement has one table to name, and the name comes back
  // already quoted.
  EXPECT_EQ(one.GetTableName(), "\"t\"");
  one.Close();
  db->ExecSQL("create table u(k)");
  TSQLite3Statement two;
  two.SetDatabase(db.get());
  two.SetSQL("select t.i, u.k from t, u");
  two.Open();
  // Columns from two tables leave no single name, and the answer is empty rather than the first
  // table.
  EXPECT_EQ(two.GetTableName(), "");
  EXPECT_EQ(
      [&] {
        try {
          // The statement is still open, and its SQL may not change until it is closed. If nothing
          // were raised, the lambda would return an empty string and the comparison would fail.
          two.SetSQL("select 1");
        } catch (const ESQLite3& e) {
          return e.Message();
        }
        return QString();
      }(),
      "Cannot perform this operation on an open statement");
  db->Close(); // closes every registered statement
  EXPECT_FALSE(two.Active());
}

TEST_F(TableTest, OnePreparedStatementRunsAgainWithTheValuesBoundEachTime)
{
  db->ExecSQL("create table r(a integer, b text)");
  TSQLite3Statement insert;
  insert.SetDatabase(db.get());
  // Prepared once and run three times; the loop changes the bound values and leaves the SQL alone.
  insert.SetSQL("insert into r(a, b) values(?, ?)");
  insert.Open();
  // The rows cover an ordinary pair, an empty text and a null first value, the cases where a value
  // left over from the previous run would show.
  const std::vector<QVariantList> rows = {{1, "一"}, {2, ""}, {QVariant::fromValue(nullptr), "三"}};
  for (const QVariantList& values : rows) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so rebinding here
    // relies on Execute leaving the statement reset.
    insert.BindValues(values);
    insert.Execute();
  }
  // Joining with null gives null in SQLite, so ifnull keeps the third row visible. typeof(b)
  // proves that the empty string was bound as text: row two reads "2|text:".
  auto t = db->GetTable("select ifnull(a, 'null') || '|' || typeof(b) || ':' || b from r order by rowid");
  QStringList seen;
  // A new table already stands on its first row, so the loop starts without MoveFirst and ends
  // when Next moves past the last row.
  for (; !t->Eof(); t->Next())
    seen << t->FieldAsString(0);
  EXPECT_EQ(seen, QStringList({"1|text:一", "2|text:", "null|text:三"}));
}

// ---- statement and result-table rules case by case: statement messages and
// busy handling, declared and expression column types, typed cells and binding.

using CasePrinter::PrintTo; // gtest prints a case as its name

// Adds nothing to its base; it gives the plain tests below their suite name and the parameterized
// fixtures a common parent.
class TableRulesTest : public OpenDatabaseTest {};

// ---- statements -----------------------------------------------------------------

struct StatementCase {
  const char* name;
  // Gets an open database holding an empty table t(a) and a new statement with neither database
  // nor SQL, so a case must set whatever its failing call needs.
  std::function<void(TSQLite3DB&, TSQLite3Statement&)> run;
  const char* message; // a prefix
};

class StatementMessageTest : public TableRulesTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(StatementMessageTest, Raises)
{
  auto db = OpenDB();
  db->ExecSQL("create table t(a integer)");
  // Declared after db, so it is destroyed first. Cases that fail after Open leave it without a
  // Close.
  TSQLite3Statement s;
  const QString m = RaisedMessage([&] { GetParam().run(*db, s); });
  EXPECT_TRUE(m.startsWith(QString::fromUtf8(GetParam().message))) << m.toStdString();
}

// Each case goes just as far as the call that should be refused. Misuse is answered with a fixed
// sentence, while a failure inside SQLite is reported as its result code followed by its message,
// so code 1 heads both the missing table and the overflow.
INSTANTIATE_TEST_SUITE_P(
    Messages, StatementMessageTest,
    ::testing::Values(StatementCase{"NoDatabase", [](TSQLite3DB&, TSQLite3Statement& s) { s.Open(); },
                                    "Missing dabatase"},
                      StatementCase{"OnlyAComment",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // A comment alone compiles to no statement in SQLite,
                                      // without an error code, so the wrapper has to report it
                                      // itself.
                                      s.SetSQL(" -- nothing");
                                      s.Open();
                                    },
                                    "Empty SQL Statement"},
                      StatementCase{"PrepareFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      s.SetSQL("select * from nowhere");
                                      s.Open();
                                    },
                                    "SQLite3 Error 1 - no such table: nowhere"},
                      StatementCase{"BindWhileClosed", [](TSQLite3DB&, TSQLite3Statement& s) { s.BindValues({1}); },
                                    "Cannot perform this operation on a closed statement"},
                      StatementCase{"BindTooManyValues",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      s.SetSQL("select ?");
                                      s.Open();
                                      // The SQL has one placeholder, so the second value goes to
                                      // index 2, which SQLite rejects with its range error, code
                                      // 25.
                                      s.BindValues({1, 2});
                                    },
                                    "SQLite3 Error 25"},
                      StatementCase{"StepWhileClosed", [](TSQLite3DB&, TSQLite3Statement& s) { s.Step(); },
                                    "Cannot perform this operation on a closed statement"},
                      StatementCase{"ColumnNameWhileClosed", [](TSQLite3DB&, TSQLite3Statement& s) { s.ColumnName(0); },
                                    "Cannot perform this operation on a closed statement"},
                      StatementCase{"DatabaseChangedWhileOpen",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      s.SetSQL("select a from t");
                                      s.Open();
                                      // Even clearing the database counts as a change and is
                                      // refused while the statement is open.
                                      s.SetDatabase(nullptr);
                                    },
                                    "Cannot perform this operation on an open statement"},
                      StatementCase{"StepFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // The smallest 64-bit integer has no positive counterpart,
                                      // so abs fails when the row is computed. Preparing the
                                      // statement succeeds, which places the error in Step.
                                      s.SetSQL("select abs(-9223372036854775808)");
                                      s.Open();
                                      s.Step();
                                    },
                                    "SQLite3 Error 1 - integer overflow"},
                      StatementCase{"ExecuteFails",
                                    [](TSQLite3DB& db, TSQLite3Statement& s) {
                                      s.SetDatabase(&db);
                                      // The same overflow inside an insert, to show that Execute
                                      // reports a run-time failure in the same form as Step.
                                      s.SetSQL("insert into t values(abs(-9223372036854775808))");
                                      s.Open();
                                      s.Execute();
                                    },
                                    "SQLite3 Error 1 - integer overflow"}),
    CaseName());

TEST_F(TableRulesTest, StatementStepsExecutesAndReadsItsColumns)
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
  // Assign takes over the database but not the open state: select is closed afterwards although
  // insert is still open.
  select.Assign(insert);
  EXPECT_EQ(select.Database(), db.get());
  EXPECT_FALSE(select.Active());
  // Closing a statement that is not open is allowed and raises nothing.
  select.Close();
  select.SetSQL("select a, b, a + 1 as c from t");
  EXPECT_EQ(select.ColumnDeclType(0), QString()); // closed: no declared type, no error
  select.Open();
  EXPECT_EQ(select.ColumnCount(), 3);
  // The declared type comes back as written in create table, length included; the computed column
  // after it has none.
  EXPECT_EQ(select.ColumnDeclType(1), "VARCHAR(9)");
  EXPECT_EQ(select.ColumnDeclType(2), QString());
  EXPECT_EQ(select.ColumnOriginName(1), "b");
  EXPECT_EQ(select.ColumnTableName(0), "t");
  EXPECT_EQ(select.ColumnDatabaseName(0), "main");
  EXPECT_EQ(select.GetTableName(), QString()); // the expression has no table
  EXPECT_EQ(select.Step(), SQLITE_ROW);
  EXPECT_EQ(select.ColumnInt(0), 1);
  EXPECT_EQ(select.ColumnText(1), "x");
  EXPECT_EQ(select.ColumnName(2), "c");
  TSQLite3Value v;
  // Fills the caller's value with the cell's kind and its raw bytes, without going through a
  // QString.
  select.ReadValue(1, v);
  EXPECT_EQ(v.kind, TSQLite3Value::vkText);
  EXPECT_EQ(v.bytes, "x");
  // The insert ran twice, so there are two rows before SQLITE_DONE.
  EXPECT_EQ(select.Step(), SQLITE_ROW);
  EXPECT_EQ(select.Step(), SQLITE_DONE);
  // Rewinds the finished statement without closing it, so the next Step delivers the first row
  // again.
  select.Reset();
  EXPECT_EQ(select.Step(), SQLITE_ROW);
}

TEST_F(TableRulesTest, TableNamesOfOtherSchemasArePrefixed)
{
  auto db = OpenDB();
  db->ExecSQL("create temp table tt(a)");
  // The attached file gets the schema name aux, which the next statement and the expected names
  // use.
  db->ExecSQL("attach database ? as aux", {folder.File("aux.db")});
  db->ExecSQL("create table aux.x(a, b)");
  struct Case {
    const char* sql;
    const char* name;
  };
  // A table in main is named without its schema, as the tests above show; temp and attached tables
  // carry it, with both parts quoted separately. Columns from two schemas leave no single table,
  // so the third name is empty.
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
class BusyTest : public TableRulesTest {
protected:
  void SetUp() override
  {
    db = OpenDB("busy.db", 0);
    db->ExecSQL("create table t(a)");
    db->ExecSQL("insert into t values(1)");
    db->GetTableValue("select count(*) from t"); // the schema is read before the other locks
    other = OpenDB("busy.db", 0);
    // The exclusive transaction shuts out readers as well, so a plain select on db is enough to
    // meet the lock.
    other->BeginTransaction(TSQLite3DB::tmExclusive);
  }
  // Ends the exclusive transaction, and with it the lock, before the two connections are
  // destroyed.
  void TearDown() override { other->Rollback(); }
  std::unique_ptr<TSQLite3DB> db, other;
};

TEST_F(BusyTest, AStatementThatStaysBusyRaisesAfterItsRetries)
{
  TSQLite3Statement s;
  s.SetDatabase(db.get());
  s.SetSQL("select a from t");
  // Preparing succeeds because the schema is already known to this connection; the lock is first
  // met when Step reads the table.
  s.Open();
  try {
    s.Step();
    FAIL() << "the file stays locked";
  } catch (const ESQLite3& e) {
    // SQLite keeps the primary code in the low byte of an extended one. For example 261 & 0xFF is
    // 5, which is SQLITE_BUSY, so the check holds for either form.
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_BUSY) << e.Message().toStdString();
  }
}

TEST_F(BusyTest, ATableReadWhileBusyRaisesTheBusyMessage)
{
  // GetTable answers with a sentence naming the SQL, where the statement's Step is checked by its
  // error code.
  EXPECT_EQ(RaisedMessage([&] { db->GetTable("select a from t"); }),
            "Could not prepare SQL statement \"select a from t\" : SQLite is Busy");
}

// ---- result tables --------------------------------------------------------------

struct TypeCase {
  const char* name;
  const char* declared; // nullptr: an expression column
  // An SQL literal or expression, pasted into the statement as it stands, so texts bring their own
  // quotes.
  const char* value;
  int type;
};

class DeclaredTypeTest : public TableRulesTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DeclaredTypeTest, DecidesTheColumnType)
{
  auto db = OpenDB();
  const TypeCase& c = GetParam();
  QString sql;
  if (c.declared) {
    // A column type is part of the SQL grammar and cannot be a bound parameter, so the statement
    // is built as text.
    db->ExecSQL(QStringLiteral("create table t(a %1)").arg(c.declared));
    db->ExecSQL(QStringLiteral("insert into t values(%1)").arg(c.value));
    sql = "select a from t";
  } else {
    // Without a table behind it the column has no declared type, and the value itself must decide.
    sql = QStringLiteral("select %1 as a").arg(c.value);
  }
  auto t = db->GetTable(sql);
  EXPECT_EQ(t->ColumnTypeOf(0), c.type);
}

// A declared name has to match as a whole, in either case: BOOLEAN is an integer type but BOOL is
// text, and DOUBLE is a float type but DOUBLE PRECISION is text. The stored value does not matter
// then: BIGINT holding 1 and DATE holding 2461389.5 both stay text. Expressions follow the class
// of their value.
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
  // If true, the value is stored in a REAL column first, which turns a whole number such as 100
  // into a float before it is read.
  bool realColumn;
  QString text;
  qint64 integer;
  double real;
};

class CellTest : public TableRulesTest, public ::testing::WithParamInterface<CellCase> {};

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
  // The reads below need a current row, so the test stops here if the result is empty.
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->FieldAsString(0), c.text);
  EXPECT_EQ(t->FieldAsInteger(0), c.integer);
  EXPECT_DOUBLE_EQ(t->FieldAsDouble(0), c.real);
}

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

TEST_F(TableRulesTest, TextBlobAndNameRules)
{
  auto db = OpenDB();
  db->ExecSQL("create table t(v TEXT, b BLOB)");
  // Both cells have a zero byte in the middle; the blob's bytes are A, NUL, B and C.
  db->ExecSQL("insert into t values('ab' || char(0) || 'cd', x'41004243')");
  auto t = db->GetTable("select v, b, 1 as dup, 2 as DUP from t");
  EXPECT_EQ(t->FieldAsString(0), "ab"); // text ends at its first NUL byte
  EXPECT_EQ(t->FieldAsBlobText(1), QByteArray("A\0BC", 4));
  // A blob read as text keeps its zero byte and all four characters, unlike the text column, which
  // stops there.
  EXPECT_EQ(t->FieldAsString(1), QString::fromLatin1(QByteArray("A\0BC", 4)));
  EXPECT_EQ(RaisedMessage([&] { t->FieldAsBlobText(0); }), "Not a Blob field");
  EXPECT_EQ(RaisedMessage([&] { t->FieldAsInteger(1); }), "Not an integer or numeric field");
  EXPECT_EQ(t->FieldIndex("Dup"), 2); // the first of two equal names
  // Lookup ignores case, but the name itself comes back as spelled in the select.
  EXPECT_EQ(t->ColumnName(3), "DUP");
}

TEST_F(TableRulesTest, TableFailuresNameTheStatement)
{
  auto db = OpenDB();
  struct Case {
    std::function<void()> run;
    const char* message;
  };
  // The prefix tells which stage failed: computing a row gives "Could not retrieve data", a
  // refused value gives "Error prepare", and SQL with nothing to run gives "Could not prepare".
  // The default QVariant is refused, whereas SqlNull() in the binding cases is stored as null.
  for (const Case& c :
       {Case{[&] { db->GetTable("select abs(-9223372036854775808)"); },
             "Could not retrieve data \"select abs(-9223372036854775808)\" : integer overflow"},
        Case{[&] { db->GetTable("select ?", {QVariant()}); }, "Error prepare SQL statement \"select ?\" : "},
        Case{[&] { db->GetTable("/* nothing */"); },
             "Could not prepare SQL statement \"/* nothing */\" : No message"}}) {
    const QString m = RaisedMessage(c.run);
    EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.message))) << m.toStdString();
  }
  // Never opened, so the call is refused for the database's state, although the SQL is valid.
  TSQLite3DB closed;
  EXPECT_EQ(RaisedMessage([&] { closed.GetTable("select 1"); }), "Cannot perform this operation on a closed database");
}

// ---- binding --------------------------------------------------------------------

struct BindCase {
  const char* name;
  QVariant value;
  const char* type; // typeof() of the bound value
  const char* text; // its text as SQLite gives it
};

class BindTest : public TableRulesTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindTest, BindsByType)
{
  auto db = OpenDB();
  // Using ?1 twice lets one bound value fill both columns: the first shows its storage class, the
  // second its content. Casting null gives null, which the table reads as empty text.
  auto t = db->GetTable("select typeof(?1), cast(?1 as text)", {GetParam().value});
  EXPECT_EQ(t->FieldAsString(0), GetParam().type);
  EXPECT_EQ(t->FieldAsString(1), GetParam().text);
}

// True is bound as -1, not 1. 4000000000 is beyond a signed 32-bit integer and must keep its value
// instead of turning negative. Days count from 1899-12-30, so 1900-01-01 is 2.0. A null QString
// becomes an empty text, not a null.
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
