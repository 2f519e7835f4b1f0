#include "TSqliteDataBase.h"

#include "DialogService.h"
#include "Global.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TLogFile.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

TSqliteDataBase::TSqliteDataBase(const QString& fileName, const QString& key, const QString& lockName, int busyTimeout)
    : fileName_(fileName)
{
  connection_ = TSQLite3DB::CreateForFile(fileName, key, busyTimeout);
  connection_->Open();
  if (!lockName.isEmpty())
    connection_->SetLockName(lockName);
  AfterOpen();
}

TSqliteDataBase::~TSqliteDataBase()
{
  connection_->SetLockName(QString());
  try {
    connection_->Close();
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
  }
}

void TSqliteDataBase::Log(const QString& text) const
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

void TSqliteDataBase::Failed(const std::exception& e)
{
  Log(ExceptionMessage(e));
  try {
    connection_->Rollback();
  } catch (const std::exception& r) {
    Log(ExceptionMessage(r));
  }
}

// Runs one operation under the connection's lock; a failure is logged and answered
// with the neutral value, so callers check results instead of catching.
template <typename Result, typename Work>
Result TSqliteDataBase::Guarded(Result fallback, Work&& work)
{
  TSQLite3LockGuard guard(*connection_);
  try {
    return work();
  } catch (const std::exception& e) {
    Failed(e);
    return fallback;
  }
}

bool TSqliteDataBase::ExecSQL(const QString& sql, bool Locked, const QVariantList& values)
{
  return Guarded(false, [&] {
    connection_->BeginTransaction(TSQLite3DB::tmDeferred);
    connection_->ExecSQL(sql, values);
    connection_->Commit();
    return true;
  });
}

bool TSqliteDataBase::RunTransaction(const std::function<bool()>& Work)
{
  return Guarded(false, [&] {
    connection_->BeginTransaction(TSQLite3DB::tmImmediate);
    if (!Work()) {
      connection_->Rollback();
      return false;
    }
    // A statement of Work that failed has doomed the transaction: the commit
    // then rolls back and raises.
    connection_->Commit();
    return true;
  });
}

bool TSqliteDataBase::ExecSQLList(const QStringList& lines, bool LockAll)
{
  return Guarded(false, [&] {
    connection_->BeginTransaction(TSQLite3DB::tmDeferred);
    for (const QString& line : lines) {
      // Blanks and control characters at both ends, so a line holding only an
      // end-of-file mark or other control bytes is skipped like a blank one.
      const QString text = TrimBlanks(line);
      if (!text.isEmpty())
        connection_->ExecSQL(text);
    }
    connection_->Commit();
    return true;
  });
}

std::unique_ptr<TSQLiteTable> TSqliteDataBase::GetTable(const QString& sql, bool Locked, const QVariantList& values)
{
  return Guarded<std::unique_ptr<TSQLiteTable>>(nullptr, [&] { return connection_->GetTable(sql, values); });
}

std::unique_ptr<TSQLiteTable> TSqliteDataBase::GetRow(const QString& sql, bool Locked, const QVariantList& values)
{
  auto table = GetTable(sql, Locked, values);
  if (!table || !table->MoveFirst())
    return nullptr;
  return table;
}

QString TSqliteDataBase::GetString(const QString& sql, bool Locked, const QVariantList& values)
{
  return Guarded<QString>(QString(), [&] { return connection_->GetTableString(sql, values); });
}

qint64 TSqliteDataBase::GetInt64(const QString& sql, bool Locked, const QVariantList& values)
{
  return Guarded<qint64>(0, [&] { return connection_->GetTableValue(sql, values); });
}

double TSqliteDataBase::GetDouble(const QString& sql, bool Locked, const QVariantList& values)
{
  return Guarded<double>(0.0, [&] { return connection_->GetTableDouble(sql, values); });
}

bool TSqliteDataBase::ClearData()
{
  // Plain tables only: a full-text index's own tables are emptied through
  // the index (its triggers follow the rows), never by hand, which would
  // leave the index unreadable.
  auto names = GetTable(QStringLiteral("select name from pragma_table_list where schema='main' and type='table' "
                                       "and name<>'sqlite_schema';"));
  if (!names || names->RowCount() == 0)
    return false;
  QStringList lines;
  bool counters = false;
  for (names->MoveFirst(); !names->Eof(); names->Next()) {
    const QString name = names->FieldAsString(0);
    counters = counters || name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0;
    lines << QStringLiteral("Delete From ") + QuoteIdentifier(name) + QLatin1Char(';');
  }
  // The AUTOINCREMENT counters are reset; a database without any has no
  // counter table, and naming it would fail the whole clear.
  if (counters)
    lines << QStringLiteral("Delete From sqlite_sequence;");
  return ExecSQLList(lines, false);
}

bool TSqliteDataBase::ExecSchemaAndData(const QStringList& schema, const QStringList& data)
{
  const bool created = ExecSQLList(schema);
  const bool written = ExecSQLList(data);
  return created && written;
}

// Runs work under the lock on a connection opened afresh, with the WAL journal
// switched off for its length, so that a vacuum or a copy sees the whole
// database in its main file; a failure is logged and answered with false. A
// failed vacuum or copy still switches WAL back on, so the database keeps its
// journal mode either way.
template <typename Work>
bool TSqliteDataBase::WithoutWal(Work&& work)
{
  TSQLite3LockGuard guard(*connection_);
  bool walOff = false;
  try {
    connection_->Close();
    connection_->Open();
    if (connection_->GetJournalMode() == QLatin1String("wal")) {
      connection_->SetWalMode(false);
      walOff = true;
    }
    work();
    if (walOff) {
      walOff = false;
      connection_->SetWalMode(true);
    }
    return true;
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
    if (walOff) {
      try {
        connection_->SetWalMode(true);
      } catch (const std::exception& w) {
        Log(ExceptionMessage(w));
      }
    }
    return false;
  }
}

bool TSqliteDataBase::Compact()
{
  return WithoutWal([&] { connection_->Vacuum(); });
}

bool TSqliteDataBase::Backup(const QString& fileName)
{
  ShowProgress(0, QString());
  const bool ok = WithoutWal([&] { connection_->BackupTo(fileName, {}, 50, 50); });
  HideProgress(QString());
  return ok;
}

bool TSqliteDataBase::CheckDatabaseFile(const QString& fileName, const QString& expectedName, const QString& shownName)
{
  const QString shown = shownName.isEmpty() ? fileName : shownName;
  // Read-only: a check must never create, convert or rewrite the file it looks
  // at.
  auto db = TSQLite3DB::CreateForFile(fileName, DataModule::DBKey, 1000);
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  QString name;
  std::optional<QString> failure;
  try {
    db->Open();
    name = db->GetTableString(QStringLiteral("Select Name From DBVersion Order By UpdateDate Desc Limit 1"));
    // The version row sits on the first pages, so a copy damaged further on
    // still reads it; only a look at every page tells a sound file.
    if (name == expectedName) {
      const QString check = db->GetTableString(QStringLiteral("PRAGMA quick_check;"));
      if (check != QLatin1String("ok")) {
        failure = check;
        Log(check);
      }
    }
  } catch (const std::exception& e) {
    failure = ExceptionMessage(e);
    Log(*failure);
  }
  try {
    db->Close();
  } catch (...) {
  }
  if (failure) {
    MsgDialog(QStringLiteral("数据库文件 \"%1\" 非法：\r\n%2").arg(shown, *failure), TMsgDlgType::mtError,
              TMsgDlgButtons::mbOK);
    return false;
  }
  if (name == expectedName)
    return true;
  MsgDialog(QStringLiteral("数据库文件 \"%1\" 非法。").arg(shown), TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  return false;
}

bool TSqliteDataBase::OpensWithoutKey(const QString& fileName)
{
  auto db = TSQLite3DB::CreateForFile(fileName, QString(), 1000);
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  try {
    db->Open();
    db->GetTableValue(QStringLiteral("select count(*) from sqlite_master;"));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Why a file fails SQLite's quick check, or empty when it passes: the check
// answers one row "ok", or one row per problem it found.
QString QuickCheckFailure(TSQLite3DB& connection)
{
  auto check = connection.GetTable(QStringLiteral("PRAGMA quick_check;"));
  const QString first = check->RowCount() > 0 ? check->FieldAsString(0) : QString();
  if (check->RowCount() != 1 || first != QLatin1String("ok"))
    return QStringLiteral("quick_check: ") + first;
  return QString();
}

} // namespace

QString TSqliteDataBase::QuickCheck(const QString& fileName, const QString& key)
{
  auto db = TSQLite3DB::CreateForFile(fileName, key, 1000);
  db->SetAccess(TSQLite3AccessOption::aoReadOnly);
  try {
    db->Open();
    return QuickCheckFailure(*db);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
}

bool TSqliteDataBase::HasJournal(const QString& fileName)
{
  for (const char* side : {"-journal", "-wal"}) {
    const QFileInfo beside(fileName + QLatin1String(side));
    if (beside.exists() && beside.size() > 0)
      return true;
  }
  return false;
}

QString TSqliteDataBase::Recover(const QString& fileName, const QString& key)
{
  QString failure;
  {
    auto db = TSQLite3DB::CreateForFile(fileName, key, 1000);
    try {
      db->Open();
      // The first read takes the shared lock, which plays a hot journal back.
      db->GetTableValue(QStringLiteral("select count(*) from sqlite_master;"));
      // A log's committed changes go into the file; the last close removes it.
      if (db->GetJournalMode() == QLatin1String("wal"))
        db->GetTable(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
      db->Close();
    } catch (const std::exception& e) {
      failure = ExceptionMessage(e);
    }
  }
  // A journal that the read-write reading left is no hot one (a write cut
  // off before the journal's header was written): SQLite ignores it, and so
  // may the checks once it is gone.
  const QString journal = fileName + QStringLiteral("-journal");
  if (failure.isEmpty() && QFileInfo::exists(journal) && !QFile::remove(journal))
    failure = QStringLiteral("the journal \"%1\" cannot be removed").arg(journal);
  return failure;
}

bool TSqliteDataBase::VerifyVersion(const QString& expectedName, QString* reason)
{
  QString why;
  try {
    if (connection_->GetTableValue(QStringLiteral("select count(*) from DBVersion where Name=?;"), {expectedName}) < 1)
      why = QStringLiteral("no version row named %1").arg(expectedName);
  } catch (const std::exception& e) {
    why = ExceptionMessage(e);
  }
  if (!why.isEmpty())
    Log(QStringLiteral("%1: %2").arg(fileName_, why));
  if (reason)
    *reason = why;
  return why.isEmpty();
}

bool TSqliteDataBase::Writable()
{
  TSQLite3LockGuard guard(*connection_);
  if (connection_->ReadOnly()) {
    Log(QStringLiteral("%1: opened read-only").arg(fileName_));
    return false;
  }
  try {
    connection_->BeginTransaction(TSQLite3DB::tmImmediate);
    const qint64 version = connection_->GetTableValue(QStringLiteral("PRAGMA user_version;"));
    // Dirtying the header page makes SQLite open its journal, which a read-only
    // folder refuses even where the file itself could be written.
    connection_->ExecSQL(QStringLiteral("PRAGMA user_version=%1;").arg(version));
    connection_->Rollback();
    return true;
  } catch (const std::exception& e) {
    Failed(e);
    return false;
  }
}

TProgressDialog* TSqliteDataBase::Progress() const
{
  TDialogService* d = Dialogs();
  return d ? &d->Progress() : nullptr;
}

void TSqliteDataBase::ShowProgress(int max, const QString& text)
{
  TProgressDialog* p = Progress();
  if (!p)
    return;
  p->SetMin(0);
  p->SetMax(max);
  p->SetPosition(0);
  if (!text.isEmpty())
    p->SetText(text);
  if (max > 0) {
    p->ProcessMessages();
    p->Show();
  }
}

void TSqliteDataBase::HideProgress(const QString& text)
{
  TProgressDialog* p = Progress();
  if (!p)
    return;
  if (!text.isEmpty())
    p->SetText(text);
  p->Hide();
  p->SetPosition(0);
  p->SetText(QString());
}
