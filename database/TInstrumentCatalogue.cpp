/*
 * Reads instrument categories and items, the items either from a subject's table in the standard
 * database or from the main database's stock. The item queries take their select from ItemSelect
 * and run through Items, which asks Database for the matching connection; both selects name their
 * key ItemID, so ItemOf can read either. The category lookups use the standard database whatever
 * the object's setting. An absent database or an unlisted subject gives an empty result.
 */
#include "TInstrumentCatalogue.h"

#include "DatabaseSharedState.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TSQLiteTable.h"

namespace {

TCatalogueItem ItemOf(const TSQLiteTable& t)
{
  TCatalogueItem item;
  item.ID = int(t.FieldAsInteger(QStringLiteral("ItemID")));
  item.NO = t.FieldAsString(QStringLiteral("NO"));
  item.Name = t.FieldAsString(QStringLiteral("Name"));
  item.CategoryID = int(t.FieldAsInteger(QStringLiteral("CategoryID")));
  item.Unit = t.FieldAsString(QStringLiteral("Unit"));
  item.Spec = t.FieldAsString(QStringLiteral("Spec"));
  item.ClassificationCode = t.FieldAsString(QStringLiteral("ClassificationCode"));
  item.ExecutionStandardCode = t.FieldAsString(QStringLiteral("ExecutionStandardCode"));
  item.Remark = t.FieldAsString(QStringLiteral("Remark"));
  item.QuantityMin = int(t.FieldAsInteger(QStringLiteral("QuantityMin")));
  item.QuantityMax = int(t.FieldAsInteger(QStringLiteral("QuantityMax")));
  return item;
}

// Shared by both selects, so each name must exist in the stock table and in every subject's table.
const QString ItemColumns =
    QStringLiteral("NO,Name,CategoryID,Unit,Spec,ClassificationCode,ExecutionStandardCode,Remark,QuantityMin,"
                   "QuantityMax");

} // namespace

TInstrumentCatalogue::TInstrumentCatalogue(const QString& Subject, bool UseStandard)
    : subject_(Subject), useStandard_(UseStandard)
{
}

bool TInstrumentCatalogue::IsSubjectTable(const QString& subject)
{
  // A table name cannot be bound as a value, so only these exact spellings may enter the SQL text;
  // "physics" is refused.
  return subject == QLatin1String("Physics") || subject == QLatin1String("Chemistry") ||
         subject == QLatin1String("Biology");
}

QList<TCategoryRow> TInstrumentCatalogue::Categories(const QString& Subject, int ParentID)
{
  QList<TCategoryRow> rows;
  if (!DataModule::StandardDB || !IsSubjectTable(Subject))
    return rows;
  const auto table = DataModule::StandardDB->GetTable(
      QStringLiteral("select CategoryID,NO,Name from Instrument_Category_%1 where ParentID=? order by NO asc,"
                     "CategoryID asc")
          .arg(Subject),
      {ParentID});
  // A failed query and one without rows both skip the loop.
  for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
    rows << TCategoryRow{int(table->FieldAsInteger(0)), table->FieldAsString(1), table->FieldAsString(2)};
  return rows;
}

QString TInstrumentCatalogue::CategoryName(const QString& Subject, int CategoryID)
{
  if (!DataModule::StandardDB || !IsSubjectTable(Subject))
    return QString();
  return DataModule::StandardDB->GetString(
      QStringLiteral("select Name from Instrument_Category_%1 where CategoryID=?").arg(Subject), {CategoryID});
}

TSqliteDataBase* TInstrumentCatalogue::Database() const
{
  // This check also covers the table name in ItemSelect: for an unlisted subject the text is
  // built, but Items gets no connection and never runs it.
  if (useStandard_)
    return IsSubjectTable(subject_) ? static_cast<TSqliteDataBase*>(DataModule::StandardDB) : nullptr;
  return DataModule::MainDB;
}

QString TInstrumentCatalogue::ItemSelect() const
{
  if (useStandard_)
    return QStringLiteral("select InstrumentID as ItemID,%1 from Instrument_%2").arg(ItemColumns, subject_);
  return QStringLiteral("select InstrumentInOutID as ItemID,%1 from InstrumentInOut").arg(ItemColumns);
}

QList<TCatalogueItem> TInstrumentCatalogue::Items(const QString& sql, const QVariantList& values) const
{
  QList<TCatalogueItem> items;
  TSqliteDataBase* db = Database();
  if (!db)
    return items;
  const auto table = db->GetTable(sql, values);
  for (bool row = table && table->MoveFirst(); row && !table->Eof(); table->Next())
    items << ItemOf(*table);
  return items;
}

QList<TCatalogueItem> TInstrumentCatalogue::CategoryItems(int GradeID, int CategoryID) const
{
  return Items(ItemSelect() + QStringLiteral(" where GradeID=? and CategoryID=? order by NO,KeyWord;"),
               {GradeID, CategoryID});
}

QList<TCatalogueItem> TInstrumentCatalogue::SearchItems(int GradeID, const QString& Pattern) const
{
  // An empty pattern finds nothing, rather than listing the grade.
  if (Pattern.isEmpty())
    return {};
  QStringList any;
  // The numbered ?2 lets one bound pattern serve all seven columns. The caller brings the
  // wildcards and escapes literal ones with a backslash: %5\%% finds texts containing "5%".
  for (const char* column : {"KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode"})
    any << QLatin1String(column) + QStringLiteral(" like ?2 escape '\\'");
  return Items(ItemSelect() + QStringLiteral(" where GradeID=?1 and (") + any.join(QStringLiteral(" or ")) +
                   QStringLiteral(") order by NO,KeyWord;"),
               {GradeID, Pattern});
}

std::optional<TCatalogueItem> TInstrumentCatalogue::Item(int ID) const
{
  // The key's real name differs between the two sources, and the flag must choose it just as
  // ItemSelect does.
  const QString key = useStandard_ ? QStringLiteral("InstrumentID") : QStringLiteral("InstrumentInOutID");
  const QList<TCatalogueItem> items = Items(ItemSelect() + QStringLiteral(" where %1=?;").arg(key), {ID});
  // Empty also when the database is absent or the query failed, so nullopt does not prove that the
  // ID is unused.
  if (items.isEmpty())
    return std::nullopt;
  return items.first();
}
