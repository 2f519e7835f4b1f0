// Start-up of a program folder: the database key, the three files and their
// order, the first-run set-up and its copy of the catalogue, the settings file,
// the port dialog, the fatal paths and the finishing of past arrangements.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "Clock.h"
#include "DBData.h"
#include "SQLite3Utils.h"
#include "TDBMisc.h"
#include "TDBVeltrano.h"
#include "TLogFile.h"
#include "TNumericEdit.h"
#include "VeltranoClass.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <sys/stat.h>

using namespace startup_test;

using CasePrinter::PrintTo; // gtest prints a case as its name

// ---- A fresh program folder ------------------------------------------------

TEST_F(StartupTest, FreshFolderMakesKeyFoldersAndThreeFilesInOrderThenAsksOnce)
{
  ASSERT_TRUE(CatalogueComplete());
  // The whole folder goes and comes back empty, so that whatever the fixture put there cannot
  // stand in for something the start has to make.
  QDir(folder.Path()).removeRecursively();
  QDir().mkpath(folder.Path());
  answer.schoolTypeIndex = 1; // 初中
  answer.subjectIndex = 1;    // 化学

  ASSERT_TRUE(Start());
  // The list is compared in order as well as in content: Misc, then Standard, then the main file.
  EXPECT_EQ(placedFiles,
            QStringList({Path("Database/Misc.db"), Path("Database/Standard.db"), Path("Database/Veltrano.db")}));
  EXPECT_TRUE(QFileInfo(Path("Log")).isDir());
  EXPECT_EQ(answer.shown, 1);
  // These are the item data of the chosen rows, not the row numbers: row 1 carries 2 in both
  // lists.
  EXPECT_EQ(DataModule::SchoolTypeID, 2);
  EXPECT_EQ(DataModule::SubjectID, 2);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();

  const QString key = QString::fromLatin1(ReadFile(Path("Database/db.key")));
  // The key file holds exactly 64 lower-case hexadecimal digits, with no line end after them.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch());
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("Database/db.key")).constData(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for the group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(DataModule::DBKey, key);
  // The key is a secret: the log never holds it.
  for (const QFileInfo& log : QDir(Path("Log")).entryInfoList(QDir::Files))
    EXPECT_FALSE(ReadFile(log.filePath()).contains(key.toLatin1()));
}

// Reads the permission bits, with setuid, setgid and sticky among them, of the path itself,
// because lstat does not follow a symbolic link. A path that cannot be read gives 07777, which
// equals none of the modes expected below, so a missing file fails the check instead of passing
// it.
unsigned ModeOf(const QString& path)
{
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
}

// The folders of the program's own data and every file in them are closed to
// other users whatever the umask; the site's folder stays readable.
class PrivateFilesTest : public StartupTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(PrivateFilesTest, FirstStartMakesFoldersAndFilesTheOwnersAlone)
{
  ASSERT_TRUE(CatalogueComplete());
  QDir(folder.Path()).removeRecursively();
  QDir().mkpath(folder.Path());
  QDir(folder.Path()).mkpath("Web");
  // The mode is set outright to 0755 because mkpath is subject to the umask. The last check can
  // then tell whether the start changed this folder.
  QFile::setPermissions(Path("Web"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
  // The umask belongs to the whole process, so it is changed just for the start and the close, and
  // put back before the first assertion that could leave the test early.
  const mode_t saved = ::umask(GetParam());
  // The result is kept and asserted later: an ASSERT here would return with the test's umask still
  // in force.
  const bool started = Start();
  // A start that failed may have left no log file object, hence the check before the line is
  // written.
  if (DataModule::LogFile)
    DataModule::LogFile->Log("a line, so that the day's log file is made");
  CloseWindow();
  ::umask(saved);
  ASSERT_TRUE(started) << dialogs.LastText().toStdString();
  for (const char* name : {"Database", "Log", "Upload"})
    EXPECT_EQ(ModeOf(Path(name)), 0700u) << name;
  // Hidden and system entries are listed too, so a file whose name begins with a dot is held to
  // the same mode.
  QStringList files;
  for (const char* name : {"Database", "Log"})
    for (const QFileInfo& info : QDir(Path(name)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
      files << info.filePath();
  EXPECT_GE(files.size(), 6) << files.join(", ").toStdString(); // three databases, the key, the lock, a log
  for (const QString& file : files)
    EXPECT_EQ(ModeOf(file), 0600u) << file.toStdString();
  EXPECT_EQ(ModeOf(Path("Web")), 0755u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFilesTest, ::testing::Values(mode_t(0), mode_t(022), mode_t(077)),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                           // Names the case by its umask in octal, padded to three digits: 022
                           // prints as "22" and becomes "Umask022", and 0 becomes "Umask000".
                           return "Umask" + QString::number(info.param, 8).rightJustified(3, '0').toStdString();
                         });

TEST_F(StartupTest, KeyFromEnvironmentMakesNoKeyFile)
{
  UseStandardTemplate();
  // Without the key file, the environment variable is the only place left that holds the key the
  // template's databases were made with.
  QFile::remove(Path("Database/db.key"));
  // The blanks around the key must be dropped on reading: DBKey is compared below with the bare
  // key, and the databases open only with that one.
  qputenv("VELTRANO_DB_KEY", ("  " + StandardTemplate().key + " ").toLatin1());
  ASSERT_TRUE(Start());
  EXPECT_FALSE(QFile::exists(Path("Database/db.key")));
  EXPECT_EQ(DataModule::DBKey, StandardTemplate().key);
}

// A first start asks for the set-up while the database files are written on
// threads of their own; 确定 before they are done waits for them behind the
// progress window, and the copy then finds the whole catalogue.
TEST_F(StartupTest, TheFirstRunDialogShowsWhileTheFilesAreWrittenAndItsAnswerWaitsForThem)
{
  ASSERT_TRUE(CatalogueComplete());
  // Both flags begin as true, so a hook that never ran would fail the two EXPECT_FALSE checks
  // below instead of passing them unseen.
  bool standardPlacedAtTheDialog = true;
  bool mainPlacedAtTheDialog = true;
  Modal::SetHook([&](QDialog& dialog) {
    // Any dialog other than the first-run one is answered with 0, which is QDialog::Rejected.
    auto* init = qobject_cast<TfrmInit*>(&dialog);
    if (!init)
      return 0;
    ++answer.shown;
    standardPlacedAtTheDialog = QFile::exists(Path("Database/Standard.db"));
    mainPlacedAtTheDialog = QFile::exists(Path("Database/Veltrano.db"));
    // Only the subject is chosen. The school type stays at the dialog's default, 高中 with the value
    // 3, which is why the experiments are later counted from TermID 7 upwards.
    init->selSubject->setCurrentIndex(1); // 化学
    init->btnOK->click();
    return init->result();
  });
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_EQ(answer.shown, 1);
  EXPECT_FALSE(standardPlacedAtTheDialog);
  EXPECT_FALSE(mainPlacedAtTheDialog);
  EXPECT_GE(dialogs.progress.shows, 1) << "the answer came before the files were written";
  // Each showing of the progress window must be matched by a hiding, or it would stay up over the
  // main window.
  EXPECT_EQ(dialogs.progress.hides, dialogs.progress.shows);
  EXPECT_FALSE(dialogs.progress.Visible());
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(Leftovers(folder.Path()), QStringList());
  TDBVeltrano& main = *DataModule::MainDB;
  // Row 1 of the subject list carries the value 2, and that value is what the main database
  // stores.
  EXPECT_EQ(main.GetInt64("select SubjectID from DBVersion"), 2);
  EXPECT_EQ(main.GetInt64("select count(*) from Experiment"),
            DataModule::StandardDB->GetInt64("select count(*) from Experiment_Chemistry where TermID>=7"));
  EXPECT_GT(main.GetInt64("select count(*) from InstrumentInOut"), 0);
  // SQLite keeps the last key it gave out for an AUTOINCREMENT table in sqlite_sequence. With 8000
  // there, the next experiment gets at least 8001, clear of the copied ones.
  EXPECT_EQ(main.GetInt64("select seq from sqlite_sequence where name='Experiment'"), 8000);
}

// A file whose writing thread fails ends the start as a failed creation
// always has: its message in the log and an error box, then the fatal exit;
// no part and no later file is left in place.
TEST_F(StartupTest, AFailureWhileTheCatalogueIsWrittenEndsTheStartWithItsMessage)
{
  // An empty folder stands in for the program's data, so there is nothing to fill the catalogue
  // from.
  QTemporaryDir noData;
  DBData::SetDataFolder(noData.path());
  // The result is kept instead of asserted, so that the data folder is put back before any check
  // can end the test. The setting is static and would otherwise carry over into later tests.
  const bool started = Start();
  DBData::SetDataFolder(QString());
  EXPECT_FALSE(started);
  EXPECT_EQ(dm->ExitCode(), 1);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QString("数据库 \"%1\" 创建失败").arg(Path("Database/Standard.db")));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
  EXPECT_FALSE(QFile::exists(Path("Database/Standard.db")));
  EXPECT_FALSE(QFile::exists(Path("Database/Veltrano.db")));
  EXPECT_EQ(Leftovers(folder.Path()), QStringList());
  EXPECT_EQ(DataModule::MainDB, nullptr);
  // The texts of all log files are joined, so the check does not depend on the name of the file
  // that took the message.
  QString log;
  for (const QFileInfo& file : QDir(Path("Log")).entryInfoList(QDir::Files))
    log += QString::fromUtf8(ReadFile(file.filePath()));
  EXPECT_TRUE(log.contains(QString("数据库 \"%1\" 创建失败").arg(Path("Database/Standard.db")))) << log.toStdString();

  // The next start makes the missing files and the set-up.
  dialogs.messages.clear();
  // The second start runs in the folder the failed one left, now with the real data, and shows
  // that the failure does not block a later creation.
  ASSERT_TRUE(Start()) << dialogs.LastText().toStdString();
  EXPECT_GT(DataModule::StandardDB->GetInt64("select count(*) from Book"), 0);
  EXPECT_GT(DataModule::MainDB->GetInt64("select count(*) from Book"), 0);
}

TEST_F(StartupTest, SecondStartGoesStraightToTheWindow)
{
  UseStandardTemplate();
  answer.schoolTypeIndex = 2;
  answer.subjectIndex = 2; // 生物
  ASSERT_TRUE(Start());
  CloseWindow();
  ASSERT_EQ(answer.shown, 1);
  // The shared values are cleared between the starts. If they are 3 and 3 afterwards, the second
  // start has read them from the database rather than kept them from the first.
  DataModule::SubjectID = 0;
  DataModule::SchoolTypeID = 0;

  ASSERT_TRUE(Start());
  EXPECT_EQ(answer.shown, 1);
  // The files are already there, so none is placed, and the set-up dialog's count stays at one.
  EXPECT_TRUE(placedFiles.isEmpty());
  EXPECT_EQ(DataModule::SubjectID, 3);
  EXPECT_EQ(DataModule::SchoolTypeID, 3);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
}

// A main database file of an older program, without the indexes this one
// reads through, gets them at the start.
TEST_F(StartupTest, AnOldMainFileGetsTheIndexesAtTheStart)
{
  UseStandardTemplate();
  ASSERT_TRUE(Start());
  // Dropping two indexes turns a current file into one that lacks them. The window is then closed,
  // so that the next start opens the file anew.
  ASSERT_TRUE(DataModule::MainDB->ExecSQLList(
      {"drop index IX_ArrangeExperiment_ExperimentDate", "drop index IX_InstrumentInOut_Search"}));
  CloseWindow();

  ASSERT_TRUE(Start());
  for (const char* name : {"IX_ArrangeExperiment_ExperimentDate", "IX_InstrumentInOut_Search"})
    EXPECT_EQ(
        DataModule::MainDB->GetInt64(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"),
                                     {QString::fromLatin1(name)}),
        1)
        << name;
}

TEST_F(StartupTest, LeftoversOfAnInterruptedCreationAreMadeAnew)
{
  ASSERT_TRUE(CatalogueComplete());
  // Neither leftover holds a usable database: one is 4096 times the same byte, the other a short
  // text. The start must replace them and not carry on from them.
  WriteFile(Path("Database/Misc.db.part"), QByteArray(4096, 'x'));
  WriteFile(Path("Database/Standard.db.part"), "half made");
  ASSERT_TRUE(Start());
  // All three files are placed, Veltrano.db included, although only the other two had leftovers.
  EXPECT_EQ(placedFiles.size(), 3);
  EXPECT_FALSE(QFile::exists(Path("Database/Misc.db.part")));
  EXPECT_FALSE(QFile::exists(Path("Database/Standard.db.part")));
  EXPECT_GT(DataModule::StandardDB->GetInt64("select count(*) from Book"), 0);
  EXPECT_GT(DataModule::MiscDB->GetInt64("select count(*) from WebPage"), 0);
}

TEST_F(StartupTest, StartFinishesYesterdaysPreparedArrangementAndLeavesApplications)
{
  UseStandardTemplate();
  ASSERT_TRUE(Start());
  // Dates are stored as Julian day numbers, so the day before today is reckoned from the program's
  // own clock, the one the start compares with.
  const double yesterday = QDateToJulianDay(Clock::Today().addDays(-1));
  // Two rows with the same past date differ only in status: 2 is to be finished, while 0, an
  // application, has to stay.
  for (int status : {2, 0})
    ASSERT_TRUE(DataModule::MainDB->ExecSQL(
        "insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,StatusID,ArrangeDate) "
        "values(1,3,7,?,?,?)",
        {yesterday, status, yesterday}));
  CloseWindow();
  ASSERT_TRUE(Start());
  // Sorting by status downwards puts the finished row, now 4, before the untouched row with 0,
  // which is the order the checks below read them in.
  auto rows = DataModule::MainDB->GetTable("select StatusID,ArrangeDate from ArrangeExperiment order by 1 desc");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 2);
  EXPECT_EQ(rows->FieldAsInteger(0), 4);
  // Finishing a row also sets its status date to today. The application below keeps yesterday's.
  EXPECT_DOUBLE_EQ(rows->FieldAsDouble(1), QDateToJulianDay(Clock::Today()));
  rows->Next();
  EXPECT_EQ(rows->FieldAsInteger(0), 0);
  EXPECT_DOUBLE_EQ(rows->FieldAsDouble(1), yesterday);
}

// ---- The first-run dialog ----------------------------------------------------

TEST(FirstRunDialog, ListsDefaultsAndResults)
{
  TfrmInit dialog;
  EXPECT_EQ(dialog.objectName(), "frmInit");
  EXPECT_EQ(dialog.windowTitle(), "初始化数据库");
  EXPECT_EQ(dialog.lblType->text(), "学校类型");
  EXPECT_EQ(dialog.lblGrade->text(), "学科");
  EXPECT_EQ(dialog.btnOK->text(), " 确定");
  // Label and stored value in the order of the list. The values do not follow the rows: 完全中学 in
  // row 3 carries 100, and 大学 after it carries 4.
  const std::vector<std::pair<QString, int>> types = {{"小学", 1},       {"初中", 2}, {"高中", 3},
                                                      {"完全中学", 100}, {"大学", 4}, {"职业学校", 5}};
  ASSERT_EQ(dialog.selSchoolType->count(), int(types.size()));
  for (int i = 0; i < int(types.size()); ++i) {
    EXPECT_EQ(dialog.selSchoolType->itemText(i), types[i].first);
    EXPECT_EQ(dialog.selSchoolType->itemData(i).toInt(), types[i].second);
  }
  const std::vector<std::pair<QString, int>> subjects = {{"物理", 1}, {"化学", 2}, {"生物", 3}};
  ASSERT_EQ(dialog.selSubject->count(), int(subjects.size()));
  for (int i = 0; i < int(subjects.size()); ++i) {
    EXPECT_EQ(dialog.selSubject->itemText(i), subjects[i].first);
    EXPECT_EQ(dialog.selSubject->itemData(i).toInt(), subjects[i].second);
  }
  EXPECT_EQ(dialog.selSchoolType->currentText(), "高中");
  EXPECT_EQ(dialog.selSubject->currentText(), "物理");
  // Both results are 0 until the dialog is answered, and no item carries 0, so an unanswered
  // dialog can be told from an answered one.
  EXPECT_EQ(dialog.SchoolTypeID, 0);
  EXPECT_EQ(dialog.SubjectID, 0);

  // No cancel: even an Esc takes what is selected.
  dialog.selSchoolType->setCurrentIndex(3);
  // Rejecting goes through the same taking of the selection as the button: row 3 gives 100, and
  // the subject left at row 0 gives 1.
  dialog.reject();
  EXPECT_EQ(dialog.SchoolTypeID, 100);
  EXPECT_EQ(dialog.SubjectID, 1);
}

// ---- The copy of the catalogue -------------------------------------------------

struct CopyCase {
  const char* name;
  // The row of the type list. It differs from the stored value in the next field: 完全中学 is row 3
  // but is stored as 100.
  int schoolTypeIndex;
  int schoolType;
  // The stored subject, 1 to 3. The dialog's row is one less.
  int subject;
};

class CatalogueCopyTest : public StartupTest, public ::testing::WithParamInterface<CopyCase> {};

namespace {

// The rows of a query as texts, for comparing a copied table with its source.
QStringList Rows(TSqliteDataBase& db, const QString& sql)
{
  QStringList rows;
  auto table = db.GetTable(sql);
  // A failed query gives one row that holds its own SQL. Source and target queries are worded
  // differently, so even if both failed, the two lists would not compare equal.
  if (!table)
    return {QStringLiteral("<query failed> ") + sql};
  for (table->MoveFirst(); !table->Eof(); table->Next()) {
    // NULL is written as a mark of its own, so it does not compare equal to an empty text. Where
    // the copy turns NULL into an empty text, the source query must say so with ifnull.
    QStringList cells;
    for (int c = 0; c < table->ColumnCount(); ++c)
      cells << (table->FieldIsNull(c) ? QStringLiteral("<null>") : table->FieldAsString(c));
    rows << cells.join('|');
  }
  return rows;
}

} // namespace

TEST_P(CatalogueCopyTest, CopiesTheStageOfTheSubjectAndSetsTheCounters)
{
  const CopyCase& c = GetParam();
  ASSERT_TRUE(CatalogueComplete());
  UseStandardTemplate();
  answer.schoolTypeIndex = c.schoolTypeIndex;
  answer.subjectIndex = c.subject - 1;
  ASSERT_TRUE(Start());
  ASSERT_EQ(DataModule::SchoolTypeID, c.schoolType);
  ASSERT_EQ(DataModule::SubjectID, c.subject);

  TDBVeltrano& main = *DataModule::MainDB;
  TDBStandard& standard = *DataModule::StandardDB;
  EXPECT_EQ(main.GetInt64("select SubjectID from DBVersion"), c.subject);
  EXPECT_EQ(main.GetInt64("select SchoolTypeID from DBVersion"), c.schoolType);

  // The catalogue keeps instruments and experiments in one table for each subject, named by this
  // suffix, as in Experiment_Chemistry. Books and topics share one table each.
  const QString suffix = SubjectName(c.subject);
  // The combined school, 100, has no grade of its own in the catalogue: it takes the rows of
  // grades 2 and 3 together. Every other type is its own GradeID.
  const QString grade =
      c.schoolType == 100 ? QString("(GradeID=2 or GradeID=3)") : QString("GradeID=%1").arg(c.schoolType);
  // Experiments are picked by term instead of grade: 1 to 6 for type 2, 7 to 12 for type 3 and 1
  // to 12 for type 100. Types 1, 4 and 5 keep the condition that is true for every row, so all
  // experiments of the subject are expected.
  QString term = "1=1";
  if (c.schoolType == 100)
    term = "TermID>=1 and TermID<=12";
  else if (c.schoolType == 2)
    term = "TermID>=1 and TermID<=6";
  else if (c.schoolType == 3)
    term = "TermID>=7 and TermID<=12";
  // A topic carries neither grade nor subject, so it is picked through the book it belongs to.
  const QString books = QString("select BookID from Book where %1 and SubjectID=%2").arg(grade).arg(c.subject);

  // One copied table: its name, the query for the rows expected from the catalogue, and the query
  // for the rows found in the main database. Both must list matching columns in the same order and
  // sort by the key, because rows are compared as joined texts, place by place.
  struct Table {
    QString name;
    QString source;
    QString target;
  };
  const std::vector<Table> tables = {
      {"Book",
       QString("select BookID,GradeID,SubjectID,Name,Publisher,PublishNo,ISBN,Abandon from Book where %1 and "
               "SubjectID=%2 order by 1")
           .arg(grade)
           .arg(c.subject),
       "select BookID,GradeID,SubjectID,Name,Publisher,PublishNo,ISBN,Abandon from Book order by 1"},
      {"Topic",
       QString("select TopicID,BookID,Name,KeyWord,Abandon from Topic where BookID in (%1) order by 1").arg(books),
       "select TopicID,BookID,Name,KeyWord,Abandon from Topic order by 1"},
      {"InstrumentInOut",
       QString(
           "select InstrumentID,KeyWord,GradeID,NO,Name,CategoryID,ifnull(Spec,''),ifnull(Unit,''),"
           "ifnull(ExecutionStandardCode,''),ifnull(Remark,''),ifnull(ClassificationCode,''),QuantityMin,QuantityMax "
           "from Instrument_%1 where %2 order by 1")
           .arg(suffix, grade),
       "select InstrumentInOutID,KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,ExecutionStandardCode,Remark,"
       "ClassificationCode,QuantityMin,QuantityMax from InstrumentInOut order by 1"},
      {"Experiment",
       QString("select ExperimentID,KeyWord,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,ifnull(Content,''),"
               "ifnull(Instrument,''),ifnull(Chemical,''),Abandon from Experiment_%1 where %2 order by 1")
           .arg(suffix, term),
       "select ExperimentID,KeyWord,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,Chemical,"
       "Abandon from Experiment order by 1"},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name.toStdString());
    const QStringList expected = Rows(standard, t.source);
    const QStringList copied = Rows(main, t.target);
    // The sizes are compared on their own first, so a missing or surplus row shows as a plain
    // number before the long lists are printed.
    EXPECT_EQ(copied.size(), expected.size());
    EXPECT_EQ(copied, expected);
    // Counts the counter rows that stand at exactly 8000, so a counter with another value gives 0
    // and fails just as a missing one does.
    const qint64 counter = main.GetInt64("select count(*) from sqlite_sequence where name=? and seq=8000", {t.name});
    // A table without copied rows has no counter, so its keys start at 1.
    EXPECT_EQ(counter, expected.isEmpty() ? 0 : 1);
  }
  // Stock rows take their column defaults.
  EXPECT_EQ(main.GetInt64("select count(*) from InstrumentInOut where Quantity<>0 or QuantityCurrent<>0 or Abandon<>0"),
            0);
  // What the user adds next gets a key past the catalogue's.
  if (main.GetInt64("select count(*) from Book") > 0) {
    // Only a subject and stage with books has the counter at 8000, and there the new book gets
    // 8001. With no copied book the first key would be 1, so that case is left out.
    ASSERT_TRUE(main.ExecSQL("insert into Book(GradeID,SubjectID,Name,Publisher) values(?,?,?,?)",
                             {c.schoolType, c.subject, "新教材", "出版社"}));
    EXPECT_EQ(main.GetInt64("select max(BookID) from Book"), 8001);
  }
}

// Every school type of the dialog with every subject.
INSTANTIATE_TEST_SUITE_P(
    SchoolTypesAndSubjects, CatalogueCopyTest,
    ::testing::Values(CopyCase{"Primary_Physics", 0, 1, 1}, CopyCase{"Primary_Chemistry", 0, 1, 2},
                      CopyCase{"Primary_Biology", 0, 1, 3}, CopyCase{"Junior_Physics", 1, 2, 1},
                      CopyCase{"Junior_Chemistry", 1, 2, 2}, CopyCase{"Junior_Biology", 1, 2, 3},
                      CopyCase{"Senior_Physics", 2, 3, 1}, CopyCase{"Senior_Chemistry", 2, 3, 2},
                      CopyCase{"Senior_Biology", 2, 3, 3}, CopyCase{"Combined_Physics", 3, 100, 1},
                      CopyCase{"Combined_Chemistry", 3, 100, 2}, CopyCase{"Combined_Biology", 3, 100, 3},
                      CopyCase{"University_Physics", 4, 4, 1}, CopyCase{"University_Chemistry", 4, 4, 2},
                      CopyCase{"University_Biology", 4, 4, 3}, CopyCase{"Vocational_Physics", 5, 5, 1},
                      CopyCase{"Vocational_Chemistry", 5, 5, 2}, CopyCase{"Vocational_Biology", 5, 5, 3}),
    CaseName());

TEST_F(StartupTest, CopyKeepsWithdrawnRowsAndNonEmptyStagesDiffer)
{
  UseStandardTemplate();
  answer.schoolTypeIndex = 3; // 完全中学
  answer.subjectIndex = 1;    // 化学
  ASSERT_TRUE(Start());
  TDBVeltrano& main = *DataModule::MainDB;
  // The combined school must really bring in both stages. The comparison of whole tables would
  // also pass if one of them were empty in the catalogue.
  EXPECT_GT(main.GetInt64("select count(*) from Book where GradeID=2"), 0);
  EXPECT_GT(main.GetInt64("select count(*) from Book where GradeID=3"), 0);
  // Topics marked as abandoned are copied like the others. The count needs no grade condition in
  // the catalogue query, since it must equal that of all the subject's abandoned topics.
  EXPECT_EQ(main.GetInt64("select count(*) from Topic where Abandon=1"),
            DataModule::StandardDB->GetInt64("select count(*) from Topic where Abandon=1 and BookID in "
                                             "(select BookID from Book where SubjectID=2)"));
  // Item lists point at the copied stock rows.
  auto experiments = main.GetTable("select Instrument from Experiment where Instrument<>''");
  ASSERT_TRUE(experiments);
  ASSERT_GT(experiments->RowCount(), 0);
  // Items in the list are parted by a backquote and the fields of an item by blanks, with the
  // stock key first: "597 1 台 LED 亮度可调" would give 597.
  const QString first = experiments->FieldAsString(0).split('`').first();
  const qint64 key = first.split(' ').first().toLongLong();
  EXPECT_EQ(main.GetInt64("select count(*) from InstrumentInOut where InstrumentInOutID=?", {key}), 1)
      << first.toStdString();
}

// ---- Config.ini ----------------------------------------------------------------

struct ConfigCase {
  const char* name;
  const char* ini; // section "Global"; nullptr: no file
  int port;
  int timeout;
  // The name as it is read from the file, kept even if there is no such template. The window's
  // list and the exit then use Default.
  const char* templateName;
  int activeServer;
};

class ConfigTest : public StartupTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigTest, ReadAtStartUpAndWrittenAtOrderlyExit)
{
  const ConfigCase& c = GetParam();
  UseStandardTemplate();
  const QString ini = Path("Config.ini");
  // Without a text the file is not made at all, which differs from a file with an empty section.
  if (c.ini)
    WriteFile(ini, QByteArray("[Global]\n") + c.ini);
  answer.subjectIndex = 1;
  ASSERT_TRUE(Start());
  EXPECT_EQ(dm->Config().Port, c.port);
  EXPECT_EQ(dm->Config().SessionTimeout, c.timeout);
  EXPECT_EQ(dm->Config().Template, QString::fromUtf8(c.templateName));
  EXPECT_EQ(dm->Config().ActiveServer, c.activeServer);
  EXPECT_EQ(window->edtPort->text(), QString::number(c.port));
  EXPECT_EQ(window->edtSessionTimeout->text(), QString::number(c.timeout));
  // The list shows Default even for the case that reads "Blue", because it can only select a
  // template that it holds.
  EXPECT_EQ(window->selTemplate->currentText(), "Default");
  // Only ActiveServer=1 starts the web server; the web site's tests hold that case.
  EXPECT_TRUE(window->edtPort->isEnabled());
  EXPECT_EQ(window->imgActive->toolTip(), "已断开");

  // The settings are written by the orderly close, so the file is read back only after it.
  CloseWindow();
  QSettings written(ini, QSettings::IniFormat);
  written.beginGroup("Global");
  // The checked value is written, not the text that was read: a file with Port=70000 comes back
  // with 80.
  EXPECT_EQ(written.value("Port").toInt(), c.port);
  EXPECT_EQ(written.value("SessionTimeout").toInt(), c.timeout);
  EXPECT_EQ(written.value("Template").toString(), "Default");
  // None of these starts the server, so the exit records it as stopped.
  EXPECT_EQ(written.value("ActiveServer").toInt(), 0);
}

// The cases sit on the edges of the ranges: a port from 1 to 65535 and a time-out from 0 to 2880,
// where anything else falls back to 80 or 60. The time-out 4294967326 is 2^32 + 30 and the server
// flag 4294967297 is 2^32 + 1, so a cut to 32 bits would turn them into 30 and 1. Likewise 0x1F90
// would be 8080 if hexadecimal were accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigTest,
    ::testing::Values(ConfigCase{"NoFile", nullptr, 80, 60, "Default", 0},
                      ConfigCase{"AllSet", "Port=8080\nSessionTimeout=30\nTemplate=Default\nActiveServer=0\n", 8080, 30,
                                 "Default", 0},
                      ConfigCase{"PortZero", "Port=0\n", 80, 60, "Default", 0},
                      ConfigCase{"PortTooLarge", "Port=70000\n", 80, 60, "Default", 0},
                      ConfigCase{"PortNotANumber", "Port=http\n", 80, 60, "Default", 0},
                      ConfigCase{"PortHighest", "Port=65535\n", 65535, 60, "Default", 0},
                      ConfigCase{"TimeoutTooLarge", "SessionTimeout=3000\n", 80, 60, "Default", 0},
                      ConfigCase{"TimeoutNegative", "SessionTimeout=-1\n", 80, 60, "Default", 0},
                      ConfigCase{"TimeoutZeroKept", "SessionTimeout=0\n", 80, 0, "Default", 0},
                      ConfigCase{"TimeoutHighest", "SessionTimeout=2880\n", 80, 2880, "Default", 0},
                      ConfigCase{"UnknownTemplate", "Template=Blue\n", 80, 60, "Blue", 0},
                      ConfigCase{"TemplateWithComma", "Template=Blue,Green\n", 80, 60, "Blue,Green", 0},
                      ConfigCase{"ActiveServerTwo", "ActiveServer=2\n", 80, 60, "Default", 2},
                      // Numbers never wrap into range: 4294975376 is 2^32 + 8080.
                      ConfigCase{"PortWrappingInto8080", "Port=4294975376\n", 80, 60, "Default", 0},
                      ConfigCase{"PortPast64Bits", "Port=99999999999999999999\n", 80, 60, "Default", 0},
                      ConfigCase{"PortWithTextAfterIt", "Port=8080abc\n", 80, 60, "Default", 0},
                      ConfigCase{"PortAsHexadecimal", "Port=0x1F90\n", 80, 60, "Default", 0},
                      ConfigCase{"TimeoutWrappingInto30", "SessionTimeout=4294967326\n", 80, 60, "Default", 0},
                      ConfigCase{"ActiveServerWrappingIntoOne", "ActiveServer=4294967297\n", 80, 60, "Default", 0}),
    CaseName());

TEST_F(StartupTest, ExitWritesTheToolBarsEdits)
{
  UseStandardTemplate();
  ASSERT_TRUE(Start());
  // Nothing but the text of the edits changes here, so the values in the file can only have come
  // from the edits at the close.
  window->edtPort->setText("8081");
  window->edtSessionTimeout->setText("15");
  CloseWindow();
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  written.beginGroup("Global");
  EXPECT_EQ(written.value("Port").toInt(), 8081);
  EXPECT_EQ(written.value("SessionTimeout").toInt(), 15);
  EXPECT_EQ(written.value("Template").toString(), "Default");
  EXPECT_EQ(written.value("ActiveServer").toInt(), 0);
  // The section holds exactly the four settings. A fifth key would fail here even if the four
  // values are right.
  EXPECT_EQ(QStringList(written.childKeys()).size(), 4);
}

// What the tool bar's edits hold at exit is stored as the number it reads as,
// when that is within the box's range.
struct EditTextCase {
  const char* name;
  const char* port;
  const char* timeout;
  // The stored number is the typed one if it is in range, otherwise the one read at the start,
  // which is 80 here because there is no settings file.
  int storedPort;
  // As with the port, but 0 is within the range of the time-out, so it is stored as typed and does
  // not fall back to 60.
  int storedTimeout;
};

class ExitEditTextTest : public StartupTest, public ::testing::WithParamInterface<EditTextCase> {};

TEST_P(ExitEditTextTest, StoresTheNumberTheEditReadsAs)
{
  const EditTextCase& c = GetParam();
  UseStandardTemplate();
  ASSERT_TRUE(Start());
  window->edtPort->setText(QString::fromLatin1(c.port));
  window->edtSessionTimeout->setText(QString::fromLatin1(c.timeout));
  CloseWindow();
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  written.beginGroup("Global");
  EXPECT_EQ(written.value("Port").toInt(), c.storedPort);
  EXPECT_EQ(written.value("SessionTimeout").toInt(), c.storedTimeout);
}

// The leading zeros tell decimal from octal: "010" must be stored as 10 and not 8, "017" as 17 and
// not 15. The upper edge is tried one past it, with 65536 and 2881.
INSTANTIATE_TEST_SUITE_P(Texts, ExitEditTextTest,
                         ::testing::Values(EditTextCase{"Plain", "8081", "15", 8081, 15},
                                           // A leading zero is no octal mark.
                                           EditTextCase{"LeadingZeros", "08081", "0015", 8081, 15},
                                           EditTextCase{"LeadingZeroOctalLooking", "010", "017", 10, 17},
                                           // Out of its range (port 0, time-out past 2880) or not a
                                           // number: the value read at start-up is written.
                                           EditTextCase{"Zero", "0", "0", 80, 0},
                                           EditTextCase{"PastTheRange", "65536", "2881", 80, 60},
                                           EditTextCase{"NotANumber", "80a", "1 5", 80, 60}),
                         CaseName());

// ---- The port dialog ---------------------------------------------------------------

namespace {

// Keeps what the port dialog was opened with.
class PortDialogs : public ScriptedDialogService {
public:
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
  {
    captions << caption;
    // The preset is noted before the call is passed on, because value is a reference that the
    // scripted answer may overwrite.
    presets << value;
    return ScriptedDialogService::InputQuery(caption, prompt, value);
  }
  QStringList captions;
  QStringList presets;
};

} // namespace

class PortDialogTest : public StartupTest {
protected:
  // As a member of the derived class it is constructed after the fixture's own service and
  // destroyed before it.
  PortDialogs ports; // installed over the fixture's service for the test
};

TEST_F(PortDialogTest, ANumberIsCheckedAndKeptAtExit)
{
  UseStandardTemplate();
  // There is no settings file, so the start tries the default port 80 and finds it taken.
  busyPorts = {80};
  ports.inputs = {{true, " 8080 "}};
  ASSERT_TRUE(Start());
  ASSERT_EQ(ports.captions.size(), 1);
  EXPECT_EQ(ports.captions[0], "端口 80 已被占用，请尝试使用新端口");
  EXPECT_EQ(ports.inputPrompts[0], "推荐端口 (1024-65535)");
  // The number offered in the box is random, so only its range can be checked.
  const int suggestion = ports.presets[0].toInt();
  EXPECT_GE(suggestion, 1024);
  EXPECT_LE(suggestion, 65535);
  // The typed port is checked just like the first one before it is used. The blanks around it have
  // been dropped.
  EXPECT_EQ(checkedPorts, QList<int>({80, 8080}));
  EXPECT_EQ(window->edtPort->text(), "8080");
  CloseWindow();
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Global/Port").toInt(), 8080);
}

TEST_F(PortDialogTest, EmptyTextAsksAgainWhileThePortStaysBusy)
{
  UseStandardTemplate();
  busyPorts = {80, 8080};
  // The blank answer brings the question for port 80 again. The answer 8080 is busy as well, so
  // the third question names 8080, and 9090 is free.
  ports.inputs = {{true, "  "}, {true, "8080"}, {true, "9090"}};
  ASSERT_TRUE(Start());
  EXPECT_EQ(ports.captions, QStringList({"端口 80 已被占用，请尝试使用新端口", "端口 80 已被占用，请尝试使用新端口",
                                         "端口 8080 已被占用，请尝试使用新端口"}));
  // Port 80 stands twice because a blank answer leads to a new check of the same port, which may
  // have become free in the meantime.
  EXPECT_EQ(checkedPorts, QList<int>({80, 80, 8080, 9090}));
  EXPECT_EQ(window->edtPort->text(), "9090");
}

TEST_F(PortDialogTest, OtherTextTakesAFreeRandomPortWithoutAskingAgain)
{
  // One text that is no number, one above the highest port and one below the lowest. All three
  // must lead to a random port.
  for (const char* text : {"abc", "70000", "0"}) {
    SCOPED_TRACE(text);
    UseStandardTemplate();
    QFile::remove(Path("Database/Veltrano.db"));
    QFile::remove(Path("Database/Misc.db"));
    busyPorts = {80};
    // The lists are emptied in each round, since the checks below count the entries of that round
    // alone.
    checkedPorts.clear();
    ports.captions.clear();
    ports.inputs = {{true, text}};
    ASSERT_TRUE(Start());
    EXPECT_EQ(ports.captions.size(), 1);
    // This must stop the test if it fails, because the next line reads the second entry.
    ASSERT_EQ(checkedPorts.size(), 2);
    // The random port went through the availability check too: it is the second port checked,
    // after the busy 80.
    const int chosen = checkedPorts[1];
    EXPECT_GE(chosen, 1024);
    EXPECT_LE(chosen, 65535);
    EXPECT_EQ(window->edtPort->text(), QString::number(chosen));
  }
}

TEST_F(PortDialogTest, CancelEndsTheProgramWithoutAMessageOrSettings)
{
  UseStandardTemplate();
  WriteFile(Path("Config.ini"), "[Global]\nPort=80\nActiveServer=1\n");
  busyPorts = {80};
  // The false marks the box as cancelled. The text beside it must then be ignored, not tried as a
  // port.
  ports.inputs = {{false, "1234"}};
  EXPECT_FALSE(Start());
  EXPECT_NE(dm->ExitCode(), 0);
  EXPECT_TRUE(ports.messages.isEmpty());
  // The file is compared byte for byte, so even writing back the same values in another layout
  // would fail.
  EXPECT_EQ(ReadFile(Path("Config.ini")), "[Global]\nPort=80\nActiveServer=1\n");
  EXPECT_EQ(DataModule::MainDB, nullptr);
}

// ---- The shutdown ----------------------------------------------------------------------

namespace {

// The objects of the shared state that are still there, by their shared names.
QStringList SharedObjectsLeft()
{
  // The names are added in a fixed order, the one in which the objects are freed. The expected
  // texts of the cases rest on this order and on each shared pointer being null once its object is
  // gone.
  QStringList left;
  if (DataModule::HttpServer)
    left << "HttpServer";
  if (DataModule::PageGenerator)
    left << "PageGenerator";
  if (DataModule::MainDB)
    left << "MainDB";
  if (DataModule::StandardDB)
    left << "StandardDB";
  if (DataModule::MiscDB)
    left << "MiscDB";
  if (DataModule::LogFile)
    left << "LogFile";
  return left;
}

} // namespace

struct ShutdownCase {
  const char* name;
  bool portBusy;          // the port dialog is cancelled: a fatal end before the server is made
  bool orderly;           // the window closes; otherwise it goes unclosed and the data module ends the run
  QStringList freedOrder; // each object as it is freed, and what is left of the others then
};

class ShutdownOrderTest : public StartupTest, public ::testing::WithParamInterface<ShutdownCase> {};

// The server's threads read the page generator and the databases, and all of
// them log: each goes only while nothing made after it is left.
TEST_P(ShutdownOrderTest, FreesTheServerBeforeTheDatabasesAndTheLogLast)
{
  const ShutdownCase& c = GetParam();
  UseStandardTemplate();
  answer.subjectIndex = 1;
  if (c.portBusy) {
    busyPorts = {80};
    // The first value answers the port box with a cancel, so the run ends inside Start.
    dialogs.inputs = {{false, QString()}};
  }
  QStringList freed;
  // The step hook is set from within Start and not after it: when the port box is cancelled, the
  // shared objects are already freed by the time Start returns, and a later hook would miss them.
  afterChecksAhead = [&] {
    dm->StepHook = [&](const QString& step) {
      // "Freed:" has six characters, so mid(6) leaves the object's name. The names of what is
      // still there follow it, and trimming removes the blank that is left after the last object,
      // giving "LogFile <".
      if (step.startsWith("Freed:"))
        freed << (step.mid(6) + " < " + SharedObjectsLeft().join(' ')).trimmed();
    };
  };
  EXPECT_EQ(Start(), !c.portBusy);
  // In the unclosed case this is skipped, and the objects are freed only as the window and the
  // data module are destroyed below.
  if (c.orderly && !c.portBusy)
    CloseWindow();
  // The window is destroyed before the data module, whose shared objects it works with.
  window.reset();
  dm.reset();
  // The lists are joined with line ends, so a failure prints both orders as text that can be
  // compared line by line.
  EXPECT_EQ(freed.join('\n').toStdString(), c.freedOrder.join('\n').toStdString());
  EXPECT_EQ(SharedObjectsLeft().join(' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ShutdownOrderTest,
    ::testing::Values(
        ShutdownCase{"OrderlyClose",
                     false,
                     true,
                     {"HttpServer < PageGenerator MainDB StandardDB MiscDB LogFile",
                      "PageGenerator < MainDB StandardDB MiscDB LogFile", "MainDB < StandardDB MiscDB LogFile",
                      "StandardDB < MiscDB LogFile", "MiscDB < LogFile", "LogFile <"}},
        ShutdownCase{"WindowGoesUnclosed",
                     false,
                     false,
                     {"HttpServer < PageGenerator MainDB StandardDB MiscDB LogFile",
                      "PageGenerator < MainDB StandardDB MiscDB LogFile", "MainDB < StandardDB MiscDB LogFile",
                      "StandardDB < MiscDB LogFile", "MiscDB < LogFile", "LogFile <"}},
        ShutdownCase{"PortDialogCancelled",
                     true,
                     false,
                     {"PageGenerator < MainDB StandardDB MiscDB LogFile", "MainDB < StandardDB MiscDB LogFile",
                      "StandardDB < MiscDB LogFile", "MiscDB < LogFile", "LogFile <"}}),
    CaseName());

// ---- Fatal paths ---------------------------------------------------------------------

struct FatalCase {
  const char* name;
  // Spoils the folder before the start. It gets the fixture for those cases that need complete
  // databases first.
  std::function<void(StartupTest&, const TempProgramFolder&)> prepare;
  QString message; // empty: no message; a trailing "*": the message begins with this
};

// The using declarations make both names public here, because the functions that prepare the cases
// are lambdas outside the class. They reach UseStandardTemplate by casting the fixture to this
// class.
class FatalPathTest : public StartupTest, public ::testing::WithParamInterface<FatalCase> {
public:
  using StartupTest::folder;
  using StartupTest::UseStandardTemplate;
};

TEST_P(FatalPathTest, EndsNonZeroAfterItsMessageAndLeavesTheSettings)
{
  const FatalCase& c = GetParam();
  // Every number differs from its default, and the server flag is 1, where a written exit would
  // store 0 for a stopped server. Any writing on a fatal path therefore changes the file.
  const QByteArray settings = "[Global]\nPort=8080\nSessionTimeout=5\nTemplate=Default\nActiveServer=1\n";
  WriteFile(Path("Config.ini"), settings);
  // The folder is prepared after the settings are in place and before the start reads anything.
  c.prepare(*this, folder);
  EXPECT_FALSE(Start());
  EXPECT_TRUE(dm->Finished());
  EXPECT_NE(dm->ExitCode(), 0);
  if (c.message.isEmpty()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  } else {
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbOK);
    // Without the star the text must match in full. The star is cut off before the comparison, so
    // "*" alone leaves an empty beginning that fits any message, and that case asks only for some
    // error box.
    if (c.message.endsWith('*'))
      EXPECT_TRUE(dialogs.messages[0].text.startsWith(c.message.chopped(1))) << dialogs.LastText().toStdString();
    else
      EXPECT_EQ(dialogs.messages[0].text, c.message);
    EXPECT_FALSE(dialogs.messages[0].text.contains(DataModule::DBKey.isEmpty() ? "<none>" : DataModule::DBKey));
  }
  EXPECT_EQ(ReadFile(Path("Config.ini")), settings);
  // A fatal start leaves none of the shared pointers set, so the next start or test does not find
  // an object that is gone.
  EXPECT_EQ(DataModule::MainDB, nullptr);
  EXPECT_EQ(DataModule::StandardDB, nullptr);
  EXPECT_EQ(DataModule::MiscDB, nullptr);
  EXPECT_EQ(DataModule::LogFile, nullptr);
}

namespace {

QString FolderFile(const TempProgramFolder& f, const char* name) { return f.File(QString::fromLatin1(name)); }

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Paths, FatalPathTest,
    ::testing::Values(
        FatalCase{"DatabaseFolderIsAFile",
                  [](StartupTest&, const TempProgramFolder& f) {
                    QDir(f.File("Database")).removeRecursively();
                    WriteFile(f.File("Database"), "not a folder");
                    // With the key given by the environment no key file is needed, so the start
                    // gets beyond the key and fails at the folder itself.
                    qputenv("VELTRANO_DB_KEY", TempProgramFolder::RandomKey().toLatin1());
                  },
                  "*"},
        FatalCase{"KeyFileCannotBeMade",
                  [](StartupTest&, const TempProgramFolder& f) {
                    // The same obstacle as in the case before, but without a key in the
                    // environment. The key file is then the first thing that cannot be made, and
                    // the message names it.
                    QDir(f.File("Database")).removeRecursively();
                    WriteFile(f.File("Database"), "not a folder");
                  },
                  "数据库密钥文件 *"},
        FatalCase{"EmptyKeyFile",
                  [](StartupTest&, const TempProgramFolder& f) { WriteFile(f.File("Database/db.key"), "  \n"); },
                  "数据库密钥文件 *"},
        FatalCase{"MainFileIsNoDatabase",
                  [](StartupTest& t, const TempProgramFolder& f) {
                    // The cast holds because the only caller, the test above, passes its own
                    // FatalPathTest object.
                    static_cast<FatalPathTest&>(t).UseStandardTemplate();
                    // The other files stay good and the key fits them, so the message can only be
                    // about the main file.
                    WriteFile(FolderFile(f, "Database/Veltrano.db"), QByteArray(4096, 'x'));
                  },
                  "非法数据库 \"*"},
        FatalCase{"WrongKey",
                  [](StartupTest& t, const TempProgramFolder& f) {
                    static_cast<FatalPathTest&>(t).UseStandardTemplate();
                    // The databases are intact but were made with another key. They cannot be read
                    // with this one and are reported like a file that is no database.
                    WriteFile(FolderFile(f, "Database/db.key"), TempProgramFolder::RandomKey().toLatin1());
                  },
                  "非法数据库 \"*"},
        FatalCase{"CatalogueUnreadable",
                  [](StartupTest&, const TempProgramFolder& f) {
                    // The same key goes into the key file and into the catalogue made below, so
                    // the file opens properly and the start fails only at its contents.
                    const QString key = TempProgramFolder::RandomKey();
                    WriteFile(f.File("Database/db.key"), key.toLatin1());
                    QFile::setPermissions(f.File("Database/db.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                    // The object is local to this function, so it is destroyed, and its database
                    // with it closed, before the start opens the same file.
                    TDBStandard empty(f.File("Database/Standard.db"), key, "MutexStandard", 1000);
                    // A catalogue of its kind, but without its tables.
                    empty.ExecSQL("create table DBVersion(Name text, UpdateDate real)");
                    // The name in this row marks the file as a catalogue, so it gets past the
                    // check of its kind, and the missing tables are met later. That end shows no
                    // message box.
                    empty.ExecSQL("insert into DBVersion values('Standard', 0)");
                  },
                  QString()}),
    CaseName());

TEST_F(StartupTest, IllegalDatabaseMessageNamesTheFile)
{
  UseStandardTemplate();
  WriteFile(Path("Database/Veltrano.db"), QByteArray(4096, 'x'));
  EXPECT_FALSE(Start());
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The whole text is compared, including the blank after the closing quotation mark.
  EXPECT_EQ(dialogs.messages[0].text, QString("非法数据库 \"%1\" ").arg(Path("Database/Veltrano.db")));
  // The file the user had is left as it was.
  EXPECT_EQ(ReadFile(Path("Database/Veltrano.db")), QByteArray(4096, 'x'));
}

// ---- Finishing past arrangements -----------------------------------------------------------

TEST(UpdateArrangeStatus, FinishesPastArrangementsInStatusOneToThree)
{
  TempProgramFolder folder;
  // The clock stands at 13 May 2026, so "past" means a date before that day whenever the test
  // runs.
  Clock::SetFixed(QDateTime(QDate(2026, 5, 13), QTime(10, 0)));
  TDBVeltrano db(folder.File("Database/Veltrano.db"), folder.Key());
  db.CreateTables();
  // The shared pointer is lent the address of a local object. It has to be cleared again before
  // the test ends and the object is destroyed.
  DataModule::MainDB = &db;
  DataModule::AutoFinishPast = true;
  const double today = QDateToJulianDay(QDate(2026, 5, 13));
  const double yesterday = today - 1;
  // The status date of every row begins well before yesterday, so a new stamp can be told from an
  // old one.
  const double statusDate = QDateToJulianDay(QDate(2026, 4, 1));
  struct Row {
    int status;
    double date;
    int expected;
    // Whether the update must set the status date to today. A row that was already finished keeps
    // its old date although its status is 4.
    bool restamped;
  };
  // With a past date, 1, 2 and 3 become 4, while 0 and 4 are left alone. The last two rows show
  // that today and tomorrow do not count as past, even for statuses that would otherwise be
  // finished.
  const std::vector<Row> rows = {{0, yesterday, 0, false}, {1, yesterday, 4, true},  {2, yesterday, 4, true},
                                 {3, yesterday, 4, true},  {4, yesterday, 4, false}, {2, today, 2, false},
                                 {3, today + 1, 3, false}};
  for (const Row& r : rows)
    ASSERT_TRUE(
        db.ExecSQL("insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,StatusID,ArrangeDate) "
                   "values(1,3,7,?,?,?)",
                   {r.date, r.status, statusDate}));
  UpdateArrangeStatus();
  // Sorting by key gives the rows back in the order they were inserted, so the counter below can
  // serve as the index into the expectations.
  auto table = db.GetTable("select StatusID,ArrangeDate from ArrangeExperiment order by ArrangeExperimentID");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->RowCount(), int(rows.size()));
  int i = 0;
  for (table->MoveFirst(); !table->Eof(); table->Next(), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table->FieldAsInteger(0), rows[i].expected);
    EXPECT_DOUBLE_EQ(table->FieldAsDouble(1), rows[i].restamped ? today : statusDate);
  }

  // Switched off, nothing moves.
  ASSERT_TRUE(db.ExecSQL("update ArrangeExperiment set StatusID=1"));
  DataModule::AutoFinishPast = false;
  UpdateArrangeStatus();
  EXPECT_EQ(db.GetInt64("select count(*) from ArrangeExperiment where StatusID=4"), 0);
  // The pointer is cleared while db still exists, and the clock is released after it, so later
  // tests meet neither a dead database nor a fixed day.
  DataModule::MainDB = nullptr;
  Clock::Reset();
}
