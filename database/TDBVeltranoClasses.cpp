// The main database's places, classes, textbooks and stock: the laboratory and
// textbook lists, the names and texts of a place and a class, the class and
// stock records with their detail lines, and the files a record owns.
#include "TDBVeltrano.h"

#include "DatabaseSharedState.h"
#include "Global.h"
#include "PageStatements.h"
#include "PairTokenizer.h"
#include "RowFields.h"
#include "SQLite3Utils.h"
#include "TDBStandard.h"
#include "TSQLite3DB.h"
#include "VeltranoClass.h"

#include <algorithm>
#include <cmath>

namespace {

// A detail line whose text is empty is left out.
void AddLine(QStringList& lines, const QString& label, const QString& text)
{
  if (!text.isEmpty())
    lines << label + text;
}

// Adds every row of a list query (key, name) to the box, the key as value.
void AddKeyedNames(TListFiller& Box, TSQLiteTable* rows)
{
  const auto items = ReadRows(rows, [](const TSQLiteTable& row) {
    return std::pair<QString, qint64>(row.FieldAsString(1), row.FieldAsInteger(0));
  });
  for (const auto& [name, key] : items)
    Box.Add(name, key);
}

} // namespace

void TDBVeltrano::FillLabs(TListFiller& Box)
{
  Box.RemoveFrom(1);
  Box.Add(QStringLiteral("教室"), 0);
  // Biology also holds its lessons in culture rooms and the biology garden.
  const QString sql = DataModule::SubjectID == 3
                          ? QStringLiteral("select LabID,Name from Labs where LabType=1 or LabType=2 or LabType=3")
                          : QStringLiteral("select LabID,Name from Labs where LabType=1");
  auto table = GetTable(sql);
  AddKeyedNames(Box, table.get());
  Box.SetItemIndex(0);
}

QString TDBVeltrano::LabName(int LabID)
{
  return GetString(QStringLiteral("select Name from Labs where LabID=?"), {LabID});
}

QString TDBVeltrano::PlaceText(int LabID)
{
  if (LabID <= 0)
    return QStringLiteral("教室");
  return TrimBlanks(LabName(LabID) + QStringLiteral("  ") +
                    GetString(QStringLiteral("select Address from Labs where LabID=?"), {LabID}));
}

bool TDBVeltrano::LabExists(int LabID)
{
  return GetInt64(QStringLiteral("select count(*) from Labs where LabID=?"), true, {LabID}) > 0;
}

QString TDBVeltrano::ClassName(int ClassID)
{
  return GetString(QStringLiteral("select Name from Classes where ClassID=?"), {ClassID});
}

QString TDBVeltrano::ClassText(int ClassID)
{
  const QString name = GetString(QStringLiteral("select Name from Classes where ClassID=?"), {ClassID});
  const qint64 students = GetInt64(QStringLiteral("select StudentNumber from Classes where ClassID=?"), {ClassID});
  const QString classTeacher = GetString(
      QStringLiteral("select (select Name from Staff where Staff.StaffID=Classes.ClassTeacherID) from Classes "
                     "where ClassID=?"),
      {ClassID});
  return TrimBlanks(name + QStringLiteral("  ") + TrimBlanks(QStringLiteral("共%1人  ").arg(students) + classTeacher));
}

int TDBVeltrano::ClassSubjectTeacherID(int ClassID)
{
  return int(GetInt64(QStringLiteral("select SubjectTeacherID from Classes where ClassID=?"), {ClassID}));
}

void TDBVeltrano::LoadClass(int ID, TClassData& Data)
{
  Data.ClassID = 0;
  if (auto row = GetRow(QStringLiteral("select * from Classes where ClassID=?"), {ID})) {
    const RowFields field(*row);
    Data.ClassID = field.Int("ClassID");
    Data.NO = field.Trimmed("NO");
    Data.Name = field.Trimmed("Name");
    Data.Alias = field.Trimmed("Alias");
    Data.StudentNumber = field.Int("StudentNumber");
    Data.ClassTeacherID = field.Int("ClassTeacherID");
    Data.SubjectTeacherID = field.Int("SubjectTeacherID");
    Data.Misc = field.Trimmed("Misc");
  }
  Data.ClassTeacherText = StaffContactText(Data.ClassTeacherID);
  Data.SubjectTeacherText = StaffContactText(Data.SubjectTeacherID);
}

QStringList TDBVeltrano::ClassInfoLines(const TClassData& Data)
{
  QStringList lines;
  AddLine(lines, QStringLiteral("【班级编号】"), Data.NO);
  AddLine(lines, QStringLiteral("【班级名称】"), Data.Name);
  lines << QStringLiteral("【班级别名】") + Data.Alias;
  if (Data.StudentNumber > 0)
    lines << QStringLiteral("【班级人数】") + QString::number(Data.StudentNumber);
  AddLine(lines, QStringLiteral("【班 主 任】"), Data.ClassTeacherText);
  AddLine(lines, QStringLiteral("【科任教师】"), Data.SubjectTeacherText);
  AddLine(lines, QStringLiteral("【班级备注】"), Data.Misc);
  return lines;
}

bool TDBVeltrano::SetRecordFile(TRecordFile File, int ID, const QString& FileName)
{
  const QString sql = File == TRecordFile::Seat ? QStringLiteral("update Classes set Seat=? where ClassID=?")
                                                : QStringLiteral("update Staff set Photo=? where StaffID=?");
  return ExecSQL(sql, {FileName, ID});
}

void TDBVeltrano::FillBooks(TListFiller& Box, int SubjectID)
{
  Box.RemoveFrom(1);
  auto table = GetTable(
      QStringLiteral(
          "select BookID,Name from Book where SubjectID=? order by SubjectID,GradeID,Name COLLATE chinese_asc;"),
      {SubjectID});
  AddKeyedNames(Box, table.get());
  Box.SetItemIndex(0);
}

const QString TDBVeltrano::ListedBooksCondition = QStringLiteral("Abandon=0");

void TDBVeltrano::FillActiveBooks(TListFiller& Box)
{
  Box.RemoveFrom(1);
  auto table = GetTable(QStringLiteral("select BookID,Name from Book where ") + ListedBooksCondition +
                        QStringLiteral(" order by GradeID,Name COLLATE chinese_asc;"));
  AddKeyedNames(Box, table.get());
  Box.SetItemIndex(0);
}

QString TDBVeltrano::BookName(int BookID)
{
  return GetString(QStringLiteral("select Name from Book where BookID=?"), {BookID});
}

QString TDBVeltrano::StandardQuantityText(int QuantityMin, int QuantityMax, const QString& Unit)
{
  QString text;
  if (QuantityMin == 0 && QuantityMax == 0)
    text = QStringLiteral("适量 ") + Unit;
  else if (QuantityMin > 0 && QuantityMin == QuantityMax)
    text = QString::number(QuantityMin) + QLatin1Char(' ') + Unit;
  else if (QuantityMin > 0)
    text = QStringLiteral("%1~%2 ").arg(QuantityMin).arg(QuantityMax) + Unit;
  else
    return {};
  return TrimBlanks(text);
}

void TDBVeltrano::LoadInstrumentInOut(int ID, TInstrumentInOutData& Data)
{
  Data.InstrumentInOutID = 0;
  auto row = GetRow(QStringLiteral("select * from InstrumentInOut where InstrumentInOutID=?"), {ID});
  if (!row)
    return;
  const RowFields field(*row);
  Data.InstrumentInOutID = field.Int("InstrumentInOutID");
  Data.GradeID = field.Int("GradeID");
  Data.NO = field.Text("NO");
  Data.Name = field.Text("Name");
  Data.CategoryID = field.Int("CategoryID");
  Data.Spec = field.Trimmed("Spec");
  Data.Unit = field.Trimmed("Unit");
  Data.ExecutionStandardCode = field.Trimmed("ExecutionStandardCode");
  Data.Remark = field.Trimmed("Remark");
  Data.ClassificationCode = field.Trimmed("ClassificationCode");
  Data.QuantityMin = field.Int("QuantityMin");
  Data.QuantityMax = field.Int("QuantityMax");
  Data.QuantityCurrent = field.Number("QuantityCurrent");
  Data.Quantity = field.Number("Quantity");
  Data.QuantityAlarm = field.Number("QuantityAlarm");
  Data.Location = field.Trimmed("Location");
  if (DataModule::StandardDB)
    Data.CategoryText = TrimBlanks(DataModule::StandardDB->GetCategoryPath(Data.CategoryID));
  Data.StandardQuantityText = StandardQuantityText(Data.QuantityMin, Data.QuantityMax, Data.Unit);
}

QStringList TDBVeltrano::InstrumentInOutInfoLines(const TInstrumentInOutData& Data)
{
  QStringList lines;
  if (DataModule::SchoolTypeID == CombinedSchoolTypeID)
    lines << QStringLiteral("【所属年级】") + SchoolTypeName(Data.GradeID);
  lines << QStringLiteral("【物品编号】") + Data.NO;
  lines << QStringLiteral("【物品名称】") + Data.Name;
  AddLine(lines, QStringLiteral("【物品类别】"), Data.CategoryText);
  AddLine(lines, QStringLiteral("【标准数量】"), Data.StandardQuantityText);
  lines << QStringLiteral("【库存数量】[当前] ") + FloatToGeneralText(Data.QuantityCurrent) +
               QStringLiteral("  [库存] ") + FloatToGeneralText(Data.Quantity) + QStringLiteral("  [警戒] ") +
               FloatToGeneralText(Data.QuantityAlarm);
  AddLine(lines, QStringLiteral("【存放位置】"), Data.Location);
  AddLine(lines, QStringLiteral("【规格功能】"), Data.Spec);
  AddLine(lines, QStringLiteral("【物品备注】"), Data.Remark);
  AddLine(lines, QStringLiteral("【标准代号】"), Data.ExecutionStandardCode);
  AddLine(lines, QStringLiteral("【分类代码】"), Data.ClassificationCode);
  return lines;
}

// The stock page's search indexes: two full-text tables over the columns the
// page searches, holding no text of their own (they read the stock rows) and
// kept in step with them by triggers, so a search reads its candidates from
// an index instead of matching every row. The trigram table serves texts of
// three characters or more; a trigram cannot hold a shorter one, which the
// table of characters and pairs serves.
namespace {

// The columns the stock page searches, in its order.
constexpr const char* SearchedColumns = "KeyWord,NO,Name,Spec,Remark,ExecutionStandardCode,ClassificationCode,Location";

QString Prefixed(const char* prefix)
{
  QStringList columns = QString::fromLatin1(SearchedColumns).split(QLatin1Char(','));
  for (QString& column : columns)
    column.prepend(QLatin1String(prefix));
  return columns.join(QLatin1Char(','));
}

// The rows a batch of writes touched, noted by the batch's triggers for its
// end to bring both indexes in step at once (see TSQLite3DB::BatchIndexUpkeep):
// for a row the indexes hold (Indexed 1), the values they hold it with, which
// their "delete" must be given; a row new to them only by its key. The first
// note of a row in a batch is the one that counts, later ones are ignored.
const QString ChangesTable = QStringLiteral("InstrumentInOut_SearchChanges");

QString IndexUpkeepBatched() { return QString::fromLatin1(TSQLite3DB::IndexUpkeepFunction) + QStringLiteral("()"); }

// A trigger made before batches were noted keeps its index on every row
// whatever runs; it is made anew with the condition.
bool TriggerPredatesBatches(TDBVeltrano& db, const QString& trigger)
{
  const QString sql =
      db.GetString(QStringLiteral("select sql from sqlite_master where type='trigger' and name=?"), false, {trigger});
  return !sql.isEmpty() && !sql.contains(QLatin1String(TSQLite3DB::IndexUpkeepFunction));
}

QStringList DropTriggers(TDBVeltrano& db, const QString& prefix)
{
  QStringList lines;
  for (const char* kind : {"_Insert", "_Delete", "_Update"})
    if (TriggerPredatesBatches(db, prefix + QLatin1String(kind)))
      lines << QStringLiteral("drop trigger %1%2;").arg(prefix, QLatin1String(kind));
  return lines;
}

// A table of an earlier form goes with its three triggers.
QStringList DropTableAndTriggers(const QString& table)
{
  QStringList lines;
  for (const char* kind : {"_Insert", "_Delete", "_Update"})
    lines << QStringLiteral("drop trigger if exists %1%2;").arg(table, QLatin1String(kind));
  lines << QStringLiteral("drop table %1;").arg(table);
  return lines;
}

// The three triggers named after prefix that keep something in step with the
// stock under the condition (a "when" clause): on insert, on delete, and on
// an update of the searched columns or of the key. Quantities change far more
// often than texts; only a change of what the index holds (or of the key it
// holds it under) touches it.
QStringList StockTriggers(const QString& prefix, const QString& condition, const QString& onInsert,
                          const QString& onDelete, const QString& onUpdate)
{
  return {
      QStringLiteral("create trigger if not exists %1_Insert after insert on InstrumentInOut %2 begin %3 end;")
          .arg(prefix, condition, onInsert),
      QStringLiteral("create trigger if not exists %1_Delete after delete on InstrumentInOut %2 begin %3 end;")
          .arg(prefix, condition, onDelete),
      QStringLiteral("create trigger if not exists %1_Update after update of InstrumentInOutID,%2 on InstrumentInOut "
                     "%3 begin %4 end;")
          .arg(prefix, QString::fromLatin1(SearchedColumns), condition, onUpdate),
  };
}

// The statements that make one search table with the options given and its
// triggers, and (fill) fill it from the rows the file holds. Outside a batch
// the triggers write the index row by row.
QStringList SearchTableLines(const QString& table, const QString& options, bool fill)
{
  const QString columns = QString::fromLatin1(SearchedColumns);
  // "delete" must be given the values the row had, so the index can find
  // the tokens it is to remove.
  const QString remove = QStringLiteral("insert into %1(%1,rowid,%2) values('delete',old.InstrumentInOutID,%3);")
                             .arg(table, columns, Prefixed("old."));
  const QString add = QStringLiteral("insert into %1(rowid,%2) values(new.InstrumentInOutID,%3);")
                          .arg(table, columns, Prefixed("new."));
  const QString unbatched = QStringLiteral("when not ") + IndexUpkeepBatched();
  QStringList lines = {QStringLiteral("create virtual table if not exists %1 using fts5(%2,content='InstrumentInOut',"
                                      "content_rowid='InstrumentInOutID',%3);")
                           .arg(table, columns, options)};
  lines << StockTriggers(table, unbatched, add, remove, remove + QLatin1Char(' ') + add);
  if (fill)
    lines << QStringLiteral("insert into %1(%1) values('rebuild');").arg(table);
  return lines;
}

// The table of a batch's rows and the triggers that note them while a batch runs.
QStringList ChangesLines()
{
  const QString columns = QString::fromLatin1(SearchedColumns);
  const QString batched = QStringLiteral("when ") + IndexUpkeepBatched();
  const QString noteOld = QStringLiteral("insert or ignore into %1(InstrumentInOutID,Indexed,%2) "
                                         "values(old.InstrumentInOutID,1,%3);")
                              .arg(ChangesTable, columns, Prefixed("old."));
  const QString noteNew =
      QStringLiteral("insert or ignore into %1(InstrumentInOutID,Indexed) values(new.InstrumentInOutID,0);")
          .arg(ChangesTable);
  return QStringList{QStringLiteral("create table if not exists %1 (InstrumentInOutID INTEGER NOT NULL PRIMARY KEY,"
                                    "Indexed INTEGER NOT NULL,%2);")
                         .arg(ChangesTable, columns)} +
         StockTriggers(ChangesTable, batched, noteNew, noteOld, noteOld + QLatin1Char(' ') + noteNew);
}

// A batch's end: the noted rows leave both indexes with the values they were
// held with, the rows that still exist enter them with the values they have
// now; then the notes are cleared. One statement a table (its "delete" rows
// first, then the plain inserts, which name no command), as the index writes
// its terms out at every statement and each statement would make a segment.
QStringList BatchEndLines(const QStringList& tables)
{
  const QString columns = QString::fromLatin1(SearchedColumns);
  QStringList lines;
  for (const QString& table : tables)
    lines << QStringLiteral("insert into %1(%1,rowid,%2) select 'delete',InstrumentInOutID,%2 from %3 "
                            "where Indexed=1 union all select null,InstrumentInOutID,%2 from InstrumentInOut "
                            "where InstrumentInOutID in (select InstrumentInOutID from %3);")
                 .arg(table, columns, ChangesTable);
  lines << QStringLiteral("delete from %1;").arg(ChangesTable);
  return lines;
}

} // namespace

const QString TDBVeltrano::StockSearchTable = QStringLiteral("InstrumentInOut_Search");
const QString TDBVeltrano::StockShortSearchTable = QStringLiteral("InstrumentInOut_SearchShort");

bool TDBVeltrano::UpgradeStockSearch()
{
  // An external-content index answers for rows it was told about: one made
  // over a file that already holds stock must first be filled from it. Each
  // table is looked at apart, as a file may have the one and not the other.
  // Nothing ranks what either table finds, so neither keeps column sizes
  // (which only ranking reads): they are a row of their own for every stock
  // row, written again whenever a row's texts change, and an apply of many
  // rows wrote their pages beside the index's own. Nor does the table of
  // characters and pairs keep where in a row its tokens stand: a text it
  // serves is one token, so it never matches a phrase of several, and the
  // positions only made what it writes for every changed row larger. A
  // table made otherwise goes, with its triggers, and is made and filled
  // anew.
  const QString trigramOptions = QStringLiteral("tokenize='trigram case_sensitive 0',columnsize=0");
  const QString pairOptions =
      QStringLiteral("tokenize='%1',columnsize=0,detail=none").arg(QLatin1String(PairTokenizerName));
  const auto schema = [this](const QString& name) {
    return GetString(QStringLiteral("select sql from sqlite_master where name=?"), false, {name});
  };
  const auto outdated = [&](const QString& table) {
    const QString sql = schema(table);
    return !sql.isEmpty() && !sql.contains(table == StockSearchTable ? trigramOptions : pairOptions);
  };
  QStringList lines;
  for (const QString& table : {StockSearchTable, StockShortSearchTable})
    if (outdated(table))
      lines << DropTableAndTriggers(table);
    else
      lines << DropTriggers(*this, table);
  const auto missing = [&](const QString& table) { return schema(table).isEmpty() || outdated(table); };
  lines << ChangesLines();
  // case_sensitive 0 folds case beyond ASCII, where LIKE does not: the
  // trigram index finds a superset that the page's LIKE conditions then
  // narrow.
  lines << SearchTableLines(StockSearchTable, trigramOptions, missing(StockSearchTable));
  lines << SearchTableLines(StockShortSearchTable, pairOptions, missing(StockShortSearchTable));
  const QStringList batchEnd = BatchEndLines({StockSearchTable, StockShortSearchTable});
  // Notes a batch left behind (none, as they commit with it) are taken in too,
  // by the tables that are kept: one filled anew holds the rows as they are.
  // Only then: an index statement over no rows still writes the index's
  // pages, and a file that needs no upgrade stays as it was, byte for byte.
  if (!schema(ChangesTable).isEmpty() &&
      GetInt64(QStringLiteral("select count(*) from (select 1 from %1 limit 1)").arg(ChangesTable)) > 0) {
    QStringList kept;
    for (const QString& table : {StockSearchTable, StockShortSearchTable})
      if (!missing(table))
        kept << table;
    lines << BatchEndLines(kept);
  }
  if (!ExecSQLList(lines))
    return false;
  Connection()->SetBatchEndStatements(batchEnd);
  return true;
}

QString TDBVeltrano::StockSearchIndexTable(const QString& text)
{
  const qsizetype length = text.toUcs4().size();
  if (length == 0)
    return {};
  return length >= 3 ? StockSearchTable : StockShortSearchTable;
}

int TDBVeltrano::StockSearchNarrowLimitFor(qint64 rows)
{
  // The walk reads about a packet times rows / candidates entries of the
  // ordered index before its first packet is full; the candidates cost one
  // read of a row each, from anywhere in the file. The two meet near the
  // square root of forty times the rows (2,000 at 100,000 rows) while the
  // file stays in the page cache; past it each row read deciphers a page,
  // and the point where they meet stops growing.
  return std::clamp(int(std::sqrt(40.0 * double(std::max<qint64>(rows, 0)))), StockSearchNarrowLimit,
                    StockSearchNarrowCeiling);
}

QString TDBVeltrano::StockSearchKeys(const QString& text)
{
  const QString table = StockSearchIndexTable(text);
  if (table.isEmpty())
    return {};
  // The answer for a text stays good until the file changes: a search typed
  // again (or after a look at another page) matches nothing again. Whatever
  // the answer, the rows found are the same; it only picks the faster way.
  const std::lock_guard guard(stockSearchMutex_);
  const TDatabaseGeneration now = Generation();
  if (!(stockSearchGeneration_ == now)) {
    stockSearchKeys_.clear();
    stockSearchKeptChars_ = 0;
    stockSearchLimit_ = 0;
    stockSearchGeneration_ = now;
  }
  if (const auto known = stockSearchKeys_.constFind(text); known != stockSearchKeys_.cend())
    return *known;
  // A row that holds the text holds every part of it: the candidates of a
  // kept part that narrows are candidates of the text too, and the page's
  // LIKE conditions decide as ever. So a text typed one character further
  // reads no index while the fewest such candidates are few: reading them
  // all costs less than the match. Past that the text's own match leaves
  // fewer rows to read on every search of it, and they are kept for it.
  const QString* fewest = nullptr;
  for (auto kept = stockSearchKeys_.cbegin(); kept != stockSearchKeys_.cend(); ++kept)
    if (!kept->isNull() && (!fewest || kept->size() < fewest->size()) && text.contains(kept.key()))
      fewest = &*kept;
  // The keys are whole numbers apart by commas.
  if (fewest && (fewest->size() <= 2 ? 0 : fewest->count(QLatin1Char(',')) + 1) <= StockSearchPartReadLimit)
    return *fewest;
  // The span of the keys stands for the count of rows, which would read them
  // all. Each end apart: both in one select would read every row too.
  if (stockSearchLimit_ == 0)
    stockSearchLimit_ = StockSearchNarrowLimitFor(
        GetInt64(QStringLiteral("select coalesce((select max(InstrumentInOutID) from InstrumentInOut)-"
                                "(select min(InstrumentInOutID) from InstrumentInOut)+1,0)")));
  const int limit = stockSearchLimit_;
  // The one match both counts the candidates and lists them; counting stops
  // at the limit, so a text in every row costs no more than one that is rare.
  QString keys;
  const auto found = GetTable(QStringLiteral("select count(*),json_group_array(rowid) from "
                                             "(select rowid from %1 where %1 match ? limit %2)")
                                  .arg(table)
                                  .arg(limit),
                              {PageStatements::FullTextPhrase(text)});
  if (!found || !found->MoveFirst())
    return {}; // logged; the walk finds the rows all the same
  // Listed in the page's order once here, the keys spare every search that
  // reads them (this text typed again, or typed further) its sort.
  if (found->FieldAsInteger(0) < limit) {
    keys = StockSearchRelisted(found->FieldAsString(1));
    if (keys.isNull())
      return {};
  }
  // Keys read inside a transaction are not kept: a rollback can bring back
  // rows they lack without the file's generation telling.
  if (Connection()->InTransaction())
    return keys;
  // A user types a few hundred texts in a session at most; the bound only
  // keeps a program left searching for days from growing.
  if (stockSearchKeys_.size() >= 4096 || stockSearchKeptChars_ >= 4 * 1024 * 1024) {
    stockSearchKeys_.clear();
    stockSearchKeptChars_ = 0;
  }
  stockSearchKeys_.insert(text, keys);
  stockSearchKeptChars_ += keys.size();
  return keys;
}

TSearchNarrowing TDBVeltrano::StockSearchNarrowing(const QString& text, QMap<QString, QVariant>& params)
{
  const QString keys = StockSearchKeys(text);
  if (keys.isNull())
    return {};
  params.insert(QStringLiteral("SearchKeys"), keys);
  return PageStatements::StockSearchListed(QStringLiteral("SearchKeys"));
}

QString TDBVeltrano::StockSearchRelisted(const QString& keys)
{
  // The aggregate's own order clause: a subquery's order would not be kept
  // through an aggregate.
  const auto listed = GetTable(QStringLiteral("select json_group_array(InstrumentInOutID order by %1) from "
                                              "InstrumentInOut where InstrumentInOutID in (select value from "
                                              "json_each(?))")
                                   .arg(PageStatements::InstrumentInOut().Order),
                               {keys});
  if (!listed || !listed->MoveFirst())
    return {}; // logged
  return listed->FieldAsString(0);
}
