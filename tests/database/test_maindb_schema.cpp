// The main database file: its twelve tables exactly as declared, the version
// row, and re-creation and clear leaving nothing but a new version row.
#include "MainDbFixture.h"

#include <utility>
#include <vector>

namespace {

// Checks the main database as it is made, made again, cleared and upgraded. One list of expected
// tables drives the comparisons: ExpectedCreate turns an entry into statement text, which must
// equal both what SQLite stored and what the program declares, and RowsOutsideVersion walks the
// same list to count leftover rows. ExpectOnlyFreshVersionRow describes the single end state that
// a fresh, a re-created and a cleared file share. The later tests read query plans through Plan,
// so that an index counts as present only when the queries also go through it.
struct TableColumns {
  const char* table;
  // Pairs of column name and declaration. Their order is part of the expectation, since the
  // statement text is joined from them from first to last.
  std::vector<std::pair<const char*, const char*>> columns;
};

// Column by column, as every main database file declares them.
const std::vector<TableColumns> ExpectedTables = {
    {"DBVersion",
     {{"DBVersionID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"Name", "VARCHAR(20) NOT NULL"},
      {"MainVersion", "INTEGER NOT NULL"},
      {"SubVersion", "INTEGER NOT NULL"},
      {"SubjectID", "INTEGER NOT NULL DEFAULT 0"},
      {"SchoolTypeID", "INTEGER NOT NULL DEFAULT 0"},
      {"UpdateDate", "REAL NOT NULL"}}},
    {"Annual",
     {{"AnnualID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"SchoolYear", "INTEGER NOT NULL"},
      {"Term1StartDate", "REAL NOT NULL"},
      {"Term1EndDate", "REAL NOT NULL"},
      {"Term2StartDate", "REAL NOT NULL"},
      {"Term2EndDate", "REAL NOT NULL"},
      {"Term1AM", "VARCHAR(200) NOT NULL"},
      {"Term1PM", "VARCHAR(200) NOT NULL"},
      {"Term2AM", "VARCHAR(200) NOT NULL"},
      {"Term2PM", "VARCHAR(200) NOT NULL"}}},
    {"ArrangeExperiment",
     {{"ArrangeExperimentID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"GroupID", "INTEGER NULL DEFAULT 0"},
      {"TypeID", "INTEGER NOT NULL DEFAULT 0"},
      {"ExperimentID", "INTEGER NOT NULL"},
      {"GradeID", "INTEGER NOT NULL"},
      {"TermID", "INTEGER NOT NULL"},
      {"ClassID", "INTEGER NOT NULL DEFAULT 0"},
      {"ExperimentDate", "REAL NOT NULL"},
      {"Session", "INTEGER NOT NULL DEFAULT 0"},
      {"LabID", "INTEGER NOT NULL DEFAULT 0"},
      {"SubjectTeacherID", "INTEGER NOT NULL DEFAULT 0"},
      {"AssistantID", "INTEGER NOT NULL DEFAULT 0"},
      {"ProposerID", "INTEGER NOT NULL DEFAULT 0"},
      {"StatusID", "INTEGER NOT NULL DEFAULT 0"},
      {"ArrangeDate", "REAL NOT NULL"}}},
    {"Book",
     {{"BookID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"GradeID", "INTEGER NOT NULL DEFAULT 0"},
      {"SubjectID", "INTEGER NOT NULL DEFAULT 0"},
      {"Name", "VARCHAR(100) NOT NULL"},
      {"Publisher", "VARCHAR(40) NOT NULL"},
      {"PublishNo", "VARCHAR(30) NULL"},
      {"ISBN", "VARCHAR(30) NULL"},
      {"Protected", "INTEGER NOT NULL DEFAULT 0"},
      {"Abandon", "INTEGER NOT NULL DEFAULT 0"}}},
    {"Topic",
     {{"TopicID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"BookID", "INTEGER NOT NULL DEFAULT 0"},
      {"Name", "VARCHAR(100) NOT NULL"},
      {"KeyWord", "VARCHAR(50) NULL"},
      {"Protected", "INTEGER NOT NULL DEFAULT 0"},
      {"Abandon", "INTEGER NOT NULL DEFAULT 0"}}},
    {"Experiment",
     {{"ExperimentID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"KeyWord", "VARCHAR(50) NULL"},
      {"ExperimentIndex", "INTEGER NOT NULL DEFAULT 0"},
      {"TypeID", "INTEGER NOT NULL DEFAULT 0"},
      {"TermID", "INTEGER NOT NULL DEFAULT 0"},
      {"BookID", "INTEGER NOT NULL DEFAULT 0"},
      {"TopicID", "INTEGER NULL DEFAULT 0"},
      {"Title", "VARCHAR(200) NOT NULL"},
      {"Content", "TEXT NULL"},
      {"Instrument", "TEXT NULL"},
      {"Chemical", "TEXT NULL"},
      {"Protected", "INTEGER NOT NULL DEFAULT 0"},
      {"Abandon", "INTEGER NOT NULL DEFAULT 0"}}},
    {"Classes",
     {{"ClassID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"KeyWord", "VARCHAR(20) NULL"},
      {"NO", "VARCHAR(20) NULL"},
      {"Name", "VARCHAR(20) NULL"},
      {"Alias", "VARCHAR(20) NOT NULL"},
      {"StudentNumber", "INTEGER NULL DEFAULT 0"},
      {"ClassTeacherID", "INTEGER NULL DEFAULT 0"},
      {"SubjectTeacherID", "INTEGER NOT NULL DEFAULT 0"},
      {"Seat", "TEXT NULL"},
      {"Misc", "TEXT NULL"}}},
    {"Labs",
     {{"LabID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"LabType", "INTEGER NOT NULL DEFAULT 0"},
      {"Name", "VARCHAR(20) NOT NULL"},
      {"Address", "VARCHAR(40) NULL"},
      {"Misc", "Text NULL"}}},
    {"Staff",
     {{"StaffID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"KeyWord", "VARCHAR(20) NULL"},
      {"StaffType", "INTEGER NOT NULL DEFAULT 0"},
      {"Username", "VARCHAR(20) NOT NULL"},
      {"Password", "VARCHAR(20) NOT NULL"},
      {"Name", "VARCHAR(20) NOT NULL"},
      {"Unit", "VARCHAR(40) NULL"},
      {"EMail", "VARCHAR(40) NULL"},
      {"Phone", "VARCHAR(40) NULL"},
      {"QQ", "VARCHAR(40) NULL"},
      {"Photo", "VARCHAR(20) NULL"},
      {"IP", "VARCHAR(40) NULL"},
      {"Misc", "TEXT NULL"}}},
    {"InstrumentInOut",
     {{"InstrumentInOutID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"KeyWord", "VARCHAR(20) NULL"},
      {"GradeID", "INTEGER NOT NULL"},
      {"NO", "NVARCHAR(20) NULL"},
      {"Name", "NVARCHAR(50) NOT NULL"},
      {"CategoryID", "INTEGER NOT NULL"},
      {"Spec", "TEXT NULL"},
      {"Unit", "NVARCHAR(50) NULL"},
      {"ExecutionStandardCode", "NVARCHAR(50) NULL"},
      {"Remark", "TEXT NULL"},
      {"ClassificationCode", "NVARCHAR(50) NULL"},
      {"QuantityCurrent", "REAL NULL DEFAULT 0"},
      {"Quantity", "REAL NULL DEFAULT 0"},
      {"QuantityMin", "INTEGER NULL DEFAULT 0"},
      {"QuantityMax", "INTEGER NULL DEFAULT 0"},
      {"QuantityAlarm", "REAL NULL DEFAULT 0"},
      {"Location", "VARCHAR(20) NULL"},
      {"Protected", "INTEGER NOT NULL DEFAULT 0"},
      {"Abandon", "INTEGER NOT NULL DEFAULT 0"}}},
    {"InstrumentAddScrap",
     {{"InstrumentAddScrapID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"InstrumentID", "INTEGER NOT NULL DEFAULT 0"},
      {"OperateType", "INTEGER NOT NULL DEFAULT 0"},
      {"CreateDate", "REAL NULL"},
      {"ScrapDate", "REAL NULL"},
      {"Quantity", "REAL NOT NULL DEFAULT 0"},
      {"Unit", "NVARCHAR(10) NULL"},
      {"Price", "REAL NULL DEFAULT 0"},
      {"Desc", "Text NULL"},
      {"DisposalID", "INTEGER NOT NULL DEFAULT 0"},
      {"DisposalDate", "REAL NULL"},
      {"DisposalStaffID", "INTEGER NOT NULL DEFAULT 0"},
      {"ReaultID", "INTEGER NOT NULL DEFAULT 0"},
      {"ResultDate", "REAL NULL"},
      {"ResultStaffID", "INTEGER NOT NULL DEFAULT 0"}}},
    {"InstrumentIndemnity",
     {{"InstrumentIndemnityID", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"},
      {"InstrumentID", "INTEGER NOT NULL DEFAULT 0"},
      {"StaffID", "INTEGER NOT NULL DEFAULT 0"},
      {"Quantity", "REAL NOT NULL DEFAULT 0"},
      {"Unit", "NVARCHAR(10) NULL"},
      {"Price", "REAL NULL DEFAULT 0"},
      {"Desc", "TEXT NULL"},
      {"IndemnityDate", "REAL NULL"}}},
};

// Builds the statement exactly as SQLite keeps it: names in brackets, a comma without a space
// between columns, no closing semicolon. The Labs entry gives "CREATE TABLE [Labs] ([LabID]
// INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[LabType] INTEGER NOT NULL DEFAULT 0,...". The
// comparison is by text, so even the letter case of a type ("Text NULL" against "TEXT NULL") has
// to agree.
QString ExpectedCreate(const TableColumns& t)
{
  QStringList parts;
  for (const auto& [column, declaration] : t.columns)
    parts << QStringLiteral("[%1] %2").arg(column, declaration);
  return QStringLiteral("CREATE TABLE [%1] (%2)").arg(t.table, parts.join(','));
}

} // namespace

class MainDbSchemaTest : public MainDbTest {
protected:
  // Lists every table SQLite knows, its own sqlite_sequence and the full-text search tables
  // included, so a table too many is noticed as well as one missing.
  QStringList Tables()
  {
    QStringList names;
    auto t = db->GetTable("select name from sqlite_master where type='table' order by name");
    for (t->MoveFirst(); !t->Eof(); t->Next())
      names << t->FieldAsString(0);
    return names;
  }
  // Adds up the rows of the expected tables except DBVersion. A sum of 0 means that each of them
  // is empty, as a count can't be negative. The search tables are not in the list and so are not
  // counted.
  qint64 RowsOutsideVersion()
  {
    qint64 rows = 0;
    for (const TableColumns& t : ExpectedTables)
      if (QString(t.table) != "DBVersion")
        rows += db->GetInt64(QStringLiteral("select count(*) from [%1]").arg(t.table));
    return rows;
  }
  // The end state after creating or clearing. The ASSERT lines leave only this helper, not the
  // calling test, so a caller goes on with its own checks after a failure here.
  void ExpectOnlyFreshVersionRow()
  {
    auto row = db->GetTable("select DBVersionID,Name,MainVersion,SubVersion,SubjectID,SchoolTypeID,UpdateDate "
                            "from DBVersion");
    // Both checks come before the first field is read: without a result, or with no row in it, the
    // lines below would have nothing to look at.
    ASSERT_TRUE(row);
    ASSERT_EQ(row->RowCount(), 1);
    row->MoveFirst();
    // The key tells a new row from a kept counter: an AUTOINCREMENT column continues after the
    // highest key ever given, so 1 comes back only when the old counter is gone.
    EXPECT_EQ(row->FieldAsInteger(0), 1);
    EXPECT_EQ(row->FieldAsString(1), "Veltrano");
    EXPECT_EQ(row->FieldAsInteger(2), 1);
    EXPECT_EQ(row->FieldAsInteger(3), 0);
    EXPECT_EQ(row->FieldAsInteger(4), 0);
    EXPECT_EQ(row->FieldAsInteger(5), 0);
    // The local moment of writing, whatever the machine's zone.
    const double now = db->GetDouble("select julianday(datetime('now','localtime'))");
    // Julian days count in whole days, so 2.0/1440 is two minutes, room for a slow run between
    // writing and checking. A stamp in UTC on a machine one hour away from it would be off by
    // 1/24, about 0.042 against the allowed 0.0014, and fail.
    EXPECT_NEAR(row->FieldAsDouble(6), now, 2.0 / 1440);
    EXPECT_EQ(RowsOutsideVersion(), 0);
    // SQLite keeps one row here for each AUTOINCREMENT table that has had an insert. A single row,
    // named DBVersion, shows that no other table kept a counter from earlier rows.
    EXPECT_EQ(db->GetInt64("select count(*) from sqlite_sequence"), 1);
    EXPECT_EQ(db->GetString("select name from sqlite_sequence"), "DBVersion");
  }
};

// Compares in three steps: the names of the tables, the statement stored for each, and the
// program's own list of statements. The file and the declaration are both held against the list
// above, so a change in either one alone shows up.
TEST_F(MainDbSchemaTest, AFreshFileHoldsTheTwelveTablesAsDeclared)
{
  // SQLite makes this table itself as soon as a table with AUTOINCREMENT exists, so it belongs to
  // the expected names although no statement here declares it.
  QStringList expectedNames{"sqlite_sequence"};
  for (const TableColumns& t : ExpectedTables)
    expectedNames << t.table;
  // The stock's full-text search tables and the tables they keep their
  // indexes in (no column sizes: nothing ranks what they find).
  for (const QString& table : {TDBVeltrano::StockSearchTable, TDBVeltrano::StockShortSearchTable})
    for (const char* part : {"", "_config", "_data", "_idx"})
      expectedNames << table + QLatin1String(part);
  // The rows a batch of writes touched, for its commit to bring both in step.
  expectedNames << QStringLiteral("InstrumentInOut_SearchChanges");
  // Puts the names in order of character codes, as "order by name" does by default. Capitals come
  // before small letters, so sqlite_sequence lands after the names beginning with a capital in
  // both lists.
  expectedNames.sort();
  EXPECT_EQ(Tables(), expectedNames);
  for (const TableColumns& t : ExpectedTables) {
    SCOPED_TRACE(t.table);
    // The name goes in as a bound value and the stored text comes back without a semicolon, which
    // is why ExpectedCreate leaves it off here and the comparison with TableStatements adds it.
    EXPECT_EQ(db->GetString("select sql from sqlite_master where type='table' and name=?", {QString(t.table)}),
              ExpectedCreate(t));
  }
  // Has to stop the test on a difference, since the loop below uses one index for both lists and
  // would run past the end of a shorter one. The index also makes the order of the tables part of
  // the check.
  ASSERT_EQ(TDBVeltrano::TableStatements().size(), ExpectedTables.size());
  for (size_t i = 0; i < ExpectedTables.size(); ++i) {
    EXPECT_EQ(TDBVeltrano::TableStatements()[i].first, ExpectedTables[i].table);
    EXPECT_EQ(TDBVeltrano::TableStatements()[i].second, ExpectedCreate(ExpectedTables[i]) + ";");
  }
  ExpectOnlyFreshVersionRow();
  EXPECT_TRUE(LogLines().isEmpty());
}

// Covers the values read at start-up with the queries written out, closing semicolon included, and
// the file check asked with the same name that the version row carries.
TEST_F(MainDbSchemaTest, StartUpReadsSubjectAndSchoolTypeZeroFromAFreshFile)
{
  EXPECT_EQ(db->GetInt64("select SubjectID from DBVersion limit 1;"), 0);
  EXPECT_EQ(db->GetInt64("select SchoolTypeID from DBVersion limit 1;"), 0);
  EXPECT_TRUE(db->CheckDatabaseFile(db->FileName(), "Veltrano"));
}

// Fills the file with changed values, rows in two other tables and a second version row before
// creating again. Had the old contents survived, the version table would hold more than one row
// and the count outside it would not be 0.
TEST_F(MainDbSchemaTest, CreatingAgainReplacesEveryTableEmpty)
{
  Exec("update DBVersion set SubjectID=2,SchoolTypeID=100");
  Exec("insert into Staff(Username,Password,Name) values('a','x','甲')");
  Exec("insert into Staff(Username,Password,Name) values('b','x','乙')");
  Exec("insert into Labs(LabType,Name) values(1,'实验室一')");
  Exec("insert into DBVersion(Name,MainVersion,SubVersion,UpdateDate) values('Veltrano',1,0,0)");
  db->CreateTables();
  ExpectOnlyFreshVersionRow();
  Exec("insert into Staff(Username,Password,Name) values('c','x','丙')");
  // Two staff rows were written before, so a surviving counter would give the new one key 3. Key 1
  // shows that the counter went with the table.
  EXPECT_EQ(db->GetInt64("select max(StaffID) from Staff"), 1);
}

// Goes from a file with three classes, three books and two version rows to the fresh state, then
// inserts again to see the keys start over.
TEST_F(MainDbSchemaTest, ClearLeavesOnlyANewVersionRowAndNoKeyCounters)
{
  Exec("update DBVersion set SubjectID=1,SchoolTypeID=2");
  for (int i = 0; i < 3; ++i) {
    Exec("insert into Classes(Name,Alias) values(?, '')", {QString::number(i)});
    Exec("insert into Book(Name,Publisher) values('书','版')");
  }
  Exec("insert into DBVersion(Name,MainVersion,SubVersion,UpdateDate) values('Veltrano',1,0,0)");
  ASSERT_TRUE(db->ClearData());
  ExpectOnlyFreshVersionRow();
  // Ties an insert to the query that reads the key it was given. The type is written out at each
  // element below because a loop over a braced list can't deduce it from bare braces.
  struct Insert {
    const char* key;
    const char* sql;
  };
  for (const Insert& insert :
       {Insert{"select max(ClassID) from Classes", "insert into Classes(Name,Alias) values('新','')"},
        Insert{"select max(BookID) from Book", "insert into Book(Name,Publisher) values('书','版')"},
        Insert{"select max(ArrangeExperimentID) from ArrangeExperiment",
               "insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,"
               "ArrangeDate) values(1,2,1,0,0)"}}) {
    SCOPED_TRACE(insert.sql);
    Exec(insert.sql);
    // With a counter left behind, the class and the book would get key 4 after the three rows
    // deleted. ArrangeExperiment had no rows before and shows that a table without a counter
    // starts at 1 as well.
    EXPECT_EQ(db->GetInt64(insert.key), 1);
  }
}

TEST_F(MainDbSchemaTest, AFailedClearWritesNoVersionRow)
{
  // A reader in the middle of a write transaction on another connection makes
  // the clear fail without touching the file.
  auto other = TSQLite3DB::CreateForFile(db->FileName(), folder.Key(), 0);
  other->Open();
  // Left open across the call to ClearData, so the other connection holds the file for the whole
  // of the attempt. Committing or rolling back earlier would let the clear succeed.
  other->BeginTransaction(TSQLite3DB::tmExclusive);
  other->ExecSQL("insert into Labs(LabType,Name) values(1,'x')");
  EXPECT_FALSE(db->ClearData());
  // Takes the inserted row back and lets go of the file. It has to come before the count below,
  // which reads the same file through the first connection.
  other->Rollback();
  other->Close();
  // One row means the clear neither removed the old version row nor added another to it.
  EXPECT_EQ(db->GetInt64("select count(*) from DBVersion"), 1);
  EXPECT_FALSE(LogLines().isEmpty());
}

namespace {

// Shared by both index tests: a fresh file must have each of these, and the upgrade test drops
// each to imitate an older file. An index added to the database under the same IX_ prefix has to
// be added here too, or that test finds one left when it expects none.
const char* const UpgradeIndexes[] = {"IX_ArrangeExperiment_ExperimentDate", "IX_ArrangeExperiment_DateCounts",
                                      "IX_ArrangeExperiment_StatusList", "IX_InstrumentInOut_Search"};

// Asks SQLite how it would run a query, without running it, and returns the "detail" text of each
// step on a line of its own. With no result the text stays empty, so a check for an index name
// fails instead of reading through a null pointer.
QString Plan(TDBVeltrano& db, const QString& sql, const QVariantList& values)
{
  QString plan;
  auto steps = db.GetTable(QStringLiteral("explain query plan ") + sql, values);
  for (bool row = steps && steps->MoveFirst(); row && !steps->Eof(); steps->Next())
    plan += steps->FieldAsString(QStringLiteral("detail")) + QLatin1Char('\n');
  return plan;
}

} // namespace

TEST_F(MainDbSchemaTest, AFreshFileHasTheIndexesItsReadsGoThrough)
{
  for (const char* name : UpgradeIndexes)
    EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='index' and name=?", {QString(name)}), 1)
        << name;
  // The web site's week reads a range of dates through its index.
  const QString plan = Plan(*db,
                            "select ArrangeExperimentID from ArrangeExperiment where StatusID>0 and "
                            "ExperimentDate>=? and ExperimentDate<?",
                            {J(2026, 8, 30), J(2026, 9, 6)});
  // Any of the ArrangeExperiment indexes will do, as long as the table itself isn't read. The
  // bracket right before ExperimentDate matters: it shows the date range as the first condition of
  // the index search rather than a filter on rows already fetched.
  EXPECT_TRUE(plan.contains("USING COVERING INDEX IX_ArrangeExperiment_") && plan.contains("(ExperimentDate>"))
      << plan.toStdString();
  // So do the calendar's counts of a week, from the index alone.
  const QString counts = Plan(*db,
                              "select a.ExperimentDate,a.Session,a.TypeID,count(*) from ArrangeExperiment as a "
                              "where a.StatusID>0 and a.GradeID=? and a.TypeID=? and a.LabID=? and "
                              "a.ExperimentDate>=? and a.ExperimentDate<? group by a.ExperimentDate,a.Session,a.TypeID",
                              {2, 1, 0, J(2026, 8, 30), J(2026, 9, 6)});
  EXPECT_TRUE(counts.contains("USING COVERING INDEX IX_ArrangeExperiment_DateCounts")) << counts.toStdString();
  // The progress list's tab walks its status in the list's order, from the
  // index alone and without a sort; so does its count of each status.
  const QString tab = Plan(*db,
                           "select a.ArrangeExperimentID,a.ClassID,a.ExperimentID,a.SubjectTeacherID,a.AssistantID,"
                           "a.ArrangeDate from ArrangeExperiment as a where a.StatusID=? and a.GradeID=? and "
                           "+a.TypeID=? and a.LabID=? and a.ExperimentDate>=? and a.ExperimentDate<? order by "
                           "a.ExperimentDate desc,a.Session desc,a.TermID,a.TypeID,a.ArrangeExperimentID",
                           {1, 2, 1, 0, J(2026, 9, 1), J(2027, 1, 23)});
  // The plan must search by status first and date range second. SQLite reports a sort as "USE TEMP
  // B-TREE", so the absence of those words shows that the rows leave the index in the order asked
  // for. The plus sign before a.TypeID in the query keeps that condition from being used to choose
  // an index.
  EXPECT_TRUE(tab.contains("USING COVERING INDEX IX_ArrangeExperiment_StatusList (StatusID=? AND ExperimentDate>") &&
              !tab.contains("TEMP B-TREE"))
      << tab.toStdString();
  const QString statuses = Plan(*db,
                                "select a.StatusID,count(*) from ArrangeExperiment as a where a.StatusID in "
                                "(0,1,2,3,4) and a.ExperimentDate>=? and a.ExperimentDate<? group by a.StatusID",
                                {J(2026, 9, 1), J(2027, 1, 23)});
  // Grouping needs equal statuses side by side. An index that begins with the status delivers them
  // so, and no temporary tree is built to collect them.
  EXPECT_TRUE(statuses.contains("USING COVERING INDEX IX_ArrangeExperiment_StatusList") &&
              !statuses.contains("TEMP B-TREE"))
      << statuses.toStdString();
  EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(MainDbSchemaTest, AnOldFileGetsTheIndexesFromTheUpgradeAndKeepsItsRows)
{
  // A file of an older program: the same tables, none of the indexes.
  for (const char* name : UpgradeIndexes)
    Exec(QStringLiteral("drop index %1").arg(QString::fromLatin1(name)));
  Exec("insert into Labs(LabType,Name) values(1,'实验室一')");
  // Taken before the object goes away, as the new one below needs the name.
  const QString file = db->FileName();
  // The shared pointer is cleared before the object is destroyed, so that it at no moment points
  // to a freed database, and is set again once the new object exists.
  DataModule::MainDB = nullptr;
  db.reset();
  db = std::make_unique<TDBVeltrano>(file, folder.Key());
  DataModule::MainDB = db.get();
  // Opening the file must not add the indexes by itself, otherwise the upgrade below would prove
  // nothing. In "like", the underscore stands for any one character, so the pattern is slightly
  // wider than the prefix.
  EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='index' and name like 'IX_%'"), 0);

  ASSERT_TRUE(db->Upgrade());
  for (const char* name : UpgradeIndexes)
    EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='index' and name=?", {QString(name)}), 1)
        << name;
  EXPECT_TRUE(db->Upgrade()) << "a file that has them takes the step again";
  EXPECT_EQ(db->GetString("select Name from Labs"), "实验室一");
  // The upgrade works on the file in place: the version row is still the single one, neither
  // doubled nor removed.
  EXPECT_EQ(db->GetInt64("select count(*) from DBVersion"), 1);
  EXPECT_TRUE(LogLines().isEmpty());
}
