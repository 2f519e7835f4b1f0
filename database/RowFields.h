#pragma once
// Named reads of the current row of a record loader's query, in the types the
// records hold: the loaders read every field by name, so the column order of a
// "select *" never matters.
#include "Global.h"
#include "TSQLiteTable.h"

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
