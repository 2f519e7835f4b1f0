/*
 * Runs one query to its end and serves the copied rows. The constructor prepares, binds and steps
 * the statement, takes names and types from the first row, and appends each cell to one flat list;
 * afterwards only the cursor moves. The field accessors reach their cell through CellAt, which
 * rejects a cursor past the last row or a column out of range, and then convert it by the column's
 * type.
 */
#include "TSQLiteTable.h"

#include "ESQLite3.h"
#include "SQLite3Utils.h"
#include "TSQLite3DB.h"

#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace {

// Frees the statement on every way out of the constructor, thrown errors included; finalizing a
// null statement does nothing.
struct Finalizer {
  sqlite3_stmt* stmt = nullptr;
  ~Finalizer() { sqlite3_finalize(stmt); }
};

// The whole declared name must match, in any letter case: "integer" is ctInteger, while "INT" or
// "VARCHAR(20)" falls through to ctText. An expression such as COUNT(*) has no declared type, so
// the storage code of its first value serves; SQLite's codes 1 to 5 equal the ColumnType values.
int TypeOfDeclared(const char* decl, int storage)
{
  if (!decl)
    return storage;
  const QString t = QString::fromUtf8(decl).toUpper();
  if (t == QLatin1String("INTEGER") || t == QLatin1String("BOOLEAN"))
    return TSQLiteTable::ctInteger;
  if (t == QLatin1String("NUMERIC") || t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") ||
      t == QLatin1String("REAL"))
    return TSQLiteTable::ctFloat;
  if (t == QLatin1String("BLOB"))
    return TSQLiteTable::ctBlob;
  return TSQLiteTable::ctText;
}

} // namespace

TSQLiteTable::TSQLiteTable(TSQLite3DB& db, const QString& sql, const QVariantList& values)
{
  sqlite3* h = db.Handle();
  if (!h)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on a closed database"));
  const QByteArray utf8 = sql.toUtf8();
  Finalizer f;
  if (sqlite3_prepare_v2(h, utf8.constData(), -1, &f.stmt, nullptr) != SQLITE_OK)
    db.RaiseError(QStringLiteral("Error prepare SQL statement"), sql);
  // Empty text or a bare comment compiles to SQLITE_OK with no statement.
  if (!f.stmt)
    db.RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
  if (BindValues(f.stmt, values) != SQLITE_OK)
    db.RaiseError(QStringLiteral("Error prepare SQL statement"), sql);

  int rc = sqlite3_step(f.stmt);
  while (rc != SQLITE_DONE) {
    if (rc == SQLITE_BUSY)
      throw ESQLite3(
          QStringLiteral("Could not prepare SQL statement \"%1\" : %2").arg(sql, QStringLiteral("SQLite is Busy")));
    if (rc != SQLITE_ROW)
      db.RaiseError(QStringLiteral("Could not retrieve data"), sql);
    ++rowCount_;
    // A value's storage type can be read only while a row is current, so a result without rows
    // keeps no names and a column count of 0.
    if (rowCount_ == 1) {
      columnCount_ = sqlite3_column_count(f.stmt);
      for (int c = 0; c < columnCount_; ++c) {
        names_.append(QString::fromUtf8(sqlite3_column_name(f.stmt, c)).toUpper());
        types_.push_back(TypeOfDeclared(sqlite3_column_decltype(f.stmt, c), sqlite3_column_type(f.stmt, c)));
      }
    }
    for (int c = 0; c < columnCount_; ++c) {
      if (sqlite3_column_type(f.stmt, c) == SQLITE_NULL) {
        cells_.emplace_back(std::monostate{});
        continue;
      }
      // The column's type, not the cell's own storage, picks the variant alternative, because the
      // accessors call std::get by that type. Text "abc" in an INTEGER column is therefore stored
      // as 0.
      switch (types_[c]) {
      case ctInteger:
        cells_.emplace_back(static_cast<qint64>(sqlite3_column_int64(f.stmt, c)));
        break;
      case ctFloat:
        cells_.emplace_back(sqlite3_column_double(f.stmt, c));
        break;
      case ctBlob: {
        // The bytes are copied because SQLite's pointer ends with the next step.
        const void* p = sqlite3_column_blob(f.stmt, c);
        const int n = sqlite3_column_bytes(f.stmt, c);
        if (n > 0)
          cells_.emplace_back(QByteArray(static_cast<const char*>(p), n));
        else
          cells_.emplace_back(std::monostate{});
        break;
      }
      default: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(f.stmt, c));
        cells_.emplace_back(QByteArray(p ? p : "", p ? static_cast<int>(std::strlen(p)) : 0));
        break;
      }
      }
    }
    rc = sqlite3_step(f.stmt);
  }
  cursor_ = 0;
}

bool TSQLiteTable::MoveFirst()
{
  if (rowCount_ == 0)
    return false;
  cursor_ = 0;
  return true;
}

bool TSQLiteTable::Next()
{
  // The step past the last row still succeeds: with 2 rows and cursor 1 it returns true and leaves
  // cursor 2, so callers test Eof before they read.
  if (Eof())
    return false;
  ++cursor_;
  return true;
}

// Both sides are upper-cased, so letter case does not matter; of two columns with one name the
// first wins.
int TSQLiteTable::FieldIndex(const QString& name) const
{
  if (names_.isEmpty())
    throw ESQLite3(QStringLiteral("Field ") + name + QStringLiteral(" Not found. Empty dataset"));
  const QString upper = name.toUpper();
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i] == upper)
      return i;
  throw ESQLite3(QStringLiteral("Field not found in dataset: ") + name);
}

const TSQLiteTable::Cell& TSQLiteTable::CellAt(int column) const
{
  if (Eof())
    throw ESQLite3(QStringLiteral("Table is at End of File"));
  if (column < 0 || column >= columnCount_)
    throw ESQLite3(QStringLiteral("Field not found in dataset: %1").arg(column));
  // Row-major position: with 3 columns, cursor 2 and column 1 give cell 2 * 3 + 1 = 7.
  return cells_[static_cast<size_t>(cursor_) * columnCount_ + column];
}

bool TSQLiteTable::FieldIsNull(int column) const { return std::holds_alternative<std::monostate>(CellAt(column)); }

QString TSQLiteTable::FieldAsString(int column) const
{
  const Cell& c = CellAt(column);
  if (std::holds_alternative<std::monostate>(c))
    return {};
  switch (types_[column]) {
  case ctInteger:
    return QString::number(std::get<qint64>(c));
  case ctFloat:
    return FloatToGeneralText(std::get<double>(c));
  case ctBlob:
    return QString::fromLatin1(std::get<QByteArray>(c));
  case ctText:
    return QString::fromUtf8(std::get<QByteArray>(c));
  default:
    return {};
  }
}

qint64 TSQLiteTable::FieldAsInteger(int column) const
{
  const Cell& c = CellAt(column);
  // NULL is tested before the type, so a NULL in a text column gives 0 instead of an error;
  // FieldIsNull tells it from a stored 0.
  if (std::holds_alternative<std::monostate>(c))
    return 0;
  switch (types_[column]) {
  case ctInteger:
    return std::get<qint64>(c);
  case ctFloat:
    // Rounds toward zero: -2.7 becomes -2.
    return static_cast<qint64>(std::trunc(std::get<double>(c)));
  default:
    throw ESQLite3(QStringLiteral("Not an integer or numeric field"));
  }
}

double TSQLiteTable::FieldAsDouble(int column) const
{
  const Cell& c = CellAt(column);
  if (std::holds_alternative<std::monostate>(c))
    return 0.0;
  switch (types_[column]) {
  case ctInteger:
    return static_cast<double>(std::get<qint64>(c));
  case ctFloat:
    return std::get<double>(c);
  default:
    throw ESQLite3(QStringLiteral("Not an integer or numeric field"));
  }
}

// The pointer leads into cells_, which does not change after construction: it outlasts cursor
// moves but not the table.
const QByteArray* TSQLiteTable::FieldAsBlob(int column) const
{
  const Cell& c = CellAt(column);
  if (types_[column] != ctBlob) {
    if (std::holds_alternative<std::monostate>(c))
      return nullptr;
    throw ESQLite3(QStringLiteral("Not a Blob field"));
  }
  if (std::holds_alternative<std::monostate>(c))
    return nullptr;
  return &std::get<QByteArray>(c);
}

QByteArray TSQLiteTable::FieldAsBlobText(int column) const
{
  const Cell& c = CellAt(column);
  if (types_[column] != ctBlob) {
    if (std::holds_alternative<std::monostate>(c))
      return {};
    throw ESQLite3(QStringLiteral("Not a Blob field"));
  }
  if (std::holds_alternative<std::monostate>(c))
    return {};
  return std::get<QByteArray>(c);
}
