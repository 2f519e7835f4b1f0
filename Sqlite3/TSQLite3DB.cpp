#include "TSQLite3DB.h"

#include "PairTokenizer.h"
#include "SQLite3Utils.h"
#include "TSQLite3Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <sqlite3.h>
#include <utility>

namespace {

constexpr int kReadOnly = SQLITE_OPEN_READONLY;
constexpr int kMemory = SQLITE_OPEN_MEMORY;
constexpr int kNoMutex = SQLITE_OPEN_NOMUTEX;
constexpr int kFullMutex = SQLITE_OPEN_FULLMUTEX;
constexpr int kShared = SQLITE_OPEN_SHAREDCACHE;
constexpr int kPrivate = SQLITE_OPEN_PRIVATECACHE;

// Each of the access, mutex and cache options is a pair of open flags of which
// at most one is set: the option's value 1 stands for the first, 2 for the
// second and 0 (the default) for neither.
template <typename Option>
Option FlagOption(int flags, int first, int second)
{
  if (flags & first)
    return Option(1);
  if (flags & second)
    return Option(2);
  return Option(0);
}

template <typename Option>
void SetFlagOption(int& flags, int first, int second, Option value)
{
  flags &= ~(first | second);
  if (int(value) == 1)
    flags |= first;
  else if (int(value) == 2)
    flags |= second;
}

QString FullPath(const QString& name) { return QFileInfo(name).absoluteFilePath(); }

// A statement prepared for one call and always finalized.
struct StatementHandle {
  sqlite3_stmt* stmt = nullptr;
  ~StatementHandle() { sqlite3_finalize(stmt); }
};

bool RenameOver(const QString& from, const QString& to)
{
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
  return !ec;
}

} // namespace

TSQLite3DB::TSQLite3DB() = default;

TSQLite3DB::~TSQLite3DB()
{
  {
    std::lock_guard guard(registryMutex_);
    for (int i = statements_.size() - 1; i >= 0; --i) {
      TSQLite3Statement* s = statements_[i];
      s->Close();
      s->DetachFromDatabase();
    }
    statements_.clear();
  }
  try {
    SetConnected(false);
  } catch (...) {
    // A close that fails on the way out has nobody left to tell.
  }
}

std::unique_ptr<TSQLite3DB> TSQLite3DB::CreateForFile(const QString& databaseName, const QString& password,
                                                      int busyTimeout)
{
  auto db = std::make_unique<TSQLite3DB>();
  db->databaseName_ = databaseName;
  db->password_ = password;
  db->busyTimeout_ = busyTimeout;
  return db;
}

void TSQLite3DB::SetDatabaseName(const QString& name)
{
  CheckInactive();
  databaseName_ = name;
}

void TSQLite3DB::SetPassword(const QString& password)
{
  const QString previous = password_;
  password_ = password;
  if (handle_) {
    try {
      ApplyKey(handle_);
    } catch (...) {
      password_ = previous;
      throw;
    }
  }
}

// The enumerations list their two flagged values in the order of the flags.
static_assert(int(TSQLite3AccessOption::aoReadOnly) == 1 && int(TSQLite3AccessOption::aoMemory) == 2);
static_assert(int(TSQLite3MutexOption::moNoMutex) == 1 && int(TSQLite3MutexOption::moFullMutex) == 2);
static_assert(int(TSQLite3CacheOption::coSharedCache) == 1 && int(TSQLite3CacheOption::coPrivateCache) == 2);

TSQLite3AccessOption TSQLite3DB::Access() const { return FlagOption<TSQLite3AccessOption>(flags_, kReadOnly, kMemory); }
void TSQLite3DB::SetAccess(TSQLite3AccessOption value) { SetFlagOption(flags_, kReadOnly, kMemory, value); }

TSQLite3MutexOption TSQLite3DB::Mutex() const { return FlagOption<TSQLite3MutexOption>(flags_, kNoMutex, kFullMutex); }
void TSQLite3DB::SetMutex(TSQLite3MutexOption value) { SetFlagOption(flags_, kNoMutex, kFullMutex, value); }

TSQLite3CacheOption TSQLite3DB::Cache() const { return FlagOption<TSQLite3CacheOption>(flags_, kShared, kPrivate); }
void TSQLite3DB::SetCache(TSQLite3CacheOption value) { SetFlagOption(flags_, kShared, kPrivate, value); }

void TSQLite3DB::SetBusyTimeout(int ms)
{
  if (ms == busyTimeout_)
    return;
  CheckActive();
  Check(sqlite3_busy_timeout(handle_, ms));
  busyTimeout_ = ms;
}

void TSQLite3DB::WarmUpCipher()
{
  // A database of the memory file system goes through the cipher like a file:
  // one connection writes an enciphered page, a second reads it back, so the
  // library sets up its cipher, its message check and its key derivation.
  // Nothing here is kept, and the raw key of its own runs no slow derivation.
  static const char name[] = "file:/veltrano-cipher-warm-up?vfs=memdb";
  static const char key[] = "x'0000000000000000000000000000000000000000000000000000000000000000'";
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
  sqlite3* writer = nullptr;
  sqlite3* reader = nullptr;
  if (sqlite3_open_v2(name, &writer, flags, nullptr) == SQLITE_OK &&
      sqlite3_key(writer, key, int(sizeof key - 1)) == SQLITE_OK &&
      sqlite3_exec(writer, "create table w(a);", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_open_v2(name, &reader, flags, nullptr) == SQLITE_OK &&
      sqlite3_key(reader, key, int(sizeof key - 1)) == SQLITE_OK)
    sqlite3_exec(reader, "select count(*) from w;", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  sqlite3_close(writer);
}

void TSQLite3DB::SetConnected(bool value)
{
  if (value == Connected())
    return;
  if (value) {
    DoBeforeConnect();
    DoConnect();
    DoInitDatabase();
    DoAfterConnect();
  } else {
    DoBeforeDisconnect();
    DoDisconnect();
    DoAfterDisconnect();
  }
}

void TSQLite3DB::CheckActive() const
{
  if (!handle_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on a closed database"));
}

void TSQLite3DB::CheckInactive() const
{
  if (handle_)
    throw ESQLite3(QStringLiteral("Cannot perform this operation on an open database"));
}

void TSQLite3DB::CheckDatabaseName() const
{
  if (databaseName_.isEmpty())
    return;
  for (QChar c : databaseName_)
    if (c.unicode() > ' ')
      return;
  throw ESQLite3(QStringLiteral("Invalid DatabaseName"));
}

QString TSQLite3DB::KeyText() const
{
  // 64 hexadecimal digits are a raw key: SQLCipher then skips the key derivation.
  static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  if (hex64.match(password_).hasMatch())
    return QStringLiteral("x'") + password_ + QLatin1Char('\'');
  return password_;
}

void TSQLite3DB::ApplyKey(sqlite3* handle)
{
  const QByteArray key = KeyText().toUtf8();
  int rc = sqlite3_key(handle, key.constData(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK)
    throw ESQLite3(rc, QString::fromUtf8(sqlite3_errmsg(handle)));
}

int TSQLite3DB::OpenHandle(int flags)
{
  const QByteArray name = databaseName_.toUtf8();
  const QByteArray vfs = vfs_.toUtf8();
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(name.constData(), &h, flags, vfs_.isEmpty() ? nullptr : vfs.constData());
  if (rc != SQLITE_OK) {
    QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
    sqlite3_close(h);
    if ((rc & 0xFF) == SQLITE_CANTOPEN)
      throw EFOpenError(FullPath(databaseName_));
    if (msg.isEmpty())
      throw ESQLite3(rc);
    throw ESQLite3(rc, msg);
  }
  handle_ = h;
  return rc;
}

void TSQLite3DB::CloseHandle()
{
  FinalizeDataVersion();
  if (handle_) {
    sqlite3* h = handle_;
    handle_ = nullptr;
    sqlite3_close_v2(h);
  }
}

namespace {

// A letter or underscore, then letters, digits and underscores, all ASCII.
bool IsPlainIdentifier(const QString& name)
{
  if (name.isEmpty() || name.front().isDigit())
    return false;
  for (QChar c : name)
    if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
      return false;
  return true;
}

} // namespace

void TSQLite3DB::ExportTo(const QString& target, const QString& schemaName)
{
  // Refused before anything is attached, so no odd name ever reaches SQLite,
  // not even as a bound value.
  if (!IsPlainIdentifier(schemaName))
    throw ESQLite3(QStringLiteral("Invalid schema name for an export: \"%1\"").arg(schemaName));
  // The target file, the key and the name are bound, so none of them ever
  // stands in SQL text.
  ExecSQL(QStringLiteral("ATTACH DATABASE ? AS ? KEY ?;"), {target, schemaName, KeyText()});
  try {
    GetTableString(QStringLiteral("SELECT sqlcipher_export(?);"), {schemaName});
  } catch (...) {
    try {
      ExecSQL(QStringLiteral("DETACH DATABASE ?;"), {schemaName});
    } catch (...) {
    }
    throw;
  }
  ExecSQL(QStringLiteral("DETACH DATABASE ?;"), {schemaName});
}

// Copies the plain file into an enciphered file beside it and puts that in its
// place, then connects with the key. A file that is no plain database is left
// as it is.
void TSQLite3DB::EncipherPlainFile()
{
  CheckInactive();
  CheckDatabaseName();
  if (password_.isEmpty())
    throw ESQLite3(QStringLiteral("Cannot encipher a database without a key"));
  // The copy is attached as a new file, so the connection may create files;
  // the plain file itself must be there.
  if (!uriFileName_ && !QFileInfo(databaseName_).isFile())
    throw EFOpenError(FullPath(databaseName_));
  int flags = (flags_ & ~SQLITE_OPEN_READONLY) | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (uriFileName_)
    flags |= SQLITE_OPEN_URI;
  OpenHandle(flags);
  const QString temp = databaseName_ + QStringLiteral(".enc-tmp");
  try {
    Check(ExecFirstStatement(handle_, QStringLiteral("SELECT count(*) FROM sqlite_master;")));
    QFile::remove(temp);
    ExportTo(temp, QStringLiteral("veltrano_enc"));
  } catch (...) {
    CloseHandle();
    QFile::remove(temp);
    throw;
  }
  CloseHandle();
  if (!RenameOver(temp, databaseName_)) {
    QFile::remove(temp);
    throw EFCreateError(FullPath(databaseName_));
  }
  Open();
}

bool TSQLite3DB::ReadOnly() const { return handle_ && sqlite3_db_readonly(handle_, "main") == 1; }

void TSQLite3DB::DoConnect()
{
  if (handle_)
    return;
  CheckDatabaseName();
  int flags = flags_;
  if (!(flags & SQLITE_OPEN_READONLY))
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (uriFileName_)
    flags |= SQLITE_OPEN_URI;
  OpenHandle(flags);
  try {
    if (busyTimeout_ != 0)
      Check(sqlite3_busy_timeout(handle_, busyTimeout_));
    if (!password_.isEmpty()) {
      // A file that does not open with the key is refused, a plain one too:
      // a plain file put in an enciphered one's place would otherwise be taken
      // in, past the cipher's tamper check. Enciphering one is EncipherPlainFile.
      ApplyKey(handle_);
      Check(ExecFirstStatement(handle_, QStringLiteral("PRAGMA SYNCHRONOUS=NORMAL;")));
    }
    Check(ExecFirstStatement(handle_, QStringLiteral("PRAGMA temp_store = MEMORY;")));
    // Every page read from an enciphered file is deciphered and checked; a
    // cache that holds a school's whole main file (16 MiB at most, taken as
    // pages are read) reads each page once instead of once per query.
    Check(ExecFirstStatement(handle_, QStringLiteral("PRAGMA cache_size = -16384;")));
    Check(sqlite3_create_collation(handle_, "chinese_asc", SQLITE_UTF8, reinterpret_cast<void*>(0x804),
                                   CompareChineseAsc));
    Check(sqlite3_create_collation(handle_, "chinese_desc", SQLITE_UTF8, reinterpret_cast<void*>(0x804),
                                   CompareChineseDesc));
    // A table made with it is read and written through it, its triggers'
    // writes included: every connection needs it, as it needs the collations.
    RegisterPairTokenizer(handle_);
    // The triggers of a batched index ask it on every row they touch; it has
    // no effect of its own, so a schema that is not trusted may call it too.
    Check(sqlite3_create_function_v2(
        handle_, IndexUpkeepFunction, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, this,
        [](sqlite3_context* context, int, sqlite3_value**) {
          auto* db = static_cast<TSQLite3DB*>(sqlite3_user_data(context));
          db->batchNoted_ = db->batchNoted_ || db->batching_;
          sqlite3_result_int(context, db->batching_ ? 1 : 0);
        },
        nullptr, nullptr, nullptr));
  } catch (...) {
    CloseHandle();
    throw;
  }
  nesting_ = 0;
  doomed_ = false;
  batching_ = batchNoted_ = false;
}

void TSQLite3DB::CloseAllStatements()
{
  std::lock_guard guard(registryMutex_);
  for (int i = statements_.size() - 1; i >= 0; --i)
    statements_[i]->Close();
}

void TSQLite3DB::DoDisconnect()
{
  if (!handle_)
    return;
  CloseAllStatements();
  FinalizeDataVersion();
  sqlite3* h = handle_;
  handle_ = nullptr;
  int rc = sqlite3_close(h);
  if (rc != SQLITE_OK) {
    // Something still holds the handle; let SQLite free it once that is done.
    sqlite3_close_v2(h);
    throw ESQLite3(rc);
  }
}

void TSQLite3DB::ExecSQL(const QString& sql, const QVariantList& values)
{
  CheckActive();
  const QByteArray utf8 = sql.toUtf8();
  StatementHandle s;
  int rc = sqlite3_prepare_v2(handle_, utf8.constData(), -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK)
    throw ESQLite3(rc, QString::fromUtf8(sqlite3_errmsg(handle_)));
  if (!s.stmt)
    RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
  rc = BindValues(s.stmt, values);
  if (rc != SQLITE_OK)
    throw ESQLite3(rc, QString::fromUtf8(sqlite3_errmsg(handle_)));
  rc = sqlite3_step(s.stmt);
  const int low = rc & 0xFF;
  if (low != SQLITE_OK && low != SQLITE_ROW && low != SQLITE_DONE)
    throw ESQLite3(rc, QString::fromUtf8(sqlite3_errmsg(handle_)));
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::GetTable(const QString& sql, const QVariantList& values)
{
  return std::make_unique<TSQLiteTable>(*this, sql, values);
}

qint64 TSQLite3DB::GetTableValue(const QString& sql, const QVariantList& values)
{
  auto t = GetTable(sql, values);
  return t->RowCount() > 0 ? t->FieldAsInteger(0) : 0;
}

double TSQLite3DB::GetTableDouble(const QString& sql, const QVariantList& values)
{
  auto t = GetTable(sql, values);
  return t->RowCount() > 0 ? t->FieldAsDouble(0) : 0.0;
}

QString TSQLite3DB::GetTableString(const QString& sql, const QVariantList& values)
{
  auto t = GetTable(sql, values);
  return t->RowCount() > 0 ? t->FieldAsString(0) : QString();
}

int TSQLite3DB::Changes() const { return handle_ ? sqlite3_changes(handle_) : 0; }

qint64 TSQLite3DB::TotalChanges() const { return handle_ ? qint64(sqlite3_total_changes64(handle_)) : -1; }

qint64 TSQLite3DB::DataVersion() const
{
  std::lock_guard guard(dataVersionLock_);
  if (!handle_)
    return -1;
  if (!dataVersion_ && sqlite3_prepare_v3(handle_, "PRAGMA data_version;", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion_,
                                          nullptr) != SQLITE_OK) {
    sqlite3_finalize(dataVersion_);
    dataVersion_ = nullptr;
    return -1;
  }
  const bool row = sqlite3_step(dataVersion_) == SQLITE_ROW;
  const qint64 version = row ? qint64(sqlite3_column_int64(dataVersion_, 0)) : -1;
  sqlite3_reset(dataVersion_);
  return version;
}

void TSQLite3DB::FinalizeDataVersion()
{
  std::lock_guard guard(dataVersionLock_);
  sqlite3_finalize(dataVersion_);
  dataVersion_ = nullptr;
}

qint64 TSQLite3DB::LastInsertRowID() const { return handle_ ? qint64(sqlite3_last_insert_rowid(handle_)) : 0; }

bool TSQLite3DB::AutoCommit() const { return !handle_ || sqlite3_get_autocommit(handle_) != 0; }

void TSQLite3DB::Vacuum()
{
  CheckActive();
  Check(ExecFirstStatement(handle_, QStringLiteral("VACUUM;")));
}

void TSQLite3DB::SetWalMode(bool enable)
{
  CheckActive();
  Check(ExecFirstStatement(handle_, enable ? QStringLiteral("PRAGMA journal_mode=WAL;")
                                           : QStringLiteral("PRAGMA journal_mode=DELETE;")));
}

QString TSQLite3DB::GetJournalMode()
{
  CheckActive();
  QByteArray text;
  Check(GetPragmaText(handle_, QStringLiteral("journal_mode"), QString(), text));
  return QString::fromUtf8(text);
}

int TSQLite3DB::BackupTo(const QString& fileName, const TBackupProgress& progress, int, int)
{
  CheckActive();
  // The copy is written beside its target and renamed over it only when complete,
  // so a failed backup never leaves a truncated file behind under the chosen name.
  const QString temp = fileName + QStringLiteral(".part");
  QFile::remove(temp);
  const qint64 pages = GetTableValue(QStringLiteral("PRAGMA page_count;"));
  try {
    ExportTo(temp, QStringLiteral("veltrano_backup"));
  } catch (...) {
    // A failed backup leaves nothing of its own, the copy's journal included.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    throw;
  }
  if (!RenameOver(temp, fileName)) {
    QFile::remove(temp);
    throw EFCreateError(FullPath(fileName));
  }
  if (progress)
    progress(0, pages);
  return 0;
}

void TSQLite3DB::BeginTransaction(int mode)
{
  if (nesting_ == 0) {
    static const char* words[] = {"DEFERRED", "IMMEDIATE", "EXCLUSIVE"};
    const char* word = words[(mode >= 0 && mode <= 2) ? mode : 0];
    Check(ExecFirstStatement(handle_, QStringLiteral("BEGIN %1 TRANSACTION;").arg(QLatin1String(word))));
    doomed_ = false;
  }
  ++nesting_;
}

void TSQLite3DB::Commit()
{
  if (nesting_ == 0)
    return;
  if (nesting_ > 1) {
    --nesting_;
    return;
  }
  if (doomed_) {
    int rc = ExecFirstStatement(handle_, QStringLiteral("ROLLBACK TRANSACTION;"));
    nesting_ = 0;
    doomed_ = false;
    batching_ = batchNoted_ = false;
    if (rc != SQLITE_OK && handle_ && sqlite3_get_autocommit(handle_) == 0)
      Check(rc);
    throw ESQLite3(QStringLiteral("Transaction rolled back: an inner operation failed"));
  }
  // The batch is over before its end statements run: they write the index
  // itself, and a failure leaves the transaction to the caller's rollback.
  // Only a batch whose triggers noted rows has any to bring in step: a file
  // whose triggers predate the batch keeps its index row by row itself.
  batching_ = false;
  if (std::exchange(batchNoted_, false))
    for (const QString& sql : batchEnd_)
      Check(ExecFirstStatement(handle_, sql));
  Check(ExecFirstStatement(handle_, QStringLiteral("COMMIT TRANSACTION;")));
  nesting_ = 0;
}

void TSQLite3DB::BatchIndexUpkeep()
{
  if (nesting_ > 0 && !batchEnd_.isEmpty() && !batching_) {
    batching_ = true;
    batchNoted_ = false;
  }
}

void TSQLite3DB::Rollback()
{
  if (nesting_ == 0)
    return;
  if (nesting_ > 1) {
    doomed_ = true;
    --nesting_;
    return;
  }
  batching_ = batchNoted_ = false;
  int rc = ExecFirstStatement(handle_, QStringLiteral("ROLLBACK TRANSACTION;"));
  // A statement error may already have ended the transaction inside SQLite.
  if (rc != SQLITE_OK && handle_ && sqlite3_get_autocommit(handle_) == 0)
    Check(rc);
  nesting_ = 0;
  doomed_ = false;
}

void TSQLite3DB::SetLockName(const QString& name)
{
  if (name == lockName_)
    return;
  lockName_ = name;
  if (name.isEmpty())
    lock_.reset();
  else if (!lock_)
    lock_ = std::make_unique<std::recursive_mutex>();
}

void TSQLite3DB::Lock()
{
  if (lock_)
    lock_->lock();
}

void TSQLite3DB::Unlock()
{
  if (lock_)
    lock_->unlock();
}

void TSQLite3DB::Check(int code) const
{
  if (code == 0)
    return;
  if (!handle_)
    throw ESQLite3(code);
  throw ESQLite3(code, QString::fromUtf8(sqlite3_errmsg(handle_)));
}

void TSQLite3DB::RaiseError(const QString& msg, const QString& sql) const
{
  QString sqliteMsg = QStringLiteral("No message");
  if (handle_ && sqlite3_errcode(handle_) != 0)
    sqliteMsg = QString::fromUtf8(sqlite3_errmsg(handle_));
  throw ESQLite3(msg + QStringLiteral(" \"%1\" : %2").arg(sql, sqliteMsg));
}

void TSQLite3DB::RegisterStatement(TSQLite3Statement* statement)
{
  if (!statement)
    return;
  std::lock_guard guard(registryMutex_);
  if (!statements_.contains(statement))
    statements_.append(statement);
}

void TSQLite3DB::UnregisterStatement(TSQLite3Statement* statement)
{
  if (!statement)
    return;
  std::lock_guard guard(registryMutex_);
  statements_.removeAll(statement);
}

void TSQLite3DB::CreateDatabase()
{
  CheckInactive();
  if (!uriFileName_) {
    CheckDatabaseName();
    if (!IsMemoryName(databaseName_) && QFile::exists(databaseName_) && !QFile::remove(databaseName_))
      throw EFCreateError(FullPath(databaseName_));
  }
  DoBeforeConnect();
  DoBeforeCreateDatabase();
  int flags = flags_ | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (uriFileName_)
    flags |= SQLITE_OPEN_URI;
  OpenHandle(flags);
  if (!password_.isEmpty()) {
    try {
      ApplyKey(handle_);
    } catch (...) {
      CloseHandle();
      throw;
    }
  }
  DoInitDatabase();
  DoAfterCreateDatabase();
  DoAfterConnect();
}
