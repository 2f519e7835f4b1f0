/*
 * Runs one prepared SQLite statement through its life: attach a connection, set the text,
 * activate, bind, step, read columns, reset or close. The prepared handle doubles as the open
 * flag: the text and connection can change only while it is null, and binding or stepping needs it
 * set. Step leaves the current row readable, whereas Execute resets at once and hands back just
 * the result code. Failing result codes become ESQLite3 exceptions in Check.
 */
#include "TSQLite3Statement.h"

#include "ESQLite3.h"
#include "TSQLite3DB.h"

#include <cstring>
#include <sqlite3.h>
#include <thread>

TSQLite3Statement::~TSQLite3Statement()
{
  if (handle_) {
    BeforeClose();
    sqlite3_finalize(handle_);
    handle_ = nullptr;
    AfterClose();
  }
  if (database_)
    database_->UnregisterStatement(this);
}

// A null database merely detaches the statement; activating it then raises.
void TSQLite3Statement::SetDatabase(TSQLite3DB* database)
{
  CheckInactive();
  if (database_)
    database_->UnregisterStatement(this);
  database_ = database;
  if (database_)
    database_->RegisterStatement(this);
}

void TSQLite3Statement::SetSQL(const QString& text)
{
  CheckInactive();
  sql_ = text;
}

void TSQLite3Statement::Assign(const TSQLite3Statement& source)
{
  SetDatabase(source.database_);
  SetSQL(source.sql_);
}

void TSQLite3Statement::SetActive(bool value)
{
  if (value == Active())
    return;
  if (value) {
    if (!database_)
      throw ESQLite3(QStringLiteral("Missing dabatase"));
    database_->Open();
    BeforeOpen();
    const QByteArray utf8 = sql_.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The length counts the terminating zero, which spares SQLite a copy of the text. With no tail
    // pointer requested, anything after the first statement is ignored.
    int rc =
        sqlite3_prepare_v2(database_->Handle(), utf8.constData(), static_cast<int>(utf8.size() + 1), &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      Check(rc);
    }
    // Blank text or a lone comment prepares with SQLITE_OK but yields no statement. The handle is
    // stored only after this test, so a failed open leaves the object inactive.
    if (!stmt)
      throw ESQLite3(QStringLiteral("Empty SQL Statement"));
    handle_ = stmt;
    AfterOpen();
  } else {
    BeforeClose();
    sqlite3_stmt* stmt = handle_;
    handle_ = nullptr;
    sqlite3_finalize(stmt);
    AfterClose();
  }
}

void TSQLite3Statement::CheckActive() const
{
  if (!handle_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on a closed statement"));
}

void TSQLite3Statement::CheckInactive() const
{
  if (handle_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on an open statement"));
}

int TSQLite3Statement::StepWithRetry()
{
  int rc = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    rc = sqlite3_step(handle_);
    // The low byte holds the primary code, so extended codes are retried too: SQLITE_BUSY_SNAPSHOT
    // is 517, and 517 & 0xFF is 5, SQLITE_BUSY. Eight busy attempts sleep about 80 ms in all
    // before the code is returned.
    const int low = rc & 0xFF;
    if (low != SQLITE_BUSY && low != SQLITE_LOCKED)
      return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return rc;
}

int TSQLite3Statement::Step()
{
  CheckActive();
  int rc = StepWithRetry();
  const int low = rc & 0xFF;
  if (low == SQLITE_OK || low == SQLITE_ROW || low == SQLITE_DONE)
    return rc;
  Check(rc);
  return rc;
}

// For statements whose rows are not wanted: one step, then a reset that keeps the bindings, so the
// same values can run again.
int TSQLite3Statement::Execute()
{
  CheckActive();
  int rc = StepWithRetry();
  int reset = sqlite3_reset(handle_);
  // Code 1 is the generic SQLITE_ERROR; the reset may report a more specific one, which then
  // replaces it.
  if (((rc & 0xFF) == SQLITE_OK || (rc & 0xFF) == 1) && reset != SQLITE_OK)
    rc = reset;
  const int low = rc & 0xFF;
  if (low != SQLITE_OK && low != SQLITE_ROW && low != SQLITE_DONE)
    Check(rc);
  return rc;
}

void TSQLite3Statement::Reset()
{
  CheckActive();
  // The result is ignored because sqlite3_reset repeats the error of the last step, which Step has
  // already raised.
  sqlite3_reset(handle_);
}

void TSQLite3Statement::BindValues(const QVariantList& values)
{
  CheckActive();
  Check(::BindValues(handle_, values));
}

// Raises for every nonzero code, SQLITE_ROW (100) and SQLITE_DONE (101) included, so the stepping
// methods filter those out first. The message belongs to the connection's latest call, so check
// before making another.
void TSQLite3Statement::Check(int code) const
{
  if (code == 0)
    return;
  sqlite3* h = database_ ? database_->Handle() : nullptr;
  if (!h)
    throw ESQLite3(code);
  throw ESQLite3(code, QString::fromUtf8(sqlite3_errmsg(h)));
}

int TSQLite3Statement::ParamCount() const { return handle_ ? sqlite3_bind_parameter_count(handle_) : 0; }

// Needs an open statement positioned on a row; unlike its neighbours it does not check.
void TSQLite3Statement::ReadValue(int column, TSQLite3Value& value) const
{
  // A query reads row after row into the same cells: the byte buffer is reused
  // (unless a blob stream still shares it), everything else starts afresh.
  value.kind = TSQLite3Value::vkNone;
  value.integer = 0;
  value.real = 0.0;
  value.bytes.resize(0);
  const int type = sqlite3_column_type(handle_, column);
  switch (type) {
  case SQLITE_INTEGER:
    value.kind = TSQLite3Value::vkInteger;
    value.integer = sqlite3_column_int64(handle_, column);
    break;
  case SQLITE_FLOAT:
    value.kind = TSQLite3Value::vkFloat;
    value.real = sqlite3_column_double(handle_, column);
    break;
  case SQLITE_TEXT:
  case SQLITE_BLOB: {
    const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(handle_, column))
                                        : sqlite3_column_blob(handle_, column);
    // The length is asked for after the pointer, since fetching text may convert it to UTF-8 and
    // change its byte count.
    const int n = sqlite3_column_bytes(handle_, column);
    value.kind = type == SQLITE_TEXT ? TSQLite3Value::vkText : TSQLite3Value::vkBlob;
    value.bytes.resize(n);
    // A zero-length blob comes back as a null pointer, so nothing is copied; the kind still tells
    // it from NULL.
    if (n > 0)
      std::memcpy(value.bytes.data(), p, size_t(n));
    break;
  }
  case SQLITE_NULL:
    value.kind = TSQLite3Value::vkNull;
    break;
  default:
    break;
  }
}

namespace {
QString Text(const char* p) { return p ? QString::fromUtf8(p) : QString(); }
} // namespace

int TSQLite3Statement::ColumnCount() const
{
  CheckActive();
  return sqlite3_column_count(handle_);
}

QString TSQLite3Statement::ColumnName(int column) const
{
  CheckActive();
  return Text(sqlite3_column_name(handle_, column));
}

QString TSQLite3Statement::ColumnDatabaseName(int column) const
{
  CheckActive();
  return Text(sqlite3_column_database_name(handle_, column));
}

QString TSQLite3Statement::ColumnTableName(int column) const
{
  CheckActive();
  return Text(sqlite3_column_table_name(handle_, column));
}

QString TSQLite3Statement::ColumnOriginName(int column) const
{
  CheckActive();
  return Text(sqlite3_column_origin_name(handle_, column));
}

// Gives an empty string on a closed statement instead of raising, and also for an expression
// column, which has no declared type.
QString TSQLite3Statement::ColumnDeclType(int column) const
{
  return handle_ ? Text(sqlite3_column_decltype(handle_, column)) : QString();
}

int TSQLite3Statement::ColumnType(int column) const
{
  CheckActive();
  return sqlite3_column_type(handle_, column);
}

// Integers beyond 32 bits lose their upper bits, and NULL reads as 0.
int TSQLite3Statement::ColumnInt(int column) const
{
  CheckActive();
  return sqlite3_column_int(handle_, column);
}

QByteArray TSQLite3Statement::ColumnText(int column) const
{
  CheckActive();
  return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(handle_, column)),
                    sqlite3_column_bytes(handle_, column));
}

// Compares each column's source with the first one's. A join such as SELECT a.x, b.y gives an
// empty result, and so does a mix of table columns and expressions, as an expression has no table.
QString TSQLite3Statement::GetTableName() const
{
  CheckActive();
  const int n = sqlite3_column_count(handle_);
  if (n == 0)
    return {};
  const QString schema = Text(sqlite3_column_database_name(handle_, 0));
  const QString table = Text(sqlite3_column_table_name(handle_, 0));
  for (int i = 1; i < n; ++i)
    if (Text(sqlite3_column_database_name(handle_, i)) != schema ||
        Text(sqlite3_column_table_name(handle_, i)) != table)
      return {};
  if (table.isEmpty())
    return {};
  QString out;
  // Kind 0 needs no prefix; any other schema is quoted in front, because the same table name can
  // exist in several schemas.
  if (SchemaKind(schema) != 0)
    out = QuoteIdentifier(schema) + QLatin1Char('.');
  return out + QuoteIdentifier(table);
}
