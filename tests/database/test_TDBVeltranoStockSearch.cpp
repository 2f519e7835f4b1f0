// The stock's full-text search table: made by the upgrade step over new and
// old files, filled from the rows an old file already holds, kept in step by
// its triggers through every kind of change, and left readable by a clear.
#include "MainDbFixture.h"

#include "CaseName.h"
#include "PageStatements.h"
#include "PairTokenizer.h"
#include "StockSearchKeyed.h"

namespace {

const char* const Words[] = {"abc", "bcd", "XYZ", "烧杯甲", "柜子1", "001", "qq_", "%%a", "a",  "B",
                             "ab",  "Xy",  "烧",  "杯甲",   "1",     "%",   "_",   "\"",  "zz", "�"};

struct StockStep {
  const char* name;
  const char* sql;
};
using CasePrinter::PrintTo;

const StockStep Steps[] = {
    {"Insert", "insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec,Location) "
               "values('abcd',2,'0010','烧杯甲乙',1,'xyz',null),('zz',3,'0020','量筒',1,null,'柜子1')"},
    {"UpdateOfASearchedColumn", "update InstrumentInOut set Name='XYZW',Remark='bcd' where NO='0010'"},
    {"UpdateToNull", "update InstrumentInOut set Location=null where NO='0020'"},
    {"UpdateOfAQuantityOnly", "update InstrumentInOut set Quantity=Quantity+1"},
    {"UpdateOfTheKey", "update InstrumentInOut set InstrumentInOutID=InstrumentInOutID+100 where NO='0020'"},
    {"Delete", "delete from InstrumentInOut where NO='0010'"},
};

} // namespace

class StockSearchTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec,Remark,Location) values"
         "('abc',2,'001','烧杯甲',1,'qq_1','%%ab','柜子1'),('xyz',3,'002','试管',1,null,null,null)");
  }
  // The row-by-row triggers of the first files over an index table: each
  // change of a stock row deletes its old terms and adds its new ones at once.
  void MakeRowByRowTriggers(const QString& table)
  {
    QStringList old = SearchedColumns.split(','), added = SearchedColumns.split(',');
    for (QString& c : old)
      c.prepend("old.");
    for (QString& c : added)
      c.prepend("new.");
    const QString remove = QStringLiteral("insert into %1(%1,rowid,%2) values('delete',old.InstrumentInOutID,%3);")
                               .arg(table, SearchedColumns, old.join(','));
    const QString add = QStringLiteral("insert into %1(rowid,%2) values(new.InstrumentInOutID,%3);")
                            .arg(table, SearchedColumns, added.join(','));
    Exec(QStringLiteral("create trigger %1_Insert after insert on InstrumentInOut begin %2 end").arg(table, add));
    Exec(QStringLiteral("create trigger %1_Delete after delete on InstrumentInOut begin %2 end").arg(table, remove));
    Exec(QStringLiteral(
             "create trigger %1_Update after update of InstrumentInOutID,%2 on InstrumentInOut begin %3 %4 end")
             .arg(table, SearchedColumns, remove, add));
  }
  static inline const QString SearchedColumns =
      QStringLiteral("KeyWord,NO,Name,Spec,Remark,ExecutionStandardCode,ClassificationCode,Location");
  // Rows holding "mmmn"; as many as the limit make "m" and "mmm" common texts.
  void AddCommonRows(int count = TDBVeltrano::StockSearchNarrowLimit)
  {
    TSQLite3DB& connection = *db->Connection();
    connection.BeginTransaction();
    for (int i = 0; i < count; ++i)
      connection.ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('mmmn',2,?,'量筒',1)",
                         {QString::number(i)});
    connection.Commit();
  }
  // What the index finds for a text, and what a plain substring test over
  // the same columns finds (case folded as LIKE folds it, no wildcards).
  QList<qint64> Keys(const QString& sql, const QVariantList& values)
  {
    QList<qint64> keys;
    auto t = db->GetTable(sql, values);
    for (bool row = t && t->MoveFirst(); row && !t->Eof(); t->Next())
      keys << t->FieldAsInteger(0);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Through the table that serves the text's length.
  QList<qint64> Indexed(const QString& text)
  {
    return Keys(QStringLiteral("select rowid from %1 where %1 match ?").arg(TDBVeltrano::StockSearchIndexTable(text)),
                {PageStatements::FullTextPhrase(text)});
  }
  QList<qint64> Liked(const QString& text)
  {
    QStringList any;
    for (const char* column :
         {"KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode", "Location"})
      any << QStringLiteral("instr(lower(%1),lower(?1))>0").arg(QLatin1String(column));
    return Keys(QStringLiteral("select InstrumentInOutID from InstrumentInOut where ") + any.join(" or "), {text});
  }
  // The index agrees with the rows it is built over (the check reads both).
  bool InStep()
  {
    for (const QString& table : {TDBVeltrano::StockSearchTable, TDBVeltrano::StockShortSearchTable})
      if (!db->ExecSQL(QStringLiteral("insert into %1(%1,rank) values('integrity-check',1)").arg(table)))
        return false;
    return true;
  }
  void ExpectTheIndexFindsWhatLikeFinds()
  {
    EXPECT_TRUE(InStep()) << LogLines().join('\n').toStdString();
    for (const char* word : Words)
      EXPECT_EQ(Indexed(QString::fromUtf8(word)), Liked(QString::fromUtf8(word))) << word;
  }
  void DropTheIndex(const QString& table = TDBVeltrano::StockSearchTable)
  {
    for (const char* sql :
         {"drop trigger %1_Insert", "drop trigger %1_Update", "drop trigger %1_Delete", "drop table %1"})
      Exec(QString::fromLatin1(sql).arg(table));
  }
};

class StockSearchStepTest : public StockSearchTest, public ::testing::WithParamInterface<size_t> {};

// Each step runs after the ones before it, so every kind of change meets rows
// that earlier changes left.
TEST_P(StockSearchStepTest, TheIndexFollowsTheChange)
{
  for (size_t i = 0; i <= GetParam(); ++i)
    Exec(QString::fromUtf8(Steps[i].sql));
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_FALSE(Liked("abc").isEmpty() && Liked("XYZ").isEmpty()) << "the words find something";
}

INSTANTIATE_TEST_SUITE_P(Steps, StockSearchStepTest, ::testing::Range(size_t(0), std::size(Steps)),
                         [](const auto& info) { return std::string(Steps[info.param].name); });

// A batch of writes (a page's apply) leaves the index to its commit, which
// brings it in step at once: whatever the batch did to a row, and in whatever
// order, the index ends as the row-by-row triggers would have left it.
namespace {

struct BatchCase {
  const char* name;
  std::vector<const char*> sqls;
  bool commit = true;
};

const BatchCase Batches[] = {
    {"EveryKindOfChange", {Steps[0].sql, Steps[1].sql, Steps[2].sql, Steps[3].sql, Steps[4].sql, Steps[5].sql}},
    {"ARowInsertedChangedAndDeleted",
     {"insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('abcq',2,'0030','量筒',1)",
      "update InstrumentInOut set Name='烧杯甲' where NO='0030'", "delete from InstrumentInOut where NO='0030'"}},
    {"ARowChangedTwice",
     {"update InstrumentInOut set Name='XYZ1' where NO='001'",
      "update InstrumentInOut set Spec='bcd1' where NO='001'"}},
    {"AKeyMovedOntoADeletedOne",
     {"delete from InstrumentInOut where NO='001'",
      "update InstrumentInOut set InstrumentInOutID=1,Remark='abc' where NO='002'"}},
    {"ADeletedKeyInsertedAgain",
     {"delete from InstrumentInOut where NO='001'",
      "insert into InstrumentInOut(InstrumentInOutID,KeyWord,GradeID,NO,Name,CategoryID) "
      "values(1,'zzz',2,'001','试管',1)"}},
    {"ARowChangedThenDeleted",
     {"update InstrumentInOut set Name='bcdXYZ',Remark='烧杯' where NO='001'",
      "delete from InstrumentInOut where NO='001'"}},
    {"QuantitiesOnly", {"update InstrumentInOut set Quantity=Quantity+1"}},
    {"RolledBack", {Steps[0].sql, Steps[1].sql, Steps[5].sql}, false},
};

} // namespace

class StockSearchBatchTest : public StockSearchTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(StockSearchBatchTest, TheCommitBringsTheIndexInStep)
{
  TSQLite3DB& c = *db->Connection();
  const QList<qint64> before = Liked("abc");
  c.BeginTransaction();
  c.BatchIndexUpkeep();
  ASSERT_TRUE(c.IndexUpkeepBatched());
  for (const char* sql : GetParam().sqls)
    c.ExecSQL(QString::fromUtf8(sql));
  if (GetParam().commit)
    c.Commit();
  else
    c.Rollback();
  EXPECT_FALSE(c.IndexUpkeepBatched()) << "the batch ends with its transaction";
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_EQ(db->GetInt64("select count(*) from InstrumentInOut_SearchChanges"), 0) << "no note is left behind";
  if (!GetParam().commit) {
    EXPECT_EQ(Liked("abc"), before);
  }
  // Writes after the batch keep the index row by row again.
  Exec("update InstrumentInOut set Remark='xyzabc'");
  ExpectTheIndexFindsWhatLikeFinds();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchBatchTest, ::testing::ValuesIn(Batches), CaseName());

// A file whose triggers were made before batches keeps its index row by row
// until the upgrade step makes them anew; both ways the index stays in step.
TEST_F(StockSearchTest, TriggersMadeBeforeBatchesAreMadeAnew)
{
  for (const QString& table : {TDBVeltrano::StockSearchTable, TDBVeltrano::StockShortSearchTable}) {
    for (const char* kind : {"_Insert", "_Delete", "_Update"})
      Exec(QStringLiteral("drop trigger %1%2").arg(table, kind));
    MakeRowByRowTriggers(table);
  }
  for (const char* kind : {"_Insert", "_Delete", "_Update"})
    Exec(QStringLiteral("drop trigger InstrumentInOut_SearchChanges%1").arg(kind));
  Exec("drop table InstrumentInOut_SearchChanges");
  TSQLite3DB& c = *db->Connection();
  const auto batch = [&](const char* sql) {
    c.BeginTransaction();
    c.BatchIndexUpkeep();
    c.ExecSQL(QString::fromUtf8(sql));
    c.Commit();
  };
  batch("update InstrumentInOut set Name='bcdXYZ' where NO='001'");
  ExpectTheIndexFindsWhatLikeFinds();
  ASSERT_TRUE(db->Upgrade()) << LogLines().join('\n').toStdString();
  EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='trigger' and sql like ?",
                         {QStringLiteral("%") + TSQLite3DB::IndexUpkeepFunction + "%"}),
            9);
  batch("update InstrumentInOut set Name='烧杯甲' where NO='002'");
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_EQ(Indexed("烧杯甲"), QList<qint64>{2}) << "the old name left, the new one came";
}

// A file whose trigram table keeps column sizes (as the first ones did) gets
// it made anew without them and filled from its stock; it finds the rows it
// found before, and a batch keeps it in step.
TEST_F(StockSearchTest, ATrigramTableWithColumnSizesIsMadeAnew)
{
  const QString table = TDBVeltrano::StockSearchTable;
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('bcdabc',2,'003','量筒',1)");
  DropTheIndex(table);
  Exec(QStringLiteral("create virtual table %1 using fts5(%2,content='InstrumentInOut',"
                      "content_rowid='InstrumentInOutID',tokenize='trigram case_sensitive 0')")
           .arg(table, SearchedColumns));
  Exec(QStringLiteral("insert into %1(%1) values('rebuild')").arg(table));
  MakeRowByRowTriggers(table);
  Exec("update InstrumentInOut set Remark='xyzq' where NO='002'");
  ExpectTheIndexFindsWhatLikeFinds();

  ASSERT_TRUE(db->Upgrade()) << LogLines().join('\n').toStdString();
  EXPECT_TRUE(db->GetString("select sql from sqlite_master where name=?", false, {table}).contains("columnsize=0"));
  EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='trigger' and sql like ?",
                         {QStringLiteral("%") + TSQLite3DB::IndexUpkeepFunction + "%"}),
            9);
  EXPECT_EQ(Indexed("abc"), (QList<qint64>{1, 3}));
  EXPECT_EQ(Indexed("xyzq"), QList<qint64>{2});
  ExpectTheIndexFindsWhatLikeFinds();

  TSQLite3DB& c = *db->Connection();
  c.BeginTransaction();
  c.BatchIndexUpkeep();
  c.ExecSQL("update InstrumentInOut set Name='bcdXYZ' where NO='001'");
  c.ExecSQL("delete from InstrumentInOut where NO='001'");
  c.ExecSQL("update InstrumentInOut set Spec='烧杯甲' where NO='003'");
  c.Commit();
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_EQ(Indexed("烧杯甲"), QList<qint64>{3});
  EXPECT_TRUE(Indexed("bcdXYZ").isEmpty());
}

// A file whose table of characters and pairs keeps its tokens' positions
// (as the first ones did) gets it made anew without them and filled from its
// stock; it finds the rows it found before, and a batch keeps it in step.
TEST_F(StockSearchTest, ATableOfPairsWithPositionsIsMadeAnew)
{
  const QString table = TDBVeltrano::StockShortSearchTable;
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('bcdab',2,'003','量筒',1)");
  DropTheIndex(table);
  Exec(QStringLiteral("create virtual table %1 using fts5(%2,content='InstrumentInOut',"
                      "content_rowid='InstrumentInOutID',tokenize='%3',columnsize=0)")
           .arg(table, SearchedColumns, QLatin1String(PairTokenizerName)));
  Exec(QStringLiteral("insert into %1(%1) values('rebuild')").arg(table));
  MakeRowByRowTriggers(table);
  Exec("update InstrumentInOut set Remark='xq' where NO='002'");
  ExpectTheIndexFindsWhatLikeFinds();

  ASSERT_TRUE(db->Upgrade()) << LogLines().join('\n').toStdString();
  EXPECT_TRUE(db->GetString("select sql from sqlite_master where name=?", false, {table}).contains("detail=none"));
  EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where type='trigger' and sql like ?",
                         {QStringLiteral("%") + TSQLite3DB::IndexUpkeepFunction + "%"}),
            9);
  EXPECT_EQ(Indexed("ab"), (QList<qint64>{1, 3}));
  EXPECT_EQ(Indexed("xq"), QList<qint64>{2});
  ExpectTheIndexFindsWhatLikeFinds();

  TSQLite3DB& c = *db->Connection();
  c.BeginTransaction();
  c.BatchIndexUpkeep();
  c.ExecSQL("update InstrumentInOut set Name='烧杯' where NO='001'");
  c.ExecSQL("delete from InstrumentInOut where NO='002'");
  c.ExecSQL("update InstrumentInOut set Spec='杯甲' where NO='003'");
  c.Commit();
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_EQ(Indexed("杯"), (QList<qint64>{1, 3}));
  EXPECT_TRUE(Indexed("xq").isEmpty());
}

TEST_F(StockSearchTest, AFreshFileHasTheIndexAndItFindsTheRows)
{
  EXPECT_EQ(
      db->GetInt64("select count(*) from sqlite_master where type='table' and name=?", {TDBVeltrano::StockSearchTable}),
      1);
  EXPECT_EQ(Indexed("abc"), QList<qint64>{1});
  EXPECT_EQ(Indexed("ABC"), QList<qint64>{1}) << "case folds as LIKE folds it";
  ExpectTheIndexFindsWhatLikeFinds();
}

TEST_F(StockSearchTest, AnOldFileGetsTheIndexFilledFromTheRowsItHolds)
{
  DropTheIndex();
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('bcdabc',2,'003','量筒',1)");
  ASSERT_TRUE(db->Upgrade());
  EXPECT_EQ(Indexed("abc"), (QList<qint64>{1, 3}));
  ExpectTheIndexFindsWhatLikeFinds();
  ASSERT_TRUE(db->Upgrade()) << "a file that has the index takes the step again";
  EXPECT_EQ(Indexed("abc"), (QList<qint64>{1, 3})) << "and its rows are not indexed twice";
  ExpectTheIndexFindsWhatLikeFinds();
}

// A file made before one of the tables (or both) gets it filled from the
// stock it holds, and finds the rows it found before.
namespace {

struct OldFileCase {
  const char* name;
  bool trigrams;
  bool pairs;
};

const OldFileCase OldFiles[] = {
    {"WithoutTheTableOfPairs", false, true},
    {"WithoutTheTrigramTable", true, false},
    {"WithoutEither", true, true},
};

} // namespace

class StockSearchOldFileTest : public StockSearchTest, public ::testing::WithParamInterface<OldFileCase> {};

TEST_P(StockSearchOldFileTest, GetsTheMissingTableFilledAndFindsTheSameRows)
{
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('bcdabc',2,'003','量筒',1)");
  std::vector<QList<qint64>> before;
  for (const char* word : Words)
    before.push_back(Liked(QString::fromUtf8(word)));
  if (GetParam().trigrams)
    DropTheIndex(TDBVeltrano::StockSearchTable);
  if (GetParam().pairs)
    DropTheIndex(TDBVeltrano::StockShortSearchTable);
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('qqab',3,'004','烧杯',1)");
  ASSERT_TRUE(db->Upgrade()) << LogLines().join('\n').toStdString();
  EXPECT_EQ(Indexed("a"), (QList<qint64>{1, 3, 4}));
  EXPECT_EQ(Indexed("Ab"), (QList<qint64>{1, 3, 4}));
  EXPECT_EQ(Indexed("qq"), (QList<qint64>{1, 4}));
  EXPECT_EQ(Indexed("abc"), (QList<qint64>{1, 3}));
  ExpectTheIndexFindsWhatLikeFinds();
  ASSERT_TRUE(db->Upgrade()) << "a file that has the tables takes the step again";
  EXPECT_EQ(Indexed("a"), (QList<qint64>{1, 3, 4})) << "and its rows are not indexed twice";
  ExpectTheIndexFindsWhatLikeFinds();
  Exec("delete from InstrumentInOut where NO='004'");
  for (size_t i = 0; i < std::size(Words); ++i)
    EXPECT_EQ(Indexed(QString::fromUtf8(Words[i])), before[i]) << Words[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchOldFileTest, ::testing::ValuesIn(OldFiles), CaseName());

// The condition the page narrows its search with: the keys that the table
// serving the text's length finds, or nothing where the walk is faster.
namespace {

struct ConditionCase {
  const char* name;
  const char* text;
  const char* table; // empty: no condition
};

const ConditionCase Conditions[] = {
    {"NoText", "", ""},
    {"OneCharacter", "a", "InstrumentInOut_SearchShort"},
    {"TwoCharacters", "烧杯", "InstrumentInOut_SearchShort"},
    {"AQuote", "\"", "InstrumentInOut_SearchShort"},
    {"ThreeCharacters", "烧杯甲", "InstrumentInOut_Search"},
    {"AQuoteInALongerText", "a\"b c", "InstrumentInOut_Search"},
    {"NothingHoldsIt", "qqqq", "InstrumentInOut_Search"},
    {"ACommonCharacter", "m", ""},
    {"ACommonText", "mmm", ""},
};

} // namespace

class StockSearchConditionTest : public StockSearchTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(StockSearchConditionTest, ListsTheKeysTheServingTableFinds)
{
  AddCommonRows();
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Remark) values('q',3,'003','烧杯',1,'a\"b c')");
  const QString text = QString::fromUtf8(GetParam().text);
  QMap<QString, QVariant> params;
  const QString condition = KeyedStockCondition(*db, text, params);
  const QString table = QString::fromUtf8(GetParam().table);
  if (table.isEmpty()) {
    EXPECT_TRUE(condition.isEmpty()) << condition.toStdString();
    EXPECT_TRUE(params.isEmpty());
    return;
  }
  EXPECT_EQ(TDBVeltrano::StockSearchIndexTable(text), table);
  EXPECT_EQ(params.keys(), QStringList{"SearchKeys"});
  // The page's statement binds those same keys.
  QMap<QString, QVariant> bound;
  EXPECT_FALSE(db->StockSearchNarrowing(text, bound).IsEmpty());
  EXPECT_EQ(bound, params);
  // The condition runs as the page runs it: it reads the rows it lists by
  // their keys, and the search table is not matched a second time.
  const QString sql = QStringLiteral("select InstrumentInOutID from InstrumentInOut where ") +
                      QString(condition).replace(":SearchKeys", "?") + " order by GradeID,NO,KeyWord,InstrumentInOutID";
  QString plan;
  const auto steps = db->GetTable(QStringLiteral("explain query plan ") + sql, {params.value("SearchKeys")});
  for (bool row = steps && steps->MoveFirst(); row && !steps->Eof(); steps->Next())
    plan += steps->FieldAsString(QStringLiteral("detail")) + QLatin1Char('\n');
  EXPECT_TRUE(plan.contains(QStringLiteral("INTEGER PRIMARY KEY (rowid=?)"))) << plan.toStdString();
  EXPECT_TRUE(plan.contains(QStringLiteral("json_each")) && !plan.contains(table)) << plan.toStdString();
  EXPECT_EQ(Keys(sql, {params.value("SearchKeys")}), Indexed(text));
  EXPECT_EQ(Indexed(text).isEmpty(), std::string(GetParam().name) == "NothingHoldsIt");
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchConditionTest, ::testing::ValuesIn(Conditions), CaseName());

// An answer is kept for the text until the stock changes, then counted again.
TEST_F(StockSearchTest, TheAnswerForATextFollowsAChangeOfTheStock)
{
  EXPECT_TRUE(!db->StockSearchKeys("m").isNull());
  EXPECT_TRUE(!db->StockSearchKeys("mmm").isNull());
  AddCommonRows();
  EXPECT_FALSE(!db->StockSearchKeys("m").isNull());
  EXPECT_FALSE(!db->StockSearchKeys("mmm").isNull());
  Exec("delete from InstrumentInOut where KeyWord='mmmn' and NO<>'1'");
  EXPECT_TRUE(!db->StockSearchKeys("m").isNull());
  EXPECT_TRUE(!db->StockSearchKeys("mmm").isNull());
}

// The web site writes the same file through connections of its own: what they
// change reaches the answers kept for the texts as the program's own writes do.
TEST_F(StockSearchTest, AnotherConnectionsWritesReachTheKeptAnswers)
{
  auto other = TSQLite3DB::CreateForFile(db->FileName(), folder.Key(), 1000);
  other->Open();
  const auto search = [this](const QString& text) {
    QMap<QString, QVariant> params;
    const QString condition = KeyedStockCondition(*db, text, params);
    QString sql =
        QStringLiteral("select InstrumentInOutID from InstrumentInOut where instr(lower(KeyWord),lower(?))>0");
    QVariantList values{text};
    if (!condition.isEmpty()) {
      sql += QStringLiteral(" and ") + QString(condition).replace(":SearchKeys", "?");
      values << params.value("SearchKeys");
    }
    return Keys(sql, values);
  };
  EXPECT_TRUE(search("qz").isEmpty());
  EXPECT_TRUE(!db->StockSearchKeys("m").isNull());
  other->ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('qzk',2,'900','量筒',1)");
  EXPECT_EQ(search("qz"), QList<qint64>{other->LastInsertRowID()});

  other->BeginTransaction();
  for (int i = 0; i < TDBVeltrano::StockSearchNarrowLimit; ++i)
    other->ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID) values('mmmn',2,?,'量筒',1)",
                   {QString::number(i)});
  other->Commit();
  EXPECT_FALSE(!db->StockSearchKeys("m").isNull()) << "counted again after the other connection's commit";
  other->ExecSQL("delete from InstrumentInOut where KeyWord='mmmn' and NO<>'1'");
  EXPECT_TRUE(!db->StockSearchKeys("m").isNull());
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

TEST_F(StockSearchTest, AClearLeavesTheIndexEmptyAndReadable)
{
  ASSERT_TRUE(db->ClearData());
  EXPECT_EQ(db->GetInt64("select count(*) from InstrumentInOut"), 0);
  EXPECT_TRUE(Indexed("abc").isEmpty());
  ExpectTheIndexFindsWhatLikeFinds();
  Exec(Steps[0].sql);
  ExpectTheIndexFindsWhatLikeFinds();
  EXPECT_FALSE(Indexed("abc").isEmpty());
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

// The search table narrows a search while it finds fewer candidates than the
// limit; from the limit on, walking the page's order is the faster way.
struct NarrowCase {
  const char* name;
  int rowsHoldingIt;
  bool narrows;
};

class StockSearchNarrowTest : public StockSearchTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(StockSearchNarrowTest, FewerCandidatesThanTheLimit)
{
  AddCommonRows(GetParam().rowsHoldingIt);
  EXPECT_EQ(!db->StockSearchKeys("mmm").isNull(), GetParam().narrows);
  EXPECT_EQ(!db->StockSearchKeys("MMMN").isNull(), GetParam().narrows) << "case folds as the index folds it";
  EXPECT_EQ(!db->StockSearchKeys("m").isNull(), GetParam().narrows) << "one character";
  EXPECT_EQ(!db->StockSearchKeys("Mn").isNull(), GetParam().narrows) << "two, case folded";
  EXPECT_TRUE(!db->StockSearchKeys("烧杯甲").isNull()) << "a rare text beside them";
  EXPECT_TRUE(!db->StockSearchKeys("烧").isNull()) << "a rare character beside them";
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StockSearchNarrowTest,
    ::testing::Values(NarrowCase{"NoRow", 0, true},
                      NarrowCase{"OneFewerThanTheLimit", TDBVeltrano::StockSearchNarrowLimit - 1, true},
                      NarrowCase{"AsManyAsTheLimit", TDBVeltrano::StockSearchNarrowLimit, false},
                      NarrowCase{"MoreThanTheLimit", TDBVeltrano::StockSearchNarrowLimit + 300, false}),
    CaseName());

// The stock page's search finds, through the keys its search table found,
// the rows the statement that matched the table itself found, in its order:
// rare, common and absent texts, one letter, pinyin initials and Chinese,
// typed first and typed again after the stock changed.
namespace {

struct KeysCase {
  const char* name;
  const char* text;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

const KeysCase KeysCases[] = {
    {"ARareText", "jjd"},           {"ACommonText", "mmm"},         {"NothingHoldsIt", "qqqq"},
    {"ARareLetter", "j"},           {"ACommonLetter", "m"},         {"PinyinInitials", "sg"},
    {"ARareChineseText", "酒精灯"}, {"ACommonChineseText", "量筒"}, {"OneChineseCharacter", "杯"},
};

} // namespace

class StockSearchKeysTest : public StockSearchTest, public ::testing::WithParamInterface<KeysCase> {
protected:
  // The page's search for the text, narrowed by condition when there is one.
  QStringList Search(const QString& text, const QString& narrowed, const QMap<QString, QVariant>& params)
  {
    const TPageStatements s = PageStatements::InstrumentInOut();
    QStringList conditions, any;
    if (!narrowed.isEmpty())
      conditions << narrowed;
    for (const QString& column : s.SearchColumns)
      any << PageStatements::ColumnLike(column, QStringLiteral("Search"));
    conditions << PageStatements::AnyOf(any);
    // Named parameters take their numbers as they first appear: the
    // narrowing condition's comes first.
    QVariantList values = params.values();
    values << QStringLiteral("%") + text + QStringLiteral("%");
    QStringList keys;
    auto t = db->GetTable(PageStatements::SearchStatement(s.SearchSelect, conditions, s.Order), values);
    for (bool row = t && t->MoveFirst(); row && !t->Eof(); t->Next())
      keys << t->FieldAsString(QStringLiteral("InstrumentInOutID"));
    return keys;
  }
  // As the page searched before it listed the keys: the search table matched
  // in the page's statement itself, when counting found few enough candidates.
  QStringList FormerSearch(const QString& text)
  {
    const QString table = TDBVeltrano::StockSearchIndexTable(text);
    const bool narrows =
        db->GetInt64(QStringLiteral("select count(*) from (select 1 from %1 where %1 match ? limit %2)")
                         .arg(table)
                         .arg(TDBVeltrano::StockSearchNarrowLimit),
                     {PageStatements::FullTextPhrase(text)}) < TDBVeltrano::StockSearchNarrowLimit;
    if (!narrows)
      return Search(text, {}, {});
    return Search(text,
                  QStringLiteral("InstrumentInOutID in (select rowid from %1 where %1 match :SearchMatch)").arg(table),
                  {{QStringLiteral("SearchMatch"), PageStatements::FullTextPhrase(text)}});
  }
  QStringList KeyedSearch(const QString& text)
  {
    QMap<QString, QVariant> params;
    const QString condition = KeyedStockCondition(*db, text, params);
    EXPECT_LE(params.size(), 1);
    return Search(text, condition, params);
  }
};

TEST_P(StockSearchKeysTest, FindsWhatMatchingTheTableInTheStatementFound)
{
  AddCommonRows();
  Exec("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec) values"
       "('jjd',3,'010','酒精灯',1,'150ml'),('sg',2,'011','试管',1,'φ18'),('sgj',2,'009','试管夹',1,null),"
       "('sb',3,'011','烧杯',1,'玻璃'),('jjdz',2,'011','酒精灯罩',1,'量筒用'),('tp',2,'001','天平',1,'jjd')");
  const QString text = QString::fromUtf8(GetParam().text);
  const QStringList before = FormerSearch(text);
  // Another rare text first, whose keys are kept beside the text's and
  // belong to none of its parts; then the text typed one character at a
  // time, as search on type runs it, then again.
  EXPECT_EQ(KeyedSearch("tp"), FormerSearch("tp"));
  for (qsizetype n = 1; n <= text.size(); ++n)
    EXPECT_EQ(KeyedSearch(text.left(n)), FormerSearch(text.left(n))) << text.left(n).toStdString();
  EXPECT_EQ(KeyedSearch(text), before) << "typed again";
  EXPECT_EQ(before.isEmpty(), std::string(GetParam().name) == "NothingHoldsIt");
  // A change of the stock: a new row holding the text, an old one losing it.
  Exec(QStringLiteral("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Remark) "
                      "values('zz',2,'000','量杯',1,'%1')")
           .arg(text));
  if (!before.isEmpty())
    Exec(QStringLiteral("update InstrumentInOut set KeyWord='zz',NO='zz',Name='zz',Spec='zz',Remark='zz',"
                        "ExecutionStandardCode=null,ClassificationCode=null,Location=null where InstrumentInOutID=%1")
             .arg(before.back()));
  const QStringList after = FormerSearch(text);
  EXPECT_NE(after, before);
  for (qsizetype n = 1; n <= text.size(); ++n)
    EXPECT_EQ(KeyedSearch(text.left(n)), FormerSearch(text.left(n))) << text.left(n).toStdString();
  EXPECT_EQ(KeyedSearch(text), after);
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchKeysTest, ::testing::ValuesIn(KeysCases), CaseName());

// A large stock narrows a search to more candidates before walking its order
// is the faster way: the limit grows with the span of the stock's keys, up
// to a ceiling.
namespace {

struct LimitCase {
  const char* name;
  qint64 farKey; // 0: none
  int rowsHoldingIt;
  bool narrows;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

} // namespace

class StockSearchLimitTest : public StockSearchTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(StockSearchLimitTest, GrowsWithTheStock)
{
  AddCommonRows(GetParam().rowsHoldingIt);
  if (GetParam().farKey > 0)
    Exec(QStringLiteral("insert into InstrumentInOut(InstrumentInOutID,KeyWord,GradeID,NO,Name,CategoryID) "
                        "values(%1,'zz',2,'999','量筒',1)")
             .arg(GetParam().farKey));
  EXPECT_EQ(!db->StockSearchKeys("mmm").isNull(), GetParam().narrows);
  EXPECT_EQ(!db->StockSearchKeys("m").isNull(), GetParam().narrows) << "one character";
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchLimitTest,
                         ::testing::Values(LimitCase{"ASmallStock", 0, 1500, false},
                                           LimitCase{"AHundredThousandKeys", 100000, 1500, true},
                                           LimitCase{"AHundredThousandKeysAndMoreCandidates", 100000, 2000, false},
                                           LimitCase{"AMillionKeys", 1000000, 2900, true},
                                           LimitCase{"AMillionKeysAndMoreCandidates", 1000000,
                                                     TDBVeltrano::StockSearchNarrowCeiling, false}),
                         CaseName());

// The stock page reads a narrowed search from the candidates' keys in the
// order they are listed, with no sort: the same rows, every column, in the
// same order as the page's former statement (the keys as a condition, the
// page's order sorted), for texts of few and many candidates, typed one
// character at a time and again, and after a change that moves a row in the
// page's order.
namespace {

struct ListedCase {
  const char* name;
  const char* text;
};

void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

const ListedCase ListedCases[] = {
    {"PinyinInitialsOfMany", "sg"}, {"PinyinInitialsTypedOn", "jjdsgsb"}, {"PinyinInitialsOfFew", "ldltjjd"},
    {"ChineseOfMany", "试管"},      {"ChineseOfFew", "天平漏斗量筒"},     {"OneChineseCharacter", "杯"},
    {"ANumberAndASpec", "规格12"},  {"NothingHoldsIt", "qqqq"},
};

const char* const ListedPieces[] = {"烧杯", "试管", "酒精灯", "量筒", "漏斗", "天平"};
const char* const ListedInitials[] = {"sb", "sg", "jjd", "lt", "ld", "tp"};

} // namespace

class StockSearchListedTest : public StockSearchTest, public ::testing::WithParamInterface<ListedCase> {
protected:
  // 900 rows over both grades whose numbers repeat out of key order, so
  // the page's order is neither the keys' order nor decided by one column.
  void AddListedRows()
  {
    TSQLite3DB& connection = *db->Connection();
    connection.BeginTransaction();
    for (int i = 0; i < 900; ++i) {
      QString name, keyword;
      for (int p = 0, n = 2 + i % 2; p < n; ++p) {
        const int piece = (i * 7 + p * 5 + i / 6) % 6;
        name += QString::fromUtf8(ListedPieces[piece]);
        keyword += QLatin1String(ListedInitials[piece]);
      }
      connection.ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec) values(?,?,?,?,1,?)",
                         {keyword, 2 + (i / 3) % 2, QStringLiteral("%1").arg((i * 37) % 250, 3, 10, QLatin1Char('0')),
                          name, i % 4 == 0 ? QVariant(QStringLiteral("规格%1").arg(i)) : QVariant::fromValue(nullptr)});
    }
    connection.Commit();
  }
  // Every column of the rows a statement reads, in its order.
  QStringList Rows(const QString& sql, const QVariantList& values)
  {
    QStringList rows;
    auto t = db->GetTable(sql, values);
    EXPECT_TRUE(t) << sql.toStdString();
    for (bool row = t && t->MoveFirst(); row && !t->Eof(); t->Next()) {
      QStringList cells;
      for (int c = 0; c < t->ColumnCount(); ++c)
        cells << (t->FieldIsNull(c) ? QStringLiteral("<null>") : t->FieldAsString(c));
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }
  static QString AnyLike()
  {
    QStringList any;
    for (const QString& column : PageStatements::InstrumentInOut().SearchColumns)
      any << PageStatements::ColumnLike(column, QStringLiteral("Search")) + QStringLiteral(" escape '\\'");
    return PageStatements::AnyOf(any);
  }
  // The former statement over the keys given.
  QStringList Former(const QString& text, const QString& keys)
  {
    const TPageStatements s = PageStatements::InstrumentInOut();
    return Rows(PageStatements::SearchStatement(s.SearchSelect, {KeyedCondition(), AnyLike()}, s.Order),
                {keys, QStringLiteral("%") + text + QStringLiteral("%")});
  }
  // The statement the page reads now, over the keys given.
  QStringList Listed(const QString& text, const QString& keys)
  {
    const TSearchNarrowing n = PageStatements::StockSearchListed(QStringLiteral("SearchKeys"));
    return Rows(PageStatements::SearchStatement(n.Select, {AnyLike()}, n.Order),
                {keys, QStringLiteral("%") + text + QStringLiteral("%")});
  }
  // What the page shows for the text: its narrowing, else every row LIKE finds.
  QStringList Shown(const QString& text)
  {
    QMap<QString, QVariant> params;
    const TSearchNarrowing n = db->StockSearchNarrowing(text, params);
    EXPECT_FALSE(n.IsEmpty()) << "a stock of 900 rows narrows every text";
    EXPECT_EQ(params.keys(), QStringList{"SearchKeys"});
    return Listed(text, params.value(QStringLiteral("SearchKeys")).toString());
  }
};

TEST_P(StockSearchListedTest, ReadsTheRowsTheFormerStatementReadInItsOrder)
{
  AddListedRows();
  const QString text = QString::fromUtf8(GetParam().text);
  for (int pass = 0; pass < 2; ++pass)
    for (qsizetype n = 1; n <= text.size(); ++n) {
      const QString typed = text.left(n);
      SCOPED_TRACE(typed.toStdString() + (pass ? " typed again" : ""));
      const QString keys = db->StockSearchKeys(typed);
      ASSERT_FALSE(keys.isNull());
      const QStringList former = Former(typed, keys);
      EXPECT_EQ(Shown(typed), former);
      EXPECT_EQ(Listed(typed, keys).join('\n').toStdString(), former.join('\n').toStdString());
    }
  const QString keys = db->StockSearchKeys(text);
  const QStringList before = Former(text, keys);
  EXPECT_EQ(before.isEmpty(), std::string(GetParam().name) == "NothingHoldsIt");
  if (std::string(GetParam().name) == "ChineseOfMany") {
    EXPECT_GT(before.size(), TDBVeltrano::StockSearchPartReadLimit) << "more than a packet and than a part is read";
  }
  // Typed on over a part of many candidates, the text has its own, fewer.
  if (std::string(GetParam().name) == "PinyinInitialsTypedOn") {
    EXPECT_GT(db->StockSearchKeys("jjd").count(','), TDBVeltrano::StockSearchPartReadLimit);
    EXPECT_LT(keys.count(','), db->StockSearchKeys("jjd").count(','));
  }

  // A change moves the first row to the end of its grade and another into
  // the other grade: the keys listed again give the former statement's
  // order over the same keys, and the text's own answer is listed anew.
  if (!before.isEmpty()) {
    const QString first = before.front().section('|', 0, 0), last = before.back().section('|', 0, 0);
    Exec(QStringLiteral("update InstrumentInOut set NO='999' where InstrumentInOutID=%1").arg(first));
    Exec(QStringLiteral("update InstrumentInOut set GradeID=5-GradeID where InstrumentInOutID=%1").arg(last));
  }
  const QString relisted = db->StockSearchRelisted(keys);
  EXPECT_EQ(Listed(text, relisted), Former(text, keys));
  EXPECT_EQ(Shown(text), Former(text, keys));
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockSearchListedTest, ::testing::ValuesIn(ListedCases), CaseName());
