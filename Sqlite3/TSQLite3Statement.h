#pragma once
// A prepared statement on a connection. It registers with its connection,
// which closes it when disconnecting and detaches it when destroyed.
#include "SQLite3Utils.h"

#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3_stmt;
class TSQLite3DB;

class TSQLite3Statement {
public:
  TSQLite3Statement() = default;
  virtual ~TSQLite3Statement();
  TSQLite3Statement(const TSQLite3Statement&) = delete;
  TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

  TSQLite3DB* Database() const { return database_; }
  void SetDatabase(TSQLite3DB* database);
  QString SQL() const { return sql_; }
  void SetSQL(const QString& text);
  void Assign(const TSQLite3Statement& source);

  bool Active() const { return handle_ != nullptr; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  sqlite3_stmt* Handle() const { return handle_; }

  void CheckActive() const;
  void CheckInactive() const;
  int Step();
  int Execute();
  void Reset();
  // Binds values to the positional parameters 1, 2, ... in order, so one
  // prepared statement runs again and again with new values (Execute resets
  // it); raises when a value does not bind.
  void BindValues(const QVariantList& values);
  void Check(int code) const;
  int ParamCount() const;
  void ReadValue(int column, TSQLite3Value& value) const;

  int ColumnCount() const;
  QString ColumnName(int column) const;
  QString ColumnDatabaseName(int column) const;
  QString ColumnTableName(int column) const;
  QString ColumnOriginName(int column) const;
  QString ColumnDeclType(int column) const;
  int ColumnType(int column) const;
  int ColumnInt(int column) const;
  QByteArray ColumnText(int column) const;
  QString GetTableName() const;

  // Called by the connection when it goes away first.
  void DetachFromDatabase() { database_ = nullptr; }

  std::function<void()> OnAfterClose;

protected:
  virtual void BeforeOpen() {}
  virtual void AfterOpen() {}
  virtual void BeforeClose() {}
  virtual void AfterClose()
  {
    if (OnAfterClose)
      OnAfterClose();
  }

private:
  int StepWithRetry();

  TSQLite3DB* database_ = nullptr;
  QString sql_;
  sqlite3_stmt* handle_ = nullptr;
};
