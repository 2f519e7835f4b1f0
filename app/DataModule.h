#pragma once
// The data module: brings the program up (settings, log, database key, the
// three database files, first-run set-up, port) and down again in order, and
// owns the objects of the shared state for the whole run.
#include "TFolderLock.h"
#include "TImageList.h"
#include "TProgramLock.h"
#include "TProgramSettings.h"
#include "TSharedOwner.h"
#include "WebSharedState.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class QTranslator;
class QWidget;
class TDatabaseFileChecks;

class TdmMain : public QObject {
  Q_OBJECT
public:
  explicit TdmMain(QObject* parent = nullptr);
  ~TdmMain() override;

  // The program folder; the folder of the program file unless set before Startup.
  void SetAppPath(const QString& path) { appPath_ = path; }
  // True when the port can be bound on every address (the web server's port
  // check); tests script busy and free ports.
  std::function<bool(int port)> PortCheck;
  // Called at the named points between the steps that make files ("KeyWritten",
  // "Created:<file>", "Placed:<file>", "SetupChosen", "SetupWritten"), so a test
  // can end the process there and check what the next start makes of it; and
  // after the shutdown has freed each object of the shared state
  // ("Freed:<shared name>").
  std::function<void(const QString& step)> StepHook;
  // How long a start waits for another start that is making or setting up the
  // same program folder's databases before it refuses.
  int FolderLockWaitMs = 10000;

  // The whole start-up; its dialogs belong to frmMain. False after a fatal
  // error: the message has been shown, the shutdown has run without saving
  // and ExitCode() tells how to end.
  bool Startup(QWidget* frmMain);
  // Saves the settings when save is true, then frees everything in order. Runs
  // once; a later call does nothing, so a fatal exit never saves afterwards.
  void Shutdown(bool save);
  // The first-run set-up: asks for school type and subject and seeds the main
  // database from the catalogue. False when it failed fatally (see FatalExit).
  bool InitializeDatabase();
  // The orderly end after a fatal error: shutdown without saving, then the
  // program ends with a non-zero code (at once when the message loop runs).
  void FatalExit();

  // The record pages' navigator pictures (see MakeNavImages).
  TImageList ilNav;

  bool Finished() const { return finished_; }
  int ExitCode() const { return exitCode_; }
  // The settings as read at start-up (after the range checks), the port as
  // chosen when the stored one was taken, and what the exit writes.
  const TConfig& Config() const { return settings_.Values(); }
  // Connected to by the window that shows and edits them.
  TProgramSettings& Settings() { return settings_; }
  QString ConfigFileName() const;

  // Starts the quick check of the database files of the program folder
  // appPath (ending in '/') that are there, on a thread of their own, so it
  // runs while Qt sets itself up and the window is made; the start-up takes
  // its answers. It only reads, with a key that is there already, and leaves
  // every message to the start-up. Null when there is nothing to check yet.
  // It needs no application object, so the program starts it first thing.
  static std::unique_ptr<TDatabaseFileChecks> CheckFilesAhead(const QString& appPath);
  // The folder of the program file, ending in '/', which is the program
  // folder unless one is set; known before the application object exists.
  // Empty when it cannot be found.
  static QString ProgramFolder();
  // Hands checks started ahead to the start-up; call it before Startup.
  void TakeFileChecks(std::unique_ptr<TDatabaseFileChecks> checks);
  // Checks this data module's program folder ahead: both of the above.
  void CheckFilesAhead();

  static bool PortBindable(int port);
  static inline const QString DefaultTitleFormat = QStringLiteral("澜栖实验室管理系统 v1.0 [%s] - %s");

signals:
  // The web server was made (not started yet): a window shows its connections.
  void ServerMade(THttpServerLabs* server);
  // Whether the web server runs after the start-up, with its bindings
  // ("address:port") when it does.
  void ServerStateChanged(bool Stopped, const QStringList& Bindings);

private:
  // The database key: VELTRANO_DB_KEY when set (64 hexadecimal digits), else
  // "Database/db.key", made with 64 random hexadecimal digits at the first start
  // (only while no database file exists) and readable by its owner only. Empty
  // with error set when neither can be used.
  QString ReadDBKey(QString* error);
  // The program folder, ending in '/': the one set, else the executable's.
  void SettleAppPath();
  // False, with the message shown, when another copy runs on this folder.
  bool LockProgramFolder();
  bool LockDatabaseFolder();
  // False, with the message shown, when the main database file is missing
  // while a copy of it lies beside it.
  bool MainDatabaseInPlace();
  // Removes the work files that a killed run of this program left.
  void RemoveLeftovers();
  void Step(const QString& name);
  void ReadSettings();
  void WriteSettings();
  // Starts writing each missing database file under its part name.
  void CreateMissingDatabases();
  bool Building(const QString& fileName) const;
  // Puts a file made under its part name in place; with a message (the
  // making failed) or when it cannot be placed, the part goes, the message
  // is logged and shown, and the start ends.
  bool PlaceDatabaseFile(const QString& fileName, QString message);
  // Waits for the files being written (with the progress window when they
  // are not done yet), puts them in place and opens the databases. False
  // after a fatal error.
  bool DatabasesReady();
  bool OpenDatabases();
  bool CheckPort();
  // Frees the objects of the shared state that exist, in order: the server
  // and the page generator, whose threads read the databases, then the
  // databases; the log is freed last, by the shutdown's end.
  void FreeServerAndDatabases();

  QString appPath_;
  QWidget* frmMain_ = nullptr;
  TProgramSettings settings_;
  // A database file being written on its own thread: the message of its
  // failure, or an empty text.
  struct TBuild {
    QString FileName;
    std::future<QString> Message;
  };
  std::vector<TBuild> building_;
  std::unique_ptr<TDatabaseFileChecks> checksAhead_;
  std::unique_ptr<QTranslator> Intl;
  // Held from before the key is read until the first-run set-up is done.
  TFolderLock folderLock_;
  // Held from the start until the shutdown: one copy per program folder.
  TProgramLock programLock_;
  // The objects of the shared state, published under their shared names.
  // Declared in the order they are made, so that even without a shutdown
  // they go in the shutdown's order: the server first, the log last.
  TSharedOwner<TLogFile> logFile_{DataModule::LogFile};
  TSharedOwner<TDBMisc> miscDB_{DataModule::MiscDB};
  TSharedOwner<TDBStandard> standardDB_{DataModule::StandardDB};
  TSharedOwner<TDBVeltrano> mainDB_{DataModule::MainDB};
  TSharedOwner<TWebService> pageGenerator_{DataModule::PageGenerator};
  TSharedOwner<THttpServerLabs> httpServer_{DataModule::HttpServer};
  bool started_ = false;
  bool finished_ = false;
  int exitCode_ = 0;
};

// Finishes every arrangement in status 1 to 3 whose date lies before today
// (status 4, today as its status date); applications (status 0) stay.
void UpdateArrangeStatus();

// The program's one data module, while it exists.
extern TdmMain* dmMain;
