#include "DataModule.h"

#include "Clock.h"
#include "DateTime.h"
#include "DialogService.h"
#include "ESQLite3.h"
#include "Global.h"
#include "JScript.h"
#include "MainImages.h"
#include "QtTranslations.h"
#include "ShowModal.h"
#include "TDBMisc.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "TDatabaseFileChecks.h"
#include "THttpServerLabs.h"
#include "TLogFile.h"
#include "TWebService.h"
#include "TfrmInit.h"
#include "VeltranoClass.h"
#include "WebSharedState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTranslator>

#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

TdmMain* dmMain = nullptr;

namespace {

const QString KeyFileName = QStringLiteral("Database/db.key");
// Another writer (the web server's threads, a second connection) may hold the
// file for a moment; an operation waits that long before it fails.
constexpr int BusyTimeout = 5000;

// The database classes may or may not report a failed table creation; one that
// does not has logged its failure and leaves a file with what it could make.
template <class T>
bool RunCreateTables(T& db)
{
  if constexpr (std::is_same_v<decltype(db.CreateTables()), bool>) {
    return db.CreateTables();
  } else {
    db.CreateTables();
    return true;
  }
}

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

// The form of a database key: 64 hexadecimal digits.
const QRegularExpression& Hex64Key()
{
  static const QRegularExpression hex64(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  return hex64;
}

// A folder of the program's own data, closed to other users whatever the
// umask. One made by an earlier version with rights for others loses them; the
// owner's own rights are left as they are.
void MakePrivateFolder(const QString& folder)
{
  const QByteArray path = QFile::encodeName(folder);
  QDir().mkpath(QFileInfo(folder).absolutePath());
  if (::mkdir(path.constData(), 0700) == 0) {
    ::chmod(path.constData(), 0700);
    return;
  }
  struct stat info {};
  if (errno == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) != 0)
    ::chmod(path.constData(), info.st_mode & 0700);
}

// An empty file for SQLite to make a database in, readable by its owner only;
// SQLite gives its journals the same rights.
bool MakePrivateFile(const QString& fileName)
{
  const int fd =
      ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  ::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

// The key from its file, which must be a file of its own that nobody else can
// read: no link to a file elsewhere, no key that other users could have copied.
// Reads only; empty with error set when the file cannot be used.
QString ReadKeyFile(const QString& fileName, QString* error)
{
  auto fail = [&](const QString& message) {
    if (error)
      *error = message;
    return QString();
  };
  const QByteArray path = QFile::encodeName(fileName);
  struct stat info {};
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP)
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 必须是只有所有者可读的普通文件").arg(fileName));
  if (fd < 0)
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 无法读取").arg(fileName));
  QFile file;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) != 0) {
    ::close(fd);
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 必须是只有所有者可读的普通文件").arg(fileName));
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 无法读取").arg(fileName));
  }
  const QString key = TrimBlanks(QString::fromUtf8(file.read(4096)));
  if (key.isEmpty())
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 为空").arg(fileName));
  // The same rule as for the environment: a short or mistyped key would
  // encipher new files weakly, or under a key nobody meant.
  if (!Hex64Key().match(key).hasMatch())
    return fail(QStringLiteral("数据库密钥文件 \"%1\" 必须是 64 位十六进制数字").arg(fileName));
  return key;
}

// What VELTRANO_DB_KEY gives: a key, or nothing when it is unset or blank (the
// key file holds then), or a fault when it is set to anything but a key.
struct TEnvironmentKey {
  QString Key;
  bool Malformed = false;
};

TEnvironmentKey EnvironmentKey()
{
  const QString text = TrimBlanks(qEnvironmentVariable("VELTRANO_DB_KEY"));
  if (Hex64Key().match(text).hasMatch())
    return {text, false};
  return {QString(), !text.isEmpty()};
}

// The three database files of a program folder (ending in '/'), in the order
// the start-up opens them.
std::array<QString, 3> DatabaseFilesOf(const QString& folder)
{
  return {folder + QStringLiteral("Database/Misc.db"), folder + QStringLiteral("Database/Standard.db"),
          folder + QStringLiteral("Database/Veltrano.db")};
}

// How the start-up opens each of the three files, in the order of DatabaseFilesOf.
const std::array<QString, 3> LockNames = {QStringLiteral("MutexMisc"), QStringLiteral("MutexStandard"),
                                          QStringLiteral("MutexVeltrano")};

template <class TDB>
TDatabaseFileChecks::TOpener OpenerOf(const QString& lockName)
{
  return [lockName](const QString& fileName, const QString& key) -> std::unique_ptr<TSqliteDataBase> {
    return std::make_unique<TDB>(fileName, key, lockName, BusyTimeout);
  };
}

// The checks of the files, each opened for the start-up once it passed.
std::unique_ptr<TDatabaseFileChecks> CheckFiles(const TDatabaseFileChecks::TFiles& files,
                                                const TDatabaseFileChecks::TWanted& wanted, const QString& key)
{
  return std::make_unique<TDatabaseFileChecks>(files, wanted, key,
                                               TDatabaseFileChecks::TOpeners{OpenerOf<TDBMisc>(LockNames[0]),
                                                                             OpenerOf<TDBStandard>(LockNames[1]),
                                                                             OpenerOf<TDBVeltrano>(LockNames[2])});
}

} // namespace

TdmMain::TdmMain(QObject* parent) : QObject(parent)
{
  setObjectName(QStringLiteral("dmMain"));
  ilNav = MakeNavImages();
  PortCheck = &TdmMain::PortBindable;
  dmMain = this;
}

TdmMain::~TdmMain()
{
  if (started_)
    Shutdown(false);
  if (dmMain == this)
    dmMain = nullptr;
}

std::unique_ptr<TDatabaseFileChecks> TdmMain::CheckFilesAhead(const QString& appPath)
{
  // Only a key that is there already: making one, and every refusal, is the
  // start-up's, which then checks the files itself.
  const TEnvironmentKey fromEnvironment = EnvironmentKey();
  if (fromEnvironment.Malformed)
    return nullptr;
  const QString key = fromEnvironment.Key.isEmpty() ? ReadKeyFile(appPath + KeyFileName, nullptr) : fromEnvironment.Key;
  if (key.isEmpty())
    return nullptr;
  const TDatabaseFileChecks::TFiles files = DatabaseFilesOf(appPath);
  TDatabaseFileChecks::TWanted wanted{};
  for (size_t i = 0; i < files.size(); ++i)
    wanted[i] = QFileInfo(files[i]).isFile();
  return CheckFiles(files, wanted, key);
}

void TdmMain::TakeFileChecks(std::unique_ptr<TDatabaseFileChecks> checks) { checksAhead_ = std::move(checks); }

void TdmMain::CheckFilesAhead()
{
  SettleAppPath();
  TakeFileChecks(CheckFilesAhead(appPath_));
}

QString TdmMain::ProgramFolder()
{
  // The running program file as the kernel names it, which is how Qt names it
  // too; the application object's answer where the kernel gives none.
  QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  if (folder.isEmpty() && QCoreApplication::instance())
    folder = QCoreApplication::applicationDirPath();
  if (!folder.isEmpty() && !folder.endsWith('/'))
    folder += '/';
  return folder;
}

void TdmMain::SettleAppPath()
{
  if (appPath_.isEmpty())
    appPath_ = ProgramFolder();
  if (!appPath_.endsWith('/'))
    appPath_ += '/';
}

QString TdmMain::ConfigFileName() const { return appPath_ + QStringLiteral("Config.ini"); }

bool TdmMain::Startup(QWidget* frmMain)
{
  using namespace DataModule;
  frmMain_ = frmMain;
  started_ = true;
  finished_ = false;
  exitCode_ = 0;

  SettleAppPath();
  if (!LockProgramFolder())
    return false;

  // The Chinese texts of Qt's own dialogs and buttons.
  Intl = InstallQtTranslations();

  TitleFormat = DefaultTitleFormat;
  AppPath = appPath_;
  ConnectionCount = 0;
  AutoFinishPast = true;
  SearchOnType = true;
  // A fresh install ships none of these; the site reads none of them.
  MakePrivateFolder(AppPath + QStringLiteral("Log"));
  MakePrivateFolder(AppPath + QStringLiteral("Upload"));

  ReadSettings();

  logFile_.Set(std::make_unique<TLogFile>())->DeleteOldLogs();

  const std::array<QString, 3> files = DatabaseFilesOf(AppPath);
  MiscDBFile = files[0];
  StandardDBFile = files[1];
  MainDBFile = files[2];

  if (!LockDatabaseFolder())
    return false;
  if (!MainDatabaseInPlace())
    return false;
  RemoveLeftovers();

  QString keyError;
  DBKey = ReadDBKey(&keyError);
  if (DBKey.isEmpty()) {
    Log(keyError);
    MsgDialog(keyError, TMsgDlgType::mtError);
    FatalExit();
    return false;
  }

  CreateMissingDatabases();
  // A new main database has no set-up yet: the first-run dialog asks for it
  // while the files are written.
  const bool newMain = Building(MainDBFile);
  if (!newMain && !DatabasesReady())
    return false;
  if (newMain) {
    SubjectID = 0;
    SchoolTypeID = 0;
  } else {
    // Older files lack what this program's reads rely on.
    MainDB->Upgrade();
    const TDBVeltrano::TSetup setup = MainDB->ReadSetup();
    SubjectID = setup.SubjectID;
    SchoolTypeID = setup.SchoolTypeID;
  }
  if ((SubjectID == 0 || SchoolTypeID == 0) && !InitializeDatabase())
    return false;
  // A set-up that was not made still waits for the files.
  if (!building_.empty()) {
    if (!DatabasesReady())
      return false;
    MainDB->Upgrade();
  }
  folderLock_.Release();

  AdminStaffID = MainDB->ReadAdminStaffID();

  pageGenerator_.Set(std::make_unique<TWebService>(Config().Template));

  if (!CheckPort())
    return false;
  httpServer_.Set(std::make_unique<THttpServerLabs>(true));
  HttpServer->SetBinding(QString(), Config().Port, Config().SessionTimeout * 60000);
  emit ServerMade(HttpServer);
  const bool running = Config().ActiveServer == 1;
  if (running && !HttpServer->Start()) {
    MsgDialog(QStringLiteral("服务器启动失败"), TMsgDlgType::mtError);
    FatalExit();
    return false;
  }
  emit ServerStateChanged(!running, running ? HttpServer->ActiveBindings() : QStringList());

  UpdateArrangeStatus();
  return true;
}

void TdmMain::ReadSettings() { settings_.Read(ConfigFileName()); }

void TdmMain::WriteSettings()
{
  if (DataModule::HttpServer)
    settings_.SetActiveServer(DataModule::HttpServer->IsActive() ? 1 : 0);
  if (settings_.Write(ConfigFileName()))
    return;
  // The settings of this run are lost; the user must hear of it.
  const QString message = QStringLiteral("设置文件 \"%1\" 无法写入").arg(ConfigFileName());
  Log(message);
  MsgDialog(message, TMsgDlgType::mtError);
}

void TdmMain::Step(const QString& name)
{
  if (StepHook)
    StepHook(name);
}

bool TdmMain::LockProgramFolder()
{
  // Made here, before anything else, because the lock lives in it; a folder
  // that cannot be made is left to the steps that use it, which report it in
  // their own words.
  const QString folder = appPath_ + QStringLiteral("Database");
  MakePrivateFolder(folder);
  if (programLock_.Acquire(folder) != TProgramLock::Busy)
    return true;
  // Another copy runs on this folder, in another session or as another user:
  // this one ends before it touches any file (no log, no settings, no shutdown
  // work, which would empty the running copy's browser script).
  MsgDialog(QStringLiteral("数据库文件夹 \"%1\" 正被另一个运行中的程序使用").arg(folder), TMsgDlgType::mtError);
  finished_ = true;
  exitCode_ = 1;
  QCoreApplication::exit(exitCode_);
  return false;
}

bool TdmMain::LockDatabaseFolder()
{
  // A folder that cannot be opened is left to the steps that use it, which
  // report it in their own words.
  if (folderLock_.Acquire(DataModule::AppPath + QStringLiteral("Database"), FolderLockWaitMs) != TFolderLock::Busy)
    return true;
  const QString message = QStringLiteral("数据库文件夹 \"%1\" 正被另一个启动中的程序使用")
                              .arg(DataModule::AppPath + QStringLiteral("Database"));
  Log(message);
  MsgDialog(message, TMsgDlgType::mtError);
  FatalExit();
  return false;
}

namespace {

// The work files of this program's own steps in the database folder, by
// their exact forms: a new file, the key or a backup in the making with its
// journal, and the copies a restore checks and a clear keeps before they get
// their names. The dated safety copies are kept on purpose and match none.
const QRegularExpression& WorkFileName()
{
  static const QRegularExpression form(QStringLiteral(
      "^(db\\.key\\.[0-9]+\\.part|(Misc|Standard|Veltrano)\\.db\\.part(-journal)?|.+\\.bak\\.part(-journal)?|"
      "Veltrano\\.restore\\.[A-Za-z0-9]{6}|Veltrano\\.bak\\.[A-Za-z0-9]{6})$"));
  return form;
}

} // namespace

bool TdmMain::MainDatabaseInPlace()
{
  using namespace DataModule;
  if (QFileInfo::exists(MainDBFile) || QFileInfo(MainDBFile).isSymLink())
    return true;
  // A copy of the school's data beside a missing main file: a new, empty one
  // would hide it. The user puts the copy back under the main file's name.
  QDir folder(AppPath + QStringLiteral("Database"));
  QStringList copies = folder.entryList({QStringLiteral("Veltrano.bak")}, QDir::Files);
  copies += folder.entryList({QStringLiteral("Veltrano.restore.??????")}, QDir::Files, QDir::Time);
  if (copies.isEmpty())
    return true;
  const QString message =
      QStringLiteral("数据库文件 \"%1\" 不存在，但文件夹中有数据库的副本 \"%2\"。请将该副本改名为 \"%3\" "
                     "后重新启动程序。")
          .arg(MainDBFile, folder.filePath(copies.first()), QFileInfo(MainDBFile).fileName());
  Log(message);
  MsgDialog(message, TMsgDlgType::mtError);
  FatalExit();
  return false;
}

void TdmMain::RemoveLeftovers()
{
  // Only a run that holds the folder makes these files, so any found now were
  // left by a run that was killed part-way.
  if (!folderLock_.Held())
    return;
  QDir folder(DataModule::AppPath + QStringLiteral("Database"));
  for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
    if (WorkFileName().match(name).hasMatch()) {
      folder.remove(name);
      Log(QStringLiteral("removed the work file \"%1\" of an interrupted run").arg(folder.filePath(name)));
    }
  // A restore cut off after it kept the live file under the safety copy's
  // name too: that second name would follow every change of the live file.
  const QString safety = folder.filePath(QStringLiteral("Veltrano.bak"));
  struct stat live {};
  struct stat kept {};
  if (::stat(QFile::encodeName(DataModule::MainDBFile).constData(), &live) == 0 &&
      ::lstat(QFile::encodeName(safety).constData(), &kept) == 0 && S_ISREG(kept.st_mode) &&
      live.st_dev == kept.st_dev && live.st_ino == kept.st_ino) {
    QFile::remove(safety);
    Log(QStringLiteral("removed \"%1\", a second name of the main database left by an interrupted restore")
            .arg(safety));
  }
}

QString TdmMain::ReadDBKey(QString* error)
{
  using namespace DataModule;
  auto fail = [&](const QString& message) {
    if (error)
      *error = message;
    return QString();
  };
  const TEnvironmentKey fromEnvironment = EnvironmentKey();
  if (!fromEnvironment.Key.isEmpty())
    return fromEnvironment.Key;
  if (fromEnvironment.Malformed)
    return fail(QStringLiteral("环境变量 VELTRANO_DB_KEY 必须是 64 位十六进制数字"));

  const QString fileName = AppPath + KeyFileName;
  const QByteArray path = QFile::encodeName(fileName);
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      return fail(QStringLiteral("数据库密钥文件 \"%1\" 无法读取").arg(fileName));
    // A new key for files made with the lost one would make them unreadable for
    // good: the user must put the old key back.
    for (const QString& database : {MiscDBFile, StandardDBFile, MainDBFile})
      if (QFileInfo::exists(database) || QFileInfo(database).isSymLink())
        return fail(QStringLiteral("数据库密钥文件 \"%1\" 无法读取").arg(fileName));
    // Written whole under a name of its own, then linked into place: a start
    // killed while writing leaves no empty key behind (the next start removes
    // the part), and link never replaces a key that is already there.
    const QString partName = fileName + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    const QByteArray part = QFile::encodeName(partName);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0;
    if (written) {
      QByteArray key;
      for (int i = 0; i < 4; ++i)
        key += QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
      written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
      written = ::fsync(fd) == 0 && written;
      ::close(fd);
    }
    if (written)
      Step(QStringLiteral("KeyWritten"));
    if (written && ::link(part.constData(), path.constData()) != 0 && errno != EEXIST)
      written = false;
    ::unlink(part.constData());
    if (!written)
      return fail(QStringLiteral("数据库密钥文件 \"%1\" 无法写入").arg(fileName));
  }

  return ReadKeyFile(fileName, error);
}

namespace {

// Makes a database file under its part name with its tables; the message of
// a failure, else an empty text. The object and its connection end here, on
// the thread that made them.
template <class TDB>
QString BuildDatabaseFile(const QString& fileName, const QString& partName, const QString& key, const QString& lockName)
{
  try {
    TDB made(partName, key, lockName, BusyTimeout);
    if (!RunCreateTables(made) || !made.HasVersionRow())
      return QStringLiteral("数据库 \"%1\" 创建失败").arg(fileName);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
  return QString();
}

} // namespace

void TdmMain::CreateMissingDatabases()
{
  using namespace DataModule;
  // Each file is made under a name of its own and put in place only when it is
  // complete, so a start that fails or is killed part-way never leaves a
  // half-made database that the next start would open as if it were whole.
  // The files are written on threads of their own while the start goes on
  // (and the first-run dialog waits for an answer), each on a connection that
  // only its thread uses; they are put in place in this order once all are done.
  auto create = [&](auto* typed, const QString& fileName, const QString& lockName) {
    using TDB = std::remove_pointer_t<decltype(typed)>;
    if (QFile::exists(fileName))
      return;
    const QString partName = fileName + QStringLiteral(".part");
    QFile::remove(partName);
    QFile::remove(partName + QStringLiteral("-journal"));
    // A failure to make it here is left to SQLite, which names the cause.
    MakePrivateFile(partName);
    building_.push_back(
        {fileName, std::async(std::launch::async, &BuildDatabaseFile<TDB>, fileName, partName, DBKey, lockName)});
  };
  create(static_cast<TDBMisc*>(nullptr), MiscDBFile, LockNames[0]);
  create(static_cast<TDBStandard*>(nullptr), StandardDBFile, LockNames[1]);
  create(static_cast<TDBVeltrano*>(nullptr), MainDBFile, LockNames[2]);
}

bool TdmMain::Building(const QString& fileName) const
{
  for (const TBuild& build : building_)
    if (build.FileName == fileName)
      return true;
  return false;
}

bool TdmMain::PlaceDatabaseFile(const QString& fileName, QString message)
{
  const QString partName = fileName + QStringLiteral(".part");
  const QString shortName = QFileInfo(fileName).fileName();
  if (message.isEmpty())
    Step(QStringLiteral("Created:") + shortName);
  if (message.isEmpty() && !QFile::rename(partName, fileName))
    message = QStringLiteral("数据库 \"%1\" 创建失败").arg(fileName);
  if (message.isEmpty()) {
    Step(QStringLiteral("Placed:") + shortName);
    return true;
  }
  QFile::remove(partName);
  Log(message);
  MsgDialog(message, TMsgDlgType::mtError);
  FatalExit();
  return false;
}

bool TdmMain::DatabasesReady()
{
  const auto done = [this](std::chrono::milliseconds wait) {
    for (TBuild& build : building_)
      if (build.Message.wait_for(wait) != std::future_status::ready)
        return false;
    return true;
  };
  if (!done(std::chrono::milliseconds(0))) {
    // The user has answered before the files are written: the progress
    // window shows that the start goes on.
    TDialogService* dialogs = Dialogs();
    TProgressDialog* progress = dialogs ? &dialogs->Progress() : nullptr;
    if (progress) {
      progress->SetMin(0);
      progress->SetMax(100);
      progress->SetPosition(0);
      progress->SetText(QStringLiteral("正在创建数据库……"));
      progress->Show();
      progress->ProcessMessages();
    }
    while (!done(std::chrono::milliseconds(50)))
      if (progress) {
        progress->SetPosition(progress->Position() >= progress->Max() ? progress->Min() : progress->Position() + 1);
        progress->ProcessMessages();
      }
    if (progress) {
      progress->Hide();
      progress->ProcessMessages();
    }
  }
  std::vector<TBuild> built = std::move(building_);
  building_.clear();
  for (size_t i = 0; i < built.size(); ++i)
    if (!PlaceDatabaseFile(built[i].FileName, built[i].Message.get())) {
      // The files after the failed one are not put in place either.
      for (size_t j = i + 1; j < built.size(); ++j)
        QFile::remove(built[j].FileName + QStringLiteral(".part"));
      return false;
    }
  return OpenDatabases();
}

bool TdmMain::OpenDatabases()
{
  using namespace DataModule;
  // A file that is there but cannot be trusted ends the start: one that opens
  // without the key (planted or never enciphered), one that does not open with
  // it, one that fails SQLite's quick check or lacks its own version row. Taking
  // such a file for a new one would run the set-up over it or lose its rows.
  const TDatabaseFileChecks::TFiles files = {MiscDBFile, StandardDBFile, MainDBFile};
  // Open already, or opened once its thread has written it.
  const TDatabaseFileChecks::TWanted wanted = {
      !miscDB_ && !Building(MiscDBFile), !standardDB_ && !Building(StandardDBFile), !mainDB_ && !Building(MainDBFile)};
  // Checks started before the window was made serve when they cover these
  // files; this thread takes each file once it is checked and opened.
  std::unique_ptr<TDatabaseFileChecks> checks = std::move(checksAhead_);
  if (!checks || !checks->Cover(files, wanted, DBKey))
    checks = CheckFiles(files, wanted, DBKey);

  auto open = [&](auto& owner, size_t i, const QString& lockName, const QString& versionName, bool forWriting) {
    using TDB = typename std::remove_reference_t<decltype(owner)>::TObject;
    if (!wanted[i])
      return true;
    const QString& fileName = files[i];
    auto fatal = [&](const QString& message) {
      MsgDialog(message, TMsgDlgType::mtError);
      FatalExit();
      return false;
    };
    const QString illegal = QStringLiteral("非法数据库 \"%1\" ").arg(fileName);
    TDatabaseFileChecks::TTrust trust = checks->Answer(i);
    auto checkAgain = [&] {
      TDatabaseFileChecks::TWanted only{};
      only[i] = true;
      trust = CheckFiles(files, only, DBKey)->Answer(i);
    };
    if (!trust.Current(fileName))
      checkAgain();
    // A write cut off by a kill or a power cut left its journal: the file is
    // whole once SQLite has rolled the journal back, which this start may do
    // while it holds the folder, and only then is it checked.
    if (trust.Recover) {
      const QString failure = TSqliteDataBase::Recover(fileName, DBKey);
      if (failure.isEmpty())
        Log(QStringLiteral("%1: rolled back the journal of an interrupted write").arg(fileName));
      else
        Log(QStringLiteral("%1: the journal of an interrupted write cannot be rolled back: %2").arg(fileName, failure));
      checkAgain();
      if (trust.Recover)
        return fatal(illegal);
    }
    if (trust.Plain) {
      Log(QStringLiteral("%1: reads without the database key").arg(fileName));
      return fatal(illegal);
    }
    if (!trust.Damage.isEmpty()) {
      Log(QStringLiteral("%1: %2").arg(fileName, trust.Damage));
      return fatal(illegal);
    }
    std::unique_ptr<TDB> opened(dynamic_cast<TDB*>(trust.Opened.get()));
    if (opened)
      trust.Opened.release();
    try {
      if (!opened)
        opened = std::make_unique<TDB>(fileName, DBKey, lockName, BusyTimeout);
    } catch (const std::exception& e) {
      Log(ExceptionMessage(e));
      return fatal(illegal);
    }
    if (!opened->VerifyVersion(versionName))
      return fatal(illegal);
    // Read-only, the run would lose every change, and the settings with them.
    if (forWriting && !opened->Writable())
      return fatal(QStringLiteral("数据库 \"%1\" 无法写入").arg(fileName));
    owner.Set(std::move(opened));
    return true;
  };
  return open(miscDB_, 0, LockNames[0], QStringLiteral("Misc"), false) &&
         open(standardDB_, 1, LockNames[1], QStringLiteral("Standard"), false) &&
         open(mainDB_, 2, LockNames[2], QStringLiteral("Veltrano"), true);
}

bool TdmMain::PortBindable(int port) { return THttpSeverBase::PortAvailable(QString(), port); }

bool TdmMain::CheckPort()
{
  int port = Config().Port;
  auto randomPort = [] { return int(QRandomGenerator::global()->bounded(1024, 65536)); };
  while (!PortCheck(port)) {
    QString text = QString::number(randomPort());
    TDialogService* dialogs = Dialogs();
    if (!dialogs || !dialogs->InputQuery(QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(port),
                                         QStringLiteral("推荐端口 (1024-65535)"), text)) {
      FatalExit();
      return false;
    }
    text = text.trimmed();
    if (text.isEmpty())
      continue;
    bool number = false;
    const int chosen = text.toInt(&number);
    if (number && chosen >= 1 && chosen <= 65535)
      port = chosen;
    else
      port = randomPort();
  }
  settings_.SetPort(port);
  return true;
}

bool TdmMain::InitializeDatabase()
{
  using namespace DataModule;
  {
    TfrmInit frmInit(frmMain_);
    Modal::Show(frmInit);
    SchoolTypeID = frmInit.SchoolTypeID;
    SubjectID = frmInit.SubjectID;
  }
  if (SchoolTypeID <= 0 || SubjectID <= 0)
    return true;
  // The copy reads the catalogue and writes the main database, which a first
  // start may still be making.
  if (!building_.empty()) {
    if (!DatabasesReady())
      return false;
    MainDB->Upgrade();
  }

  Step(QStringLiteral("SetupChosen"));
  const TDBVeltrano::TSetupWrite written =
      StandardDB ? MainDB->WriteSetup(*StandardDB, SchoolTypeID, SubjectID) : TDBVeltrano::TSetupWrite::scNoCatalogue;
  if (written == TDBVeltrano::TSetupWrite::scNoCatalogue) {
    // The catalogue cannot be read: the set-up cannot be made, and nothing is written.
    FatalExit();
    return false;
  }
  if (written == TDBVeltrano::TSetupWrite::scFailed) {
    // Logged and rolled back by the database class: nothing is half-done, and
    // the set-up is offered again at the next start. A full disk is the usual
    // cause, so the user is told what could not be written and where.
    const QString message =
        QStringLiteral(
            "初始化数据库失败：数据无法写入数据库 \"%1\"（文件夹 \"%2\"）。请检查磁盘空间和写入权限后重新启动程序。")
            .arg(MainDBFile, QFileInfo(MainDBFile).absolutePath());
    Log(message);
    MsgDialog(message, TMsgDlgType::mtError);
    FatalExit();
    return false;
  }
  Step(QStringLiteral("SetupWritten"));
  return true;
}

void TdmMain::FatalExit()
{
  Shutdown(false);
  exitCode_ = 1;
  // Inside the message loop the program ends when control returns to it; during
  // start-up the caller sees the failure and the program block ends.
  QCoreApplication::exit(exitCode_);
}

void TdmMain::Shutdown(bool save)
{
  using namespace DataModule;
  if (finished_)
    return;
  finished_ = true;
  const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  QCoreApplication::processEvents();
  if (gui)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  if (save)
    WriteSettings();
  // A start that ends before its new files were placed leaves no thread
  // writing into the folder after its lock is gone, and no part.
  for (TBuild& build : building_) {
    build.Message.wait();
    QFile::remove(build.FileName + QStringLiteral(".part"));
  }
  building_.clear();
  const bool allOpen = mainDB_ && standardDB_ && miscDB_;
  FreeServerAndDatabases();
  // An orderly end vouches for the files as it leaves them, so the next start
  // need not check them again while their bytes stay the same; an end that
  // refuses or breaks off changes no file.
  QString notVouched;
  if (save && allOpen && programLock_.Held() &&
      !TDatabaseFileChecks::Vouch({MiscDBFile, StandardDBFile, MainDBFile}, DBKey, &notVouched))
    Log(notVouched);
  ClearScriptFile();
  folderLock_.Release();
  programLock_.Release();
  Intl.reset();
  // Everything above may log.
  if (logFile_.Free())
    Step(QStringLiteral("Freed:LogFile"));
  if (gui)
    QApplication::restoreOverrideCursor();
}

void TdmMain::FreeServerAndDatabases()
{
  // The server's threads read the pages and the databases: it goes first.
  if (httpServer_.Free())
    Step(QStringLiteral("Freed:HttpServer"));
  if (pageGenerator_.Free())
    Step(QStringLiteral("Freed:PageGenerator"));
  if (mainDB_.Free())
    Step(QStringLiteral("Freed:MainDB"));
  if (standardDB_.Free())
    Step(QStringLiteral("Freed:StandardDB"));
  if (miscDB_.Free())
    Step(QStringLiteral("Freed:MiscDB"));
}

void UpdateArrangeStatus()
{
  using namespace DataModule;
  if (!AutoFinishPast || !MainDB)
    return;
  // Today comes from the program's clock, not from SQLite's, so the rule is the
  // same for every reader of "today".
  MainDB->FinishPastArrangements(Clock::Today());
}
