#include "TDataSetProvider.h"

#include "ESQLite3.h"
#include "SQLite3Utils.h"
#include "TDelta.h"
#include "TSQLite3DB.h"
#include "TSQLite3Query.h"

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

QVariant Bindable(const QVariant& v) { return IsNullValue(v) ? SqlNull() : v; }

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
      TSQLite3LockGuard guard(*dataSet_->Database());
      try {
        if (dataSet_->PSInTransaction())
          dataSet_->PSEndTransaction(false);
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
  const QString table = TableName();
  if (table.isEmpty())
    return rejectAll(QStringLiteral("Unable to resolve changes: the rows come from more than one table"));
  const QChar quote = dataSet_->PSGetQuoteChar().at(0);
  std::vector<int> keys;
  for (const QString& k : KeyFields())
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].FieldName.compare(k, Qt::CaseInsensitive) == 0)
        keys.push_back(int(i));

  TSQLite3DB& db = *dataSet_->Database();
  // The web server's threads share the connection: hold its lock so that none
  // of their statements falls into this transaction.
  TSQLite3LockGuard guard(db);
  try {
    dataSet_->PSStartTransaction();
  } catch (const ESQLite3& e) {
    return rejectAll(e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage());
  }

  auto where = [&](const TRecordValues& old, TParams& params) {
    QStringList parts;
    for (int k : keys) {
      const QString name = QuoteIdentifier(fields[size_t(k)].FieldName, quote);
      if (IsNullValue(old[size_t(k)]))
        parts << name + QStringLiteral(" is null");
      else {
        parts << name + QStringLiteral("=?");
        params.Add(QString()).SetValue(old[size_t(k)]);
      }
    }
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
  };

  bool transactionLost = false;
  for (TChange& c : changes) {
    c.Applied = false;
    c.Error.clear();
    TParams params;
    QString sql;
    if (c.Status == usInserted) {
      QStringList names, marks;
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].ProviderFlags.InUpdate && !IsNullValue((*c.Values)[i])) {
          names << QuoteIdentifier(fields[i].FieldName, quote);
          marks << QStringLiteral("?");
          params.Add(QString()).SetValue(Bindable((*c.Values)[i]));
        }
      sql = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
      if (keys.empty()) {
        c.Error = QStringLiteral("Unable to find record. No key specified");
        continue;
      }
      if (c.Status == usModified) {
        QStringList sets;
        for (size_t i = 0; i < fields.size(); ++i)
          if (fields[i].ProviderFlags.InUpdate && (*c.Values)[i] != (*c.OldValues)[i]) {
            sets << QuoteIdentifier(fields[i].FieldName, quote) + QStringLiteral("=?");
            params.Add(QString()).SetValue(Bindable((*c.Values)[i]));
          }
        if (sets.isEmpty()) {
          c.Applied = true; // nothing the database holds has changed
          continue;
        }
        sql = QStringLiteral("update %1 set %2").arg(table, sets.join(QLatin1Char(','))) + where(*c.OldValues, params);
      } else if (c.Status == usDeleted) {
        sql = QStringLiteral("delete from %1").arg(table) + where(*c.OldValues, params);
      } else {
        c.Applied = true;
        continue;
      }
    }

    int rows = -1;
    try {
      db.ExecSQL(QStringLiteral("savepoint apply_change"));
      // The query's own update text, when it has one for this kind, goes first.
      const TUpdateKind kind = c.Status == usInserted ? ukInsert : c.Status == usDeleted ? ukDelete : ukModify;
      if (!dataSet_->UpdateSQL(kind).isEmpty() && dataSet_->PSUpdateRecord(kind, MakeDelta(fields, c)))
        rows = 1;
      else
        rows = dataSet_->PSExecuteStatement(sql, params);
    } catch (const ESQLite3& e) {
      c.Error = e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage();
    }
    if (db.AutoCommit()) {
      // SQLite ended the whole transaction (a full disk, an I/O error): nothing
      // of this apply is in the database.
      transactionLost = true;
      if (c.Error.isEmpty())
        c.Error = QStringLiteral("The transaction was rolled back");
      break;
    }
    if (rows == 1) {
      db.ExecSQL(QStringLiteral("release apply_change"));
      c.Applied = true;
      if (c.Status == usInserted)
        c.NewKey = db.LastInsertRowID();
      continue;
    }
    if (c.Error.isEmpty())
      c.Error = rows == 0 ? QStringLiteral("Record not found or changed by another user")
                          : QStringLiteral("%1 rows changed instead of one").arg(rows);
    try {
      db.ExecSQL(QStringLiteral("rollback to apply_change"));
      db.ExecSQL(QStringLiteral("release apply_change"));
    } catch (const ESQLite3&) {
    }
  }

  QString lost;
  if (!transactionLost) {
    try {
      dataSet_->PSEndTransaction(true);
    } catch (const ESQLite3& e) {
      lost = e.ErrorMessage().isEmpty() ? e.Message() : e.ErrorMessage();
      transactionLost = true;
    }
  }
  if (transactionLost) {
    try {
      dataSet_->PSEndTransaction(false);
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
