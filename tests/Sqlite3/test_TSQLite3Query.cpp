// The query dataset: fields made from the result columns, key and table
// detection, parameters, reading rows forward only, and the provider support.
#include "CaseName.h"
#include "ESQLite3.h"
#include "TSQLite3DB.h"
#include "TSQLite3Query.h"
#include "TempProgramFolder.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

using CasePrinter::PrintTo; // gtest prints a case as its name

// Each test gets its own folder and file, with a table rich in column types and constraints, a
// second one without any key, and a query attached to the open connection.
class QueryTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    db = TSQLite3DB::CreateForFile(folder.File("q.db"), folder.Key(), 1000);
    db->Open();
    db->ExecSQL("create table Item(ItemID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20) NOT NULL, "
                "Code TEXT, Qty INTEGER, Price REAL, Amount NUMERIC, Day DATE, Photo BLOB, Note TEXT)");
    db->ExecSQL("create unique index ItemCode on Item(Code)");
    db->ExecSQL("create table Plain(a INTEGER, b TEXT)");
    // The second row leaves Photo and Note null for the null checks.
    db->ExecSQL("insert into Item(Name,Code,Qty,Price,Amount,Day,Photo,Note) values "
                "('中文abc','A1',3,1.5,2,2461041.5,x'0102','n1'),('b','A2',4,2.5,3,2461042.5,null,null)");
    // Both rows have a=1, so that a statement meant for one record can hit two.
    db->ExecSQL("insert into Plain values(1,'x'),(1,'y')");
    query.SetDatabase(db.get());
  }

  // Members are destroyed in reverse order: the query goes before its connection, and the
  // connection before the folder holding its file.
  TempProgramFolder folder;
  std::unique_ptr<TSQLite3DB> db;
  TSQLite3Query query;
};

// What the field made for one result column must look like.
struct FieldCase {
  std::string name;
  const char* field;
  TFieldType type;
  int size;
  bool required;
  bool inUpdate;
};

class QueryFieldTable : public QueryTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(QueryFieldTable, FieldMadeFromTheColumn)
{
  const FieldCase& c = GetParam();
  // Qty is selected three times under one name, which is what brings about the suffixed names
  // Qty_1 and Qty_2.
  query.SetSelectSQL("select ItemID, Name, Code, Qty, Price, Amount, Day, Photo, Qty as Qty, Qty+1 as Expr, "
                     "Qty as Qty from Item");
  query.Open();
  const int i = query.FieldIndex(c.field);
  // The index is used on the next line, so a missing field has to end the test here.
  ASSERT_GE(i, 0) << c.field;
  const TField& f = query.Fields()[size_t(i)];
  EXPECT_EQ(f.FieldName, c.field);
  EXPECT_EQ(f.DataType, c.type);
  EXPECT_EQ(f.Size, c.size);
  EXPECT_EQ(f.Required, c.required);
  EXPECT_EQ(f.ProviderFlags.InUpdate, c.inUpdate);
}

// TEXT declares no length and gets 20, the same size that VARCHAR(20) declares. The expression has
// no declared type, so it is typed by the first row's value, 3+1, an integer. The automatic key is
// neither required nor part of an update.
INSTANTIATE_TEST_SUITE_P(Cases, QueryFieldTable,
                         ::testing::ValuesIn(std::vector<FieldCase>{
                             {"IntegerPrimaryKeyIsAutoInc", "ItemID", ftAutoInc, 0, false, false},
                             {"NotNullTextIsRequiredString", "Name", ftString, 20, true, true},
                             {"TextIsString20", "Code", ftString, 20, false, true},
                             {"IntegerIsLargeint", "Qty", ftLargeint, 0, false, true},
                             {"RealIsFloat", "Price", ftFloat, 0, false, true},
                             {"NumericIsFloat", "Amount", ftFloat, 0, false, true},
                             {"DateIsFloat", "Day", ftFloat, 0, false, true},
                             {"BlobIsBlob", "Photo", ftBlob, 0, false, true},
                             {"DuplicateNameGetsSuffix1", "Qty_1", ftLargeint, 0, false, true},
                             {"SecondDuplicateGetsSuffix2", "Qty_2", ftLargeint, 0, false, true},
                             {"ExpressionTakesFirstValueClass", "Expr", ftLargeint, 0, false, true},
                         }),
                         CaseName());

TEST_F(QueryTest, ExpressionWithoutRowsIsString)
{
  // The condition lets no row through, so there is no value to type the expression by, and it
  // falls back to a string of 20.
  query.SetSelectSQL("select Qty+1 as Expr from Item where 0");
  query.Open();
  EXPECT_EQ(query.Fields()[0].DataType, ftString);
  EXPECT_EQ(query.Fields()[0].Size, 20);
  EXPECT_EQ(query.Columns()[0].ColumnType, 3);
}

TEST_F(QueryTest, ColumnDescriptionsFromTheSchema)
{
  // The first three columns come straight from the table and carry its schema. The last one is
  // computed, so it has no origin column and no declared type.
  query.SetSelectSQL("select ItemID, Name, Code, Qty+1 as E from Item");
  query.Open();
  const auto& c = query.Columns();
  EXPECT_TRUE(c[0].PrimaryKey && c[0].Unique);
  EXPECT_FALSE(c[0].NotNull); // set only for columns that are not the primary key
  EXPECT_TRUE(c[1].NotNull);
  EXPECT_FALSE(c[1].Unique);
  EXPECT_TRUE(c[2].Unique); // member of a unique index
  EXPECT_EQ(c[2].TableName, "Item");
  EXPECT_EQ(c[2].OriginName, "Code");
  EXPECT_EQ(c[2].DatabaseName, "main");
  EXPECT_EQ(c[2].DeclaredType, "TEXT");
  EXPECT_TRUE(c[3].OriginName.isEmpty());
  EXPECT_TRUE(c[3].DeclaredType.isEmpty());
}

// The key fields are those of the primary key followed by those of the unique index, as far as the
// columns are selected. A table name is given only when every column comes from a single table,
// and it comes quoted.
TEST_F(QueryTest, KeyFieldsAndTableName)
{
  struct Case {
    const char* name;
    const char* sql;
    const char* keys;
    const char* table;
  };
  for (const Case& c : std::vector<Case>{
           {"primary key and unique index", "select * from Item", "ItemID;Code", "\"Item\""},
           {"primary key only", "select ItemID, Name from Item", "ItemID", "\"Item\""},
           {"no key", "select a, b from Plain", "", "\"Plain\""},
           {"join", "select i.ItemID, p.b from Item i join Plain p on p.a=1", "ItemID", ""},
           {"expression", "select ItemID, 1 as x from Item", "ItemID", ""},
       }) {
    query.SetSelectSQL(c.sql);
    // The name must also be available before opening, and asking for it must not leave the query
    // open.
    EXPECT_EQ(query.PSGetTableName(), c.table) << c.name << " (closed)";
    EXPECT_FALSE(query.Active()) << c.name;
    query.Open();
    EXPECT_EQ(query.PSGetKeyFields(), c.keys) << c.name;
    EXPECT_EQ(query.PSGetTableName(), c.table) << c.name << " (open)";
    // The next round sets another text, which an open query refuses.
    query.Close();
  }
}

TEST_F(QueryTest, OwnerRetypesAndResizesFields)
{
  // The handler has to be in place before Open, because the field definitions are made there. It
  // gets the column's description and changes the definition by reference.
  query.OnInitFieldDef = [](const TSQLite3Column& column, TFieldDef& def) {
    if (def.DataType == ftLargeint && column.Unique)
      def.DataType = ftInteger;
    // Without this, the day would stay a float field, as DATE columns are by default.
    if (column.Name == "Day")
      def.DataType = ftDate;
    if (column.Name == "Name")
      def.Size = 5;
  };
  query.SetSelectSQL("select ItemID, Name, Day from Item order by ItemID");
  query.Open();
  // Opening does not stand on a row yet; the first Next moves to it.
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Fields()[2].DataType, ftDate);
  // 2461041.5 is 2026-01-01 at midnight.
  EXPECT_EQ(DateTime::ToDate(query.FieldValue(2).toDouble()), QDate(2026, 1, 1));
  // Cut to 5 GBK bytes: two Chinese characters (4) and one letter.
  EXPECT_EQ(query.FieldValue(1).toString(), "中文a");
}

TEST_F(QueryTest, GbkCutNeverHalvesACharacter)
{
  // Three characters take 6 GBK bytes. A limit of 5 would fall inside the third, so only the first
  // two, 4 bytes, may remain.
  db->ExecSQL("update Item set Name='中文中' where ItemID=1");
  query.OnInitFieldDef = [](const TSQLite3Column&, TFieldDef& def) {
    if (def.Name == "Name")
      def.Size = 5;
  };
  query.SetSelectSQL("select Name from Item order by ItemID");
  query.Open();
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.FieldValue(0).toString(), "中文");
}

// Walks the two rows once from start to end, and checks on the way that writing to a stream,
// setting a field and moving back are each refused with their own message.
TEST_F(QueryTest, ReadsForwardOnlyAndRefusesWrites)
{
  query.SetSelectSQL("select ItemID, Note, Photo from Item order by ItemID");
  query.Open();
  EXPECT_TRUE(query.Next());
  EXPECT_EQ(query.FieldValue(0).toInt(), 1);
  EXPECT_EQ(query.CreateBlobStream(2)->Bytes(), QByteArray("\x01\x02", 2));
  EXPECT_EQ(ThrownMessage([&] { query.CreateBlobStream(2)->Write("x", 1); }), "Cannot write to a read-only stream");
  EXPECT_EQ(ThrownMessage([&] { query.SetFieldData(0, 5); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(ThrownMessage([&] { query.Prior(); }), "Operation not allowed on a unidirectional dataset");
  EXPECT_TRUE(query.Next());
  // With no place to put a value, the call still tells whether there is one; the second row's Note
  // is null.
  EXPECT_FALSE(query.GetFieldData(1, nullptr)); // NULL
  EXPECT_FALSE(query.Next());
  // The end is reported after a Next that found no further row.
  EXPECT_TRUE(query.Eof());
}

// Opening accepts the retyped field; the error comes only when its value is read.
TEST_F(QueryTest, SmallintIsUnsupported)
{
  query.OnInitFieldDef = [](const TSQLite3Column&, TFieldDef& def) {
    if (def.Name == "Qty")
      def.DataType = ftSmallint;
  };
  query.SetSelectSQL("select Qty from Item");
  query.Open();
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(ThrownMessage([&] { query.FieldValue(0); }), "Unsupported DataType");
}

TEST_F(QueryTest, ParametersDerivedFromTheTexts)
{
  // Names are compared without regard to case, so :Search and :search are one parameter, listed in
  // its first spelling. The OLD_ name and the unnamed ? are not listed.
  query.SetSelectSQL("select * from Item where Name like :Search escape '\\' or ItemID=:OLD_ItemID or Code=:search "
                     "or Qty=?");
  ASSERT_EQ(query.Params().Count(), 1);
  EXPECT_EQ(query.Params()[0].Name, "Search");
  query.SetModifySQL("update Item set Name=:Name where ItemID=:OLD_ItemID");
  // The list covers the texts together: Search from the select text stays first, and Name from the
  // modify text follows.
  ASSERT_EQ(query.Params().Count(), 2);
  EXPECT_EQ(query.Params()[1].Name, "Name");
}

// A search typed on sets the same select text for each keystroke.
TEST_F(QueryTest, TheSameTextSetAgainKeepsItsParametersAndReadsTheRowsAsTheyAreNow)
{
  const QString sql = "select Name from Item where Qty>=:Least order by ItemID";
  query.SetSelectSQL(sql);
  // Of the two first rows only 'b', with Qty 4, meets this bound; 'a' has 3.
  query.Params().ParamByName("Least").SetValue(4);
  query.Open();
  EXPECT_THROW(query.SetSelectSQL(sql), ESQLite3) << "an open query takes no text, not even its own";
  query.Close();
  // With Qty 5 the new row meets the bound too, so it shows whether the second opening reads the
  // table again.
  db->ExecSQL("insert into Item(Name,Code,Qty) values('c','A3',5)");
  query.SetSelectSQL(sql);
  ASSERT_EQ(query.Params().Count(), 1);
  // The value given before the text was set again must survive, or the second opening would bind
  // null and find nothing.
  EXPECT_EQ(query.Params().ParamByName("Least").Value.toInt(), 4);
  query.Open();
  QStringList names;
  while (query.Next())
    names << query.FieldValue(0).toString();
  EXPECT_EQ(names, QStringList({"b", "c"})) << "the rows as they are now";
}

TEST_F(QueryTest, TheSameTextSetAgainIsNotPreparedToListItsParameters)
{
  const QString sql = "select * from Plain where a=:A";
  query.SetSelectSQL(sql);
  // The text now names a table that no longer exists, which makes any attempt to prepare it
  // visible as an error.
  db->ExecSQL("alter table Plain rename to Renamed");
  // Only a prepare would find the table gone; the open does, as it would for
  // any text.
  EXPECT_NO_THROW(query.SetSelectSQL(sql));
  EXPECT_THROW(query.Open(), ESQLite3);
}

// A text whose preparation failed must not count as already known. If it did, setting it again
// would skip the listing and leave the query without its parameter X.
TEST_F(QueryTest, ATextThatFailedToPrepareIsListedAgain)
{
  const QString sql = "select * from Later where x=:X";
  EXPECT_THROW(query.SetSelectSQL(sql), ESQLite3);
  db->ExecSQL("create table Later(x INTEGER)");
  query.SetSelectSQL(sql);
  ASSERT_EQ(query.Params().Count(), 1);
  EXPECT_EQ(query.Params()[0].Name, "X");
}

TEST_F(QueryTest, ParametersBindByNameNullAndBoolean)
{
  // One row shows three bindings at once: A is left without a value, B is a boolean, and C is text
  // outside ASCII.
  query.SetSelectSQL("select :A is null, :B, :C");
  query.Params().ParamByName("B").SetValue(true);
  query.Params().ParamByName("C").SetValue(QString("它"));
  query.Open();
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.FieldValue(0).toLongLong(), 1); // never given a value: NULL
  // True is bound as -1, not as 1.
  EXPECT_EQ(query.FieldValue(1).toLongLong(), -1);
  EXPECT_EQ(query.FieldValue(2).toString(), "它");
}

TEST_F(QueryTest, UpdateRecordBindsNewAndOldValues)
{
  query.SetSelectSQL("select * from Item");
  // Each entry holds the field's name, its type, the old value, the new value and whether it was
  // changed. ItemID is unchanged and has no new value.
  TDelta delta{{"ItemID", ftAutoInc, 1, QVariant(), false}, {"Name", ftString, "old", "new", true}};
  EXPECT_FALSE(query.PSUpdateRecord(ukModify, delta)); // no text of that kind

  // Here :ItemID and :OLD_ItemID both stand for the old value 1: the row with key 1 is updated and
  // its Qty becomes 1.
  query.SetModifySQL("update Item set Name=:Name, Qty=:ItemID where ItemID=:OLD_ItemID");
  EXPECT_TRUE(query.PSUpdateRecord(ukModify, delta));
  EXPECT_EQ(db->GetTableString("select Name from Item where ItemID=1"), "new");
  EXPECT_EQ(db->GetTableValue("select Qty from Item where ItemID=1"), 1); // :ItemID takes the old value

  // The old ItemID is 1 and both rows of Plain have a=1. The update reports success only for a
  // single changed row, so this one answers false.
  query.SetDeleteSQL("delete from Plain where a=:OLD_ItemID");
  EXPECT_FALSE(query.PSUpdateRecord(ukDelete, delta)); // two rows changed
}

// Closing the connection closes the queries attached to it. The query can therefore be detached
// afterwards, which it would refuse while open.
TEST_F(QueryTest, DisconnectClosesTheQuery)
{
  query.SetSelectSQL("select * from Item");
  query.Open();
  ASSERT_TRUE(query.Active());
  db->Close();
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(ThrownMessage([&] { query.SetDatabase(nullptr); }), "no error");
}

// An open query refuses both a new text and another connection, with a different message for each.
TEST_F(QueryTest, OpenWhileOpenRefusesChanges)
{
  query.SetSelectSQL("select * from Item");
  query.Open();
  EXPECT_EQ(ThrownMessage([&] { query.SetSelectSQL("select 1"); }),
            "Cannot perform this operation on an open statement");
  EXPECT_EQ(ThrownMessage([&] { query.SetDatabase(nullptr); }), "Cannot perform this operation on an open dataset");
  query.Close();
  // The parameters are derived at assignment, so a wrong text raises there.
  EXPECT_EQ(ThrownMessage([&] { query.SetSelectSQL("select * from Nowhere"); }),
            "SQLite3 Error 1 - no such table: Nowhere");
  // With parameter checking off, the text is not prepared when it is set, so the same mistake
  // shows only at opening.
  query.SetParamCheck(false);
  query.SetSelectSQL("select * from Nowhere");
  EXPECT_EQ(ThrownMessage([&] { query.Open(); }), "SQLite3 Error 1 - no such table: Nowhere");
}

// The columns of a statement text are described once per connection: a
// second opening reads no index list, yet a change of schema in between, or a
// connection opened again on another file, is described afresh.
namespace {

// A trace callback that SQLite runs as each statement starts. For this kind of event the third
// argument is the prepared statement, and the context is the test's counter.
int IndexListsRead(unsigned, void* context, void* statement, void*)
{
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  // Counts the statements that ask for a table's index list, taken as the sign that the schema is
  // being read.
  if (sql && std::string(sql).find("index_list") != std::string::npos)
    ++*static_cast<int*>(context);
  return 0;
}

// A change to the schema, and what the next opening must then say of one column, given by its
// index, and of the number of columns.
struct SchemaChangeCase {
  std::string name;
  const char* change;
  int column;
  bool unique, notNull;
  int columns;
};

} // namespace

// Adds a count of schema reads to the query fixture, so that a test can tell a remembered
// description from one read again.
class QueryColumnCacheTest : public QueryTest {
protected:
  void SetUp() override
  {
    // The base fixture comes first because it opens the connection whose handle is traced. Its own
    // statements run before the trace starts and are not counted.
    QueryTest::SetUp();
    sqlite3_trace_v2(db->Handle(), SQLITE_TRACE_STMT, &IndexListsRead, &indexLists);
  }
  void Reopen()
  {
    query.Close();
    query.Open();
  }
  int indexLists = 0;
};

TEST_F(QueryColumnCacheTest, ASecondOpeningReadsNoSchema)
{
  query.SetSelectSQL("select ItemID, Name, Code from Item");
  query.Open();
  // If the first opening counted nothing, the comparison below would hold without proving
  // anything.
  ASSERT_GT(indexLists, 0);
  const int first = indexLists;
  Reopen();
  query.Close();
  query.SetSelectSQL("select ItemID, Name, Code from Item"); // set again, as a search does
  query.Open();
  // Neither the plain reopening nor setting the same text again may add a read. The flags checked
  // next show that the remembered description is still complete.
  EXPECT_EQ(indexLists, first);
  EXPECT_TRUE(query.Columns()[0].PrimaryKey);
  EXPECT_TRUE(query.Columns()[1].NotNull);
  EXPECT_TRUE(query.Columns()[2].Unique);
}

class QuerySchemaChangeTable : public QueryColumnCacheTest, public ::testing::WithParamInterface<SchemaChangeCase> {};

TEST_P(QuerySchemaChangeTable, TheNextOpeningSeesTheChange)
{
  const SchemaChangeCase& c = GetParam();
  // The first opening and closing leave a description of the old schema behind, which the opening
  // after the change must not use.
  query.SetSelectSQL("select * from Item");
  query.Open();
  query.Close();
  // A case may hold several statements joined by ";", and they run one by one. This works as long
  // as no statement has a ";" inside a literal.
  for (const QString& statement : QString::fromUtf8(c.change).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    db->ExecSQL(statement);
  query.Open();
  // The column's index is used next, so too few columns must stop the test here.
  ASSERT_EQ(int(query.Columns().size()), c.columns);
  const TSQLite3Column& column = query.Columns()[size_t(c.column)];
  EXPECT_EQ(column.Unique, c.unique) << column.Name.toStdString();
  EXPECT_EQ(column.NotNull, c.notNull) << column.Name.toStdString();
  // The fields are made anew as well, and their number must agree with the columns.
  EXPECT_EQ(int(query.Fields().size()), c.columns);
}

// Item has nine columns, indexes 0 to 8: Code is 2 and Note is 8. An added column therefore gets
// index 9 and makes ten. The table made again has two columns, and its Name at index 1 has lost
// NOT NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuerySchemaChangeTable,
    ::testing::ValuesIn(std::vector<SchemaChangeCase>{
        {"UniqueIndexDropped", "drop index ItemCode", 2, false, false, 9},
        {"UniqueIndexMade", "create unique index ItemNote on Item(Note)", 8, true, false, 9},
        {"ColumnAdded", "alter table Item add column Extra TEXT NOT NULL DEFAULT ''", 9, false, true, 10},
        {"TableMadeAgain", "drop table Item;create table Item(ItemID INTEGER PRIMARY KEY, Name TEXT)", 1, false, false,
         2},
    }),
    CaseName());

TEST_F(QueryColumnCacheTest, AConnectionOpenedOnAnotherFileDescribesItsColumnsAfresh)
{
  // Two files whose one statement made them alike in schema version but not in constraints.
  for (const char* name : {"a.db", "b.db"}) {
    auto other = TSQLite3DB::CreateForFile(folder.File(name), folder.Key(), 1000);
    other->Open();
    // The name is a plain character pointer, so it is wrapped to compare the text and not the
    // addresses.
    other->ExecSQL(std::string_view(name) == "a.db" ? "create table T(x TEXT NOT NULL)" : "create table T(x TEXT)");
  }
  query.Close();
  db->Close();
  db->SetDatabaseName(folder.File("a.db"));
  db->Open();
  query.SetSelectSQL("select x from T");
  query.Open();
  EXPECT_TRUE(query.Columns()[0].NotNull);
  // This also closes the query, which is then opened below with its text unchanged. A description
  // remembered from the first file would still say NOT NULL.
  db->Close();
  db->SetDatabaseName(folder.File("b.db"));
  db->Open();
  query.Open();
  EXPECT_FALSE(query.Columns()[0].NotNull);
}
