// In-memory result tables: column typing, cell reads and their messages.
#include "ESQLite3.h"
#include "TSQLite3DB.h"
#include "TSQLite3Statement.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

class TableTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = TSQLite3DB::CreateForFile(folder.File("t.db"), folder.Key(), 1000);
    db->Open();
    db->ExecSQL("create table t(i INTEGER, r REAL, n INT, v VARCHAR(20), d DATE, b BLOB, f FLOAT)");
    db->ExecSQL("insert into t values(7, 2.9, 5, 'abc', '2026-12-15', x'0102', -2.9)");
    db->ExecSQL("insert into t values(null, null, null, null, null, x'', null)");
  }

  QString Message(const std::function<void()>& f)
  {
    try {
      f();
    } catch (const ESQLite3& e) {
      return e.Message();
    }
    return "no error";
  }

  TempProgramFolder folder;
  std::unique_ptr<TSQLite3DB> db;
};

TEST_F(TableTest, ResultWithoutRows)
{
  auto t = db->GetTable("select * from t where 0");
  EXPECT_EQ(t->RowCount(), 0);
  EXPECT_TRUE(t->Eof());
  EXPECT_FALSE(t->MoveFirst());
  EXPECT_EQ(Message([&] { t->FieldAsString(0); }), "Table is at End of File");
  EXPECT_EQ(Message([&] { t->FieldIndex("i"); }), "Field i Not found. Empty dataset");
}

TEST_F(TableTest, DeclaredTypesDecideTheColumnTypes)
{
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
  auto t = db->GetTable("select i, r, n, v, b, f from t order by rowid");
  EXPECT_EQ(t->FieldAsInteger(0), 7);
  EXPECT_EQ(t->FieldAsInteger(1), 2); // truncated toward zero
  EXPECT_EQ(t->FieldAsInteger(5), -2);
  EXPECT_EQ(t->FieldAsString(1), "2.9");
  EXPECT_EQ(t->FieldAsString(2), "5");
  EXPECT_EQ(Message([&] { t->FieldAsInteger(2); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsDouble(3); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsBlob(0); }), "Not a Blob field");
  ASSERT_NE(t->FieldAsBlob(4), nullptr);
  EXPECT_EQ(*t->FieldAsBlob(4), QByteArray("\x01\x02", 2));
  EXPECT_EQ(t->FieldIndex("V"), 3);
  EXPECT_EQ(Message([&] { t->FieldIndex("zz"); }), "Field not found in dataset: zz");

  ASSERT_TRUE(t->Next());
  EXPECT_EQ(t->FieldAsInteger(0), 0); // NULL reads as 0 and as empty text
  EXPECT_EQ(t->FieldAsString(3), "");
  EXPECT_EQ(t->FieldAsBlob(4), nullptr); // a blob of no bytes is no stream
  EXPECT_EQ(t->FieldAsBlobText(4), QByteArray());

  EXPECT_TRUE(t->Next()); // moving off the last row answers True once
  EXPECT_TRUE(t->Eof());
  EXPECT_FALSE(t->Next());
}

TEST_F(TableTest, NullTypedExpressionColumn)
{
  auto t = db->GetTable("select case when i is null then 'late' else null end as x from t order by rowid");
  EXPECT_EQ(t->ColumnTypeOf(0), TSQLiteTable::ctNull);
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(Message([&] { t->FieldAsInteger(0); }), "Not an integer or numeric field");
  EXPECT_EQ(Message([&] { t->FieldAsBlob(0); }), "Not a Blob field");
}

TEST_F(TableTest, FailuresCarryTheSqlAndSQLitesMessage)
{
  const QString prepare = Message([&] { db->GetTable("select x from nowhere"); });
  EXPECT_TRUE(prepare.startsWith("Error prepare SQL statement \"select x from nowhere\" : no such table"))
      << prepare.toStdString();
  EXPECT_EQ(Message([&] { db->GetTable("   "); }), "Could not prepare SQL statement \"   \" : No message");
}

TEST_F(TableTest, StatementSingleTableName)
{
  TSQLite3Statement one;
  one.SetDatabase(db.get());
  one.SetSQL("select i, v from t");
  one.Open();
  EXPECT_EQ(one.GetTableName(), "\"t\"");
  one.Close();
  db->ExecSQL("create table u(k)");
  TSQLite3Statement two;
  two.SetDatabase(db.get());
  two.SetSQL("select t.i, u.k from t, u");
  two.Open();
  EXPECT_EQ(two.GetTableName(), "");
  EXPECT_EQ(
      [&] {
        try {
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
