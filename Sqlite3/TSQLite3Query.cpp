/*
 * Runs a query as a forward-only, read-only dataset over one prepared select statement, with
 * optional statements beside it that write changed records back. Opening prepares the select,
 * describes its columns, builds the fields from that description and binds the parameters;
 * stepping then copies each row into a value list, from which the field readers convert on demand.
 * The column descriptions come from a cache kept on the SQLite handle, or from a temporary second
 * statement when the cache has no valid entry. Setting a statement text normally closes the
 * dataset and lists the named parameters again, keeping their values. A closing flag separates the
 * dataset's own closes from those the connection forces on it.
 */
#include "TSQLite3Query.h"

#include "ESQLite3.h"
#include "TSQLite3DB.h"
#include "TSQLite3Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// Only an invalid variant or a nullptr counts as null. A null QString held in a valid variant does
// not, and goes on to the binding of its type.
bool IsNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

// Anything that is neither QDate nor QDateTime is read as a number that already is a TDateTime;
// text that is no number gives 0.
TDateTime AsDateTimeValue(const QVariant& v)
{
  if (v.typeId() == QMetaType::QDate)
    return DateTime::FromDate(v.toDate());
  if (v.typeId() == QMetaType::QDateTime)
    return DateTime::FromQDateTime(v.toDateTime());
  return v.toDouble();
}

void CheckBind(TSQLite3Statement& statement, int rc)
{
  if (rc != SQLITE_OK)
    statement.Check(rc);
}

// A statement of its own on the query's connection, closed when it goes.
std::unique_ptr<TSQLite3Statement> TemporaryStatement(TSQLite3DB* db, const QString& sql)
{
  auto statement = std::make_unique<TSQLite3Statement>();
  statement->SetDatabase(db);
  statement->SetSQL(sql);
  statement->Open();
  return statement;
}

// What a connection has learnt about the columns of its statements, by
// statement text. It hangs on the SQLite handle itself, so it goes when the
// handle closes: a connection opened again (after a restore, on another file)
// starts with nothing. Each entry remembers the schema version of every schema
// its columns come from, so a change of schema is never answered from it.
struct TColumnCacheEntry {
  std::vector<TSQLite3Column> Columns;
  std::vector<std::pair<QString, QByteArray>> SchemaVersions;
};

// One cache serves all queries of a connection, so Entries is read and changed only under Mutex.
struct TColumnCache {
  std::mutex Mutex;
  std::unordered_map<QString, TColumnCacheEntry> Entries;
};

// A handful of texts per page; a caller that builds texts without end cannot grow it past this.
constexpr size_t ColumnCacheLimit = 64;
// SQLite finds the cache by this text, so storing and looking up must use the same one.
constexpr const char* ColumnCacheName = "TSQLite3Query.Columns";

// SQLite calls this when the handle closes. The cast back to the real type is what lets the map
// and the mutex be destroyed properly.
void DeleteColumnCache(void* cache) { std::default_delete<TColumnCache>()(static_cast<TColumnCache*>(cache)); }

// With make false this only looks, so a connection that never stored a description gets no cache
// from being asked. A null result means there is nothing to use, and the callers then work without
// a cache.
TColumnCache* ColumnCacheOf(sqlite3* handle, bool make)
{
  if (!handle)
    return nullptr;
  auto* cache = static_cast<TColumnCache*>(sqlite3_get_clientdata(handle, ColumnCacheName));
  if (cache || !make)
    return cache;
  auto made = std::make_unique<TColumnCache>();
  if (sqlite3_set_clientdata(handle, ColumnCacheName, made.get(), &DeleteColumnCache) != SQLITE_OK)
    return nullptr;
  // From here the handle owns the cache; without the release it would be freed at the end of this
  // function while SQLite still points to it.
  return made.release();
}

// SQLite changes this number whenever the schema changes, through this connection or another, so
// comparing the text for equality is enough.
QByteArray SchemaVersion(sqlite3* handle, const QString& schema)
{
  QByteArray version;
  GetPragmaText(handle, QStringLiteral("schema_version"), schema, version);
  return version;
}

// The schemas the columns come from; "main" always, which also covers a
// statement that reads no table.
std::vector<std::pair<QString, QByteArray>> SchemaVersions(sqlite3* handle, const std::vector<TSQLite3Column>& columns)
{
  std::vector<std::pair<QString, QByteArray>> versions{{QStringLiteral("main"), {}}};
  for (const TSQLite3Column& column : columns) {
    const bool known =
        std::any_of(versions.begin(), versions.end(), [&](const auto& v) { return v.first == column.DatabaseName; });
    if (!known && !column.DatabaseName.isEmpty())
      versions.push_back({column.DatabaseName, {}});
  }
  for (auto& [schema, version] : versions)
    version = SchemaVersion(handle, schema);
  return versions;
}

} // namespace

// The letters match in either case but the underscore is required: "old_Id" and "OLD_Id" qualify,
// "older" does not.
bool IsOldPrefix(const QString& name)
{
  return name.size() >= 4 && name.at(0).toUpper() == QLatin1Char('O') && name.at(1).toUpper() == QLatin1Char('L') &&
         name.at(2).toUpper() == QLatin1Char('D') && name.at(3) == QLatin1Char('_');
}

// Goes through the parameters SQLite found, not through the list given, so surplus entries in
// params do no harm. Names with a colon are looked up by name, and nameless question marks by
// position if byPosition is set. Other named forms, such as "@a" or "?5", are left alone.
void BindParams(TSQLite3Statement& statement, const TParams& params, bool byPosition)
{
  sqlite3_stmt* h = statement.Handle();
  const int count = sqlite3_bind_parameter_count(h);
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(h, i);
    const TParam* p = nullptr;
    if (raw) {
      if (raw[0] == ':')
        p = params.FindParam(QString::fromUtf8(raw + 1));
    } else if (byPosition && i - 1 < params.Count()) {
      // SQLite counts parameters from 1 and the list from 0. The position counts named parameters
      // too: in "a = :a and b = ?" the question mark is number 2 and takes params[1].
      p = &params[i - 1];
    }
    // A skipped parameter keeps what was bound to it before, or reads as NULL if nothing ever was.
    if (!p || !p->Bound)
      continue;
    // Null is settled before the switch, because the conversions there would turn it into 0 or an
    // empty value.
    if (IsNullValue(p->Value)) {
      CheckBind(statement, sqlite3_bind_null(h, i));
      continue;
    }
    int rc = SQLITE_OK;
    switch (p->DataType) {
    case ftDate:
      rc = sqlite3_bind_double(h, i, DateToJulianDay(AsDateTimeValue(p->Value)));
      break;
    case ftTime:
      rc = sqlite3_bind_double(h, i, TimeToJulianDay(AsDateTimeValue(p->Value)));
      break;
    case ftDateTime:
    case ftTimeStamp:
      rc = sqlite3_bind_double(h, i, DateTimeToJulianDay(AsDateTimeValue(p->Value)));
      break;
    case ftBlob:
    case ftGraphic: {
      const QByteArray bytes = p->Value.toByteArray();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, as the array is gone before
      // the statement is stepped. An empty array still has a non-null data pointer, so it binds a
      // blob of length zero and not NULL.
      rc = sqlite3_bind_blob(h, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
      break;
    }
    case ftWideString:
      rc = BindWideText(h, i, p->Value.toString());
      break;
    case ftLargeint:
      rc = sqlite3_bind_int64(h, i, p->Value.toLongLong());
      break;
    default:
      rc = BindVariant(h, i, p->Value);
      break;
    }
    CheckBind(statement, rc);
  }
}

// Fills the colon parameters from one changed record. If Name went from "Li" to "Wang", :OLD_Name
// gets "Li" and :Name gets "Wang"; if the field has no new value, both get "Li".
void BindDeltaValues(TSQLite3Statement& statement, const TDelta& delta)
{
  sqlite3_stmt* h = statement.Handle();
  const int count = sqlite3_bind_parameter_count(h);
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(h, i);
    if (!raw || raw[0] != ':')
      continue;
    QString name = QString::fromUtf8(raw + 1);
    const bool old = IsOldPrefix(name);
    if (old)
      name = name.mid(4);
    const TDeltaField* field = nullptr;
    for (const TDeltaField& f : delta)
      if (f.Name.compare(name, Qt::CaseInsensitive) == 0) {
        field = &f;
        break;
      }
    // A name the record does not have keeps its binding, so a value set by BindParams beforehand
    // survives.
    if (!field)
      continue;
    const QVariant& value = (old || !field->HasNewValue) ? field->OldValue : field->NewValue;
    int rc = SQLITE_OK;
    if (IsNullValue(value))
      rc = sqlite3_bind_null(h, i);
    else if (IsBlobFieldType(field->DataType)) {
      const QByteArray bytes = value.toByteArray();
      rc = sqlite3_bind_blob(h, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else
      rc = BindVariant(h, i, value);
    CheckBind(statement, rc);
  }
}

TSQLite3Query::TSQLite3Query() : select_(std::make_unique<TSQLite3Statement>())
{
  // The callback holds a bare pointer to this query, so the destructor has to take it off again.
  select_->OnAfterClose = [this] { StatementClosed(); };
}

TSQLite3Query::~TSQLite3Query()
{
  // Set before closing so that StatementClosed stays quiet: no close events run from the
  // destructor. Errors are swallowed because one leaving a destructor would end the program.
  closing_ = true;
  try {
    InternalClose();
  } catch (...) {
  }
  // Cleared while the query is still whole, so that a close during the statement's own destruction
  // cannot call back into it.
  select_->OnAfterClose = nullptr;
}

TSQLite3DB* TSQLite3Query::Database() const { return select_->Database(); }

void TSQLite3Query::SetDatabase(TSQLite3DB* database)
{
  if (active_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on an open dataset"));
  select_->SetDatabase(database);
  for (auto& u : updates_)
    if (u)
      u->SetDatabase(database);
  // The same text may name other columns in another database, so the description is dropped. The
  // parameters are not listed here; emptying listedSelect_ makes the next SetSelectSQL list them
  // even for an unchanged text.
  columns_.clear();
  listedSelect_.clear(); // listed on another file, or on none
}

QString TSQLite3Query::SelectSQL() const { return select_->SQL(); }

void TSQLite3Query::SetSelectSQL(const QString& sql)
{
  // A search typed on sets the same text for each keystroke: its parameters
  // are those listed already, and listing them again would prepare it once
  // more only for that. An open query refuses it below, as any text.
  if (!active_ && paramCheck_ && !listedSelect_.isEmpty() && sql == listedSelect_ && sql == select_->SQL()) {
    columns_.clear();
    return;
  }
  select_->SetSQL(sql);
  columns_.clear();
  UpdateParams();
}

QString TSQLite3Query::UpdateSQL(TUpdateKind kind) const
{
  const auto& u = updates_[size_t(kind)];
  return u ? u->SQL() : QString();
}

void TSQLite3Query::SetUpdateSQL(TUpdateKind kind, const QString& sql)
{
  auto& u = updates_[size_t(kind)];
  // An empty text removes the statement, and PSUpdateRecord then answers false for this kind of
  // change.
  if (sql.isEmpty()) {
    u.reset();
  } else {
    if (!u) {
      u = std::make_unique<TSQLite3Statement>();
      u->SetDatabase(Database());
    }
    u->Close();
    u->SetSQL(sql);
  }
  UpdateParams();
}

// Rebuilds the parameter list from the select and all update texts, then carries the earlier
// values over. The dataset is closed even if paramCheck_ is off.
void TSQLite3Query::UpdateParams()
{
  SetActive(false);
  listedSelect_.clear();
  if (!paramCheck_)
    return;
  const TParams kept = params_;
  params_.Clear();
  if (Database()) {
    AddParamsOf(select_->SQL());
    for (auto& u : updates_)
      if (u && u->Database())
        AddParamsOf(u->SQL());
    // Set only after every text was listed. If preparing one raises, it stays empty and the
    // shortcut in SetSelectSQL is not taken for a half-built list.
    listedSelect_ = select_->SQL();
  }
  params_.AssignValues(kept);
}

// Lets SQLite find the parameters by preparing the text, so a colon inside a string literal is not
// mistaken for one. From "update t set a = :a where a = :OLD_a and id = :id" it adds a and id; the
// OLD_ names are left out because BindDeltaValues fills them from the record.
void TSQLite3Query::AddParamsOf(const QString& sql)
{
  if (sql.trimmed().isEmpty())
    return;
  auto statement = TemporaryStatement(Database(), sql);
  const int count = statement->ParamCount();
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(statement->Handle(), i);
    if (!raw || raw[0] != ':')
      continue;
    const QString name = QString::fromUtf8(raw + 1);
    if (IsOldPrefix(name) || params_.FindParam(name))
      continue;
    params_.Add(name);
  }
}

void TSQLite3Query::SetActive(bool value)
{
  if (value == active_)
    return;
  if (value) {
    if (BeforeOpen)
      BeforeOpen(*this);
    try {
      InternalOpen();
    } catch (...) {
      // A failed open is undone without the close events, since the dataset never became active.
      closing_ = true;
      InternalClose();
      closing_ = false;
      throw;
    }
    // The cursor now stands before the first row: AfterOpen sees no values, and the first Next
    // fetches row one.
    active_ = true;
    eof_ = false;
    hasRow_ = false;
    if (AfterOpen)
      AfterOpen(*this);
  } else {
    if (BeforeClose)
      BeforeClose(*this);
    // active_ is still true here, so without the flag the statement's close callback would enter
    // SetActive again.
    closing_ = true;
    InternalClose();
    closing_ = false;
    active_ = false;
    if (AfterClose)
      AfterClose(*this);
  }
}

void TSQLite3Query::StatementClosed()
{
  // The connection went away under an open query (a restore or a clear):
  // the dataset closes with it.
  if (closing_ || !active_)
    return;
  SetActive(false);
}

// The order matters. The select must be prepared before the cached description can be compared
// with it, and the description must exist before fields and value slots are made. Binding comes
// last, ahead of the first step.
void TSQLite3Query::InternalOpen()
{
  select_->Open();
  InternalInitFieldDefs();
  fields_.clear();
  fields_.reserve(fieldDefs_.size());
  for (const TFieldDef& def : fieldDefs_)
    fields_.push_back(MakeField(def));
  // One slot per result column, not per field; a field finds its slot through FieldNo - 1.
  values_.assign(columns_.size(), TSQLite3Value());
  BindParams(*select_, params_, true);
}

void TSQLite3Query::InternalClose()
{
  select_->Close();
  for (auto& u : updates_)
    if (u)
      u->Close();
  columns_.clear();
  values_.clear();
  fieldDefs_.clear();
  fields_.clear();
  hasRow_ = false;
  eof_ = false;
}

// Answers true with columns_ filled if the stored description still holds, otherwise false, and
// the caller describes the columns afresh.
bool TSQLite3Query::CachedColumns()
{
  sqlite3* handle = Database() ? Database()->Handle() : nullptr;
  TColumnCache* cache = ColumnCacheOf(handle, false);
  if (!cache)
    return false;
  std::lock_guard lock(cache->Mutex);
  const auto it = cache->Entries.find(select_->SQL());
  if (it == cache->Entries.end())
    return false;
  const TColumnCacheEntry& entry = it->second;
  // The statement as prepared now must still read the same columns from the
  // same places, and no schema it reads may have changed since.
  bool same = select_->ColumnCount() == int(entry.Columns.size());
  for (int i = 0; same && i < int(entry.Columns.size()); ++i) {
    const TSQLite3Column& c = entry.Columns[size_t(i)];
    same = c.Name == select_->ColumnName(i) && c.DeclaredType == select_->ColumnDeclType(i) &&
           c.DatabaseName == select_->ColumnDatabaseName(i) && c.TableName == select_->ColumnTableName(i) &&
           c.OriginName == select_->ColumnOriginName(i);
  }
  for (const auto& [schema, version] : entry.SchemaVersions)
    same = same && SchemaVersion(handle, schema) == version;
  if (!same) {
    cache->Entries.erase(it);
    return false;
  }
  columns_ = entry.Columns;
  return true;
}

void TSQLite3Query::CacheColumns()
{
  // A column without a declared type took its type from the first row, which
  // the next opening may not share.
  const bool declared =
      std::all_of(columns_.begin(), columns_.end(), [](const TSQLite3Column& c) { return !c.DeclaredType.isEmpty(); });
  sqlite3* handle = Database() ? Database()->Handle() : nullptr;
  TColumnCache* cache = declared ? ColumnCacheOf(handle, true) : nullptr;
  if (!cache)
    return;
  TColumnCacheEntry entry{columns_, SchemaVersions(handle, columns_)};
  std::lock_guard lock(cache->Mutex);
  // At 64 entries the whole cache is emptied instead of choosing one to drop; texts still in use
  // come back at their next opening.
  if (cache->Entries.size() >= ColumnCacheLimit)
    cache->Entries.clear();
  cache->Entries.insert_or_assign(select_->SQL(), std::move(entry));
}

void TSQLite3Query::InternalInitFieldDefs()
{
  fieldDefs_.clear();
  // Describing the columns asks the schema of every column's table (an index
  // list per column): far more than the statement itself costs to open.
  if (columns_.empty() && !CachedColumns()) {
    // A separate statement, so that stepping it for a type does not use up the first row of the
    // select. Its parameters are unbound and read as NULL, so a filter such as "id = :id" finds no
    // row in it.
    auto probe = TemporaryStatement(Database(), select_->SQL());
    const int n = probe->ColumnCount();
    columns_.resize(size_t(n));
    int probed = -1; // -1 not stepped, 0 no row, 1 a row
    for (int i = 0; i < n; ++i) {
      TSQLite3Column& column = columns_[size_t(i)];
      column.Name = probe->ColumnName(i);
      column.DeclaredType = probe->ColumnDeclType(i);
      if (!column.DeclaredType.isEmpty()) {
        // Turns an affinity of 0 to 4 into a ColumnType: 0 gives integer, 1 text, 2 blob, 3 and 4
        // float. Anything out of range is treated like 4.
        static const int byAffinity[] = {1, 3, 4, 2, 2};
        const int affinity = DeclaredTypeAffinity(column.DeclaredType);
        column.ColumnType = byAffinity[(affinity >= 0 && affinity <= 4) ? affinity : 4];
      } else {
        // The probe is stepped at most once for all columns, and only if one has no declared type.
        // An error there counts as no row.
        if (probed < 0) {
          try {
            probed = probe->Step() == SQLITE_ROW ? 1 : 0;
          } catch (const ESQLite3&) {
            probed = 0;
          }
        }
        // SQLite's storage codes 1 to 4 are the ColumnType values themselves; a NULL or a missing
        // row falls back to 3, text.
        const int storage = probed == 1 ? probe->ColumnType(i) : SQLITE_TEXT;
        column.ColumnType = storage == SQLITE_NULL ? 3 : storage;
      }
      ReadColumnMetadata(column, probe->ColumnDatabaseName(i), probe->ColumnTableName(i), probe->ColumnOriginName(i));
    }
    CacheColumns();
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TSQLite3Column& column = columns_[i];
    TFieldDef def;
    def.Name = column.Name;
    auto taken = [&](const QString& name) {
      for (const TFieldDef& d : fieldDefs_)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
          return true;
      return false;
    };
    // FieldIndex ignores case and returns the first match, so names must differ by more than case.
    // Three columns called Id become Id, Id_1 and Id_2.
    for (int k = 1; taken(def.Name); ++k)
      def.Name = QStringLiteral("%1_%2").arg(column.Name).arg(k);
    switch (column.ColumnType) {
    case 1:
      def.DataType = column.PrimaryKey ? ftAutoInc : ftLargeint;
      break;
    case 2:
      def.DataType = ftFloat;
      break;
    case 4:
      def.DataType = ftBlob;
      break;
    default:
      def.DataType = ftString;
      // A default length. GetFieldData cuts texts to it when cutsTexts_ is on, unless the hook
      // below sets another.
      def.Size = 20;
      break;
    }
    def.Required = column.NotNull;
    def.FieldNo = int(i) + 1;
    // Called last, so the hook can overrule the name, type and size chosen above.
    DoInitFieldDef(column, def);
    fieldDefs_.push_back(def);
  }
}

void TSQLite3Query::ReadColumnMetadata(TSQLite3Column& column, const QString& schema, const QString& table,
                                       const QString& origin)
{
  column.DatabaseName = schema;
  column.TableName = table;
  column.OriginName = origin;
  // An expression has no origin, and its three flags stay false.
  if (table.isEmpty() || origin.isEmpty())
    return;
  int notNull = 0, primaryKey = 0, autoInc = 0;
  const QByteArray s = schema.toUtf8(), t = table.toUtf8(), o = origin.toUtf8();
  if (sqlite3_table_column_metadata(Database()->Handle(), s.isEmpty() ? nullptr : s.constData(), t.constData(),
                                    o.constData(), nullptr, nullptr, &notNull, &primaryKey, &autoInc) != SQLITE_OK)
    return;
  // Leaving here keeps NotNull false, so a key column does not become a required field.
  if (primaryKey) {
    column.PrimaryKey = true;
    column.Unique = true;
    return;
  }
  column.NotNull = notNull != 0;
  auto indexes = TemporaryStatement(Database(), PragmaPrefix(schema) + QStringLiteral("\"index_list\"(") +
                                                    QuoteIdentifier(table) + QLatin1Char(')'));
  // Column 1 of index_list is the index name and column 2 its unique flag; column 2 of index_info
  // is the name of an indexed column. Each member of a combined index counts: unique(a, b) marks
  // both a and b, though neither need be unique alone.
  while (indexes->Step() == SQLITE_ROW) {
    if (sqlite3_column_int(indexes->Handle(), 2) != 1)
      continue;
    const QString index = QString::fromUtf8(indexes->ColumnText(1));
    auto info = TemporaryStatement(Database(), PragmaPrefix(schema) + QStringLiteral("\"index_info\"(") +
                                                   QuoteIdentifier(index) + QLatin1Char(')'));
    while (info->Step() == SQLITE_ROW)
      if (QString::fromUtf8(info->ColumnText(2)) == origin) {
        column.Unique = true;
        return;
      }
  }
}

void TSQLite3Query::DoInitFieldDef(const TSQLite3Column& AColumn, TFieldDef& AFieldDef)
{
  if (OnInitFieldDef)
    OnInitFieldDef(AColumn, AFieldDef);
}

bool TSQLite3Query::Next()
{
  if (!active_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on a closed dataset"));
  // Stepping a finished statement would make SQLite start the select over, so the end is
  // remembered and no further step is made.
  if (eof_)
    return false;
  if (BeforeScroll)
    BeforeScroll(*this);
  const int rc = select_->Step();
  if (rc == SQLITE_ROW) {
    for (size_t i = 0; i < values_.size(); ++i)
      select_->ReadValue(int(i), values_[i]);
    hasRow_ = true;
  } else {
    // The last row's values are freed at the end, so nothing can be read from it once Next has
    // answered false.
    for (auto& v : values_)
      v.FreeValue();
    hasRow_ = false;
    eof_ = true;
  }
  if (AfterScroll)
    AfterScroll(*this);
  return hasRow_;
}

void TSQLite3Query::Prior() { throw ESQLite3(QStringLiteral("Operation not allowed on a unidirectional dataset")); }

int TSQLite3Query::FieldIndex(const QString& name) const
{
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  // IsNull takes -1 as null, so reading the value of an unknown name gives an invalid variant and
  // no error.
  return -1;
}

// Also the bounds check for GetFieldData, which indexes fields_ and values_ unchecked once this
// has answered false.
bool TSQLite3Query::IsNull(int field) const
{
  if (!hasRow_ || field < 0 || field >= int(fields_.size()))
    return true;
  const int column = fields_[size_t(field)].FieldNo - 1;
  return column < 0 || column >= int(values_.size()) || values_[size_t(column)].kind == TSQLite3Value::vkNull ||
         values_[size_t(column)].kind == TSQLite3Value::vkNone;
}

// Answers whether the field has a value; value may be null if only that is asked. The field's type
// decides the conversion, not the way SQLite stored the value.
bool TSQLite3Query::GetFieldData(int field, QVariant* value) const
{
  if (columns_.empty() || IsNull(field))
    return false;
  const TField& f = fields_[size_t(field)];
  const TSQLite3Value& v = values_[size_t(f.FieldNo - 1)];
  QVariant out;
  switch (f.DataType) {
  case ftString:
    out = cutsTexts_ ? CutToFieldSize(ValueAsText(v), f.Size) : ValueAsText(v);
    break;
  case ftInteger:
  case ftAutoInc:
    out = int(ValueAsInteger(v));
    break;
  case ftWord:
    // Keeps the low 16 bits: 65537 reads as 1.
    out = int(ValueAsInteger(v) & 0xFFFF);
    break;
  case ftBoolean:
    out = ValueAsInteger(v) != 0;
    break;
  case ftFloat:
  case ftCurrency:
    out = ValueAsFloat(v);
    break;
  case ftDate:
    out = ValueAsDate(v);
    break;
  case ftTime:
    out = ValueAsTime(v);
    break;
  case ftDateTime:
  case ftTimeStamp:
    out = ValueAsDateTime(v);
    break;
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
    // The content is not handed out here, so value stays untouched and FieldValue gives an invalid
    // variant even for a filled field. CreateBlobStream reads it.
    return true;
  case ftWideString:
    out = ValueAsWideText(v);
    break;
  case ftLargeint:
    out = ValueAsInt64(v);
    break;
  default:
    throw ESQLite3(QStringLiteral("Unsupported DataType"));
  }
  if (value)
    *value = out;
  return true;
}

QVariant TSQLite3Query::FieldValue(int field) const
{
  QVariant v;
  if (!GetFieldData(field, &v))
    return QVariant();
  return v;
}

void TSQLite3Query::SetFieldData(int, const QVariant&)
{
  throw ESQLite3(QStringLiteral("Cannot modify a read-only dataset"));
}

std::unique_ptr<TSQLite3BlobStream> TSQLite3Query::CreateBlobStream(int field) const
{
  if (!hasRow_ || field < 0 || field >= int(fields_.size()))
    return std::make_unique<TSQLite3BlobStream>();
  const TField& f = fields_[size_t(field)];
  const TSQLite3Value& v = values_[size_t(f.FieldNo - 1)];
  // The stored kind must fit the field: memo types need text, the others a blob. A text stored in
  // a blob field gives an empty stream, just as NULL does.
  const bool memo = f.DataType == ftMemo || f.DataType == ftFmtMemo;
  if ((memo && v.kind == TSQLite3Value::vkText) || (!memo && v.kind == TSQLite3Value::vkBlob))
    return std::make_unique<TSQLite3BlobStream>(v.bytes);
  return std::make_unique<TSQLite3BlobStream>();
}

// Fields flagged as key win. Only if there are none are the unique columns used, which may come
// from several indexes; a closed query without fields gives an empty text.
QString TSQLite3Query::PSGetKeyFields() const
{
  QStringList keys;
  for (const TField& f : fields_)
    if (f.ProviderFlags.InKey)
      keys << f.FieldName;
  if (!keys.isEmpty())
    return keys.join(QLatin1Char(';'));
  for (const TSQLite3Column& c : columns_)
    if (c.Unique)
      keys << c.Name;
  return keys.join(QLatin1Char(';'));
}

QString TSQLite3Query::PSGetTableName()
{
  // An open statement is asked directly. Otherwise it is opened just for the question and closed
  // again on both ways out, so the caller finds it as it was.
  if (select_->Active())
    return select_->GetTableName();
  select_->Open();
  QString name;
  try {
    name = select_->GetTableName();
  } catch (...) {
    closing_ = true;
    select_->Close();
    closing_ = false;
    throw;
  }
  closing_ = true;
  select_->Close();
  closing_ = false;
  return name;
}

// True only if exactly one row changed. No row, for instance because the old values no longer
// match, and several rows both give false, and so does any error, whose message is lost. Rows
// already changed stay changed: undoing them is up to the caller's transaction.
bool TSQLite3Query::PSUpdateRecord(TUpdateKind UpdateKind, const TDelta& Delta)
{
  auto& statement = updates_[size_t(UpdateKind)];
  if (!statement)
    return false;
  try {
    statement->Open();
    // SQLite keeps bindings from one run to the next, so a value of the previous record could
    // otherwise slip into this one. The query's parameters are bound first and the record's values
    // second, so the record wins where both have a name.
    sqlite3_clear_bindings(statement->Handle());
    BindParams(*statement, params_, true);
    BindDeltaValues(*statement, Delta);
    const int rc = statement->Execute();
    return (rc & 0xFF) == SQLITE_DONE && Database()->Changes() == 1;
  } catch (...) {
    // Ends the failed run, as SQLite refuses new bindings on a statement that is still in the
    // middle of one.
    if (statement->Active())
      statement->Reset();
    return false;
  }
}
