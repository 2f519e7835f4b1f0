#include "TDBVeltrano.h"

#include "SQLite3Utils.h"

#include <QFile>
#include <QFileInfo>

TDBVeltrano::TDBVeltrano(const QString& fileName, const QString& key, const QString& lockName, int busyTimeout)
    : TSqliteDataBase(fileName, key, lockName, busyTimeout)
{
  // The file's folder is watched for the file, its rollback journal and its
  // write-ahead log: a commit in rollback mode writes the file before it
  // ends, so a reader that finds no report after a commit ended cannot
  // exist, and asking SQLite (a lock, a look at the file and a read of its
  // header on every request) is left for what the reports cannot tell.
  const QFileInfo file(fileName);
  const QByteArray name = QFile::encodeName(file.fileName());
  fileFolder_ = QFile::encodeName(file.absolutePath());
  fileWatch_ = std::make_unique<FolderWatch>([this, log = name + "-wal"](QByteArrayView entry) {
    if (entry.isEmpty() || entry == log)
      logPossible_ = true;
  });
  const bool watched = fileWatch_->WatchEntry(fileFolder_, name) &&
                       fileWatch_->WatchEntry(fileFolder_, name + "-journal") &&
                       fileWatch_->WatchEntry(fileFolder_, name + "-wal");
  const QString log = file.absoluteFilePath() + QStringLiteral("-wal");
  logPossible_ = !watched || QFile::exists(log);
  // A reopened connection is a new SQLite handle whose change count starts
  // from 0 again, over a file that may be another one altogether.
  Connection()->AfterConnect = [this, watched, log](TSQLite3DB&) {
    ++openings_;
    // Reports queued before this look are taken first, so one of a log made
    // before the reopening does not count against the file as it is now.
    fileWatch_->Changes();
    logPossible_ = !watched || QFile::exists(log);
  };
}

TDatabaseGeneration TDBVeltrano::Generation() const
{
  TSQLite3LockGuard guard(*Connection());
  TDatabaseGeneration g;
  g.Opening = openings_.load();
  g.Changes = Connection()->TotalChanges();
  // The reports first: one of a write-ahead log among them calls for SQLite's
  // own count from here on.
  g.Written = fileWatch_->Changes();
  if (!logPossible_ && fileWatch_->Standing(fileFolder_))
    return g;
  // Offset by one so that it never equals the 0 of a generation told by the
  // reports alone.
  const qint64 version = Connection()->DataVersion();
  // A version that could not be read is taken as a change: the state is
  // unknown, so whatever was kept for the old one is not trusted.
  g.Outside = version < 0 ? -qint64(++unreadVersions_) : version + 1;
  return g;
}

bool TDBVeltrano::Upgrade()
{
  const bool indexes = ExecSQLList({
      // The web site's week and the calendar's days ask for a range of dates;
      // without it every request reads every arrangement ever made.
      QStringLiteral("create index if not exists IX_ArrangeExperiment_ExperimentDate on ArrangeExperiment "
                     "(ExperimentDate);"),
      // The calendar's cells and the progress list's tabs count a range of
      // dates under the status, grade, type and place filters: with every
      // column they read in the index, a count never reads the rows, and the
      // list finds its rows' keys there to read the rows in the file's order.
      QStringLiteral("create index if not exists IX_ArrangeExperiment_DateCounts on ArrangeExperiment "
                     "(ExperimentDate,StatusID,Session,TypeID,GradeID,LabID);"),
      // The progress list shows one status at a time, latest first: led by
      // the status and ordered as the list is, with every column the list
      // and its filters read, its tab is one walk along the index from its
      // first row to its last, with no sort and no read of the rows, and its
      // count walks just the rows it counts.
      QStringLiteral("create index if not exists IX_ArrangeExperiment_StatusList on ArrangeExperiment "
                     "(StatusID,ExperimentDate desc,Session desc,TermID,TypeID,ArrangeExperimentID,GradeID,LabID,"
                     "ClassID,ExperimentID,SubjectTeacherID,AssistantID,ArrangeDate);"),
      // The stock's search index leads with the stock page's order (GradeID,
      // NO, KeyWord), so a search walks the rows in the order it shows them and
      // stops at its first packet instead of sorting every match. The key comes
      // next, so rows that tie in that order keep the order of their keys, as
      // the sort left them; the columns after hold every column a search
      // matches, so a row that does not match is refused from the index without
      // reading the row.
      QStringLiteral("create index if not exists IX_InstrumentInOut_Search on InstrumentInOut "
                     "(GradeID,NO,KeyWord,InstrumentInOutID,Name,Spec,Remark,"
                     "ExecutionStandardCode,ClassificationCode,Location);"),
  });
  return UpgradeStockSearch() && indexes;
}

// The declarations are kept exactly as every main database file has them: the
// restore of a backup and the first-run copy rely on these columns and defaults.
const std::vector<std::pair<QString, QString>>& TDBVeltrano::TableStatements()
{
  // One statement to a line, as the files hold them.
  // clang-format off
  static const std::vector<std::pair<QString, QString>> statements = {
      {QStringLiteral("DBVersion"),
       QStringLiteral("CREATE TABLE [DBVersion] ([DBVersionID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[Name] VARCHAR(20) NOT NULL,[MainVersion] INTEGER NOT NULL,[SubVersion] INTEGER NOT NULL,[SubjectID] INTEGER NOT NULL DEFAULT 0,[SchoolTypeID] INTEGER NOT NULL DEFAULT 0,[UpdateDate] REAL NOT NULL);")},
      {QStringLiteral("Annual"),
       QStringLiteral("CREATE TABLE [Annual] ([AnnualID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[SchoolYear] INTEGER NOT NULL,[Term1StartDate] REAL NOT NULL,[Term1EndDate] REAL NOT NULL,[Term2StartDate] REAL NOT NULL,[Term2EndDate] REAL NOT NULL,[Term1AM] VARCHAR(200) NOT NULL,[Term1PM] VARCHAR(200) NOT NULL,[Term2AM] VARCHAR(200) NOT NULL,[Term2PM] VARCHAR(200) NOT NULL);")},
      {QStringLiteral("ArrangeExperiment"),
       QStringLiteral("CREATE TABLE [ArrangeExperiment] ([ArrangeExperimentID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[GroupID] INTEGER NULL DEFAULT 0,[TypeID] INTEGER NOT NULL DEFAULT 0,[ExperimentID] INTEGER NOT NULL,[GradeID] INTEGER NOT NULL,[TermID] INTEGER NOT NULL,[ClassID] INTEGER NOT NULL DEFAULT 0,[ExperimentDate] REAL NOT NULL,[Session] INTEGER NOT NULL DEFAULT 0,[LabID] INTEGER NOT NULL DEFAULT 0,[SubjectTeacherID] INTEGER NOT NULL DEFAULT 0,[AssistantID] INTEGER NOT NULL DEFAULT 0,[ProposerID] INTEGER NOT NULL DEFAULT 0,[StatusID] INTEGER NOT NULL DEFAULT 0,[ArrangeDate] REAL NOT NULL);")},
      {QStringLiteral("Book"),
       QStringLiteral("CREATE TABLE [Book] ([BookID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[GradeID] INTEGER NOT NULL DEFAULT 0,[SubjectID] INTEGER NOT NULL DEFAULT 0,[Name] VARCHAR(100) NOT NULL,[Publisher] VARCHAR(40) NOT NULL,[PublishNo] VARCHAR(30) NULL,[ISBN] VARCHAR(30) NULL,[Protected] INTEGER NOT NULL DEFAULT 0,[Abandon] INTEGER NOT NULL DEFAULT 0);")},
      {QStringLiteral("Topic"),
       QStringLiteral("CREATE TABLE [Topic] ([TopicID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[BookID] INTEGER NOT NULL DEFAULT 0,[Name] VARCHAR(100) NOT NULL,[KeyWord] VARCHAR(50) NULL,[Protected] INTEGER NOT NULL DEFAULT 0,[Abandon] INTEGER NOT NULL DEFAULT 0);")},
      {QStringLiteral("Experiment"),
       QStringLiteral("CREATE TABLE [Experiment] ([ExperimentID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[KeyWord] VARCHAR(50) NULL,[ExperimentIndex] INTEGER NOT NULL DEFAULT 0,[TypeID] INTEGER NOT NULL DEFAULT 0,[TermID] INTEGER NOT NULL DEFAULT 0,[BookID] INTEGER NOT NULL DEFAULT 0,[TopicID] INTEGER NULL DEFAULT 0,[Title] VARCHAR(200) NOT NULL,[Content] TEXT NULL,[Instrument] TEXT NULL,[Chemical] TEXT NULL,[Protected] INTEGER NOT NULL DEFAULT 0,[Abandon] INTEGER NOT NULL DEFAULT 0);")},
      {QStringLiteral("Classes"),
       QStringLiteral("CREATE TABLE [Classes] ([ClassID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[KeyWord] VARCHAR(20) NULL,[NO] VARCHAR(20) NULL,[Name] VARCHAR(20) NULL,[Alias] VARCHAR(20) NOT NULL,[StudentNumber] INTEGER NULL DEFAULT 0,[ClassTeacherID] INTEGER NULL DEFAULT 0,[SubjectTeacherID] INTEGER NOT NULL DEFAULT 0,[Seat] TEXT NULL,[Misc] TEXT NULL);")},
      {QStringLiteral("Labs"),
       QStringLiteral("CREATE TABLE [Labs] ([LabID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[LabType] INTEGER NOT NULL DEFAULT 0,[Name] VARCHAR(20) NOT NULL,[Address] VARCHAR(40) NULL,[Misc] Text NULL);")},
      {QStringLiteral("Staff"),
       QStringLiteral("CREATE TABLE [Staff] ([StaffID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[KeyWord] VARCHAR(20) NULL,[StaffType] INTEGER NOT NULL DEFAULT 0,[Username] VARCHAR(20) NOT NULL,[Password] VARCHAR(20) NOT NULL,[Name] VARCHAR(20) NOT NULL,[Unit] VARCHAR(40) NULL,[EMail] VARCHAR(40) NULL,[Phone] VARCHAR(40) NULL,[QQ] VARCHAR(40) NULL,[Photo] VARCHAR(20) NULL,[IP] VARCHAR(40) NULL,[Misc] TEXT NULL);")},
      {QStringLiteral("InstrumentInOut"),
       QStringLiteral("CREATE TABLE [InstrumentInOut] ([InstrumentInOutID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[KeyWord] VARCHAR(20) NULL,[GradeID] INTEGER NOT NULL,[NO] NVARCHAR(20) NULL,[Name] NVARCHAR(50) NOT NULL,[CategoryID] INTEGER NOT NULL,[Spec] TEXT NULL,[Unit] NVARCHAR(50) NULL,[ExecutionStandardCode] NVARCHAR(50) NULL,[Remark] TEXT NULL,[ClassificationCode] NVARCHAR(50) NULL,[QuantityCurrent] REAL NULL DEFAULT 0,[Quantity] REAL NULL DEFAULT 0,[QuantityMin] INTEGER NULL DEFAULT 0,[QuantityMax] INTEGER NULL DEFAULT 0,[QuantityAlarm] REAL NULL DEFAULT 0,[Location] VARCHAR(20) NULL,[Protected] INTEGER NOT NULL DEFAULT 0,[Abandon] INTEGER NOT NULL DEFAULT 0);")},
      {QStringLiteral("InstrumentAddScrap"),
       QStringLiteral("CREATE TABLE [InstrumentAddScrap] ([InstrumentAddScrapID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[InstrumentID] INTEGER NOT NULL DEFAULT 0,[OperateType] INTEGER NOT NULL DEFAULT 0,[CreateDate] REAL NULL,[ScrapDate] REAL NULL,[Quantity] REAL NOT NULL DEFAULT 0,[Unit] NVARCHAR(10) NULL,[Price] REAL NULL DEFAULT 0,[Desc] Text NULL,[DisposalID] INTEGER NOT NULL DEFAULT 0,[DisposalDate] REAL NULL,[DisposalStaffID] INTEGER NOT NULL DEFAULT 0,[ReaultID] INTEGER NOT NULL DEFAULT 0,[ResultDate] REAL NULL,[ResultStaffID] INTEGER NOT NULL DEFAULT 0);")},
      {QStringLiteral("InstrumentIndemnity"),
       QStringLiteral("CREATE TABLE [InstrumentIndemnity] ([InstrumentIndemnityID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[InstrumentID] INTEGER NOT NULL DEFAULT 0,[StaffID] INTEGER NOT NULL DEFAULT 0,[Quantity] REAL NOT NULL DEFAULT 0,[Unit] NVARCHAR(10) NULL,[Price] REAL NULL DEFAULT 0,[Desc] TEXT NULL,[IndemnityDate] REAL NULL);")},
  };
  // clang-format on
  return statements;
}

QString TDBVeltrano::VersionRowSQL()
{
  // "localtime" belongs with "now" only: the row records the local moment of writing.
  return QStringLiteral("Insert Into [DBVersion]([Name],[MainVersion],[SubVersion],[UpdateDate]) "
                        "values('Veltrano',1,0,julianday(datetime('now','localtime')));");
}

void TDBVeltrano::CreateTables()
{
  QStringList lines;
  for (const auto& [table, create] : TableStatements()) {
    lines << QStringLiteral("drop table if exists ") + table + QLatin1Char(';');
    lines << create;
  }
  ExecSchemaAndData(lines, {VersionRowSQL()});
  Upgrade();
}

bool TDBVeltrano::ClearData()
{
  const bool cleared = TSqliteDataBase::ClearData();
  if (cleared)
    ExecSQL(VersionRowSQL(), false, QVariantList());
  return cleared;
}

TDBVeltrano::TSetup TDBVeltrano::ReadSetup()
{
  TSetup setup;
  setup.SubjectID = int(GetInt64(QStringLiteral("select SubjectID from DBVersion limit 1;")));
  setup.SchoolTypeID = int(GetInt64(QStringLiteral("select SchoolTypeID from DBVersion limit 1;")));
  return setup;
}

int TDBVeltrano::ReadAdminStaffID()
{
  const int admin =
      int(GetInt64(QStringLiteral("select StaffID from Staff where lower(Keyword)='admin' and StaffType=1 limit 1;")));
  if (admin != 0)
    return admin;
  return int(GetInt64(QStringLiteral("select StaffID from Staff where StaffType=1 limit 1;")));
}

void TDBVeltrano::FinishPastArrangements(const QDate& today)
{
  const double day = QDateToJulianDay(today);
  ExecSQL(QStringLiteral("update ArrangeExperiment set StatusID=4,ArrangeDate=? where StatusID>0 and "
                         "StatusID<4 and ExperimentDate<?;"),
          false, {day, day});
}
