#include "TDataSetProvider.h"

#include "ESQLite3.h"
#include "SQLite3Utils.h"
#include "TDelta.h"
#include "TSQLite3DB.h"
#include "TSQLite3Query.h"
#include "TSQLite3Statement.h"

#include <sqlite3.h>
#include <unordered_map>

namespace {

// Reads a query row into cached values: dates as Julian day numbers, blobs and
// memos through the query's blob stream, secret fields only as "has a value".
// The values go through scratch, which every row of a fetch reuses, into the
// row's packed block.
void ReadRow(const TSQLite3Query& query, const std::vector<TField>& fields, TRecordValues& scratch,
             TCachedRecord& record)
{
  scratch.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& f = fields[i];
    const int field = int(i);
    if (f.Secret || query.IsNull(field)) {
      if (f.Secret && !query.IsNull(field) && i < 64)
        record.SecretSet |= quint64(1) << i;
      scratch[i] = QVariant();
      continue;
    }
    switch (f.DataType) {
    case ftDate:
      scratch[i] = DateToJulianDay(query.FieldValue(field).toDouble());
      break;
    case ftTime:
      scratch[i] = TimeToJulianDay(query.FieldValue(field).toDouble());
      break;
    case ftDateTime:
    case ftTimeStamp:
      scratch[i] = DateTimeToJulianDay(query.FieldValue(field).toDouble());
      break;
    case ftBlob:
    case ftGraphic:
      scratch[i] = query.CreateBlobStream(field)->Bytes();
      break;
    case ftMemo:
    case ftFmtMemo:
      scratch[i] = QString::fromUtf8(query.CreateBlobStream(field)->Bytes());
      break;
    default:
      scratch[i] = query.FieldValue(field);
      break;
    }
  }
  record.Values.Assign(scratch);
}

TDelta MakeDelta(const std::vector<TField>& fields, const TDataSetProvider::TChange& c)
{
  TDelta delta(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    TDeltaField& d = delta[i];
    d.Name = fields[i].FieldName;
    d.DataType = fields[i].DataType;
    if (c.OldValues)
      d.OldValue = (*c.OldValues)[i];
    if (c.Values && c.Status != usDeleted) {
      d.HasNewValue = !c.OldValues || (*c.Values)[i] != (*c.OldValues)[i];
      d.NewValue = (*c.Values)[i];
    }
  }
  return delta;
}

} // namespace

std::vector<TField> TDataSetProvider::OpenData(const QStringList& secretFields)
{
  if (!dataSet_)
    throw ESQLite3(QStringLiteral("Missing data provider or data packet"));
  dataSet_->Close();
  if (!dataSet_->Database())
    throw ESQLite3(QStringLiteral("Missing dabatase"));
  // The cache holds what is stored: a text longer than its field is not cut
  // on the way in, and is refused only when it is changed.
  dataSet_->SetCutsTexts(false);
  {
    // Opening prepares and reads the schema on a connection the web server's
    // threads may share.
    TSQLite3LockGuard guard(*dataSet_->Database());
    dataSet_->Open();
  }
  fields_ = dataSet_->Fields();
  const auto& columns = dataSet_->Columns();
  for (TField& f : fields_) {
    const int column = f.FieldNo - 1;
    // The rowid key: however a page retyped it, the database gives it.
    const bool rowidKey = column >= 0 && column < int(columns.size()) && columns[size_t(column)].PrimaryKey &&
                          columns[size_t(column)].ColumnType == 1;
    if (f.DataType == ftAutoInc || rowidKey) {
      f.ReadOnly = true;
      f.ProviderFlags.InUpdate = false;
    }
    for (const QString& s : secretFields)
      if (s.compare(f.FieldName, Qt::CaseInsensitive) == 0)
        f.Secret = true;
  }
  eof_ = false;
  read_ = 0;
  return fields_;
}

int TDataSetProvider::GetRecords(int count, std::vector<std::unique_ptr<TCachedRecord>>& rows)
{
  if (!dataSet_ || eof_)
    return 0;
  TSQLite3DB* db = dataSet_->Database();
  if (!db)
    return 0;
  TSQLite3LockGuard guard(*db);
  if (!dataSet_->Active()) {
    // Closed under us by a disconnect: read on from where the cache stands.
    dataSet_->Open();
    for (qint64 i = 0; i < read_; ++i)
      if (!dataSet_->Next()) {
        eof_ = true;
        return 0;
      }
  }
  int n = 0;
  while (count < 0 || n < count) {
    if (!dataSet_->Next()) {
      eof_ = true;
      break;
    }
    auto record = std::make_unique<TCachedRecord>();
    ReadRow(*dataSet_, fields_, scratch_, *record);
    rows.push_back(std::move(record));
    ++n;
  }
  read_ += n;
  return n;
}

void TDataSetProvider::CloseData()
{
  if (dataSet_)
    dataSet_->Close();
  eof_ = true;
  read_ = 0;
}

QString TDataSetProvider::TableName() { return dataSet_ ? dataSet_->PSGetTableName() : QString(); }

QStringList TDataSetProvider::KeyFields() const
{
  if (!dataSet_)
    return {};
  return dataSet_->PSGetKeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

int TDataSetProvider::ApplyUpdates(const std::vector<TField>& fields, std::vector<TChange>& changes)
{
  try {
    return ApplyChanges(fields, changes);
  } catch (const std::exception& e) {
    if (dataSet_ && dataSet_->Database()) {
      TSQLite3DB& db = *dataSet_->Database();
      TSQLite3LockGuard guard(db);
      try {
        if (db.InTransaction())
          db.Rollback();
      } catch (const std::exception&) {
      }
    }
    for (TChange& c : changes) {
      c.Applied = false;
      c.Error = ExceptionMessage(e);
    }
    return int(changes.size());
  }
}

namespace {

QString ErrorText(const ESQLite3& e) { return e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage(); }

} // namespace

// The statements of one apply, prepared once each: the rows of a page's
// apply share a handful of texts, and preparing an update of the stock
// (its triggers compiled with it) costs more than running it.
class TDataSetProvider::TApplyStatements {
public:
  explicit TApplyStatements(TSQLite3DB& db) : db_(db) {}

  // Runs the text with the values bound in order; answers the rows it changed.
  int Execute(const QString& sql, const QVariantList& values = {})
  {
    std::unique_ptr<TSQLite3Statement>& statement = statements_[sql];
    if (!statement) {
      statement = std::make_unique<TSQLite3Statement>();
      statement->SetDatabase(&db_);
      statement->SetSQL(sql);
    }
    statement->Open();
    sqlite3_clear_bindings(statement->Handle());
    statement->BindValues(values);
    statement->Execute();
    return db_.Changes();
  }

private:
  TSQLite3DB& db_;
  std::unordered_map<QString, std::unique_ptr<TSQLite3Statement>> statements_;
};

TDataSetProvider::TRowStatement TDataSetProvider::RowStatement(const TApplyTarget& target,
                                                               const std::vector<TField>& fields, TChange& c) const
{
  TRowStatement s;
  const auto bindable = [](const QVariant& v) { return IsNullValue(v) ? SqlNull() : v; };
  const auto where = [&](const TRecordValues& old) {
    QStringList parts;
    for (int k : target.Keys) {
      const QString name = QuoteIdentifier(fields[size_t(k)].FieldName, QuoteChar);
      if (IsNullValue(old[size_t(k)]))
        parts << name + QStringLiteral(" is null");
      else {
        parts << name + QStringLiteral("=?");
        s.Values << old[size_t(k)];
      }
    }
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
  };
  if (c.Status == usInserted) {
    QStringList names, marks;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].ProviderFlags.InUpdate && !IsNullValue((*c.Values)[i])) {
        names << QuoteIdentifier(fields[i].FieldName, QuoteChar);
        marks << QStringLiteral("?");
        s.Values << bindable((*c.Values)[i]);
      }
    s.SQL = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(target.Table)
                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(target.Table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    return s;
  }
  if (c.Status != usModified && c.Status != usDeleted) {
    c.Applied = true;
    return s;
  }
  if (target.Keys.empty()) {
    c.Error = QStringLiteral("Unable to find record. No key specified");
    return s;
  }
  if (c.Status == usDeleted) {
    s.SQL = QStringLiteral("delete from %1").arg(target.Table) + where(*c.OldValues);
    return s;
  }
  QStringList sets;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].ProviderFlags.InUpdate && (*c.Values)[i] != (*c.OldValues)[i]) {
      sets << QuoteIdentifier(fields[i].FieldName, QuoteChar) + QStringLiteral("=?");
      s.Values << bindable((*c.Values)[i]);
    }
  if (sets.isEmpty()) {
    c.Applied = true; // nothing the database holds has changed
    return s;
  }
  s.SQL = QStringLiteral("update %1 set %2").arg(target.Table, sets.join(QLatin1Char(','))) + where(*c.OldValues);
  return s;
}

bool TDataSetProvider::ApplyRow(TApplyStatements& statements, const std::vector<TField>& fields, TChange& c,
                                const TRowStatement& s)
{
  TSQLite3DB& db = *dataSet_->Database();
  int rows = -1;
  try {
    statements.Execute(QStringLiteral("savepoint apply_change"));
    // The query's own update text, when it has one for this kind, goes first.
    const TUpdateKind kind = c.Status == usInserted ? ukInsert : c.Status == usDeleted ? ukDelete : ukModify;
    if (!dataSet_->UpdateSQL(kind).isEmpty() && dataSet_->PSUpdateRecord(kind, MakeDelta(fields, c)))
      rows = 1;
    else
      rows = statements.Execute(s.SQL, s.Values);
  } catch (const ESQLite3& e) {
    c.Error = ErrorText(e);
  }
  if (db.AutoCommit()) {
    // SQLite ended the whole transaction (a full disk, an I/O error): nothing
    // of this apply is in the database.
    if (c.Error.isEmpty())
      c.Error = QStringLiteral("The transaction was rolled back");
    return false;
  }
  if (rows == 1) {
    statements.Execute(QStringLiteral("release apply_change"));
    c.Applied = true;
    if (c.Status == usInserted)
      c.NewKey = db.LastInsertRowID();
    return true;
  }
  if (c.Error.isEmpty())
    c.Error = rows == 0 ? QStringLiteral("Record not found or changed by another user")
                        : QStringLiteral("%1 rows changed instead of one").arg(rows);
  try {
    statements.Execute(QStringLiteral("rollback to apply_change"));
    statements.Execute(QStringLiteral("release apply_change"));
  } catch (const ESQLite3&) {
  }
  return true;
}

int TDataSetProvider::ApplyChanges(const std::vector<TField>& fields, std::vector<TChange>& changes)
{
  auto rejectAll = [&](const QString& why) {
    for (TChange& c : changes) {
      c.Applied = false;
      c.Error = why;
    }
    return int(changes.size());
  };
  if (changes.empty())
    return 0;
  if (!dataSet_ || !dataSet_->Database())
    return rejectAll(QStringLiteral("Missing data provider or data packet"));
  TApplyTarget target;
  target.Table = TableName();
  if (target.Table.isEmpty())
    return rejectAll(QStringLiteral("Unable to resolve changes: the rows come from more than one table"));
  for (const QString& k : KeyFields())
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].FieldName.compare(k, Qt::CaseInsensitive) == 0)
        target.Keys.push_back(int(i));

  TSQLite3DB& db = *dataSet_->Database();
  // The web server's threads share the connection: hold its lock so that none
  // of their statements falls into this transaction.
  TSQLite3LockGuard guard(db);
  try {
    db.BeginTransaction(TSQLite3DB::tmDeferred);
  } catch (const ESQLite3& e) {
    return rejectAll(ErrorText(e));
  }
  // An apply is a batch of writes: indexes that can bring themselves in step
  // at its commit do so once, not once a row.
  db.BatchIndexUpkeep();

  bool transactionLost = false;
  {
    TApplyStatements statements(db);
    for (TChange& c : changes) {
      c.Applied = false;
      c.Error.clear();
      const TRowStatement s = RowStatement(target, fields, c);
      if (s.SQL.isEmpty())
        continue;
      if (!ApplyRow(statements, fields, c, s)) {
        transactionLost = true;
        break;
      }
    }
  }

  QString lost;
  if (!transactionLost) {
    try {
      db.Commit();
    } catch (const ESQLite3& e) {
      lost = ErrorText(e);
      transactionLost = true;
    }
  }
  if (transactionLost) {
    try {
      db.Rollback();
    } catch (const ESQLite3&) {
    }
    for (TChange& c : changes)
      if (c.Applied || c.Error.isEmpty()) {
        c.Applied = false;
        c.Error = lost.isEmpty() ? QStringLiteral("The transaction was rolled back") : lost;
      }
  }
  int rejected = 0;
  for (const TChange& c : changes)
    if (!c.Applied)
      ++rejected;
  return rejected;
}
