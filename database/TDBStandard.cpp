/*
 * Defines the tables of the teaching catalogue, fills them once and answers queries on them. Each
 * subject has its own category, instrument and experiment tables, while Book and Topic are shared;
 * SubjectSuffix turns a subject number into the table-name ending, and an empty ending stops a
 * query before any SQL is built. GetCategoryPath and InstrumentCategories take the subject from
 * the shared DataModule::SubjectID, but CatalogueRows is given it. CreateTables gathers all its
 * data statements before it touches the database.
 */
#include "TDBStandard.h"

#include "Clock.h"
#include "DBData.h"
#include "DateTime.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "VeltranoClass.h"

namespace {

// Both places are filled in one call, so a percent sign inside a column declaration would not be
// taken for a placeholder. Table T with columns [A] TEXT and [B] TEXT gives "CREATE TABLE [T] ([A]
// TEXT,[B] TEXT);".
QString CreateTable(const QString& table, const QStringList& columns)
{
  return QStringLiteral("CREATE TABLE [%1] (%2);").arg(table, columns.join(QLatin1Char(',')));
}

QString Drop(const QString& table) { return QStringLiteral("drop table if exists %1;").arg(table); }

// ParentID holds the CategoryID of another row of the same table, or 0 for a top category; the
// walk up the tree in PrependCategoryAncestors ends on that 0.
QStringList CategoryColumns()
{
  return {"[CategoryID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL", "[ParentID] INTEGER NOT NULL",
          "[NO] NVARCHAR(20) NOT NULL", "[Name] NVARCHAR(50) NOT NULL"};
}

// Chemistry declares its quantity, Required and Elective columns with the type
// word "Integer" and has six electives; the other subjects three.
QStringList InstrumentColumns(bool chemistry)
{
  // The two spellings mean the same to SQLite, which ignores case in type names; only the stored
  // declaration differs.
  const QString integer = chemistry ? QStringLiteral("Integer") : QStringLiteral("INTEGER");
  QStringList columns = {"[InstrumentID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL",
                         "[KeyWord] VARCHAR(20) NULL",
                         "[GradeID] INTEGER NOT NULL",
                         "[NO] NVARCHAR(20) NOT NULL",
                         "[Name] NVARCHAR(50) NOT NULL",
                         "[CategoryID] INTEGER NOT NULL",
                         "[Spec] TEXT NULL",
                         "[Unit] NVARCHAR(50) NULL"};
  QStringList counted = {"QuantityMin", "QuantityMax", "Required"};
  // Chemistry thus ends up with nine counted columns and the other subjects with six. Their
  // default of 0 lets an insert leave them out.
  for (int i = 1; i <= (chemistry ? 6 : 3); ++i)
    counted << QStringLiteral("Elective%1").arg(i);
  for (const QString& c : counted)
    columns << QStringLiteral("[%1] %2 NOT NULL DEFAULT 0").arg(c, integer);
  columns << "[ExecutionStandardCode] NVARCHAR(50) NULL"
          << "[Remark] TEXT NULL"
          << "[ClassificationCode] NVARCHAR(50) NULL";
  return columns;
}

// Only the wording of the TopicID declaration depends on the subject; either way the column may be
// null and defaults to 0.
QStringList ExperimentColumns(bool physics)
{
  return {"[ExperimentID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT",
          "[KeyWord] VARCHAR(50) NULL",
          "[ExperimentIndex] INTEGER NOT NULL DEFAULT 0",
          "[TypeID] INTEGER NOT NULL DEFAULT 0",
          "[TermID] INTEGER NOT NULL DEFAULT 0",
          "[BookID] INTEGER NOT NULL DEFAULT 0",
          physics ? "[TopicID] INTEGER NULL DEFAULT 0 NULL" : "[TopicID] INTEGER NULL DEFAULT 0",
          "[Title] VARCHAR(200) NOT NULL",
          "[Content] TEXT NULL",
          "[Instrument] TEXT NULL",
          "[Chemical] TEXT NULL",
          "[Abandon] INTEGER NOT NULL DEFAULT 0"};
}

// The table-name words of the subjects, by SubjectID.
QString SubjectSuffix(int subjectID)
{
  // Table names cannot be bound as parameters, so this fixed set of words is what callers join
  // into their SQL. They must test for the empty result first, or they would ask for a table named
  // just "Instrument_".
  switch (subjectID) {
  case 1:
    return QStringLiteral("Physics");
  case 2:
    return QStringLiteral("Chemistry");
  case 3:
    return QStringLiteral("Biology");
  default:
    return QString();
  }
}

} // namespace

QStringList TDBStandard::SchemaList()
{
  QStringList list;
  list << Drop("DBVersion")
       << CreateTable("DBVersion", {"[DBVersionID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT",
                                    "[Name] VARCHAR(20) NOT NULL", "[MainVersion] INTEGER NOT NULL",
                                    "[SubVersion] INTEGER NOT NULL", "[UpdateDate] REAL NOT NULL"});
  // These words must stay equal to those of SubjectSuffix, from which the queries rebuild the same
  // table names. Each round adds six statements, so the list comes to 2 + 3 * 6 + 4 = 24.
  for (const QString& subject : {QStringLiteral("Chemistry"), QStringLiteral("Biology"), QStringLiteral("Physics")}) {
    const QString category = "Instrument_Category_" + subject;
    const QString instrument = "Instrument_" + subject;
    const QString experiment = "Experiment_" + subject;
    list << Drop(category) << CreateTable(category, CategoryColumns());
    list << Drop(instrument) << CreateTable(instrument, InstrumentColumns(subject == "Chemistry"));
    list << Drop(experiment) << CreateTable(experiment, ExperimentColumns(subject == "Physics"));
  }
  list << Drop("Book")
       << CreateTable("Book",
                      {"[BookID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", "[GradeID] INTEGER NOT NULL DEFAULT 0",
                       "[SubjectID] INTEGER NOT NULL DEFAULT 0", "[Name] VARCHAR(100) NOT NULL",
                       "[Publisher] VARCHAR(40) NOT NULL", "[PublishNo] VARCHAR(30) NULL", "[ISBN] VARCHAR(30) NULL",
                       "[Abandon] INTEGER NOT NULL DEFAULT 0"});
  // No table here declares a foreign key: BookID is a plain integer, and SQLite does not check
  // that the book exists.
  list << Drop("Topic")
       << CreateTable("Topic", {"[TopicID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT",
                                "[BookID] INTEGER NOT NULL DEFAULT 0", "[Name] VARCHAR(100) NOT NULL",
                                "[KeyWord] VARCHAR(50) NULL", "[Abandon] INTEGER NOT NULL DEFAULT 0"});
  return list;
}

QString TDBStandard::VersionRowSQL()
{
  // The program clock, not SQLite's "now", so the stamp is the one the rest of
  // the program sees (and a test can fix it).
  const double julian = DateTimeToJulianDay(DateTime::FromQDateTime(Clock::Now()));
  // The fixed format with eight decimals keeps the time of day to about a millisecond; the default
  // number format, with six significant digits, would lose even the day.
  return QStringLiteral("Insert Into [DBVersion]([Name],[MainVersion],[SubVersion],[UpdateDate]) "
                        "values('Standard',1,0,%1);")
      .arg(QString::number(julian, 'f', 8));
}

bool TDBStandard::BuildDataList(QStringList& statements, QStringList& problems)
{
  statements << VersionRowSQL();
  // Adding the version row cannot fail, so the result is that of the catalogue alone.
  return DBData::BuildCatalogue(statements, problems);
}

bool TDBStandard::CreateTables()
{
  QStringList data;
  QStringList problems;
  if (!BuildDataList(data, problems)) {
    // Without every block the keys that later blocks refer to would be wrong.
    Log(QStringLiteral("标准数据库的内置数据不完整：") + problems.join(QStringLiteral("; ")));
    return false;
  }
  return CreateTables(data);
}

bool TDBStandard::CreateTables(const QStringList& dataList) { return ExecSchemaAndData(SchemaList(), dataList); }

QString TDBStandard::GetCategoryPath(int CategoryID)
{
  const QString suffix = SubjectSuffix(DataModule::SubjectID);
  if (suffix.isEmpty())
    return QString();
  const QString table = QStringLiteral("Instrument_Category_") + suffix;
  // The path starts as the category's own name and grows leftwards. For "Balances" under the top
  // category "Measuring", the text is first "Balances"; the walk then puts "Measuring┄" before it
  // and stops, as the next parent is 0.
  QString text = GetString(QStringLiteral("select Name from %1 where CategoryID=?").arg(table), true, {CategoryID});
  const qint64 parent =
      GetInt64(QStringLiteral("select ParentID from %1 where CategoryID=?").arg(table), true, {CategoryID});
  PrependCategoryAncestors(table, parent, text);
  return text;
}

std::vector<TWebCategoryRow> TDBStandard::InstrumentCategories(int ParentID)
{
  std::vector<TWebCategoryRow> list;
  const QString suffix = SubjectSuffix(DataModule::SubjectID);
  if (suffix.isEmpty())
    return list;
  // NO is a text column, so its order is that of characters: "10" comes before "2". CategoryID
  // settles ties, which keeps the order the same from call to call.
  auto rows = GetTable(QStringLiteral("select CategoryID,NO,Name from Instrument_Category_%1 where ParentID=? "
                                      "order by NO asc,CategoryID asc")
                           .arg(suffix),
                       true, {ParentID});
  // A failed query looks to the caller just like a category without children.
  if (!rows)
    return list;
  for (rows->MoveFirst(); !rows->Eof(); rows->Next())
    list.push_back({int(rows->FieldAsInteger(0)), rows->FieldAsString(1), rows->FieldAsString(2)});
  return list;
}

std::unique_ptr<TSQLiteTable> TDBStandard::CatalogueRows(TCatalogueTable Table, int SchoolTypeID, int SubjectID)
{
  const QString suffix = SubjectSuffix(SubjectID);
  if (suffix.isEmpty())
    return nullptr;
  // The stages of the school type: both secondary stages for a combined
  // school, else the stage of the type's own number.
  const bool combined = SchoolTypeID == CombinedSchoolTypeID;
  // The brackets matter: a further "and SubjectID=?" is appended below, and without them it would
  // apply to stage 3 only, letting in stage 2 books of every subject.
  QString grade = QStringLiteral(" where (GradeID=2 or GradeID=3)");
  QVariantList gradeValues;
  if (!combined) {
    grade = QStringLiteral(" where GradeID=?");
    gradeValues << SchoolTypeID;
  }
  switch (Table) {
  case TCatalogueTable::Book:
    // Values are bound by position, so the stage must come before the subject: type 2 and subject
    // 1 bind 2, 1, while a combined school binds just 1.
    return GetTable(QStringLiteral("select BookID,GradeID,SubjectID,Name,Publisher,PublishNo,ISBN,Abandon from Book") +
                        grade + QStringLiteral(" and SubjectID=?"),
                    gradeValues << SubjectID);
  case TCatalogueTable::Topic:
    // A topic row carries neither stage nor subject, so both are tested on the book it belongs to.
    return GetTable(QStringLiteral("select TopicID,BookID,Name,KeyWord,Abandon from Topic where BookID in "
                                   "(select BookID from Book") +
                        grade + QStringLiteral(" and SubjectID=?)"),
                    gradeValues << SubjectID);
  // The table already belongs to one subject, so the stage is the only filter.
  case TCatalogueTable::Instrument:
    return GetTable(QStringLiteral("select InstrumentID,KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,"
                                   "ExecutionStandardCode,Remark,ClassificationCode,QuantityMin,QuantityMax "
                                   "from Instrument_") +
                        suffix + grade,
                    gradeValues);
  case TCatalogueTable::Experiment: {
    // The terms of the school type's stages: junior terms 1 to 6, senior 7 to 12.
    QString term;
    QVariantList termValues;
    if (combined || SchoolTypeID == 2 || SchoolTypeID == 3) {
      term = QStringLiteral(" where TermID>=? and TermID<=?");
      // Type 3 binds 7 and 12, type 2 binds 1 and 6, and a combined type other than these binds 1
      // and 12. Both ends are included.
      termValues << (SchoolTypeID == 3 ? 7 : 1) << (SchoolTypeID == 2 ? 6 : 12);
    }
    return GetTable(QStringLiteral("select ExperimentID,KeyWord,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,"
                                   "Content,Instrument,Chemical,Abandon from Experiment_") +
                        suffix + term,
                    termValues);
  }
  }
  return nullptr;
}

void TDBStandard::PrependCategoryAncestors(const QString& table, qint64 parent, QString& text)
{
  // A broken tree must not hang a web request: no walk is longer than the table.
  for (int steps = 0; parent > 0 && steps < 1000; ++steps) {
    auto row = GetRow(QStringLiteral("select ParentID,Name from %1 where CategoryID=?").arg(table), true, {parent});
    // A parent key without a row ends the walk, and the names gathered so far stay in the text.
    if (!row)
      return;
    text = row->FieldAsString(1) + QStringLiteral("┄") + text;
    // Moving on to the row's own parent is what ends the loop at the root, where the key is 0.
    parent = row->FieldAsInteger(0);
  }
}
