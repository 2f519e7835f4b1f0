#include "TDatabaseMaintenance.h"

#include "Clock.h"
#include "DataModule.h"
#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "ESQLite3.h"
#include "TDBVeltrano.h"
#include "TLogFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString FileFilter = QStringLiteral("备份文件 (*.bak)|*.bak");
const QString MainDBName = QStringLiteral("Veltrano");
const QString UnknownFault = QStringLiteral("未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：\r\n");

void ProcessMessages() { QCoreApplication::processEvents(); }

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

QString DatabaseFolder() { return DataModule::AppPath + QStringLiteral("Database/"); }

// The dialogs a file command asks through; none while there is no main
// database to work on.
TDialogService* FileCommandDialogs()
{
  ProcessMessages();
  return DataModule::MainDB ? Dialogs() : nullptr;
}

// The main window disabled with the hourglass pointer while a command works,
// and usable again on every way out.
class TBusyFrame {
public:
  explicit TBusyFrame(QWidget& window) : window_(window)
  {
    window_.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TBusyFrame()
  {
    QApplication::restoreOverrideCursor();
    window_.setEnabled(true);
  }
  TBusyFrame(const TBusyFrame&) = delete;
  TBusyFrame& operator=(const TBusyFrame&) = delete;

private:
  QWidget& window_;
};

// The main database's connection closed for a file swap. WAL is switched off
// first, so that the file alone holds every committed change; it is switched
// on again only over an open connection. The connection is open again when
// this ends, whatever happened in between.
class TClosedConnection {
public:
  explicit TClosedConnection(TSQLite3DB& connection) : connection_(connection) {}
  ~TClosedConnection() { Reopen(nullptr); }
  TClosedConnection(const TClosedConnection&) = delete;
  TClosedConnection& operator=(const TClosedConnection&) = delete;

  bool Close(QString& error)
  {
    try {
      if (connection_.GetJournalMode() == QLatin1String("wal")) {
        connection_.SetWalMode(false);
        walOff_ = true;
      }
      connection_.Close();
      return true;
    } catch (const std::exception& e) {
      error = ExceptionMessage(e);
      Log(error);
      return false;
    }
  }

  // Opens the connection on the file that now bears its name. A journal mode
  // that cannot be switched back is logged; the file is in use either way.
  bool Reopen(QString* error)
  {
    try {
      connection_.Open();
    } catch (const std::exception& e) {
      Log(ExceptionMessage(e));
      if (error)
        *error = ExceptionMessage(e);
      return false;
    }
    if (walOff_) {
      walOff_ = false;
      try {
        connection_.SetWalMode(true);
      } catch (const std::exception& e) {
        Log(ExceptionMessage(e));
      }
    }
    return true;
  }

  // For a file that has just been put under the connection's name and must
  // not stay in use after all.
  void CloseAgain()
  {
    try {
      connection_.Close();
    } catch (const std::exception& e) {
      Log(ExceptionMessage(e));
    }
  }

private:
  TSQLite3DB& connection_;
  bool walOff_ = false;
};

// A fresh name in the database folder for a copy in the making; the file is
// removed at the end unless it was given its final name.
class TTempFile {
public:
  explicit TTempFile(const QString& pattern)
  {
    QTemporaryFile file(DatabaseFolder() + pattern);
    file.setAutoRemove(false);
    if (file.open())
      name_ = file.fileName();
  }
  ~TTempFile()
  {
    if (!name_.isEmpty())
      QFile::remove(name_);
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  // Empty when no file could be made in the folder.
  QString Name() const { return name_; }

private:
  QString name_;
};

// File steps done so far, undone newest first unless the whole swap went
// through.
class TRenameChain {
public:
  explicit TRenameChain(TMaintenanceFiles& files) : files_(files) {}
  ~TRenameChain()
  {
    while (!undo_.empty()) {
      undo_.back()();
      undo_.pop_back();
    }
  }
  TRenameChain(const TRenameChain&) = delete;
  TRenameChain& operator=(const TRenameChain&) = delete;

  bool Rename(const QString& from, const QString& to)
  {
    if (!files_.Rename(from, to))
      return false;
    undo_.push_back([this, from, to] {
      if (!files_.Rename(to, from))
        Log(QStringLiteral("无法将文件 \"%1\" 改回 \"%2\"").arg(to, from));
    });
    return true;
  }
  // The file stays at from and is kept under to as well.
  bool Keep(const QString& from, const QString& to)
  {
    if (!files_.Keep(from, to))
      return false;
    undo_.push_back([to] { QFile::remove(to); });
    return true;
  }
  // from takes the place of to, whose file is kept under keptAs: undone by
  // putting that one back.
  bool Replace(const QString& from, const QString& to, const QString& keptAs)
  {
    if (!files_.Replace(from, to))
      return false;
    undo_.push_back([this, to, keptAs] {
      if (!files_.Replace(keptAs, to))
        Log(QStringLiteral("无法将文件 \"%1\" 改回 \"%2\"").arg(keptAs, to));
    });
    return true;
  }
  void Done() { undo_.clear(); }

private:
  TMaintenanceFiles& files_;
  std::vector<std::function<void()>> undo_;
};

// The folder's entries themselves are on disk: a rename that a power cut
// could undo is not done yet.
void SyncFolder(const QString& folder)
{
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Copies source into the fresh file; throws EInOutError.
void CopyInto(TMaintenanceFiles& files, const QString& source, const TTempFile& copy)
{
  if (copy.Name().isEmpty())
    throw EInOutError(QStringLiteral("无法创建文件 \"%1\"").arg(DatabaseFolder()).toStdString());
  files.Copy(source, copy.Name());
}

QString RenameError(const QString& from, const QString& to)
{
  return QStringLiteral("无法将文件 \"%1\" 重命名为 \"%2\"").arg(from, to);
}

// The safety copy steps aside under a dated name for a newer one.
bool MoveSafetyCopyAside(TRenameChain& chain, QString& error)
{
  const QString safety = TDatabaseMaintenance::SafetyCopyName();
  if (!QFileInfo::exists(safety))
    return true;
  const QString dated = TDatabaseMaintenance::DatedSafetyCopyName();
  if (chain.Rename(safety, dated))
    return true;
  error = RenameError(safety, dated);
  return false;
}

} // namespace

void TMaintenanceFiles::Copy(const QString& source, const QString& dest)
{
  TDatabaseMaintenance::CopyFileWithProgress(source, dest);
  // The copy takes the place of a database file next, so it must be on disk
  // before any name changes.
  const int fd = ::open(QFile::encodeName(dest).constData(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0)
    ::close(fd);
  if (!synced)
    throw EInOutError(QStringLiteral("无法写入文件 \"%1\"").arg(dest).toStdString());
}

bool TMaintenanceFiles::Rename(const QString& from, const QString& to)
{
  // Never over an existing file: each step of a swap frees the name it fills.
  if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
    return false;
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool TMaintenanceFiles::Keep(const QString& from, const QString& to)
{
  if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
    return false;
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  // A folder that takes no second name for a file gets a whole copy, made
  // under a name of its own and given the name to only when complete.
  TTempFile copy(QStringLiteral("Veltrano.bak.XXXXXX"));
  try {
    CopyInto(*this, from, copy);
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
    return false;
  }
  return Rename(copy.Name(), to);
}

bool TMaintenanceFiles::Replace(const QString& from, const QString& to)
{
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

TDatabaseMaintenance::TDatabaseMaintenance(TMaintenanceWindow& window)
    : window_(window), files_(std::make_unique<TMaintenanceFiles>())
{
}

TDatabaseMaintenance::~TDatabaseMaintenance() = default;

void TDatabaseMaintenance::SetFiles(std::unique_ptr<TMaintenanceFiles> files)
{
  files_ = files ? std::move(files) : std::make_unique<TMaintenanceFiles>();
}

void TDatabaseMaintenance::CopyFileWithProgress(const QString& Source, const QString& Dest)
{
  TDialogService* dialogs = Dialogs();
  TProgressDialog* progress = dialogs ? &dialogs->Progress() : nullptr;
  struct THide {
    TProgressDialog* p;
    ~THide()
    {
      if (p) {
        p->Hide();
        p->ProcessMessages();
      }
    }
  } hide{progress};
  if (progress) {
    progress->SetMin(1);
    progress->SetMax(ProgressSteps);
    progress->Show();
    progress->ProcessMessages();
  }

  // Read-only, so a backup on read-only media can be restored.
  QFile source(Source);
  if (!source.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("无法打开文件 \"%1\"").arg(Source).toStdString());
  // Creating Dest empties it first; when it is the source under another name
  // (another spelling of the path, a link) that would wipe the very file being
  // copied, so the copy is refused and the file stays as it was.
  struct stat sourceInfo {};
  struct stat destInfo {};
  if (::fstat(source.handle(), &sourceInfo) == 0 && ::stat(QFile::encodeName(Dest).constData(), &destInfo) == 0 &&
      sourceInfo.st_dev == destInfo.st_dev && sourceInfo.st_ino == destInfo.st_ino)
    throw EInOutError(QStringLiteral("无法创建文件 \"%1\"：它就是源文件 \"%2\"").arg(Dest, Source).toStdString());
  QFile dest(Dest);
  if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw EInOutError(QStringLiteral("无法创建文件 \"%1\"").arg(Dest).toStdString());
  // Blocks large enough that the copy runs at the disk's pace, small enough
  // that the window moves and paints several times a second on a slow disk.
  const std::unique_ptr<char[]> buffer(new char[CopyBlockSize]);
  for (;;) {
    const qint64 read = source.read(buffer.get(), CopyBlockSize);
    if (read < 0)
      throw EInOutError(QStringLiteral("无法读取文件 \"%1\"").arg(Source).toStdString());
    if (read == 0)
      break;
    // A short write is a failure, never a finished copy.
    if (dest.write(buffer.get(), read) != read)
      throw EInOutError(QStringLiteral("无法写入文件 \"%1\"").arg(Dest).toStdString());
    if (progress) {
      const int position = progress->Position();
      progress->SetPosition(position >= progress->Max() ? progress->Min() : position + 1);
      progress->ProcessMessages();
    }
  }
  if (!dest.flush())
    throw EInOutError(QStringLiteral("无法写入文件 \"%1\"").arg(Dest).toStdString());
}

QString TDatabaseMaintenance::SafetyCopyName() { return DatabaseFolder() + QStringLiteral("Veltrano.bak"); }

QString TDatabaseMaintenance::DatedSafetyCopyName()
{
  const QString base =
      DatabaseFolder() + QStringLiteral("Veltrano_") + Clock::Now().toString(QStringLiteral("yyyyMMddHHmmss"));
  QString name = base + QStringLiteral(".bak");
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = base + QStringLiteral("_%1.bak").arg(n);
  return name;
}

bool TDatabaseMaintenance::IsLiveFile(const QString& name)
{
  const QString live = DataModule::MainDBFile;
  if (QDir::cleanPath(QFileInfo(name).absoluteFilePath()) == QDir::cleanPath(QFileInfo(live).absoluteFilePath()))
    return true;
  struct stat a {};
  struct stat b {};
  return ::stat(QFile::encodeName(name).constData(), &a) == 0 && ::stat(QFile::encodeName(live).constData(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void TDatabaseMaintenance::acZipDataExecute()
{
  TBusyFrame busy(window_.CommandWidget());
  if (!DataModule::MainDB)
    return;
  ProcessMessages();
  if (DataModule::MainDB->Compact())
    MsgDialog(QStringLiteral("数据库压缩完成"), TMsgDlgType::mtInformation);
  else
    MsgDialog(QStringLiteral("数据库压缩失败"), TMsgDlgType::mtWarning);
}

void TDatabaseMaintenance::acBackupDataExecute()
{
  using namespace DataModule;
  TBusyFrame busy(window_.CommandWidget());
  TDialogService* dialogs = FileCommandDialogs();
  if (!dialogs)
    return;
  const QString proposed = window_.SaveDialogFolder() + QStringLiteral("Veltrano_") +
                           Clock::Today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak");
  const QString chosen = dialogs->SaveFileName(QStringLiteral("备份数据库"), FileFilter, proposed);
  if (chosen.isEmpty())
    return;
  if (IsLiveFile(chosen)) {
    MsgDialog(QStringLiteral("不能覆盖数据库文件 \"") + MainDBFile + QLatin1Char('"'), TMsgDlgType::mtWarning);
    return;
  }
  ProcessMessages();
  // The copy is made under a name of its own and replaces a file of the chosen
  // name only when complete, so a failed backup leaves that file as it was.
  if (MainDB->Backup(chosen))
    MsgDialog(QStringLiteral("数据库备份完成"), TMsgDlgType::mtInformation);
  else
    MsgDialog(QStringLiteral("数据库备份失败"), TMsgDlgType::mtWarning);
  ProcessMessages();
  window_.SaveDialogFolder() = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
}

void TDatabaseMaintenance::acRestoreDataExecute()
{
  using namespace DataModule;
  // The rows the record pages hold are replaced: changes not yet written are
  // finished or cancelled first, or they would go into the other file.
  if (!window_.RecordPagesFinished())
    return;
  TBusyFrame busy(window_.CommandWidget());
  TDialogService* dialogs = FileCommandDialogs();
  if (!dialogs)
    return;
  const QString chosen = dialogs->OpenFileName(QStringLiteral("还原数据库"), FileFilter, window_.OpenDialogFolder());
  if (chosen.isEmpty() || IsLiveFile(chosen))
    return;
  ProcessMessages();

  // What is checked is what gets installed: a copy in the database folder,
  // which the chosen file cannot change or vanish from underneath.
  TTempFile copy(QStringLiteral("Veltrano.restore.XXXXXX"));
  try {
    CopyInto(*files_, chosen, copy);
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
    MsgDialog(UnknownFault + ExceptionMessage(e), TMsgDlgType::mtWarning);
    return;
  }
  if (!MainDB->CheckDatabaseFile(copy.Name(), MainDBName, chosen))
    return;

  QString error;
  TSwapResult result = InstallRestoredFile(copy.Name(), error);
  if (result == TSwapResult::Locked) {
    MsgDialog(QStringLiteral("数据库文件被锁定，请尝试系统重启后再还原。"), TMsgDlgType::mtInformation);
    return;
  }
  if (result == TSwapResult::Failed) {
    Log(error);
    MsgDialog(UnknownFault + error, TMsgDlgType::mtWarning);
    return;
  }
  // A backup of an older program lacks what this one's reads rely on.
  MainDB->Upgrade();
  // The restored file carries its own set-up.
  const TDBVeltrano::TSetup setup = MainDB->ReadSetup();
  SubjectID = setup.SubjectID;
  SchoolTypeID = setup.SchoolTypeID;
  window_.RefreshAll();
  MsgDialog(QStringLiteral("数据库还原完成。"), TMsgDlgType::mtInformation);
}

// The old safety copy steps aside under a dated name, the live file is kept
// as the safety copy too, and then the checked copy takes the live name in one
// rename, so the live name always names a whole database; the connection
// opens it. Any step that fails undoes the ones before it, and the connection
// opens the old file again.
TDatabaseMaintenance::TSwapResult TDatabaseMaintenance::InstallRestoredFile(const QString& checked, QString& error)
{
  const QString live = DataModule::MainDBFile;
  const QString safety = SafetyCopyName();
  TClosedConnection connection(*DataModule::MainDB->Connection());
  if (!connection.Close(error))
    return TSwapResult::Failed;
  TRenameChain chain(*files_);
  if (!MoveSafetyCopyAside(chain, error))
    return TSwapResult::Failed;
  if (!chain.Keep(live, safety)) {
    error = QStringLiteral("无法将文件 \"%1\" 保留为 \"%2\"").arg(live, safety);
    return TSwapResult::Locked;
  }
  SyncFolder(DatabaseFolder());
  if (!chain.Replace(checked, live, safety)) {
    error = RenameError(checked, live);
    return TSwapResult::Failed;
  }
  SyncFolder(DatabaseFolder());
  if (!connection.Reopen(&error)) {
    connection.CloseAgain();
    return TSwapResult::Failed;
  }
  chain.Done();
  return TSwapResult::Done;
}

// A copy of the live file becomes the safety copy; the one it replaces keeps a
// dated name. The live file itself is only read.
bool TDatabaseMaintenance::MakeSafetyCopy(QString& error)
{
  TTempFile copy(QStringLiteral("Veltrano.bak.XXXXXX"));
  try {
    CopyInto(*files_, DataModule::MainDBFile, copy);
  } catch (const std::exception& e) {
    error = ExceptionMessage(e);
    return false;
  }
  TRenameChain chain(*files_);
  if (!MoveSafetyCopyAside(chain, error))
    return false;
  if (!chain.Rename(copy.Name(), SafetyCopyName())) {
    error = RenameError(copy.Name(), SafetyCopyName());
    return false;
  }
  chain.Done();
  return true;
}

void TDatabaseMaintenance::acClearDataExecute()
{
  using namespace DataModule;
  // The rows the record pages hold are replaced: changes not yet written are
  // finished or cancelled first, or they would go into the other file.
  if (!window_.RecordPagesFinished())
    return;
  if (MsgDialog(QStringLiteral("是否清空并初始化数据库？"), TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo) !=
      TModalResult::mrYes)
    return;
  TBusyFrame busy(window_.CommandWidget());
  if (!MainDB)
    return;
  ProcessMessages();
  QString error;
  bool copied = false;
  {
    TClosedConnection connection(*MainDB->Connection());
    copied = connection.Close(error) && MakeSafetyCopy(error);
    if (!connection.Reopen(&error))
      copied = false;
  }
  // Without a safety copy nothing is cleared.
  if (!copied) {
    Log(error);
    MsgDialog(QStringLiteral("数据库清空失败"), TMsgDlgType::mtWarning);
    return;
  }
  if (!MainDB->ClearData()) {
    MsgDialog(QStringLiteral("数据库清空失败"), TMsgDlgType::mtWarning);
    return;
  }
  // A set-up that fails fatally has ended the program and freed the databases.
  if (window_.DataModule() && !window_.DataModule()->InitializeDatabase())
    return;
  window_.RefreshAll();
}
