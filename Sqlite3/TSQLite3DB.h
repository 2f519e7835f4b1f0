#pragma once
// One SQLite (SQLCipher) connection: open flags and key, the two Chinese
// collations, single statements, nested transactions, an optional re-entrant
// lock for callers on other threads, journal mode, enciphered backup.
#include "ESQLite3.h"
#include "TSQLiteTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;
class TSQLite3Statement;

enum class TSQLite3AccessOption { aoDefault, aoReadOnly, aoMemory };
enum class TSQLite3MutexOption { moDefault, moNoMutex, moFullMutex };
enum class TSQLite3CacheOption { coDefault, coSharedCache, coPrivateCache };
enum class TSQLite3Option { oUriFileName = 1 };

class TSQLite3DB {
public:
  using TNotifyEvent = std::function<void(TSQLite3DB&)>;
  using TBackupProgress = std::function<void(qint64 remaining, qint64 total)>;

  TSQLite3DB();
  virtual ~TSQLite3DB();
  TSQLite3DB(const TSQLite3DB&) = delete;
  TSQLite3DB& operator=(const TSQLite3DB&) = delete;

  // Stores the three values; does not connect.
  static std::unique_ptr<TSQLite3DB> CreateForFile(const QString& databaseName, const QString& password,
                                                   int busyTimeout);

  TNotifyEvent BeforeCreateDatabase, AfterCreateDatabase, InitDatabase, BeforeConnect, AfterConnect, BeforeDisconnect,
      AfterDisconnect;

  // Properties.
  QString DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const QString& name);
  QString VFS() const { return vfs_; }
  void SetVFS(const QString& vfs) { vfs_ = vfs; }
  bool UriFileName() const { return uriFileName_; }
  void SetUriFileName(bool on) { uriFileName_ = on; }
  QString Password() const { return password_; }
  void SetPassword(const QString& password);
  TSQLite3AccessOption Access() const;
  void SetAccess(TSQLite3AccessOption value);
  TSQLite3MutexOption Mutex() const;
  void SetMutex(TSQLite3MutexOption value);
  TSQLite3CacheOption Cache() const;
  void SetCache(TSQLite3CacheOption value);
  int OpenFlags() const { return flags_; }
  int BusyTimeout() const { return busyTimeout_; }
  void SetBusyTimeout(int ms);
  // Loads and sets up the cipher's crypto library through a keyed database in
  // memory. The first keyed open pays for that (several milliseconds), so a
  // start can do it on a spare thread while it builds its window. Safe on any
  // thread; a failure is left to the first real open to report.
  static void WarmUpCipher();

  bool Connected() const { return handle_ != nullptr; }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  sqlite3* Handle() const { return handle_; }
  // True while connected to a file that SQLite opened for reading only.
  bool ReadOnly() const;
  // Enciphers a plain database file in place with the key and connects to it;
  // a connect never does this by itself. Raises when the file is no plain
  // database (an enciphered one included) and leaves it as it is.
  void EncipherPlainFile();

  void CheckActive() const;
  void CheckInactive() const;
  void CheckDatabaseName() const;

  // Statements: only the first statement of a text runs.
  void ExecSQL(const QString& sql, const QVariantList& values = {});
  std::unique_ptr<TSQLiteTable> GetTable(const QString& sql, const QVariantList& values = {});
  qint64 GetTableValue(const QString& sql, const QVariantList& values = {});
  double GetTableDouble(const QString& sql, const QVariantList& values = {});
  QString GetTableString(const QString& sql, const QVariantList& values = {});
  int Changes() const;
  // Every row this connection's statements changed since it was opened; -1
  // while disconnected.
  qint64 TotalChanges() const;
  // The main file's version as the other connections left it: it moves on
  // whenever another connection (of this process or another) commits a
  // change to the file, never for this connection's own changes (Changes
  // counts those). -1 while disconnected or when it could not be read.
  qint64 DataVersion() const;
  // The key SQLite gave the last row this connection inserted (0 when none).
  qint64 LastInsertRowID() const;
  // No transaction is open on the connection: none was begun, or SQLite ended
  // one by itself (a full disk, an I/O error). True while disconnected.
  bool AutoCommit() const;
  void Vacuum();
  void SetWalMode(bool enable);
  QString GetJournalMode();
  // Writes an enciphered copy (the connection's key) to fileName; answers 0 on
  // success and raises on failure. The copy replaces fileName only when complete.
  int BackupTo(const QString& fileName, const TBackupProgress& progress = {}, int pagesPerStep = 50, int sleepMs = 50);

  // Transactions nest; only the outermost level talks to SQLite. A rollback at
  // any level dooms the whole transaction: the outermost Commit then rolls back
  // and raises, so failed work is never committed.
  enum TTransactionMode { tmDeferred = 0, tmImmediate = 1, tmExclusive = 2 };
  bool InTransaction() const { return nesting_ > 0; }
  int Nesting() const { return nesting_; }
  void BeginTransaction(int mode = tmDeferred);
  // The outermost level first runs the batch's end statements (see
  // BatchIndexUpkeep); a failure there raises, and the caller rolls back.
  void Commit();
  void Rollback();

  // Index upkeep put off to the end of the open transaction, for a batch of
  // writes: a full-text index writes its terms to the file at every
  // statement, so a thousand rows changed one statement each cost a thousand
  // small segments and their merges. While the batch runs the SQL function
  // IndexUpkeepBatched() answers 1, so the triggers that keep such an index
  // note the rows they touch instead; the outermost Commit runs the
  // statements given here, which bring the index in step in one pass inside
  // the same transaction, when a trigger asked the function during the batch.
  // The batch ends with the transaction, committed or not. Without end
  // statements (a file without such an index) nothing changes.
  static constexpr const char* IndexUpkeepFunction = "IndexUpkeepBatched";
  void SetBatchEndStatements(const QStringList& statements) { batchEnd_ = statements; }
  // Only inside a transaction, and only when end statements are set.
  void BatchIndexUpkeep();
  bool IndexUpkeepBatched() const { return batching_; }

  // The re-entrant lock; exists while the lock name is not empty.
  void SetLockName(const QString& name);
  void Lock();
  void Unlock();

  void Check(int code) const;
  [[noreturn]] void RaiseError(const QString& msg, const QString& sql) const;

  void RegisterStatement(TSQLite3Statement* statement);
  void UnregisterStatement(TSQLite3Statement* statement);

  // Creates the file anew (an existing file is deleted first).
  virtual void CreateDatabase();

protected:
  virtual void DoBeforeCreateDatabase() { Fire(BeforeCreateDatabase); }
  virtual void DoAfterCreateDatabase() { Fire(AfterCreateDatabase); }
  virtual void DoInitDatabase() { Fire(InitDatabase); }
  virtual void DoBeforeConnect() { Fire(BeforeConnect); }
  virtual void DoAfterConnect() { Fire(AfterConnect); }
  virtual void DoBeforeDisconnect() { Fire(BeforeDisconnect); }
  virtual void DoAfterDisconnect() { Fire(AfterDisconnect); }
  virtual void DoConnect();
  virtual void DoDisconnect();
  // Writes an enciphered copy (the connection's key) of the open file to
  // target, attached under schemaName for the while: a plain identifier, else
  // nothing is run and ESQLite3 is raised.
  void ExportTo(const QString& target, const QString& schemaName);

private:
  void Fire(const TNotifyEvent& e)
  {
    if (e)
      e(*this);
  }
  int OpenHandle(int flags);
  void CloseHandle();
  void ApplyKey(sqlite3* handle);
  void CloseAllStatements();
  void FinalizeDataVersion();
  QString KeyText() const;

  QString databaseName_;
  QString vfs_;
  bool uriFileName_ = false;
  sqlite3* handle_ = nullptr;
  int flags_ = 0;
  QString password_;
  QList<TSQLite3Statement*> statements_;
  std::recursive_mutex registryMutex_;
  int nesting_ = 0;
  bool doomed_ = false;
  bool batching_ = false;
  bool batchNoted_ = false;
  QStringList batchEnd_;
  int busyTimeout_ = 0;
  QString lockName_;
  std::unique_ptr<std::recursive_mutex> lock_;
  // The statement that reads the file's version, kept from one call to the
  // next: the web site asks on every request, and the prepare costs several
  // times the step. Reset after each step, so it never holds a read
  // transaction; finalized before the handle closes.
  mutable std::mutex dataVersionLock_;
  mutable sqlite3_stmt* dataVersion_ = nullptr;
};

// Holds the connection's lock for one operation (does nothing without a lock).
class TSQLite3LockGuard {
public:
  explicit TSQLite3LockGuard(TSQLite3DB& db) : db_(db) { db_.Lock(); }
  ~TSQLite3LockGuard() { db_.Unlock(); }
  TSQLite3LockGuard(const TSQLite3LockGuard&) = delete;
  TSQLite3LockGuard& operator=(const TSQLite3LockGuard&) = delete;

private:
  TSQLite3DB& db_;
};
