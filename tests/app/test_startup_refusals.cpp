// Start-up refuses what it cannot trust: an empty, damaged, plain, foreign or
// read-only database, a lost, loose or malformed key, a folder another start is
// busy with, a first-run set-up that cannot be written. Each refusal ends with
// a non-zero code and its message, and leaves every file as it was.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "FileMac.h"
#include "TDBVeltrano.h"
#include "TFolderLock.h"
#include "TProgramLock.h"
#include "TSQLite3DB.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTest>

#include <cstdio>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace startup_test;

namespace {

// Every file and folder under the program folder but the log, with its bytes,
// so a refused start can be shown to have changed nothing.
QMap<QString, QByteArray> Snapshot(const QString& root)
{
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative == "Log" || relative.startsWith("Log/"))
      continue;
    const QFileInfo info(path);
    if (info.isSymLink())
      files[relative] = "link to " + info.symLinkTarget().toUtf8();
    else if (info.isDir())
      files[relative] = "folder";
    else
      files[relative] = ReadFile(path);
  }
  return files;
}

// Without these capabilities root is held to a file's mode like any user, so a
// read-only file is read-only for the test too. Elsewhere it changes nothing.
class ScopedFileModesApply {
public:
  ScopedFileModesApply()
  {
    if (syscall(SYS_capget, &header_, saved_) != 0)
      return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~ScopedFileModesApply()
  {
    if (active_)
      syscall(SYS_capset, &header_, saved_);
  }

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

void MakePlainDatabase(const QString& file, const char* versionName)
{
  QFile::remove(file);
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
  const QByteArray sql = QByteArray("create table DBVersion(Name text, SubjectID integer, SchoolTypeID integer, "
                                    "UpdateDate real); insert into DBVersion values('") +
                         versionName +
                         "',1,3,0); create table Staff(StaffID integer, Name text, StaffType integer);"
                         "insert into Staff values(1,'planted',1);";
  ASSERT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
}

void FlipByte(const QString& file, qint64 offset)
{
  QByteArray bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), offset);
  bytes[offset] = char(bytes[offset] ^ 0x01);
  WriteFile(file, bytes);
}

} // namespace

struct RefusalCase {
  const char* name;
  // Damages a folder that has been through one whole start.
  std::function<void(const TempProgramFolder&)> damage;
  // %1 is the program folder; a trailing "*": the message begins with this.
  QString message;
  bool fileModesApply = false;
};

inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public StartupTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
  void ExpectRefused();
};

TEST_P(RefusalTest, EndsNonZeroWithItsMessageAndChangesNoFile) { ExpectRefused(); }

// The program checks its files before it makes its window; the refusal is the same.
TEST_P(RefusalTest, TheSameWhenTheFilesAreCheckedBeforeTheWindowIsMade)
{
  checkAhead = true;
  ExpectRefused();
}

void RefusalTest::ExpectRefused()
{
  const RefusalCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnceAndClose());
  c.damage(folder);
  const auto before = Snapshot(folder.Path());
  const int shownBefore = answer.shown;
  {
    std::optional<ScopedFileModesApply> modes;
    if (c.fileModesApply)
      modes.emplace();
    EXPECT_FALSE(Start());
  }
  EXPECT_NE(dm->ExitCode(), 0);
  EXPECT_EQ(answer.shown, shownBefore) << "the first-run set-up must not run over a refused file";
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
  const QString expected = c.message.arg(folder.Path());
  if (expected.endsWith('*'))
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(expected.chopped(1))) << dialogs.LastText().toStdString();
  else
    EXPECT_EQ(dialogs.messages[0].text, expected);
  EXPECT_EQ(Snapshot(folder.Path()), before);
  EXPECT_EQ(DataModule::MainDB, nullptr);
  // So that the folder can be removed whoever runs the test.
  QFile::setPermissions(folder.File("Database"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The log tells why, and never holds the key.
  EXPECT_FALSE(folder.LogLines().isEmpty());
  for (const QString& line : folder.LogLines())
    EXPECT_FALSE(line.contains(StandardTemplate().key, Qt::CaseInsensitive)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyMainFile",
                    [](const TempProgramFolder& f) { WriteFile(f.File("Database/Veltrano.db"), QByteArray()); },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"FlippedByteInMainFile",
                    [](const TempProgramFolder& f) {
                      const QString file = f.File("Database/Veltrano.db");
                      FlipByte(file, QFileInfo(file).size() / 2);
                    },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"FlippedByteInMainFileVouchedForUnderAnotherKey",
                    [](const TempProgramFolder& f) {
                      const QString file = f.File("Database/Veltrano.db");
                      FlipByte(file, QFileInfo(file).size() / 2);
                      const QByteArray otherKey = QByteArray::fromHex(TempProgramFolder::RandomKey().toLatin1());
                      WriteFile(f.File("Database/Checked.dat"),
                                "Veltrano.db\t" + FileMac(file, otherKey).toHex() + '\n');
                    },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"FlippedByteInFirstPageOfStandardFile",
                    [](const TempProgramFolder& f) { FlipByte(f.File("Database/Standard.db"), 100); },
                    "非法数据库 \"%1Database/Standard.db\" "},
        RefusalCase{"EmptyMiscFile",
                    [](const TempProgramFolder& f) { WriteFile(f.File("Database/Misc.db"), QByteArray()); },
                    "非法数据库 \"%1Database/Misc.db\" "},
        RefusalCase{"CatalogueInTheMainFilesPlace",
                    [](const TempProgramFolder& f) {
                      QFile::remove(f.File("Database/Veltrano.db"));
                      QFile::copy(f.File("Database/Standard.db"), f.File("Database/Veltrano.db"));
                    },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"EncipheredMainFileWithoutVersionRow",
                    [](const TempProgramFolder& f) {
                      QFile::remove(f.File("Database/Veltrano.db"));
                      auto db = TSQLite3DB::CreateForFile(f.File("Database/Veltrano.db"), StandardTemplate().key, 1000);
                      db->Open();
                      db->ExecSQL("create table Staff(StaffID integer)");
                    },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"PlainMainFilePlanted",
                    [](const TempProgramFolder& f) { MakePlainDatabase(f.File("Database/Veltrano.db"), "Veltrano"); },
                    "非法数据库 \"%1Database/Veltrano.db\" "},
        RefusalCase{"PlainStandardFilePlanted",
                    [](const TempProgramFolder& f) { MakePlainDatabase(f.File("Database/Standard.db"), "Standard"); },
                    "非法数据库 \"%1Database/Standard.db\" "},
        RefusalCase{"KeyFileLostWhileFilesRemain",
                    [](const TempProgramFolder& f) { QFile::remove(f.File("Database/db.key")); },
                    "数据库密钥文件 \"%1Database/db.key\" 无法读取"},
        RefusalCase{"KeyFileIsALink",
                    [](const TempProgramFolder& f) {
                      QFile::rename(f.File("Database/db.key"), f.File("key-elsewhere"));
                      QFile::link(f.File("key-elsewhere"), f.File("Database/db.key"));
                    },
                    "数据库密钥文件 \"%1Database/db.key\" 必须是只有所有者可读的普通文件"},
        RefusalCase{"KeyFileReadableByOthers",
                    [](const TempProgramFolder& f) {
                      QFile::setPermissions(f.File("Database/db.key"),
                                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
                    },
                    "数据库密钥文件 \"%1Database/db.key\" 必须是只有所有者可读的普通文件"},
        RefusalCase{"KeyFileIsAFolder",
                    [](const TempProgramFolder& f) {
                      QFile::remove(f.File("Database/db.key"));
                      QDir().mkpath(f.File("Database/db.key"));
                      QFile::setPermissions(f.File("Database/db.key"),
                                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                    },
                    "数据库密钥文件 \"%1Database/db.key\" 必须是只有所有者可读的普通文件"},
        RefusalCase{"KeyFileTooShort",
                    [](const TempProgramFolder& f) { WriteFile(f.File("Database/db.key"), "abc\n"); },
                    "数据库密钥文件 \"%1Database/db.key\" 必须是 64 位十六进制数字"},
        RefusalCase{"KeyFileNotHexadecimal",
                    [](const TempProgramFolder& f) {
                      WriteFile(f.File("Database/db.key"), StandardTemplate().key.left(63).toLatin1() + "g");
                    },
                    "数据库密钥文件 \"%1Database/db.key\" 必须是 64 位十六进制数字"},
        RefusalCase{"KeyInEnvironmentNotHexadecimal",
                    [](const TempProgramFolder&) { qputenv("VELTRANO_DB_KEY", "not a key"); },
                    "环境变量 VELTRANO_DB_KEY 必须是 64 位十六进制数字"},
        RefusalCase{
            "KeyInEnvironmentOneDigitShort",
            [](const TempProgramFolder&) { qputenv("VELTRANO_DB_KEY", StandardTemplate().key.left(63).toLatin1()); },
            "环境变量 VELTRANO_DB_KEY 必须是 64 位十六进制数字"},
        RefusalCase{"MainFileReadOnly",
                    [](const TempProgramFolder& f) {
                      QFile::setPermissions(f.File("Database/Veltrano.db"),
                                            QFileDevice::ReadOwner | QFileDevice::ReadGroup);
                    },
                    "数据库 \"%1Database/Veltrano.db\" 无法写入", true},
        RefusalCase{"DatabaseFolderReadOnly",
                    [](const TempProgramFolder& f) {
                      QFile::setPermissions(f.File("Database"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                    },
                    "数据库 \"%1Database/Veltrano.db\" 无法写入", true}),
    CaseName());

// The folder's lock holds a second start off while the first one makes the
// files and runs the set-up; one that cannot get it in time refuses.
// A later start whose files were checked before its window was made opens them.
TEST_F(StartupTest, ALaterStartWithItsFilesCheckedAheadOpensThem)
{
  UseStandardTemplate();
  answer.subjectIndex = 1;
  ASSERT_TRUE(Start());
  CloseWindow();
  checkAhead = true;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_NE(DataModule::MiscDB, nullptr);
  EXPECT_NE(DataModule::StandardDB, nullptr);
  ASSERT_NE(DataModule::MainDB, nullptr);
  EXPECT_TRUE(DataModule::MainDB->HasVersionRow());
  CloseWindow();
}

// An orderly end leaves the keyed digest of each file as it left it, so the
// next start trusts exactly those bytes without checking them; the refusals
// above run over such a record, so a file changed after it is checked again.
TEST_F(StartupTest, AnOrderlyEndVouchesForTheFilesAsItLeavesThem)
{
  const QByteArray key = QByteArray::fromHex(StandardTemplate().key.toLatin1());
  auto vouched = [&] {
    QByteArray record;
    for (const char* name : {"Misc.db", "Standard.db", "Veltrano.db"})
      record += QByteArray(name) + '\t' + FileMac(Path(QStringLiteral("Database/") + name), key).toHex() + '\n';
    return record;
  };
  ASSERT_NO_FATAL_FAILURE(StartOnceAndClose());
  const QByteArray first = ReadFile(Path("Database/Checked.dat"));
  EXPECT_EQ(first, vouched());

  checkAhead = true;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  ASSERT_NE(DataModule::MainDB, nullptr);
  DataModule::MainDB->Connection()->ExecSQL("PRAGMA user_version=77;");
  CloseWindow();
  EXPECT_NE(ReadFile(Path("Database/Checked.dat")), first);
  EXPECT_EQ(ReadFile(Path("Database/Checked.dat")), vouched());
}

// A file put in the place of one that was checked and opened ahead (another
// copy's restore ending just before this start took the folder) is checked
// and opened anew: the start works on the file that is there, never on the
// one it replaced, whose writes no later start would see.
TEST_F(StartupTest, AFileReplacedAfterItsCheckAheadIsCheckedAndOpenedAnew)
{
  ASSERT_NO_FATAL_FAILURE(StartOnceAndClose());
  const QString live = Path("Database/Veltrano.db");
  const QString replacement = Path("Database/Veltrano.new");
  ASSERT_TRUE(QFile::copy(live, replacement));
  {
    auto db = TSQLite3DB::CreateForFile(replacement, StandardTemplate().key, 1000);
    db->Open();
    db->ExecSQL("PRAGMA user_version=4242;");
  }
  checkAhead = true;
  afterChecksAhead = [&] {
    // The checks of a fresh folder take a few milliseconds; should they take
    // longer here, the replacement is checked ahead instead and the start
    // still has to find it.
    QTest::qWait(500);
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(live).constData()), 0);
  };
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  ASSERT_NE(DataModule::MainDB, nullptr);
  EXPECT_EQ(DataModule::MainDB->Connection()->GetTableValue("PRAGMA user_version;"), 4242);
  CloseWindow();
}

TEST_F(StartupTest, AStartThatFindsTheFolderBusyRefusesAndChangesNothing)
{
  UseStandardTemplate();
  TFolderLock other;
  ASSERT_EQ(other.Acquire(Path("Database"), 0), TFolderLock::Locked);
  // What any start makes before it takes the folder's lock.
  WriteFile(Path("Database/" + TProgramLock::FileName), QByteArray());
  QDir(folder.Path()).mkpath("Upload");
  const auto before = Snapshot(folder.Path());
  window.reset();
  dm = std::make_unique<TdmMain>();
  dm->SetAppPath(folder.Path());
  dm->FolderLockWaitMs = 200;
  window = std::make_unique<TfrmMain>(dm.get());
  EXPECT_FALSE(window->FormCreate());
  EXPECT_NE(dm->ExitCode(), 0);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QString("数据库文件夹 \"%1Database\" 正被另一个启动中的程序使用").arg(folder.Path()));
  EXPECT_EQ(answer.shown, 0);
  EXPECT_EQ(Snapshot(folder.Path()), before);

  // Once the other start is done, the next one runs.
  other.Release();
  EXPECT_TRUE(Start());
}

// What a set-up that cannot be written tells the user.
QString SetUpFailure(const TempProgramFolder& f)
{
  return QString("初始化数据库失败：数据无法写入数据库 \"%1Database/Veltrano.db\"（文件夹 \"%1Database\"）。"
                 "请检查磁盘空间和写入权限后重新启动程序。")
      .arg(f.Path());
}

// A set-up whose writing fails ends the program with nothing half-done, and
// the next start offers it again.
TEST_F(StartupTest, AFailedFirstRunSetUpEndsTheProgramAndIsOfferedAgain)
{
  UseStandardTemplate();
  answer.subjectIndex = 1; // 化学
  {
    // A main database that will refuse the copy's first textbook.
    TDBVeltrano main(Path("Database/Veltrano.db"), StandardTemplate().key);
    main.CreateTables();
    ASSERT_TRUE(main.ExecSQL("create trigger NoBooks before insert on Book begin select raise(abort, 'no'); end;"));
  }
  const QByteArray mainBefore = ReadFile(Path("Database/Veltrano.db"));
  EXPECT_FALSE(Start());
  EXPECT_NE(dm->ExitCode(), 0);
  EXPECT_EQ(answer.shown, 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, SetUpFailure(folder));
  EXPECT_EQ(ReadFile(Path("Database/Veltrano.db")), mainBefore);

  {
    TDBVeltrano main(Path("Database/Veltrano.db"), StandardTemplate().key);
    ASSERT_TRUE(main.ExecSQL("drop trigger NoBooks;"));
  }
  ASSERT_TRUE(Start());
  EXPECT_EQ(answer.shown, 2);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select SubjectID from DBVersion"), 2);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select seq from sqlite_sequence where name='Experiment'"), 8000);
}

TEST_F(StartupTest, SettingsThatCannotBeWrittenAtExitAreReported)
{
  UseStandardTemplate();
  QDir().mkpath(Path("Config.ini")); // a folder where the file belongs
  ASSERT_TRUE(Start());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  CloseWindow();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QString("设置文件 \"%1Config.ini\" 无法写入").arg(folder.Path()));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
}

// A disk that fills up while the set-up is written: the database may grow by
// no page from the moment the school type is chosen, which SQLite reports as a
// full disk. The user is told what and where; the folder keeps nothing of the
// attempt and the next start offers the set-up again.
TEST_F(StartupTest, ASetUpOnAFullDiskSaysWhatCouldNotBeWrittenWhere)
{
  UseStandardTemplate();
  answer.subjectIndex = 1; // 化学
  window.reset();
  dm = std::make_unique<TdmMain>();
  dm->SetAppPath(folder.Path());
  dm->PortCheck = [](int) { return true; };
  dm->StepHook = [](const QString& step) {
    if (step != "SetupChosen")
      return;
    const qint64 pages = DataModule::MainDB->GetInt64("pragma page_count;");
    ASSERT_GT(pages, 0);
    DataModule::MainDB->GetInt64(QString("pragma max_page_count=%1;").arg(pages));
  };
  window = std::make_unique<TfrmMain>(dm.get());
  EXPECT_FALSE(window->FormCreate());
  EXPECT_EQ(dm->ExitCode(), 1);
  EXPECT_EQ(answer.shown, 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(dialogs.messages[0].text, SetUpFailure(folder));
  EXPECT_TRUE(folder.LogLines().join('\n').contains(SetUpFailure(folder)));
  EXPECT_EQ(QDir(Path("Database")).entryList({"*.part", "*-journal", "*-wal", "*.bak"}, QDir::Files | QDir::Hidden),
            QStringList());

  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_EQ(answer.shown, 2);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select SubjectID from DBVersion"), 2);
}

// A key file that breaks the key's rule never enciphers a new file.
TEST_F(StartupTest, AShortKeyFileOnAFreshFolderMakesNoDatabase)
{
  QDir(folder.Path()).mkpath("Database");
  WriteFile(Path("Database/db.key"), "abc");
  QFile::setPermissions(Path("Database/db.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_FALSE(Start());
  EXPECT_EQ(dm->ExitCode(), 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QString("数据库密钥文件 \"%1Database/db.key\" 必须是 64 位十六进制数字").arg(folder.Path()));
  EXPECT_EQ(QDir(Path("Database")).entryList({"*.db", "*.part"}, QDir::Files | QDir::Hidden), QStringList());
  EXPECT_EQ(answer.shown, 0);
}

// Bytes that are no settings at all: the start takes the defaults, the exit
// writes a sound file, and nobody is told of a write that did not fail.
TEST_F(StartupTest, JunkInTheSettingsFileIsReplacedWithoutAFalseAlarm)
{
  UseStandardTemplate();
  QByteArray junk;
  for (int i = 0; i < 4096; ++i)
    junk += char((i * 7919 + 13) % 256);
  WriteFile(Path("Config.ini"), junk);
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_EQ(dm->Config().Port, 80);
  EXPECT_EQ(dm->Config().SessionTimeout, 60);
  CloseWindow();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  QSettings ini(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("Global/Port").toString(), "80");
  EXPECT_EQ(ini.value("Global/SessionTimeout").toString(), "60");
  EXPECT_EQ(ini.value("Global/Template").toString(), "Default");
  EXPECT_EQ(ini.value("Global/ActiveServer").toString(), "0");
  EXPECT_EQ(ini.status(), QSettings::NoError);
}

// A second copy on a folder that a running copy holds ends with its message
// and touches nothing: no settings, no log line, no file of the running copy.
TEST_F(StartupTest, ASecondCopyOnTheFolderIsRefusedWhileTheFirstRuns)
{
  UseStandardTemplate();
  ASSERT_TRUE(Start());
  const auto before = Snapshot(folder.Path());
  const QStringList logBefore = folder.LogLines();
  {
    TdmMain second;
    second.SetAppPath(folder.Path());
    second.PortCheck = [](int) { return true; };
    TfrmMain secondWindow(&second);
    EXPECT_FALSE(secondWindow.FormCreate());
    EXPECT_EQ(second.ExitCode(), 1);
  }
  dmMain = dm.get();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(dialogs.messages[0].text,
            QString("数据库文件夹 \"%1Database\" 正被另一个运行中的程序使用").arg(folder.Path()));
  EXPECT_EQ(Snapshot(folder.Path()), before);
  EXPECT_EQ(folder.LogLines(), logBefore);
  // The running copy goes on with its databases.
  ASSERT_NE(DataModule::MainDB, nullptr);
  EXPECT_EQ(DataModule::MainDB->GetInt64("select count(*) from DBVersion"), 1);

  // Once it has ended, the next start runs.
  CloseWindow();
  dialogs.messages.clear();
  EXPECT_TRUE(Start()) << dialogs.LastText().toStdString();
}
