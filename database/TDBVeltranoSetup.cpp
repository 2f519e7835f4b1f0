#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TSQLite3Statement.h"

#include <memory>
#include <vector>

namespace {

struct TSetupColumn {
  const char* Name;
  bool Text;
};

// A table of the main database seeded from the catalogue, with its columns in
// the order the catalogue's rows bring them.
struct TSetupTable {
  const char* Name;
  TDBStandard::TCatalogueTable Source;
  std::vector<TSetupColumn> Columns;
};

// Textbooks before their topics and the stock before the experiments whose
// item lists name its keys. The stock quantities, alarm level, place and flags
// take their column defaults.
const std::vector<TSetupTable>& SetupTables()
{
  using TSource = TDBStandard::TCatalogueTable;
  static const std::vector<TSetupTable> tables = {
      {"Book",
       TSource::Book,
       {{"BookID", false},
        {"GradeID", false},
        {"SubjectID", false},
        {"Name", true},
        {"Publisher", true},
        {"PublishNo", true},
        {"ISBN", true},
        {"Abandon", false}}},
      {"Topic",
       TSource::Topic,
       {{"TopicID", false}, {"BookID", false}, {"Name", true}, {"KeyWord", true}, {"Abandon", false}}},
      {"InstrumentInOut",
       TSource::Instrument,
       {{"InstrumentInOutID", false},
        {"KeyWord", true},
        {"GradeID", false},
        {"NO", true},
        {"Name", true},
        {"CategoryID", false},
        {"Spec", true},
        {"Unit", true},
        {"ExecutionStandardCode", true},
        {"Remark", true},
        {"ClassificationCode", true},
        {"QuantityMin", false},
        {"QuantityMax", false}}},
      {"Experiment",
       TSource::Experiment,
       {{"ExperimentID", false},
        {"KeyWord", true},
        {"ExperimentIndex", false},
        {"TypeID", false},
        {"TermID", false},
        {"BookID", false},
        {"TopicID", false},
        {"Title", true},
        {"Content", true},
        {"Instrument", true},
        {"Chemical", true},
        {"Abandon", false}}},
  };
  return tables;
}

QString InsertSQL(const TSetupTable& table)
{
  QStringList names;
  QStringList places;
  for (const TSetupColumn& c : table.Columns) {
    names << QStringLiteral("[%1]").arg(QLatin1String(c.Name));
    places << QStringLiteral("?");
  }
  return QStringLiteral("insert into [%1](%2) values(%3);")
      .arg(QLatin1String(table.Name), names.join(','), places.join(','));
}

// The values of the cursor's row for the table's columns. A NULL text arrives
// as an empty text, a NULL number stays NULL.
QVariantList RowValues(const TSetupTable& table, const TSQLiteTable& rows)
{
  QVariantList values;
  values.reserve(qsizetype(table.Columns.size()));
  for (size_t i = 0; i < table.Columns.size(); ++i) {
    const int column = int(i);
    const bool null = rows.FieldIsNull(column);
    if (table.Columns[i].Text)
      values << (null ? QStringLiteral("") : rows.FieldAsString(column));
    else
      values << (null ? QVariant::fromValue(nullptr) : QVariant(rows.FieldAsInteger(column)));
  }
  return values;
}

} // namespace

TDBVeltrano::TSetupWrite TDBVeltrano::WriteSetup(TDBStandard& Standard, int SchoolTypeID, int SubjectID)
{
  // The whole catalogue part is read before anything is written, so a
  // catalogue that cannot be read leaves the file as it was.
  std::vector<std::unique_ptr<TSQLiteTable>> sources;
  for (const TSetupTable& table : SetupTables()) {
    sources.push_back(Standard.CatalogueRows(table.Source, SchoolTypeID, SubjectID));
    if (!sources.back())
      return TSetupWrite::scNoCatalogue;
  }
  const bool written = RunTransaction([&] {
    // Statements on the connection itself: the first that fails raises, and
    // the transaction rolls back as a whole, logged once.
    Connection()->ExecSQL(QStringLiteral("update DBVersion set SubjectID=?;"), {SubjectID});
    Connection()->ExecSQL(QStringLiteral("update DBVersion set SchoolTypeID=?;"), {SchoolTypeID});
    for (size_t t = 0; t < SetupTables().size(); ++t) {
      const TSetupTable& table = SetupTables()[t];
      TSQLiteTable& rows = *sources[t];
      if (rows.RowCount() == 0)
        continue;
      // One statement per table, prepared once and run for every row.
      TSQLite3Statement insert;
      insert.SetDatabase(Connection());
      insert.SetSQL(InsertSQL(table));
      insert.Open();
      for (rows.MoveFirst(); !rows.Eof(); rows.Next()) {
        insert.BindValues(RowValues(table, rows));
        insert.Execute();
      }
    }
    // A table that received no row has no counter, so its keys start at 1.
    for (const TSetupTable& table : SetupTables())
      Connection()->ExecSQL(QStringLiteral("update sqlite_sequence set seq=8000 where name=?;"),
                            {QString::fromLatin1(table.Name)});
    return true;
  });
  return written ? TSetupWrite::scDone : TSetupWrite::scFailed;
}
