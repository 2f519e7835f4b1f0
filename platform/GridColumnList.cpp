/*
 * Turns tab-separated lines into grid columns, dropping those that do not parse.
 */
#include "GridColumnList.h"

bool ParseGridColumn(const QString& line, GridColumn& column)
{
  // "Name⇥80⇥Title[R]⇥T" gives width 80, read-only and derived; the title keeps its "[R]".
  const QStringList parts = line.split(QLatin1Char('\t'));
  if (parts.size() < 4 || parts[0].trimmed().isEmpty())
    return false;
  bool ok = false;
  const int width = parts[1].trimmed().toInt(&ok);
  // Nothing is assigned before this test, so a refused line leaves column untouched.
  if (!ok)
    return false;
  column.FieldName = parts[0].trimmed();
  column.Width = width;
  column.Title = parts[2];
  column.ReadOnly = parts[3].trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
  column.Derived = parts[2].endsWith(QLatin1String("[R]"));
  return true;
}

QList<GridColumn> ParseGridColumnList(const QStringList& lines)
{
  QList<GridColumn> columns;
  for (const QString& line : lines) {
    GridColumn column;
    if (ParseGridColumn(line, column))
      columns.append(column);
  }
  return columns;
}
