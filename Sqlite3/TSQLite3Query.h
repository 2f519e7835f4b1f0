#pragma once
// A forward-only, read-only dataset over one SQLite query. It reads each row
// once, in order, and keeps only the current row; edits reach the database
// through a provider, which asks the query for the table and key fields its
// rows come from (the provider support operations, PS...) and writes to the
// connection itself; the query's own update texts, when set, go first.
#include "SQLite3Utils.h"
#include "TDelta.h"
#include "TField.h"
#include "TFieldDef.h"
#include "TParams.h"
#include "TSQLite3BlobStream.h"
#include "TSQLite3Column.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TSQLite3DB;
class TSQLite3Statement;

class TSQLite3Query {
public:
  // Called once per result column, after the query has set the definition's
  // type, size and required flag; the owner may change type and size.
  using TSQLite3InitFieldDefEvent = std::function<void(const TSQLite3Column& AColumn, TFieldDef& AFieldDef)>;
  using TDataSetNotifyEvent = std::function<void(TSQLite3Query&)>;

  TSQLite3Query();
  virtual ~TSQLite3Query();
  TSQLite3Query(const TSQLite3Query&) = delete;
  TSQLite3Query& operator=(const TSQLite3Query&) = delete;

  // The connection; setting it while open raises "Cannot perform this operation on an open dataset".
  TSQLite3DB* Database() const;
  void SetDatabase(TSQLite3DB* database);
  // Setting the text while open raises "Cannot perform this operation on an open
  // statement"; then the parameters are derived from the texts (ParamCheck).
  QString SelectSQL() const;
  void SetSelectSQL(const QString& sql);
  // Update texts by kind; an empty text removes the statement. None is set by the
  // record pages: their changes go through the provider's own statements.
  QString UpdateSQL(TUpdateKind kind) const;
  void SetUpdateSQL(TUpdateKind kind, const QString& sql);
  QString ModifySQL() const { return UpdateSQL(ukModify); }
  QString InsertSQL() const { return UpdateSQL(ukInsert); }
  QString DeleteSQL() const { return UpdateSQL(ukDelete); }
  void SetModifySQL(const QString& sql) { SetUpdateSQL(ukModify, sql); }
  void SetInsertSQL(const QString& sql) { SetUpdateSQL(ukInsert, sql); }
  void SetDeleteSQL(const QString& sql) { SetUpdateSQL(ukDelete, sql); }

  // Parameters: every ":Name" of the texts (not ":OLD_Name") when ParamCheck is on.
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool on) { paramCheck_ = on; }
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  // Copies the values of same-named parameters.
  void SetParams(const TParams& params) { params_.AssignValues(params); }

  TSQLite3InitFieldDefEvent OnInitFieldDef;
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll;

  // Opening prepares the select statement, describes the columns, makes the fields
  // and binds the parameters; the first row is read by the first Next().
  bool Active() const { return active_; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // Reads the next row; false at the end of the data (then Eof()).
  bool Next();
  bool Eof() const { return eof_; }
  // The query is unidirectional: raises "Operation not allowed on a unidirectional dataset".
  [[noreturn]] void Prior();

  const std::vector<TSQLite3Column>& Columns() const { return columns_; }
  const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }
  std::vector<TField>& Fields() { return fields_; }
  const std::vector<TField>& Fields() const { return fields_; }
  // Index of the field of that name (without regard to case), -1 when none.
  int FieldIndex(const QString& name) const;

  // The current row's value of a field, by its data type: strings cut to the
  // field size in GBK bytes, 32-bit integers as int, 64-bit as qint64, floats as
  // double, date/time fields as TDateTime (double), booleans as bool. False (and
  // value untouched) for a NULL and when there is no current row. Blob and memo
  // fields answer true and write nothing: they are read through CreateBlobStream.
  // ftSmallint raises "Unsupported DataType".
  bool GetFieldData(int field, QVariant* value) const;
  // GetFieldData's value, or an invalid QVariant where it answers false.
  QVariant FieldValue(int field) const;
  // Strings are cut to their field size on read unless this is switched off:
  // a provider that caches rows for editing reads them whole, so that a value
  // stored longer than its field is neither shown cut nor written back cut.
  void SetCutsTexts(bool on) { cutsTexts_ = on; }
  // Whether the current row's cell is NULL (any field type).
  bool IsNull(int field) const;
  // Raises "Cannot modify a read-only dataset".
  [[noreturn]] void SetFieldData(int field, const QVariant& value);
  // The current cell's bytes: text for a memo field, a blob for other fields; else empty.
  std::unique_ptr<TSQLite3BlobStream> CreateBlobStream(int field) const;

  // Provider support.
  // The fields flagged InKey, else the columns marked unique, joined by ";".
  QString PSGetKeyFields() const;
  // The double-quoted table when every column comes from one table (its schema
  // in front when not main), else empty: a join cannot be applied to.
  QString PSGetTableName();
  // Runs the update text of the kind with the delta bound (":X" new value or old
  // when unchanged, ":OLD_X" old value); true only when it changed exactly one
  // row. False without a text of that kind or on any failure.
  bool PSUpdateRecord(TUpdateKind UpdateKind, const TDelta& Delta);

protected:
  virtual void DoInitFieldDef(const TSQLite3Column& AColumn, TFieldDef& AFieldDef);

private:
  void InternalOpen();
  void InternalClose();
  void InternalInitFieldDefs();
  // The connection's columns of the select text when still good; false when it has none.
  bool CachedColumns();
  void CacheColumns();
  void ReadColumnMetadata(TSQLite3Column& column, const QString& schema, const QString& table, const QString& origin);
  void UpdateParams();
  void AddParamsOf(const QString& sql);
  void StatementClosed();

  std::unique_ptr<TSQLite3Statement> select_;
  std::array<std::unique_ptr<TSQLite3Statement>, 3> updates_;
  TParams params_;
  // The select text the parameters were last listed from, with the update
  // texts as they were then; empty when they were not (no database, the check
  // off, a text that failed to prepare).
  QString listedSelect_;
  bool paramCheck_ = true;
  bool active_ = false;
  bool eof_ = false;
  bool hasRow_ = false;
  bool cutsTexts_ = true;
  bool closing_ = false;
  std::vector<TSQLite3Column> columns_;
  std::vector<TSQLite3Value> values_;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<TField> fields_;
};

// Binds Params to the statement's parameters: ":Name" by name (without regard
// to case), nameless ones by position when byPosition is set.
void BindParams(TSQLite3Statement& statement, const TParams& params, bool byPosition);
// Binds a delta: ":Name" the field's new value (old when unchanged), ":OLD_Name" its old value.
void BindDeltaValues(TSQLite3Statement& statement, const TDelta& delta);
// Whether a parameter name (without its colon) starts with "OLD_" in any case.
bool IsOldPrefix(const QString& name);
