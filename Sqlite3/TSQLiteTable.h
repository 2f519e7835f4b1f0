#pragma once
// A query result read wholly into memory, with a row cursor and typed field
// accessors. Complete when the constructor returns; it never talks to SQLite
// again and may outlive a disconnect of its connection.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <variant>
#include <vector>

class TSQLite3DB;

class TSQLiteTable {
public:
  enum ColumnType { ctInteger = 1, ctFloat = 2, ctText = 3, ctBlob = 4, ctNull = 5 };

  TSQLiteTable(TSQLite3DB& db, const QString& sql, const QVariantList& values = {});

  int RowCount() const { return rowCount_; }
  int ColumnCount() const { return columnCount_; }
  bool Eof() const { return cursor_ >= rowCount_; }
  bool MoveFirst();
  bool Next();
  int Row() const { return cursor_; }

  int FieldIndex(const QString& name) const;
  QString ColumnName(int column) const { return names_.value(column); }
  int ColumnTypeOf(int column) const { return column < int(types_.size()) ? types_[column] : ctNull; }

  QString FieldAsString(int column) const;
  qint64 FieldAsInteger(int column) const;
  double FieldAsDouble(int column) const;
  // The blob of the cell; nullptr for NULL and for a blob of no bytes.
  const QByteArray* FieldAsBlob(int column) const;
  QByteArray FieldAsBlobText(int column) const;
  bool FieldIsNull(int column) const;

  // Accessors by column name, for readable callers.
  QString FieldAsString(const QString& name) const { return FieldAsString(FieldIndex(name)); }
  qint64 FieldAsInteger(const QString& name) const { return FieldAsInteger(FieldIndex(name)); }
  double FieldAsDouble(const QString& name) const { return FieldAsDouble(FieldIndex(name)); }

private:
  using Cell = std::variant<std::monostate, qint64, double, QByteArray>;
  const Cell& CellAt(int column) const;

  int rowCount_ = 0;
  int columnCount_ = 0;
  int cursor_ = 0;
  QStringList names_;
  std::vector<int> types_;
  std::vector<Cell> cells_; // row-major
};
