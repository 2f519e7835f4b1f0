#include "DataModule.h"

#include "Clock.h"
#include "DialogService.h"
#include "ESQLite3.h"
#include "Global.h"
#include "JScript.h"
#include "MainImages.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "ShowModal.h"
#include "TDBMisc.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TLogFile.h"
#include "TNumericEdit.h"
#include "TWebService.h"
#include "TfrmInit.h"
#include "TfrmMain.h"
#include "VeltranoClass.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>
#include <QTranslator>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <type_traits>
#include <unistd.h>

TdmMain* dmMain = nullptr;

namespace {

const QString KeyFileName = QStringLiteral("Database/db.key");
constexpr int BusyTimeout = 1000;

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

// A text value for a literal statement: single quotes, each inner quote doubled,
// so no catalogue text can end the literal.
QString SqlText(const QString& text)
{
  return QLatin1Char('\'') + QString(text).replace('\'', "''") + QLatin1Char('\'');
}

// The number of a text that IsInteger accepts, read the way the run time reads
// it: decimal, where a leading zero is no octal mark ("0808" is 808), or
// hexadecimal after "$", "x" or "0x". False when it does not fit an int.
bool IntegerValue(const QString& text, int& value)
{
  if (!IsInteger(text))
    return false;
  QString digits = text.trimmed();
  bool negative = false;
  if (digits.startsWith('+') || digits.startsWith('-')) {
    negative = digits.startsWith('-');
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith('$') || digits.startsWith('x', Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 1);
  } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 2);
  }
  bool ok = false;
  const qlonglong number = digits.toLongLong(&ok, base);
  if (!ok)
    return false;
  const qlonglong signedNumber = negative ? -number : number;
  if (signedNumber < std::numeric_limits<int>::min() || signedNumber > std::numeric_limits<int>::max())
    return false;
  value = int(signedNumber);
  return true;
}

struct TCopyColumn {
  const char* target;
  bool text;
  const char* source = nullptr; // the catalogue's name where it differs from the target's
  QLatin1String Source() const { return QLatin1String(source ? source : target); }
};

// One insert per row of the table, values in the order of the columns. A NULL
// text arrives as an empty text, a NULL number stays NULL.
void AppendInserts(QStringList& lines, const QString& table, const std::vector<TCopyColumn>& columns,
                   TSQLiteTable& rows)
{
  if (rows.RowCount() == 0)
    return; // an empty result has no columns to look up
  QStringList names;
  std::vector<int> indexes;
  for (const TCopyColumn& c : columns) {
    names << QStringLiteral("[%1]").arg(QLatin1String(c.target));
    indexes.push_back(rows.FieldIndex(c.Source()));
  }
  const QString head = QStringLiteral("insert into [%1](%2) values(").arg(table, names.join(','));
  for (rows.MoveFirst(); !rows.Eof(); rows.Next()) {
    QStringList values;
    for (size_t i = 0; i < columns.size(); ++i) {
      const int column = indexes[i];
      const bool null = column < 0 || rows.FieldIsNull(column);
      if (columns[i].text)
        values << SqlText(null ? QString() : rows.FieldAsString(column));
      else
        values << (null ? QStringLiteral("NULL") : QString::number(rows.FieldAsInteger(column)));
    }
    lines << head + values.join(',') + QStringLiteral(");");
  }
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

QString TdmMain::ConfigFileName() const { return appPath_ + QStringLiteral("Config.ini"); }

bool TdmMain::Startup(TfrmMain* frmMain)
{
  using namespace DataModule;
  frmMain_ = frmMain;
  started_ = true;
  finished_ = false;
  exitCode_ = 0;
  createdFiles_.clear();

  // The Chinese texts of Qt's own dialogs and buttons.
  Intl = std::make_unique<QTranslator>();
  if (Intl->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(Intl.get());
  else
    Intl.reset();

  TitleFormat = DefaultTitleFormat;
  if (appPath_.isEmpty())
    appPath_ = QCoreApplication::applicationDirPath();
  if (!appPath_.endsWith('/'))
    appPath_ += '/';
  AppPath = appPath_;
  ConnectionCount = 0;
  AutoFinishPast = true;
  SearchOnType = true;
  // A fresh install ships neither folder.
  QDir().mkpath(AppPath + QStringLiteral("Database"));
  QDir().mkpath(AppPath + QStringLiteral("Log"));

  ReadSettings();

  LogFile = new TLogFile();
  LogFile->DeleteOldLogs();

  QString keyError;
  DBKey = ReadDBKey(AppPath, &keyError);
  if (DBKey.isEmpty()) {
    MsgDialog(keyError, TMsgDlgType::mtError);
    FatalExit();
    return false;
  }

  MiscDBFile = AppPath + QStringLiteral("Database/Misc.db");
  StandardDBFile = AppPath + QStringLiteral("Database/Standard.db");
  MainDBFile = AppPath + QStringLiteral("Database/Veltrano.db");

  if (!CreateMissingDatabases() || !OpenDatabases())
    return false;

  SubjectID = int(MainDB->GetInt64(QStringLiteral("select SubjectID from DBVersion limit 1;")));
  SchoolTypeID = int(MainDB->GetInt64(QStringLiteral("select SchoolTypeID from DBVersion limit 1;")));
  if ((SubjectID == 0 || SchoolTypeID == 0) && !InitializeDatabase())
    return false;

  AdminStaffID = int(MainDB->GetInt64(
      QStringLiteral("select StaffID from Staff where lower(Keyword)='admin' and StaffType=1 limit 1;")));
  if (AdminStaffID == 0)
    AdminStaffID = int(MainDB->GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 limit 1;")));

  PageGenerator = new TWebService(config_.Template);

  if (!CheckPort())
    return false;
  HttpServer = new THttpServerLabs(true);
  HttpServer->SetBinding(QString(), config_.Port, config_.SessionTimeout * 60000);
  if (frmMain_) {
    frmMain_->edtPort->SetValue(config_.Port);
    frmMain_->edtSessionTimeout->SetValue(config_.SessionTimeout);
    frmMain_->AttachServer(HttpServer);
  }
  const bool running = config_.ActiveServer == 1;
  if (running && !HttpServer->Start()) {
    MsgDialog(QStringLiteral("服务器启动失败"), TMsgDlgType::mtError);
    FatalExit();
    return false;
  }
  if (frmMain_)
    frmMain_->SetServerState(!running, running ? HttpServer->ActiveBindings() : QStringList());

  UpdateArrangeStatus();
  return true;
}

void TdmMain::ReadSettings()
{
  config_ = TConfig();
  QSettings ini(ConfigFileName(), QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("Global"));
  bool ok = false;
  const int port = ini.value(QStringLiteral("Port"), 80).toInt(&ok);
  config_.Port = ok && port >= 1 && port <= 65535 ? port : 80;
  const int timeout = ini.value(QStringLiteral("SessionTimeout"), 60).toInt(&ok);
  config_.SessionTimeout = ok && timeout >= 0 && timeout <= 2880 ? timeout : 60;
  // An INI value with commas reads as a list; the name is the whole text.
  const QVariant templateName = ini.value(QStringLiteral("Template"), QStringLiteral("Default"));
  config_.Template =
      templateName.typeId() == QMetaType::QStringList ? templateName.toStringList().join(',') : templateName.toString();
  const int active = ini.value(QStringLiteral("ActiveServer"), 0).toInt(&ok);
  config_.ActiveServer = ok ? active : 0;
  if (frmMain_) {
    frmMain_->edtPort->SetValue(config_.Port);
    frmMain_->edtSessionTimeout->SetValue(config_.SessionTimeout);
    const int index = frmMain_->selTemplate->findText(config_.Template, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
      frmMain_->selTemplate->setCurrentIndex(index);
  }
}

void TdmMain::WriteSettings()
{
  if (frmMain_) {
    int value = 0;
    const QString port = frmMain_->edtPort->text();
    if (!port.isEmpty() && IntegerValue(port, value))
      config_.Port = value;
    const QString timeout = frmMain_->edtSessionTimeout->text();
    if (!timeout.isEmpty() && IntegerValue(timeout, value))
      config_.SessionTimeout = value;
    const QString templateName = frmMain_->selTemplate->currentText();
    if (!templateName.isEmpty())
      config_.Template = templateName;
  }
  QSettings ini(ConfigFileName(), QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("Global"));
  ini.setValue(QStringLiteral("Port"), config_.Port);
  ini.setValue(QStringLiteral("SessionTimeout"), config_.SessionTimeout);
  ini.setValue(QStringLiteral("Template"), config_.Template);
  if (DataModule::HttpServer)
    config_.ActiveServer = DataModule::HttpServer->IsActive() ? 1 : 0;
  ini.setValue(QStringLiteral("ActiveServer"), config_.ActiveServer);
  ini.endGroup();
  ini.sync();
}

QString TdmMain::ReadDBKey(const QString& appPath, QString* error)
{
  const QString fromEnvironment = TrimBlanks(qEnvironmentVariable("VELTRANO_DB_KEY"));
  if (!fromEnvironment.isEmpty())
    return fromEnvironment;

  const QString fileName = appPath + KeyFileName;
  if (!QFile::exists(fileName)) {
    // Written whole under a name of its own, then linked into place: a start
    // killed while writing leaves no empty key behind, and of two first starts
    // only one key wins (link never replaces a file); the other start reads it.
    const QString partName = fileName + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    const QByteArray part = QFile::encodeName(partName);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    if (written) {
      QByteArray key;
      for (int i = 0; i < 4; ++i)
        key += QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
      written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
      written = ::fsync(fd) == 0 && written;
      ::close(fd);
    }
    if (written && ::link(part.constData(), QFile::encodeName(fileName).constData()) != 0 && errno != EEXIST)
      written = false;
    ::unlink(part.constData());
    if (!written) {
      if (error)
        *error = QStringLiteral("数据库密钥文件 \"%1\" 无法写入").arg(fileName);
      return {};
    }
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("数据库密钥文件 \"%1\" 无法读取").arg(fileName);
    return {};
  }
  // Whatever made it, the key stays readable by its owner only.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QString key = TrimBlanks(QString::fromUtf8(file.read(4096)));
  if (key.isEmpty() && error)
    *error = QStringLiteral("数据库密钥文件 \"%1\" 为空").arg(fileName);
  return key;
}

bool TdmMain::CreateMissingDatabases()
{
  using namespace DataModule;
  // Each file is made under a name of its own and put in place only when it is
  // complete, so a start that fails or is killed part-way never leaves a
  // half-made database that the next start would open as if it were whole.
  auto create = [&](auto* typed, const QString& fileName, const QString& lockName) {
    using TDB = std::remove_pointer_t<decltype(typed)>;
    if (QFile::exists(fileName))
      return true;
    const QString partName = fileName + QStringLiteral(".part");
    QFile::remove(partName);
    QFile::remove(partName + QStringLiteral("-journal"));
    createdFiles_ << fileName;
    QString message;
    try {
      TDB made(partName, DBKey, lockName, BusyTimeout);
      if (!RunCreateTables(made) || made.GetInt64(QStringLiteral("select count(*) from DBVersion;")) < 1)
        message = QStringLiteral("数据库 \"%1\" 创建失败").arg(fileName);
    } catch (const std::exception& e) {
      message = ExceptionMessage(e);
    }
    if (message.isEmpty() && !QFile::rename(partName, fileName))
      message = QStringLiteral("数据库 \"%1\" 创建失败").arg(fileName);
    if (message.isEmpty())
      return true;
    QFile::remove(partName);
    Log(message);
    MsgDialog(message, TMsgDlgType::mtError);
    FatalExit();
    return false;
  };
  return create(static_cast<TDBMisc*>(nullptr), MiscDBFile, QStringLiteral("MutexMisc")) &&
         create(static_cast<TDBStandard*>(nullptr), StandardDBFile, QStringLiteral("MutexStandard")) &&
         create(static_cast<TDBVeltrano*>(nullptr), MainDBFile, QStringLiteral("MutexVeltrano"));
}

bool TdmMain::OpenDatabases()
{
  using namespace DataModule;
  auto open = [&](auto*& db, const QString& fileName, const QString& lockName) {
    using TDB = std::remove_pointer_t<std::remove_reference_t<decltype(db)>>;
    if (db)
      return true;
    try {
      db = std::make_unique<TDB>(fileName, DBKey, lockName, BusyTimeout).release();
    } catch (const std::exception& e) {
      Log(ExceptionMessage(e));
      MsgDialog(QStringLiteral("非法数据库 \"%1\" ").arg(fileName), TMsgDlgType::mtError);
      FatalExit();
      return false;
    }
    return true;
  };
  return open(MiscDB, MiscDBFile, QStringLiteral("MutexMisc")) &&
         open(StandardDB, StandardDBFile, QStringLiteral("MutexStandard")) &&
         open(MainDB, MainDBFile, QStringLiteral("MutexVeltrano"));
}

bool TdmMain::PortBindable(int port) { return THttpSeverBase::PortAvailable(QString(), port); }

bool TdmMain::CheckPort()
{
  int port = config_.Port;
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
  config_.Port = port;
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

  const bool combined = SchoolTypeID == CombinedSchoolTypeID;
  const QString grade = combined ? QStringLiteral(" where (GradeID=2 or GradeID=3)")
                                 : QStringLiteral(" where GradeID=%1").arg(SchoolTypeID);
  QString term;
  if (combined)
    term = QStringLiteral(" where TermID>=1 and TermID<=12");
  else if (SchoolTypeID == 2)
    term = QStringLiteral(" where TermID>=1 and TermID<=6");
  else if (SchoolTypeID == 3)
    term = QStringLiteral(" where TermID>=7 and TermID<=12");
  const QString subject = SubjectName(SubjectID);
  const QString bookFilter = grade + QStringLiteral(" and SubjectID=%1").arg(SubjectID);

  QStringList lines;
  lines << QStringLiteral("update DBVersion set SubjectID=%1;").arg(SubjectID)
        << QStringLiteral("update DBVersion set SchoolTypeID=%1;").arg(SchoolTypeID);

  struct TCopy {
    QString table;
    QString query;
    std::vector<TCopyColumn> columns;
  };
  const std::vector<TCopy> copies = {
      {QStringLiteral("Book"),
       QStringLiteral("select * from Book") + bookFilter,
       {{"BookID", false},
        {"GradeID", false},
        {"SubjectID", false},
        {"Name", true},
        {"Publisher", true},
        {"PublishNo", true},
        {"ISBN", true},
        {"Abandon", false}}},
      {QStringLiteral("Topic"),
       QStringLiteral("select * from Topic where BookID in (select BookID from Book") + bookFilter + ')',
       {{"TopicID", false}, {"BookID", false}, {"Name", true}, {"KeyWord", true}, {"Abandon", false}}},
      {QStringLiteral("InstrumentInOut"),
       QStringLiteral("select InstrumentID,KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,ExecutionStandardCode,Remark,"
                      "ClassificationCode,QuantityMin,QuantityMax from Instrument_") +
           subject + grade,
       {{"InstrumentInOutID", false, "InstrumentID"},
        {"KeyWord", true},
        {"GradeID", false},
        {"NO", true},
        {"Name", true},
        {"CategoryID", false},
        {"Spec", true},
        {"Unit", true},
        {"ExecutionStandardCode", true},
        {"Remark", true},
        {"ClassificationCode", true},
        {"QuantityMin", false},
        {"QuantityMax", false}}},
      {QStringLiteral("Experiment"),
       QStringLiteral("select * from Experiment_") + subject + term,
       {{"ExperimentID", false},
        {"KeyWord", true},
        {"ExperimentIndex", false},
        {"TypeID", false},
        {"TermID", false},
        {"BookID", false},
        {"TopicID", false},
        {"Title", true},
        {"Content", true},
        {"Instrument", true},
        {"Chemical", true},
        {"Abandon", false}}},
  };
  for (const TCopy& copy : copies) {
    auto rows = StandardDB ? StandardDB->GetTable(copy.query) : nullptr;
    if (!rows) {
      // The catalogue cannot be read: the set-up cannot be made, and nothing is written.
      FatalExit();
      return false;
    }
    AppendInserts(lines, copy.table, copy.columns, *rows);
  }
  if (!MainDB->ExecSQLList(lines, false))
    return true; // logged and rolled back; the set-up is offered again at the next start
  MainDB->ExecSQLList({QStringLiteral("update sqlite_sequence set seq=8000 where name='Book';"),
                       QStringLiteral("update sqlite_sequence set seq=8000 where name='Topic';"),
                       QStringLiteral("update sqlite_sequence set seq=8000 where name='InstrumentInOut';"),
                       QStringLiteral("update sqlite_sequence set seq=8000 where name='Experiment';")},
                      false);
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
  // The server's threads read the pages and the databases: it goes first.
  delete HttpServer;
  HttpServer = nullptr;
  delete PageGenerator;
  PageGenerator = nullptr;
  delete MainDB;
  MainDB = nullptr;
  delete StandardDB;
  StandardDB = nullptr;
  delete MiscDB;
  MiscDB = nullptr;
  ClearScriptFile();
  if (Intl) {
    QCoreApplication::removeTranslator(Intl.get());
    Intl.reset();
  }
  delete LogFile;
  LogFile = nullptr;
  if (gui)
    QApplication::restoreOverrideCursor();
}

void UpdateArrangeStatus()
{
  using namespace DataModule;
  if (!AutoFinishPast || !MainDB)
    return;
  // Today comes from the program's clock, not from SQLite's, so the rule is the
  // same for every reader of "today".
  const double today = QDateToJulianDay(Clock::Today());
  MainDB->ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=4,ArrangeDate=? where StatusID>0 and "
                                 "StatusID<4 and ExperimentDate<?;"),
                  false, {today, today});
}
