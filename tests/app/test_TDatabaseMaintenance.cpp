// The maintenance commands through the main window's actions on a started
// program folder with rows: compact, backup, restore and clear, the files they
// refuse, and faults at each copy and rename step, after which the live
// database is either the old file byte for byte or the new one whole.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "ChildProcess.h"
#include "Clock.h"
#include "LookupDelegate.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "SQLite3Utils.h"
#include "TDBVeltrano.h"
#include "TDatabaseMaintenance.h"
#include "TEmbeddedFormPanel.h"
#include "TfrmAdminArrangeExperiment.h"
#include "TfrmAdminBookEx.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmAdminInstrumentInOut.h"
#include "TfrmAdminLab.h"
#include "TfrmAdminTopicEx.h"
#include "VeltranoClass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

using namespace startup_test;

namespace {

const QString UnknownFault = QStringLiteral("未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：\r\n");
const QString Locked = QStringLiteral("数据库文件被锁定，请尝试系统重启后再还原。");
const QString ClearFailed = QStringLiteral("数据库清空失败");

// The real file steps, with one of them failing when the test says so, and
// what the window looked like while a copy ran.
class FaultyFiles : public TMaintenanceFiles {
public:
  enum Fault { None, CopyRefused, CopyHalfway, RenameRefused, RenameGarbles };

  FaultyFiles(QWidget* window, Fault fault, int at) : window_(window), fault_(fault), at_(at) {}

  void Copy(const QString& source, const QString& dest) override
  {
    ++copies;
    busyDuringCopy = busyDuringCopy && !window_->isEnabled() && QApplication::overrideCursor() &&
                     QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    if (fault_ == CopyRefused && copies == at_)
      throw EInOutError("cannot create the copy");
    TMaintenanceFiles::Copy(source, dest);
    if (fault_ == CopyHalfway && copies == at_) {
      QFile file(dest);
      file.resize(file.size() / 2);
      throw EInOutError("the disk is full");
    }
  }

  bool Rename(const QString& from, const QString& to) override
  {
    ++renames;
    if (fault_ == RenameRefused && renames == at_)
      return false;
    return GarbledAfter(TMaintenanceFiles::Rename(from, to), to);
  }

  // Keeping the live file under the safety copy's name and putting the new
  // file in its place count as rename steps too.
  bool Keep(const QString& from, const QString& to) override
  {
    ++renames;
    if (fault_ == RenameRefused && renames == at_)
      return false;
    return TMaintenanceFiles::Keep(from, to);
  }

  bool Replace(const QString& from, const QString& to) override
  {
    ++renames;
    if (fault_ == RenameRefused && renames == at_)
      return false;
    return GarbledAfter(TMaintenanceFiles::Replace(from, to), to);
  }

  int copies = 0;
  int renames = 0;
  bool busyDuringCopy = true;

private:
  // A step that went through, with the file it named garbled when the case says so.
  bool GarbledAfter(bool ok, const QString& to) const
  {
    if (ok && fault_ == RenameGarbles && renames == at_) {
      QFile file(to);
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray(8192, 'x'));
    }
    return ok;
  }

  QWidget* window_;
  Fault fault_;
  int at_;
};

} // namespace

class MaintenanceTest : public StartupTest {
public:
  // A name under the program folder, for the cases that make files.
  QString In(const QString& relative) const { return Path(relative); }

  void Backup(const QString& file)
  {
    dialogs.files.push_back(file);
    window->acBackupData->trigger();
  }

  // A backup of the live database under relative, then damaged as the case says.
  QString DamagedBackup(const QString& relative, const std::function<void(QFile&)>& damage)
  {
    const QString name = In(relative);
    Backup(name);
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_GT(file.size(), 8192);
    damage(file);
    return name;
  }

protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    Clock::SetFixed(QDateTime(QDate(2026, 9, 2), QTime(10, 30, 15)));
    UseStandardTemplate();
    answer.subjectIndex = 1; // 化学
    ASSERT_TRUE(Start());
    window->CreatePages();
    QDir(folder.Path()).mkpath(QStringLiteral("Backups"));
    AddLab(QStringLiteral("化学一室"));
    AddLab(QStringLiteral("化学二室"));
  }

  void TearDown() override
  {
    StartupTest::TearDown();
    Clock::Reset();
  }

  static TDBVeltrano* Main() { return DataModule::MainDB; }
  static QString Live() { return DataModule::MainDBFile; }
  static QString Safety() { return TDatabaseMaintenance::SafetyCopyName(); }

  static void AddLab(const QString& name)
  {
    ASSERT_TRUE(Main()->ExecSQL(QStringLiteral("insert into Labs(Name) values(?)"), {name}));
  }

  // The laboratories of the open main database, in key order; "closed" when
  // the connection cannot answer.
  static QStringList LiveLabs()
  {
    if (!Main() || !Main()->Connection()->Connected())
      return {QStringLiteral("closed")};
    QStringList names;
    auto rows = Main()->GetTable(QStringLiteral("select Name from Labs order by LabID"));
    if (!rows)
      return {QStringLiteral("unreadable")};
    for (rows->MoveFirst(); !rows->Eof(); rows->Next())
      names << rows->FieldAsString(0);
    return names;
  }

  // The laboratories of a database file opened with the folder's key.
  QStringList FileLabs(const QString& file) const
  {
    auto db = TSQLite3DB::CreateForFile(file, DataModule::DBKey, 1000);
    db->SetAccess(TSQLite3AccessOption::aoReadOnly);
    QStringList names;
    try {
      db->Open();
      auto rows = db->GetTable(QStringLiteral("select Name from Labs order by LabID"));
      for (rows->MoveFirst(); !rows->Eof(); rows->Next())
        names << rows->FieldAsString(0);
    } catch (const std::exception& e) {
      names << QStringLiteral("error: ") + ExceptionMessage(e);
    }
    return names;
  }

  // The names in "Database/" except the journal files of the open connection.
  std::set<QString> DatabaseFolder() const
  {
    std::set<QString> names;
    for (const QString& name : QDir(Path(QStringLiteral("Database"))).entryList(QDir::Files | QDir::System))
      if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
        names.insert(name);
    return names;
  }

  static std::set<QString> Folder(std::initializer_list<const char*> extra)
  {
    std::set<QString> names = {"Misc.db", "Standard.db", "Veltrano.db", "Veltrano.T.M.V.lock", "db.key"};
    for (const char* name : extra)
      names.insert(QString::fromUtf8(name));
    return names;
  }

  void Restore(const QString& file)
  {
    dialogs.files.push_back(file);
    window->acRestoreData->trigger();
  }

  void Clear()
  {
    dialogs.answers.push_back(TModalResult::mrYes);
    window->acClearData->trigger();
  }

  // The window as a command leaves it.
  void ExpectUsable() const
  {
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(Main());
    EXPECT_TRUE(Main()->Connection()->Connected());
  }

  void ExpectLastMessage(const QString& text, TMsgDlgType kind) const
  {
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().text, text);
    EXPECT_EQ(dialogs.messages.last().kind, kind);
  }

  FaultyFiles* UseFaultyFiles(FaultyFiles::Fault fault, int at)
  {
    auto files = std::make_unique<FaultyFiles>(window.get(), fault, at);
    FaultyFiles* raw = files.get();
    window->Maintenance()->SetFiles(std::move(files));
    return raw;
  }

  const QStringList TwoLabs = {QStringLiteral("化学一室"), QStringLiteral("化学二室")};
  const QStringList ThreeLabs = {QStringLiteral("化学一室"), QStringLiteral("化学二室"), QStringLiteral("化学三室")};
};

class CompactTest : public MaintenanceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompactTest, CompactsAndKeepsTheJournalMode)
{
  Main()->Connection()->SetWalMode(GetParam());
  FaultyFiles* files = UseFaultyFiles(FaultyFiles::None, 0);
  window->acZipData->trigger();
  ExpectLastMessage(QStringLiteral("数据库压缩完成"), TMsgDlgType::mtInformation);
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), GetParam() ? "wal" : "delete");
  EXPECT_EQ(LiveLabs(), TwoLabs);
  EXPECT_EQ(files->copies, 0);
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Modes, CompactTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

TEST_F(MaintenanceTest, BackupWritesAKeyedCopyAndRemembersItsFolder)
{
  Main()->Connection()->SetWalMode(true);
  const QString proposed = Path(QStringLiteral("Database/Veltrano_20260902.bak"));
  const QString chosen = Path(QStringLiteral("Backups/monday.bak"));
  Backup(chosen);
  ASSERT_EQ(dialogs.fileTitles, QStringList{"备份数据库"});
  EXPECT_EQ(dialogs.proposedFiles, QStringList{proposed});
  EXPECT_EQ(dialogs.fileFilters, QStringList{"备份文件 (*.bak)|*.bak"});
  ExpectLastMessage(QStringLiteral("数据库备份完成"), TMsgDlgType::mtInformation);
  EXPECT_EQ(FileLabs(chosen), TwoLabs);
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), "wal");
  ExpectUsable();

  // The next proposal is in the folder of the last backup.
  dialogs.files.push_back(QString());
  window->acBackupData->trigger();
  EXPECT_EQ(dialogs.proposedFiles.last(), Path(QStringLiteral("Backups/Veltrano_20260902.bak")));
}

TEST_F(MaintenanceTest, BackupCancelledWritesNothing)
{
  window->acBackupData->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(DatabaseFolder(), Folder({}));
  ExpectUsable();
}

struct LiveSpelling {
  std::string name;
  std::function<QString(const QString& folder, const QString& live)> make;
};

void PrintTo(const LiveSpelling& c, std::ostream* os) { *os << c.name; }

class LiveSpellingTest : public MaintenanceTest, public ::testing::WithParamInterface<LiveSpelling> {};

// Backing up over the live file under any name of it is refused; restoring
// from it does nothing at all. Either way the live file stays as it was.
TEST_P(LiveSpellingTest, TheLiveFileIsRefusedForBackupAndIgnoredForRestore)
{
  const QString name = GetParam().make(folder.Path(), Live());
  const QByteArray before = ReadFile(Live());
  Backup(name);
  ExpectLastMessage(QStringLiteral("不能覆盖数据库文件 \"%1\"").arg(Live()), TMsgDlgType::mtWarning);
  EXPECT_EQ(ReadFile(Live()), before);

  dialogs.messages.clear();
  Restore(name);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(ReadFile(Live()), before);
  EXPECT_FALSE(QFile::exists(Safety()));
  EXPECT_EQ(LiveLabs(), TwoLabs);
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(
    Names, LiveSpellingTest,
    ::testing::Values(
        LiveSpelling{"Itself", [](const QString&, const QString& live) { return live; }},
        LiveSpelling{"DotDot",
                     [](const QString& folder, const QString&) { return folder + "Database/../Database/Veltrano.db"; }},
        LiveSpelling{"DoubleSlash",
                     [](const QString& folder, const QString&) { return folder + "Database//Veltrano.db"; }},
        LiveSpelling{"SymbolicLink",
                     [](const QString& folder, const QString& live) {
                       const QString link = folder + "Backups/link.bak";
                       EXPECT_TRUE(QFile::link(live, link));
                       return link;
                     }},
        LiveSpelling{"HardLink",
                     [](const QString& folder, const QString& live) {
                       const QString link = folder + "Backups/hard.bak";
                       EXPECT_EQ(::link(QFile::encodeName(live).constData(), QFile::encodeName(link).constData()), 0);
                       return link;
                     }}),
    CaseName());

TEST_F(MaintenanceTest, BackupReplacesAnExistingFile)
{
  const QString chosen = Path(QStringLiteral("Backups/old.bak"));
  WriteFile(chosen, QByteArray(3000, 'o'));
  Backup(chosen);
  ExpectLastMessage(QStringLiteral("数据库备份完成"), TMsgDlgType::mtInformation);
  EXPECT_EQ(FileLabs(chosen), TwoLabs);
  EXPECT_EQ(QDir(Path(QStringLiteral("Backups"))).entryList(QDir::Files), QStringList{"old.bak"});
}

TEST_F(MaintenanceTest, AFailedBackupLeavesTheOldFileAsItWas)
{
  const QString chosen = Path(QStringLiteral("Backups/old.bak"));
  const QByteArray old(3000, 'o');
  WriteFile(chosen, old);
  // Nothing can be written beside the chosen file under the copy's name.
  QDir(folder.Path()).mkpath(QStringLiteral("Backups/old.bak.part"));
  Backup(chosen);
  ExpectLastMessage(QStringLiteral("数据库备份失败"), TMsgDlgType::mtWarning);
  EXPECT_EQ(ReadFile(chosen), old);
  EXPECT_EQ(LiveLabs(), TwoLabs);
  ExpectUsable();

  dialogs.messages.clear();
  Backup(Path(QStringLiteral("no/such/folder/copy.bak")));
  ExpectLastMessage(QStringLiteral("数据库备份失败"), TMsgDlgType::mtWarning);
  ExpectUsable();
}

class RestoreModeTest : public MaintenanceTest, public ::testing::WithParamInterface<bool> {};

// A restore puts the backup in place and the replaced data into the safety
// copy; restoring the safety copy brings that back, and the copy it replaces
// keeps a dated name.
TEST_P(RestoreModeTest, RestoresABackupAndThenTheSafetyCopy)
{
  Main()->Connection()->SetWalMode(GetParam());
  const QString backup = Path(QStringLiteral("Backups/two.bak"));
  Backup(backup);
  AddLab(QStringLiteral("化学三室"));
  FaultyFiles* files = UseFaultyFiles(FaultyFiles::None, 0);

  Restore(backup);
  ASSERT_EQ(dialogs.fileTitles.last(), "还原数据库");
  EXPECT_EQ(dialogs.fileFilters.last(), "备份文件 (*.bak)|*.bak");
  EXPECT_EQ(dialogs.initialDirs.last(), Path(QStringLiteral("Database/")));
  ExpectLastMessage(QStringLiteral("数据库还原完成。"), TMsgDlgType::mtInformation);
  EXPECT_EQ(LiveLabs(), TwoLabs);
  EXPECT_EQ(FileLabs(Safety()), ThreeLabs);
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), GetParam() ? "wal" : "delete");
  EXPECT_EQ(DatabaseFolder(), Folder({"Veltrano.bak"}));
  EXPECT_TRUE(files->busyDuringCopy);
  EXPECT_EQ(DataModule::SubjectID, 2);
  ExpectUsable();

  Clock::SetFixed(QDateTime(QDate(2026, 9, 2), QTime(11, 0, 0)));
  Restore(Safety());
  ExpectLastMessage(QStringLiteral("数据库还原完成。"), TMsgDlgType::mtInformation);
  EXPECT_EQ(LiveLabs(), ThreeLabs);
  EXPECT_EQ(FileLabs(Safety()), TwoLabs);
  EXPECT_EQ(FileLabs(Path(QStringLiteral("Database/Veltrano_20260902110000.bak"))), ThreeLabs);
  EXPECT_EQ(DatabaseFolder(), Folder({"Veltrano.bak", "Veltrano_20260902110000.bak"}));
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), GetParam() ? "wal" : "delete");
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Modes, RestoreModeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wal" : "Delete"; });

// A file of many copy blocks comes back whole: the live file holds the
// backup's bytes and every row.
TEST_F(MaintenanceTest, ARestoredFileIsTheBackupByteForByte)
{
  ASSERT_TRUE(Main()->Connection()->GetJournalMode() == "delete");
  Main()->Connection()->BeginTransaction(TSQLite3DB::tmImmediate);
  for (int i = 0; i < 2500; ++i)
    Main()->Connection()->ExecSQL(QStringLiteral("insert into Labs(Name, Misc) values(?, ?)"),
                                  {QStringLiteral("室%1").arg(i), QString(1500, QChar(u'备'))});
  Main()->Connection()->Commit();
  const QStringList labs = LiveLabs();
  const QString backup = Path(QStringLiteral("Backups/big.bak"));
  Backup(backup);
  ASSERT_GT(QFileInfo(backup).size(), 3 * TDatabaseMaintenance::CopyBlockSize);
  AddLab(QStringLiteral("化学三室"));

  Restore(backup);
  ExpectLastMessage(QStringLiteral("数据库还原完成。"), TMsgDlgType::mtInformation);
  EXPECT_EQ(LiveLabs(), labs);
  EXPECT_TRUE(ReadFile(Live()) == ReadFile(backup));
  ExpectUsable();
}

// A backup made by an older program lacks the indexes this one reads
// through: the restored file has them.
TEST_F(MaintenanceTest, ARestoredOldBackupGetsTheIndexes)
{
  const QString backup = Path(QStringLiteral("Backups/old.bak"));
  Backup(backup);
  {
    auto old = TSQLite3DB::CreateForFile(backup, DataModule::DBKey, 1000);
    old->Open();
    old->ExecSQL(QStringLiteral("drop index IX_ArrangeExperiment_ExperimentDate"));
    old->ExecSQL(QStringLiteral("drop index IX_InstrumentInOut_Search"));
    old->Close();
  }
  Restore(backup);
  ExpectLastMessage(QStringLiteral("数据库还原完成。"), TMsgDlgType::mtInformation);
  for (const char* name : {"IX_ArrangeExperiment_ExperimentDate", "IX_InstrumentInOut_Search"})
    EXPECT_EQ(Main()->GetInt64(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"),
                               {QString::fromLatin1(name)}),
              1)
        << name;
  EXPECT_EQ(LiveLabs(), TwoLabs);
  ExpectUsable();
}

TEST_F(MaintenanceTest, RestoreCancelledChangesNothing)
{
  const QByteArray before = ReadFile(Live());
  window->acRestoreData->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(ReadFile(Live()), before);
  EXPECT_EQ(DatabaseFolder(), Folder({}));
  ExpectUsable();
}

struct RefusedFile {
  std::string name;
  // Makes the file to offer; answers its name.
  std::function<QString(MaintenanceTest&)> make;
  QString reason; // empty: the version row names another database
};

void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

class RefusedFileTest : public MaintenanceTest, public ::testing::WithParamInterface<RefusedFile> {};

// Files that are not a whole main database of this key are refused by the
// check with its message; the live file, the offered file and the folder stay
// as they were.
TEST_P(RefusedFileTest, IsRefusedAndNothingChanges)
{
  const QString offered = GetParam().make(*this);
  ASSERT_FALSE(offered.isEmpty());
  dialogs.messages.clear();
  const QByteArray live = ReadFile(Live());
  const QByteArray file = ReadFile(offered);
  const std::set<QString> names = DatabaseFolder();

  Restore(offered);
  ASSERT_EQ(dialogs.messages.size(), 1);
  const ScriptedMessage& m = dialogs.messages[0];
  EXPECT_EQ(m.kind, TMsgDlgType::mtError);
  if (GetParam().reason.isEmpty()) {
    EXPECT_EQ(m.text, QStringLiteral("数据库文件 \"%1\" 非法。").arg(offered));
  } else {
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("数据库文件 \"%1\" 非法：\r\n").arg(offered)) &&
                m.text.contains(GetParam().reason))
        << m.text.toStdString();
  }
  EXPECT_EQ(ReadFile(Live()), live);
  EXPECT_EQ(ReadFile(offered), file);
  EXPECT_EQ(DatabaseFolder(), names);
  EXPECT_EQ(LiveLabs(), TwoLabs);
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"StandardDatabase", [](MaintenanceTest&) { return DataModule::StandardDBFile; }, QString()},
        RefusedFile{"WebTemplateDatabase", [](MaintenanceTest&) { return DataModule::MiscDBFile; }, QString()},
        RefusedFile{"Garbage",
                    [](MaintenanceTest& t) {
                      const QString name = t.In("Backups/garbage.bak");
                      WriteFile(name, QByteArray(10000, 'g'));
                      return name;
                    },
                    "file is not a database"},
        RefusedFile{"TruncatedBackup",
                    [](MaintenanceTest& t) {
                      return t.DamagedBackup("Backups/truncated.bak", [](QFile& f) { f.resize(f.size() / 2); });
                    },
                    "malformed"},
        RefusedFile{"BackupWithADamagedPage",
                    [](MaintenanceTest& t) {
                      // The version row and the schema still read; the page of
                      // the laboratories' rows does not. A backup is a copy of
                      // the file, so the live file's page numbers hold for it.
                      // The schema table and the pragma give columns the integer
                      // reader refuses: their numbers are read as text.
                      const qint64 pageSize =
                          DataModule::MainDB->GetString(QStringLiteral("pragma page_size;")).toLongLong();
                      const qint64 labsPage =
                          DataModule::MainDB
                              ->GetString(QStringLiteral("select rootpage from sqlite_master where name='Labs';"))
                              .toLongLong();
                      EXPECT_GT(pageSize, 0);
                      EXPECT_GT(labsPage, 1);
                      // The byte is turned over, not overwritten: enciphered,
                      // it may hold any value, the one written included.
                      return t.DamagedBackup("Backups/damaged.bak", [&](QFile& f) {
                        const qint64 at = (labsPage - 1) * pageSize + pageSize / 2;
                        f.seek(at);
                        char byte = 0;
                        EXPECT_TRUE(f.getChar(&byte));
                        f.seek(at);
                        f.putChar(char(~byte));
                      });
                    },
                    "quick_check"},
        RefusedFile{"PlainFileWithTheVersionRow",
                    [](MaintenanceTest& t) {
                      // Opens without the key: planted data, never to be taken in.
                      const QString name = t.In("Backups/plain.bak");
                      sqlite3* h = nullptr;
                      EXPECT_EQ(sqlite3_open(name.toUtf8().constData(), &h), SQLITE_OK);
                      sqlite3_exec(h,
                                   "create table DBVersion(Name text, UpdateDate real);"
                                   "insert into DBVersion values('Veltrano', 1);"
                                   "create table Labs(LabID integer primary key, Name text);",
                                   nullptr, nullptr, nullptr);
                      sqlite3_close(h);
                      return name;
                    },
                    "file is not a database"}),
    CaseName());

// Restore and clear replace the rows a record page holds: a page with changes
// not yet written stops them before anything is asked or touched.
class UnwrittenChangesTest : public MaintenanceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnwrittenChangesTest, StopRestoreAndClearAndShowTheirPage)
{
  const bool restore = GetParam();
  const QString backup = In("Backups/labs.bak");
  Backup(backup);
  dialogs.messages.clear();
  AddLab(QStringLiteral("化学三室"));
  const QByteArray before = ReadFile(Live());
  QWidget staff;
  window->SetRecordPage(TRecordPageKind::Staff, {&staff, {}, [] { return false; }, {}});
  if (restore)
    Restore(backup);
  else
    Clear();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "请点击【提交】或【取消】按钮以完成数据更新。");
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), &staff);
  EXPECT_EQ(ReadFile(Live()), before);
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(LiveLabs().size(), 3);
  window->EmbeddedFormPanel->SetFormLink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, UnwrittenChangesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Restore" : "Clear"; });

// The record page on show reads the cleared file at once.
TEST_F(MaintenanceTest, TheShownRecordPageReadsTheClearedFile)
{
  window->acAdminLab->trigger();
  auto* lab = window->findChild<TfrmAdminLab*>();
  ASSERT_NE(lab, nullptr);
  ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
  lab->DataSet().FetchAll();
  EXPECT_EQ(lab->DataSet().RecordCount(), 2);
  Clear();
  EXPECT_EQ(LiveLabs(), QStringList());
  EXPECT_EQ(lab->DataSet().RecordCount(), 0);
}

TEST_F(MaintenanceTest, ClearAnsweredNoChangesNothing)
{
  const QByteArray before = ReadFile(Live());
  window->acClearData->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "是否清空并初始化数据库？");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(ReadFile(Live()), before);
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(DatabaseFolder(), Folder({}));
  ExpectUsable();
}

// Yes empties the database and runs the first-run set-up again; the safety
// copy holds the data from before, and a second clear keeps that first copy
// under its dated name.
TEST_F(MaintenanceTest, ClearEmptiesSetsUpAgainAndKeepsEverySafetyCopy)
{
  Main()->Connection()->SetWalMode(true);
  answer.subjectIndex = 0; // 物理 this time
  Clear();
  EXPECT_EQ(answer.shown, 2);
  EXPECT_EQ(dialogs.messages.size(), 1) << dialogs.LastText().toStdString();
  EXPECT_EQ(LiveLabs(), QStringList());
  EXPECT_EQ(DataModule::SubjectID, 1);
  EXPECT_EQ(Main()->GetInt64(QStringLiteral("select SubjectID from DBVersion")), 1);
  EXPECT_EQ(Main()->GetString(QStringLiteral("select Name from DBVersion")), "Veltrano");
  EXPECT_GT(Main()->GetInt64(QStringLiteral("select count(*) from Book")), 0);
  EXPECT_EQ(FileLabs(Safety()), TwoLabs);
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), "wal");
  EXPECT_EQ(DatabaseFolder(), Folder({"Veltrano.bak"}));
  ExpectUsable();

  AddLab(QStringLiteral("物理一室"));
  Clock::SetFixed(QDateTime(QDate(2026, 9, 3), QTime(8, 0, 0)));
  Clear();
  EXPECT_EQ(answer.shown, 3);
  EXPECT_EQ(LiveLabs(), QStringList());
  EXPECT_EQ(FileLabs(Safety()), QStringList{"物理一室"});
  EXPECT_EQ(FileLabs(Path(QStringLiteral("Database/Veltrano_20260903080000.bak"))), TwoLabs);
  EXPECT_EQ(DatabaseFolder(), Folder({"Veltrano.bak", "Veltrano_20260903080000.bak"}));
  ExpectUsable();
}

// A clear and a set-up as another school type and subject: every record
// page's grade and term lists, and the arrangement page's year list, are those
// of the new set-up at once, without a restart; the textbook page shows the
// new subject's books.
TEST_F(MaintenanceTest, AClearAndANewSetUpRebuildEveryPagesGradeTermAndYearLists)
{
  // Each page has been shown once, as a user who looked at them before the clear.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (QAction* action : {window->acAdminBookEx, window->acAdminInstrumentInOut, window->acAdminExperimentEx,
                          window->acAdminArrangeExperiment, window->acHome})
    action->trigger();
  auto* books = window->findChild<TfrmAdminBookEx*>();
  auto* stock = window->findChild<TfrmAdminInstrumentInOut*>();
  auto* experiments = window->findChild<TfrmAdminExperimentEx*>();
  auto* arrangements = window->findChild<TfrmAdminArrangeExperiment*>();
  ASSERT_TRUE(books && stock && experiments && arrangements);
  const auto items = [](const QObject* page, const char* name) {
    QStringList texts;
    const auto* box = page->findChild<QComboBox*>(QLatin1String(name));
    for (int i = 0; box && i < box->count(); ++i)
      texts << box->itemText(i);
    return texts;
  };
  const auto lines = [](TfrmDBAdmin* page, const char* name) {
    const MapListDelegate* list = page->MapList(QLatin1String(name));
    return list ? list->Items() : QStringList{"missing"};
  };
  ASSERT_TRUE(Main()->ExecSQL(QStringLiteral("insert into Annual(SchoolYear,Term1StartDate,Term1EndDate,"
                                             "Term2StartDate,Term2EndDate,Term1AM,Term1PM,Term2AM,Term2PM) "
                                             "values(2026,?,?,?,?,'8:00','14:00','8:00','14:00')"),
                              {QDateToJulianDay(QDate(2026, 9, 1)), QDateToJulianDay(QDate(2027, 1, 22)),
                               QDateToJulianDay(QDate(2027, 2, 21)), QDateToJulianDay(QDate(2027, 7, 9))}));
  arrangements->LoadSchoolYears();
  // A senior school teaching chemistry before.
  ASSERT_EQ(DataModule::SchoolTypeID, 3);
  EXPECT_EQ(items(books, "sesGrade"), QStringList{"高中"});
  EXPECT_EQ(items(arrangements, "selSchoolYear"), QStringList({"不限", "2026"}));

  answer.schoolTypeIndex = 3; // the combined junior and senior school
  answer.subjectIndex = 0;    // 物理
  Clear();
  ASSERT_EQ(DataModule::SchoolTypeID, CombinedSchoolTypeID);
  const QStringList grades = {"不限", "初中", "高中"};
  const QStringList gradeLines = {"初中\t2", "高中\t3"};
  QStringList terms = {"不限"}, termLines;
  for (int t = 1; t <= 12; ++t) {
    terms << TermName(t);
    termLines << TermName(t) + QLatin1Char('\t') + QString::number(t);
  }
  EXPECT_EQ(items(books, "sesGrade"), grades);
  EXPECT_EQ(lines(books, "selGrade"), gradeLines);
  EXPECT_EQ(items(stock, "sesGrade"), grades);
  EXPECT_EQ(lines(stock, "selGrade"), gradeLines);
  EXPECT_EQ(items(experiments, "selGrade"), grades);
  EXPECT_EQ(items(experiments, "sesTerm"), terms);
  EXPECT_EQ(lines(experiments, "selTerm"), termLines);
  EXPECT_EQ(items(arrangements, "sesTerm"), terms);
  EXPECT_EQ(lines(arrangements, "selTerm"), termLines);
  EXPECT_EQ(items(arrangements, "selSchoolYear"), QStringList{"不限"}) << "the cleared file has no year";

  window->acAdminBookEx->trigger();
  books->DataSet().FetchAll();
  ASSERT_GT(books->DataSet().RecordCount(), 0);
  for (int r = 0; r < books->DataSet().RecordCount(); ++r)
    EXPECT_EQ(books->DataSet().RowValue(r, books->DataSet().FieldNo("SubjectID")).toInt(), 1) << "row " << r;
  ExpectUsable();
}

// The textbook column of the experiment and topic pages shows each row's
// textbook by name, and the window's caption the subject, of the file now
// open: after a restore of another subject's backup and after a clear with a
// set-up of another subject, without a restart or another page shown first.
class SubjectChangeTest : public MaintenanceTest, public ::testing::WithParamInterface<bool> {
protected:
  // The textbook cell of every row of a page as shown, against the names the
  // open file holds for the rows' keys.
  static void ExpectBookNamesOfTheOpenFile(TfrmDBAdmin* page, const char* name)
  {
    ASSERT_TRUE(page->DataSet().Active()) << name;
    page->DataSet().FetchAll();
    const int rows = page->DataSet().RecordCount();
    ASSERT_GT(rows, 0) << name;
    const int column = page->Model()->ColumnOf(QStringLiteral("BookID"));
    ASSERT_GE(column, 0) << name;
    auto* books = qobject_cast<LookupDelegate*>(page->DBGrid->itemDelegateForColumn(column));
    ASSERT_NE(books, nullptr) << name;
    for (int r = 0; r < rows; ++r) {
      const QVariant key = page->Model()->index(r, column).data(RecordTableModel::ValueRole);
      const QString stored = Main()->GetString(QStringLiteral("select Name from Book where BookID=?"), {key});
      ASSERT_FALSE(stored.isEmpty()) << name << " row " << r;
      ASSERT_EQ(books->displayText(key, QLocale()), stored) << name << " row " << r;
    }
  }
  QString Caption() const { return window->windowTitle(); }
};

TEST_P(SubjectChangeTest, TheTextbookColumnsAndTheCaptionFollowTheFileNowOpen)
{
  const bool restore = GetParam();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QString chemistryBackup = In("Backups/chemistry.bak");
  Backup(chemistryBackup);
  if (restore) {
    // Physics in the live file, the chemistry backup to come back.
    answer.subjectIndex = 0;
    Clear();
    ASSERT_EQ(DataModule::SubjectID, 1);
  }
  // Both pages have been looked at; the experiment page stays on show.
  window->acAdminTopicEx->trigger();
  window->acAdminExperimentEx->trigger();
  auto* topics = window->findChild<TfrmAdminTopicEx*>();
  auto* experiments = window->findChild<TfrmAdminExperimentEx*>();
  ASSERT_TRUE(topics && experiments);
  EXPECT_THAT(Caption().toStdString(), ::testing::HasSubstr(restore ? "[物]" : "[化]"));

  if (restore) {
    Restore(chemistryBackup);
    ASSERT_EQ(DataModule::SubjectID, 2);
  } else {
    answer.subjectIndex = 0;
    Clear();
    ASSERT_EQ(DataModule::SubjectID, 1);
  }
  const char* now = restore ? "[化]" : "[物]";
  EXPECT_THAT(Caption().toStdString(), ::testing::HasSubstr(now)) << "the caption before another page is shown";
  ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), experiments);
  ExpectBookNamesOfTheOpenFile(experiments, "experiments on show");
  window->acAdminTopicEx->trigger();
  ExpectBookNamesOfTheOpenFile(topics, "topics shown again");
  EXPECT_THAT(Caption().toStdString(), ::testing::HasSubstr(now));
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Commands, SubjectChangeTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "RestoreOfAnotherSubject" : "ClearAndSetUpAnother";
});

struct FaultCase {
  std::string name;
  bool restore; // else clear
  FaultyFiles::Fault fault;
  int at;
  bool wal;
  QString message; // the whole text, or the start of it when it ends in a line break
};

std::vector<FaultCase> FaultCases()
{
  const std::vector<FaultCase> steps = {
      {"RestoreCopyRefused", true, FaultyFiles::CopyRefused, 1, false, UnknownFault},
      {"RestoreCopyHalfway", true, FaultyFiles::CopyHalfway, 1, false, UnknownFault},
      {"RestoreSafetyCopyAside", true, FaultyFiles::RenameRefused, 1, false, UnknownFault},
      {"RestoreLiveToSafetyCopy", true, FaultyFiles::RenameRefused, 2, false, Locked},
      {"RestoreCopyToLive", true, FaultyFiles::RenameRefused, 3, false, UnknownFault},
      {"RestoreInstalledFileUnreadable", true, FaultyFiles::RenameGarbles, 3, false, UnknownFault},
      {"ClearCopyRefused", false, FaultyFiles::CopyRefused, 1, false, ClearFailed},
      {"ClearCopyHalfway", false, FaultyFiles::CopyHalfway, 1, false, ClearFailed},
      {"ClearSafetyCopyAside", false, FaultyFiles::RenameRefused, 1, false, ClearFailed},
      {"ClearCopyToSafetyCopy", false, FaultyFiles::RenameRefused, 2, false, ClearFailed},
  };
  // WAL is switched off and on around the swap: the steps that leave the most
  // behind run in that mode too.
  const std::set<std::string> inWal = {"RestoreCopyHalfway", "RestoreLiveToSafetyCopy",
                                       "RestoreInstalledFileUnreadable", "ClearCopyHalfway"};
  std::vector<FaultCase> cases;
  for (bool wal : {false, true})
    for (FaultCase c : steps) {
      if (wal && !inWal.count(c.name))
        continue;
      c.wal = wal;
      c.name += wal ? "_Wal" : "_Delete";
      cases.push_back(c);
    }
  return cases;
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public MaintenanceTest, public ::testing::WithParamInterface<FaultCase> {};

// One step fails with an earlier safety copy present: the live database and
// that copy are left as they were (byte for byte outside WAL, where nothing
// switches the journal), no half-made file stays, and the program reads on.
TEST_P(FaultTest, LeavesTheLiveDatabaseAndTheSafetyCopyAsTheyWere)
{
  const FaultCase& c = GetParam();
  const QString backup = Path(QStringLiteral("Backups/two.bak"));
  Backup(backup);
  ASSERT_TRUE(QFile::copy(backup, Safety()));
  AddLab(QStringLiteral("化学三室"));
  Main()->Connection()->SetWalMode(c.wal);
  const QByteArray live = ReadFile(Live());
  const QByteArray safety = ReadFile(Safety());
  dialogs.messages.clear();
  FaultyFiles* files = UseFaultyFiles(c.fault, c.at);

  if (c.restore)
    Restore(backup);
  else
    Clear();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  const ScriptedMessage& m = dialogs.messages.last();
  if (c.message.endsWith(QLatin1Char('\n'))) {
    EXPECT_TRUE(m.text.startsWith(c.message) && m.text.size() > c.message.size()) << m.text.toStdString();
  } else {
    EXPECT_EQ(m.text, c.message);
  }
  EXPECT_EQ(m.kind, c.message == Locked ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning);
  EXPECT_EQ(answer.shown, 1); // the clear's set-up never ran
  if (!c.wal) {
    EXPECT_EQ(ReadFile(Live()), live);
  }
  EXPECT_EQ(ReadFile(Safety()), safety);
  EXPECT_EQ(LiveLabs(), ThreeLabs);
  EXPECT_EQ(Main()->Connection()->GetJournalMode(), c.wal ? "wal" : "delete");
  EXPECT_EQ(DatabaseFolder(), Folder({"Veltrano.bak"}));
  EXPECT_TRUE(files->busyDuringCopy);
  ExpectUsable();

  // The next attempt, without the fault, goes through.
  window->Maintenance()->SetFiles(nullptr);
  dialogs.messages.clear();
  if (c.restore) {
    Restore(backup);
    EXPECT_EQ(LiveLabs(), TwoLabs);
  } else {
    Clear();
    EXPECT_EQ(LiveLabs(), QStringList());
  }
  EXPECT_EQ(FileLabs(Safety()), ThreeLabs);
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultTest, ::testing::ValuesIn(FaultCases()), CaseName());

// While the web server runs, the commands cannot be reached, from the menu
// button or from the actions.
TEST_F(MaintenanceTest, NothingRunsWhileTheServerRuns)
{
  window->SetServerState(false, {"0.0.0.0:80"});
  EXPECT_FALSE(window->btnQuick->isEnabled());
  dialogs.files = {Path(QStringLiteral("Backups/a.bak")), Path(QStringLiteral("Backups/a.bak"))};
  dialogs.answers = {TModalResult::mrYes};
  for (QAction* a : window->mnuQuick->actions())
    a->trigger();
  for (QAction* a : {window->acZipData, window->acBackupData, window->acRestoreData, window->acClearData})
    a->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.fileTitles.isEmpty());
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Backups/a.bak"))));

  window->SetServerState(true);
  EXPECT_TRUE(window->btnQuick->isEnabled());
  for (QAction* a : window->mnuQuick->actions())
    if (a->objectName() == QLatin1String("mnuBackup"))
      a->trigger();
  ExpectLastMessage(QStringLiteral("数据库备份完成"), TMsgDlgType::mtInformation);
}

// ---- The copy with progress ------------------------------------------------------

using CasePrinter::PrintTo; // gtest prints a case as its name

struct BlockCopyCase {
  const char* name;
  int size;
  int steps;
};

class CopyFileTest : public ::testing::TestWithParam<BlockCopyCase> {};

TEST_P(CopyFileTest, CopiesByteForByteAStepPerBlockAndHidesTheProgress)
{
  const BlockCopyCase& c = GetParam();
  QTemporaryDir dir;
  ScriptedDialogService dialogs;
  QByteArray content(c.size, '\0');
  for (int i = 0; i < c.size; ++i)
    content[i] = char(i * 7 + 3);
  const QString source = dir.filePath("source.bin");
  const QString dest = dir.filePath("dest.bin");
  WriteFile(source, content);
  WriteFile(dest, QByteArray(9000, 'x')); // overwritten, not appended to
  dialogs.progress.position = 5;
  TDatabaseMaintenance::CopyFileWithProgress(source, dest);
  EXPECT_EQ(ReadFile(dest), content);
  EXPECT_EQ(dialogs.progress.shows, 1);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_EQ(dialogs.progress.min, 1);
  EXPECT_EQ(dialogs.progress.max, 2048);
  EXPECT_EQ(dialogs.progress.position, 5 + c.steps);
}

constexpr int Block = int(TDatabaseMaintenance::CopyBlockSize);

INSTANTIATE_TEST_SUITE_P(Sizes, CopyFileTest,
                         ::testing::Values(BlockCopyCase{"Empty", 0, 0}, BlockCopyCase{"Small", 5000, 1},
                                           BlockCopyCase{"OneBlock", Block, 1},
                                           BlockCopyCase{"ThreeBlocksAndAByte", 3 * Block + 1, 4}),
                         CaseName());

TEST(CopyFileWithProgress, UnreadableSourceOrUnwritableDestRaisesAfterHiding)
{
  QTemporaryDir dir;
  ScriptedDialogService dialogs;
  EXPECT_THROW(TDatabaseMaintenance::CopyFileWithProgress(dir.filePath("missing.bin"), dir.filePath("dest.bin")),
               EInOutError);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_FALSE(QFile::exists(dir.filePath("dest.bin")));

  // A folder opens but cannot be read as a file.
  QDir(dir.path()).mkdir("folder");
  EXPECT_THROW(TDatabaseMaintenance::CopyFileWithProgress(dir.filePath("folder"), dir.filePath("dest.bin")),
               EInOutError);
  EXPECT_FALSE(dialogs.progress.visible);

  WriteFile(dir.filePath("source.bin"), "abc");
  EXPECT_THROW(TDatabaseMaintenance::CopyFileWithProgress(dir.filePath("source.bin"), dir.filePath("no/such/dest.bin")),
               EInOutError);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_EQ(dialogs.progress.shows, 3);
  EXPECT_EQ(dialogs.progress.hides, 3);
}

// The source under another name: creating the destination would empty the source itself.
struct SameFileCase {
  const char* name;
  std::function<QString(const QTemporaryDir&, const QString& source)> dest;
};

class CopyOntoItselfTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(CopyOntoItselfTest, RaisesAndLeavesTheFileWhole)
{
  QTemporaryDir dir;
  ScriptedDialogService dialogs;
  const QString source = dir.filePath("Veltrano.db");
  const QByteArray content(5000, 'v');
  WriteFile(source, content);
  const QString dest = GetParam().dest(dir, source);
  EXPECT_THROW(TDatabaseMaintenance::CopyFileWithProgress(source, dest), EInOutError);
  EXPECT_EQ(ReadFile(source), content);
  EXPECT_FALSE(dialogs.progress.visible);
  EXPECT_EQ(dialogs.progress.hides, dialogs.progress.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CopyOntoItselfTest,
    ::testing::Values(SameFileCase{"SameName", [](const QTemporaryDir&, const QString& source) { return source; }},
                      SameFileCase{"OtherSpelling",
                                   [](const QTemporaryDir& dir, const QString&) {
                                     QDir(dir.path()).mkdir("sub");
                                     return dir.path() + "/sub/.././Veltrano.db";
                                   }},
                      SameFileCase{"Link",
                                   [](const QTemporaryDir& dir, const QString& source) {
                                     const QString link = dir.filePath("link.db");
                                     QFile::link(source, link);
                                     return link;
                                   }},
                      SameFileCase{"HardLink",
                                   [](const QTemporaryDir& dir, const QString& source) {
                                     const QString link = dir.filePath("hard.db");
                                     ::link(QFile::encodeName(source).constData(), QFile::encodeName(link).constData());
                                     return link;
                                   }}),
    CaseName());

// ---- A restore cut off between its steps ------------------------------------------

namespace {

const char* RestoreFolderEnv = "VELTRANO_TEST_RESTORE_FOLDER";
const char* RestoreKillEnv = "VELTRANO_TEST_RESTORE_KILL_AT";
const char* RestoreFileEnv = "VELTRANO_TEST_RESTORE_FILE";

// The real file steps, with the process killed before or after the one named.
class KilledFiles : public TMaintenanceFiles {
public:
  explicit KilledFiles(QString at) : at_(std::move(at)) {}
  bool Keep(const QString& from, const QString& to) override
  {
    KillAt(QStringLiteral("BeforeKeep"));
    const bool ok = TMaintenanceFiles::Keep(from, to);
    KillAt(QStringLiteral("AfterKeep"));
    return ok;
  }
  bool Replace(const QString& from, const QString& to) override
  {
    const bool ok = TMaintenanceFiles::Replace(from, to);
    KillAt(QStringLiteral("AfterReplace"));
    return ok;
  }

private:
  void KillAt(const QString& step) const
  {
    if (step == at_)
      ::kill(::getpid(), SIGKILL);
  }
  QString at_;
};

} // namespace

// Not a test of its own: the program on the folder restores the file named in
// its environment and is killed at the step named there.
TEST_CHILD(MaintenanceRestoreKilled)
{
  TChildProgram program(qEnvironmentVariable(RestoreFolderEnv));
  if (!program.started)
    return 3;
  program.window->CreatePages();
  program.window->Maintenance()->SetFiles(std::make_unique<KilledFiles>(qEnvironmentVariable(RestoreKillEnv)));
  program.dialogs.files.push_back(qEnvironmentVariable(RestoreFileEnv));
  program.window->acRestoreData->trigger();
  return 4; // the kill never came
}

struct KilledRestoreCase {
  const char* name;
  const char* step;
  bool restored; // the new file had taken the live name
};

inline void PrintTo(const KilledRestoreCase& c, std::ostream* os) { *os << c.name; }

class KilledRestoreTest : public MaintenanceTest, public ::testing::WithParamInterface<KilledRestoreCase> {};

// Wherever the restore is cut off, the next start opens a whole main database
// (the old one or the restored one) with its rows, and asks for no set-up.
TEST_P(KilledRestoreTest, TheNextStartShowsTheData)
{
  const KilledRestoreCase& c = GetParam();
  const QString backup = Path(QStringLiteral("Backups/two.bak"));
  Backup(backup);
  AddLab(QStringLiteral("化学三室"));
  CloseWindow();
  window.reset();
  dm.reset();

  QProcess child;
  StartTestChild(
      child, "MaintenanceRestoreKilled",
      {{RestoreFolderEnv, folder.Path()}, {RestoreKillEnv, QString::fromLatin1(c.step)}, {RestoreFileEnv, backup}});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.exitCode() << child.readAll().constData();
  ASSERT_TRUE(QFileInfo::exists(Live())) << "the live name was free after the kill";

  dialogs.messages.clear();
  checkAhead = true;
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(answer.shown, 1) << "only the first start's set-up";
  EXPECT_EQ(LiveLabs(), c.restored ? TwoLabs : ThreeLabs);
  if (QFileInfo::exists(Safety())) {
    EXPECT_EQ(FileLabs(Safety()), ThreeLabs);
  }
  EXPECT_FALSE(DatabaseFolder().count("Veltrano.restore"));
  for (const QString& name : DatabaseFolder())
    EXPECT_FALSE(name.startsWith("Veltrano.restore.") || name.startsWith("Veltrano.bak.")) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledRestoreTest,
                         ::testing::Values(KilledRestoreCase{"BeforeTheOldFileIsKept", "BeforeKeep", false},
                                           KilledRestoreCase{"BetweenKeepingAndReplacing", "AfterKeep", false},
                                           KilledRestoreCase{"AfterTheNewFileTookTheLiveName", "AfterReplace", true}),
                         CaseName());
