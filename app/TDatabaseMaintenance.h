#pragma once
// The four maintenance commands of the main window's maintenance menu over the
// main database: compact, back up, restore and clear. Restore and clear swap
// whole files while the connection is closed; every swap is a chain of steps
// that is undone when a later step fails. The live name never goes free: the
// old file is kept under a second name first and the new one takes the live
// name in one rename, so the live database is, even after a kill or a power
// cut at any point, either the old file byte for byte or the new one whole,
// and the connection is open again when a command ends.
#include <QString>
#include <memory>
#include <stdexcept>

class QWidget;
class TdmMain;

// A file of CopyFileWithProgress could not be opened, read or written.
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What the commands need of the window they run in, so that this class knows
// no more of the main window than that.
class TMaintenanceWindow {
public:
  virtual ~TMaintenanceWindow() = default;
  // Disabled while a command works.
  virtual QWidget& CommandWidget() = 0;
  // The folders the restore and the backup dialogs open in; a backup keeps
  // the folder it wrote to.
  virtual QString& OpenDialogFolder() = 0;
  virtual QString& SaveDialogFolder() = 0;
  // True when no record page holds unwritten changes; else it says so.
  virtual bool RecordPagesFinished() = 0;
  // Every page reads the databases again.
  virtual void RefreshAll() = 0;
  // The data module that sets a cleared database up again; null for none.
  virtual TdmMain* DataModule() const = 0;
};

// The file steps of a restore or a clear. The program copies with
// CopyFileWithProgress; tests put in steps that fail where they choose.
class TMaintenanceFiles {
public:
  virtual ~TMaintenanceFiles() = default;
  // Copies source to dest and puts it on disk; throws EInOutError.
  virtual void Copy(const QString& source, const QString& dest);
  // Gives the file from the name to, which must be free; false on failure.
  virtual bool Rename(const QString& from, const QString& to);
  // Gives the file from the name to as well, which must be free: a second
  // name for the same file, or a whole copy where the folder cannot link.
  virtual bool Keep(const QString& from, const QString& to);
  // Puts the file from in the place of the file to, in one step; false on
  // failure, with to as it was.
  virtual bool Replace(const QString& from, const QString& to);
};

class TDatabaseMaintenance {
public:
  explicit TDatabaseMaintenance(TMaintenanceWindow& window);
  ~TDatabaseMaintenance();
  TDatabaseMaintenance(const TDatabaseMaintenance&) = delete;
  TDatabaseMaintenance& operator=(const TDatabaseMaintenance&) = delete;

  void acZipDataExecute();
  void acBackupDataExecute();
  void acRestoreDataExecute();
  void acClearDataExecute();

  void SetFiles(std::unique_ptr<TMaintenanceFiles> files);

  // Copies Source to Dest, a step of the shared progress dialog per block;
  // throws EInOutError when a file cannot be opened, read or written, and when
  // Dest is Source itself under another name (the file is left untouched).
  // The dialog is hidden on every path; a partly written Dest stays.
  static void CopyFileWithProgress(const QString& Source, const QString& Dest);
  static constexpr qint64 CopyBlockSize = 1 << 20;
  // The progress dialog's range: its bar goes round once per this many blocks.
  static constexpr int ProgressSteps = 2048;

  // "Database/Veltrano.bak" under the program folder: the main database as it
  // was before the last restore or clear.
  static QString SafetyCopyName();
  // The name an earlier safety copy keeps when a new one takes its place:
  // "Database/Veltrano_<yyyyMMddHHmmss>.bak", with "_2", "_3" ... when taken.
  static QString DatedSafetyCopyName();
  // True when name is the live main database file itself: by the file's
  // identity, so another spelling of the path and links to it count too.
  static bool IsLiveFile(const QString& name);

private:
  enum class TSwapResult { Done, Locked, Failed };
  TSwapResult InstallRestoredFile(const QString& checked, QString& error);
  bool MakeSafetyCopy(QString& error);

  TMaintenanceWindow& window_;
  std::unique_ptr<TMaintenanceFiles> files_;
};
