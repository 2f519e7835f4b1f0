/*
 * Makes the common row checks as closures holding their own copies of field names and messages, so
 * they stay valid after the code that built them returns. Each reads the page's dataset when it
 * runs, and KeywordFrom may also write to the row.
 */
#include "TPageDescriptor.h"

#include "CatalogueKeywords.h"
#include "Global.h"
#include "TfrmDBAdmin.h"

void TPageDescriptor::SetStatements(const TPageStatements& statements)
{
  SelectSQL = statements.SelectSQL;
  SearchSelect = statements.SearchSelect;
  FixedConditions = statements.FixedConditions;
  SearchColumns = statements.SearchColumns;
  IndexSearchColumn = statements.IndexSearchColumn;
  Order = statements.Order;
}

TPageRule NotEmpty(const QString& field, const QString& message)
{
  return [field, message](TfrmDBAdmin& page) {
    return TrimBlanks(page.DataSet().AsString(field)).isEmpty() ? message : QString();
  };
}

TPageRule NotZero(const QString& field, const QString& message)
{
  return [field, message](TfrmDBAdmin& page) {
    // A text that is no number also converts to 0 and is refused.
    return page.DataSet().Value(field).toLongLong() == 0 ? message : QString();
  };
}

TPageRule KeywordFrom(const QString& source, int maxLength)
{
  return [source, maxLength](TfrmDBAdmin& page) {
    TCachedDataSet& data = page.DataSet();
    if (TrimBlanks(data.AsString(QStringLiteral("KeyWord"))).isEmpty())
      data.SetAsString(QStringLiteral("KeyWord"), CatalogueKeywords::RowKeyWord(data.AsString(source), maxLength));
    return QString();
  };
}

QStringList MapListLines(const QStringList& table)
{
  QStringList lines;
  // Position is the code: a table of caption, A and B gives A with 1 and B with 2. An empty table
  // gives no lines.
  for (int code = 1; code < table.size(); ++code)
    lines << table[code] + QLatin1Char('\t') + QString::number(code);
  return lines;
}
