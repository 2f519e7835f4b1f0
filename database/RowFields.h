#pragma once
// Named reads of the current row of a record loader's query, in the types the
// records hold: the loaders read every field by name, so the column order of a
// "select *" never matters.
#include "Global.h"
#include "TSQLiteTable.h"

#include <vector>

class RowFields {
public:
  explicit RowFields(const TSQLiteTable& row) : row_(row) {}

  int Int(const char* name) const { return int(row_.FieldAsInteger(QString::fromLatin1(name))); }
  double Number(const char* name) const { return row_.FieldAsDouble(QString::fromLatin1(name)); }
  QString Text(const char* name) const { return row_.FieldAsString(QString::fromLatin1(name)); }
  QString Trimmed(const char* name) const { return TrimBlanks(Text(name)); }

private:
  const TSQLiteTable& row_;
};

// Every row of a query's result read by Read (a function of the current row);
// no rows when the query failed (rows is null).
template <class Reader>
auto ReadRows(TSQLiteTable* rows, Reader Read) -> std::vector<decltype(Read(*rows))>
{
  std::vector<decltype(Read(*rows))> list;
  if (!rows)
    return list;
  list.reserve(size_t(rows->RowCount()));
  for (rows->MoveFirst(); !rows->Eof(); rows->Next())
    list.push_back(Read(*rows));
  return list;
}
