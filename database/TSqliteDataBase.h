#pragma once
// The base of the program's three databases. It owns one connection and is the
// only way pages, dialogs, the web server and the database classes run SQL: a
// failure never escapes to the caller. Each failure is written to the daily
// log, the transaction is rolled back, and the caller gets a neutral answer
// (false, no table, an empty text or 0) and shows its own message.
#include "TSQLite3DB.h"
#include "TSQLiteTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class TProgressDialog;

class TSqliteDataBase {
public:
  // Opens the connection; an open that fails raises (start-up treats it as fatal).
  TSqliteDataBase(const QString& fileName, const QString& key, const QString& lockName, int busyTimeout);
  virtual ~TSqliteDataBase();
  TSqliteDataBase(const TSqliteDataBase&) = delete;
  TSqliteDataBase& operator=(const TSqliteDataBase&) = delete;

  TSQLite3DB* Connection() const { return connection_.get(); }
  QString FileName() const { return fileName_; }

  // Values are bound in order to the statement's positional parameters ("?").
  // A connection with a lock is held for the whole operation, transaction
  // included, whatever Locked says, so the window's and the web server's
  // threads never see each other's half-done transactions.
  // Forms: (sql), (sql, values) and (sql, Locked, values). There is deliberately
  // no (sql, Locked) form: a braced value list such as {1} would silently bind
  // to the bool instead of the values.
  bool ExecSQL(const QString& sql) { return ExecSQL(sql, false, QVariantList()); }
  bool ExecSQL(const QString& sql, const QVariantList& values) { return ExecSQL(sql, false, values); }
  bool ExecSQL(const QString& sql, bool Locked, const QVariantList& values);
  // One statement per line, all in one transaction; blank lines are skipped.
  bool ExecSQLList(const QStringList& lines, bool LockAll = false);
  std::unique_ptr<TSQLiteTable> GetTable(const QString& sql) { return GetTable(sql, false, QVariantList()); }
  std::unique_ptr<TSQLiteTable> GetTable(const QString& sql, const QVariantList& values)
  {
    return GetTable(sql, false, values);
  }
  std::unique_ptr<TSQLiteTable> GetTable(const QString& sql, bool Locked, const QVariantList& values);
  // The result on its first row; null when the query fails or finds no row.
  std::unique_ptr<TSQLiteTable> GetRow(const QString& sql, const QVariantList& values)
  {
    return GetRow(sql, false, values);
  }
  std::unique_ptr<TSQLiteTable> GetRow(const QString& sql, bool Locked, const QVariantList& values);
  QString GetString(const QString& sql) { return GetString(sql, false, QVariantList()); }
  QString GetString(const QString& sql, const QVariantList& values) { return GetString(sql, false, values); }
  QString GetString(const QString& sql, bool Locked, const QVariantList& values);
  qint64 GetInt64(const QString& sql) { return GetInt64(sql, false, QVariantList()); }
  qint64 GetInt64(const QString& sql, const QVariantList& values) { return GetInt64(sql, false, values); }
  qint64 GetInt64(const QString& sql, bool Locked, const QVariantList& values);
  double GetDouble(const QString& sql) { return GetDouble(sql, false, QVariantList()); }
  double GetDouble(const QString& sql, const QVariantList& values) { return GetDouble(sql, false, values); }
  double GetDouble(const QString& sql, bool Locked, const QVariantList& values);
  // Whether the file holds its version row: a file whose set-up finished.
  bool HasVersionRow() { return GetInt64(QStringLiteral("select count(*) from DBVersion;")) > 0; }

  virtual bool ClearData();
  bool Compact();
  bool Backup(const QString& fileName);
  // Read-only: the file is never written. Besides the version row, SQLite's
  // quick check must pass, so a copy damaged in any page is refused too. The
  // messages name shownName when given (a checked copy stands for the user's file).
  bool CheckDatabaseFile(const QString& fileName, const QString& expectedName, const QString& shownName = QString());

  // True when SQLite reads the file without any key: a plain database (or an
  // empty file), which an enciphered database's place never takes. Opens the
  // file read-only and changes nothing; start-up and restore refuse such files.
  static bool OpensWithoutKey(const QString& fileName);
  // SQLite's quick check of a file, on a read-only connection of its own with
  // the key: empty when it passes, else why not. It logs nothing and touches
  // no shared state, so start-up checks its files side by side on threads of
  // their own while it goes on.
  static QString QuickCheck(const QString& fileName, const QString& key);
  // Whether a rollback journal or a write-ahead log with content lies beside
  // the file: a write that was cut off (a kill, a power cut) or a run still
  // going. A read-only connection cannot roll such a journal back and fails
  // on it, so the file must be recovered before it is checked.
  static bool HasJournal(const QString& fileName);
  // Opens the file read-write with the key and reads it, so SQLite rolls back
  // a hot journal (or takes a log's committed changes into the file) and
  // removes it; a journal it leaves was no hot one and is removed too. Only
  // for the one program that holds the folder. Empty when nothing is left
  // beside the file, else why not.
  static QString Recover(const QString& fileName, const QString& key);
  // The open file is of its kind: a version row named expectedName is there.
  // Else false, with why in reason (also logged). Whether it is whole is
  // QuickCheck's to tell.
  bool VerifyVersion(const QString& expectedName, QString* reason = nullptr);
  // True when the file takes writes: a write transaction that rewrites the
  // header's user version with its own value, rolled back. A read-only file or
  // folder answers false (logged).
  bool Writable();

  void ShowProgress(int max, const QString& text);
  void HideProgress(const QString& text);

protected:
  virtual void AfterOpen() {}
  // A new file's creation: the schema list, then the data list, each in a
  // transaction of its own. The data list runs even after a failed schema, so
  // the log holds every failure; true only when both succeed.
  bool ExecSchemaAndData(const QStringList& schema, const QStringList& data);
  // Runs Work in one transaction under the connection's lock: everything it
  // wrote is kept, or nothing when it answers false or a statement in it failed.
  bool RunTransaction(const std::function<bool()>& Work);
  // Logs the failure and ends the transaction it happened in.
  void Failed(const std::exception& e);
  void Log(const QString& text) const;

private:
  template <typename Result, typename Work>
  Result Guarded(Result fallback, Work&& work);
  template <typename Work>
  bool WithoutWal(Work&& work);
  TProgressDialog* Progress() const;

  QString fileName_;
  std::unique_ptr<TSQLite3DB> connection_;
};
