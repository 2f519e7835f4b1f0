// The notice's automation target: the version probe over its keys, the copy
// of the template in the temporary folder beside copies an office program
// holds, the replacements, showing through the launcher and letting go.
#include "CaseName.h"
#include "DocxDocument.h"
#include "TWordExport.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "WaitFor.h"
#include "WordStandIns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// In the order the probe must ask, newest first. The tests take slices of it: mid(0, n) is what n
// questions look like, mid(1) everything but 14.0.
const QStringList AllKeys{
    u"\\Software\\Microsoft\\Office\\14.0\\Word"_s, u"\\Software\\Microsoft\\Office\\12.0\\Word"_s,
    u"\\Software\\Microsoft\\Office\\11.0\\Word"_s, u"\\Software\\Microsoft\\Office\\10.0\\Word"_s,
    u"\\Software\\Microsoft\\Office\\9.0\\Word"_s,  u"\\Software\\Microsoft\\Office\\8.0\\Word"_s};

// With no key present the probe cannot stop early, so this shows the full list and the answer 0
// for no version.
TEST(WordVersionProbe, AsksTheSixKeysInOrder)
{
  RecordingKeys keys;
  EXPECT_EQ(GetWordVersion(keys), 0);
  EXPECT_EQ(keys.asked, AllKeys);
}

struct VersionCase {
  const char* name;
  QStringList present;
  int version;
  // Includes the key that answered: 11.0 is third in the list, so Only11 expects 3 and the record
  // must equal the first three keys.
  int asked; // keys asked before the answer
};

class WordVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WordVersionTest, FirstKeyThatOpensAnswers)
{
  const VersionCase& c = GetParam();
  RecordingKeys keys(c.present);
  EXPECT_EQ(GetWordVersion(keys), c.version);
  EXPECT_EQ(keys.asked, AllKeys.mid(0, c.asked));
}

// NewestOfSeveral lists 8.0 before 12.0, yet 12 wins after two questions, because the probe's
// order decides and not the order of the present keys. Only15And16 has keys the probe does not ask
// for, so all six are asked and the answer is 0.
INSTANTIATE_TEST_SUITE_P(Cases, WordVersionTest,
                         ::testing::Values(VersionCase{"Only14", {OfficeKey("14.0")}, 14, 1},
                                           VersionCase{"Only12", {OfficeKey("12.0")}, 12, 2},
                                           VersionCase{"Only11", {OfficeKey("11.0")}, 11, 3},
                                           VersionCase{"Only10", {OfficeKey("10.0")}, 10, 4},
                                           VersionCase{"Only9", {OfficeKey("9.0")}, 9, 5},
                                           VersionCase{"Only8", {OfficeKey("8.0")}, 8, 6},
                                           VersionCase{"NewestOfSeveral", {OfficeKey("8.0"), OfficeKey("12.0")}, 12, 2},
                                           VersionCase{"Only15And16", {OfficeKey("15.0"), OfficeKey("16.0")}, 0, 6},
                                           VersionCase{"None", {}, 0, 6}),
                         CaseName());

// Stands in for a machine's program folders: bin_ is the only folder searched, so what is
// installed on the real machine has no influence.
class DesktopWordKeysTest : public ::testing::Test {
protected:
  // The assertions here end only this helper, not the test that calls it.
  void AddProgram(const QString& name, bool executable)
  {
    QFile f(bin_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    // Sets the whole mode, so a program added without the flag has no execute bit whatever the
    // umask was.
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
      mode |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(f.fileName(), mode));
  }

  QTemporaryDir bin_;
};

// Both ways to a word processor are closed: no suitable program in the folder, and the function
// given as second argument, which answers whether a default application exists, says no.
TEST_F(DesktopWordKeysTest, NoWordProcessorOpensNoKey)
{
  AddProgram(u"soffice"_s, false); // not executable: no program
  AddProgram(u"writer"_s, true);   // not one of the word processors
  const TDesktopWordKeys keys({bin_.path()}, [] { return false; });
  EXPECT_FALSE(keys.CanOpenDocuments());
  EXPECT_EQ(GetWordVersion(keys), 0);
}

// One installed program stands for one version. If more keys opened, the record of a version would
// no longer be clear, so the other five and 16.0 have to stay shut.
TEST_F(DesktopWordKeysTest, WordProcessorOnThePathOpensOnlyThe14Key)
{
  AddProgram(u"lowriter"_s, true);
  const TDesktopWordKeys keys({bin_.path()}, [] { return false; });
  EXPECT_EQ(GetWordVersion(keys), 14);
  for (const QString& key : AllKeys.mid(1))
    EXPECT_FALSE(keys.OpenKey(key)) << key.toStdString();
  EXPECT_FALSE(keys.OpenKey(OfficeKey("16.0")));
}

// The folder is empty here, so the answer 14 can only come from the default application.
TEST_F(DesktopWordKeysTest, DefaultApplicationIsEnough)
{
  const TDesktopWordKeys keys({bin_.path()}, [] { return true; });
  EXPECT_EQ(GetWordVersion(keys), 14);
}

// A word processor, a launcher that records, a temporary folder of the
// test's own and a copy of the generated template as the template.
class WordExportTest : public ::testing::Test {
protected:
  // Done in the constructor, so the parameterised classes derived from it start from the same
  // state. The template lies outside tmp, which lets the tests list tmp and find nothing there but
  // copies, locks and work files.
  WordExportTest()
  {
    templateFile_ = folder_.filePath(u"ExperimentNotice.docx"_s);
    CopyGeneratedTemplate(templateFile_);
    QDir(folder_.path()).mkdir(u"tmp"_s);
    temp_ = QDir(folder_.filePath(u"tmp"_s));
    // The export works through these pointers and does not reach the real desktop: keys, launcher
    // and temporary folder are all the test's own.
    word_.SetKeys(&keys_);
    word_.SetLauncher(&launcher_);
    word_.SetTempFolder(temp_.path());
  }

  // The single "x" serves as a mark: a file that still reads "x" has not been overwritten.
  void Touch(const QString& name)
  {
    QFile f(temp_.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("x");
  }

  QString Body(const QString& file) { return DocxDocument(file).PlainText(); }

  QTemporaryDir folder_;
  QDir temp_;
  QString templateFile_;
  RecordingKeys keys_{{OfficeKey("14.0")}};
  RecordingLauncher launcher_;
  // Declared last and therefore destroyed first, while the keys, the launcher and the folder it
  // was given still exist.
  TWordExport word_;
};

// Replacing the keys does not need a new object: the next detection asks the new ones, and the
// earlier 14 gives way to 0.
TEST_F(WordExportTest, DetectsTheVersionThroughItsKeys)
{
  EXPECT_EQ(word_.DetectWordVersion(), 14);
  EXPECT_EQ(word_.WordVersion(), 14);
  RecordingKeys newer{{OfficeKey("16.0")}};
  word_.SetKeys(&newer);
  EXPECT_EQ(word_.DetectWordVersion(), 0);
}

struct CopyCase {
  const char* name;
  QStringList files;   // lying in the temporary folder beforehand
  QStringList folders; // the same, as folders
  // Name expected for the finished copy, which is also what DocumentFile reports as soon as the
  // template is open.
  QString copy;
};

class OpenTemplateTest : public WordExportTest, public ::testing::WithParamInterface<CopyCase> {};

// Opening only chooses the name and fills a hidden work file; the file under the chosen name is
// replaced when the document is shown. The test looks at both moments, since a copy written
// directly would destroy the earlier notice even if the work then failed.
TEST_P(OpenTemplateTest, TakesTheFirstFreeCopy)
{
  const CopyCase& c = GetParam();
  for (const QString& name : c.files)
    Touch(name);
  for (const QString& name : c.folders)
    temp_.mkdir(name);
  word_.OpenTemplate(templateFile_);
  EXPECT_TRUE(word_.Opened());
  EXPECT_EQ(word_.DocumentFile(), temp_.filePath(c.copy));
  // Until the copy is complete, whatever lay under its name stays.
  for (const QString& name : c.files)
    EXPECT_EQ(FileBytes(temp_.filePath(name)), QByteArray("x")) << name.toStdString();
  // From here on the chosen name holds the document. Without any replacement its text has to equal
  // the template's.
  word_.ShowDocument();
  EXPECT_EQ(Body(word_.DocumentFile()), Body(templateFile_));
  // Copies an office program holds are left as they were.
  for (const QString& name : c.files) {
    // In OldCopyOverwritten the file with the chosen name is now the new copy, so it is left out
    // of the comparison.
    if (name != c.copy) {
      EXPECT_EQ(FileBytes(temp_.filePath(name)), QByteArray("x")) << name.toStdString();
    }
  }
  // The work file's name begins with a dot, and entryList passes over such files unless Hidden is
  // given.
  EXPECT_EQ(temp_.entryList({u".Temp.docx.*"_s}, QDir::Files | QDir::Hidden), QStringList()) << "a work copy was left";
}

// A copy counts as held when a lock file lies beside it: .~lock.NAME# from LibreOffice or ~$NAME
// from Word. Temp.docx without a lock is reused, with one the choice moves on to Temp(1).docx. In
// TwoHeld each of the first two names has a lock of another kind, so it is Temp(2).docx. The last
// case puts a folder under the first name; no lock is there, but no file can take its place
// either.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTemplateTest,
    ::testing::Values(CopyCase{"NoCopyYet", {}, {}, u"Temp.docx"_s},
                      CopyCase{"OldCopyOverwritten", {u"Temp.docx"_s}, {}, u"Temp.docx"_s},
                      CopyCase{"HeldByLibreOffice", {u"Temp.docx"_s, u".~lock.Temp.docx#"_s}, {}, u"Temp(1).docx"_s},
                      CopyCase{"HeldByWord", {u"Temp.docx"_s, u"~$Temp.docx"_s}, {}, u"Temp(1).docx"_s},
                      CopyCase{"TwoHeld",
                               {u"Temp.docx"_s, u".~lock.Temp.docx#"_s, u"Temp(1).docx"_s, u"~$Temp(1).docx"_s},
                               {},
                               u"Temp(2).docx"_s},
                      CopyCase{"CopyCannotBeWritten", {}, {u"Temp.docx"_s}, u"Temp(1).docx"_s}),
    CaseName());

// Only lock files are laid out, one for the plain name and one for each number up to
// MaxCopyNumber. The search has to end in an error that names the template, leave nothing open and
// not go on to higher numbers.
TEST_F(WordExportTest, EveryCopyHeldNamesTheTemplate)
{
  Touch(u".~lock.Temp.docx#"_s);
  for (int n = 1; n <= TWordExport::MaxCopyNumber; ++n)
    Touch(u".~lock.Temp(%1).docx#"_s.arg(n));
  try {
    word_.OpenTemplate(templateFile_);
    ADD_FAILURE() << "a copy was made";
  } catch (const EWordExport& e) {
    EXPECT_TRUE(e.Message().contains(templateFile_)) << e.what();
  }
  EXPECT_FALSE(word_.Opened());
  EXPECT_FALSE(QFileInfo::exists(temp_.filePath(u"Temp(100).docx"_s)));
}

// The message is compared in full, as users see it. A folder given as template counts as not
// existing too. The temporary folder stays empty, so the template is checked before anything is
// created.
TEST_F(WordExportTest, MissingTemplate)
{
  const QString missing = folder_.filePath(u"none.docx"_s);
  try {
    word_.OpenTemplate(missing);
    ADD_FAILURE() << "a missing template was opened";
  } catch (const EFileNotExists& e) {
    EXPECT_EQ(e.Message(), u"文件 "_s + missing + u" 不存在"_s);
  }
  EXPECT_THROW(word_.OpenTemplate(folder_.path()), EFileNotExists);
  EXPECT_TRUE(temp_.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The second call names a file that does not exist and still does not throw: with a document open
// the call returns before looking at its argument. CloseWord has to come first to open another
// one.
TEST_F(WordExportTest, SecondOpenWhileOneIsOpenDoesNothing)
{
  word_.OpenTemplate(templateFile_);
  word_.OpenTemplate(folder_.filePath(u"none.docx"_s));
  EXPECT_EQ(word_.DocumentFile(), temp_.filePath(u"Temp.docx"_s));
  EXPECT_FALSE(QFileInfo::exists(temp_.filePath(u"Temp(1).docx"_s)));
}

// The owner's permissions only; the bits Qt adds for the current user are left out.
QFile::Permissions FileMode(const QString& file)
{
  // Qt reports the current user's rights as extra bits beside the owner's. They would make the
  // comparison with == fail.
  return QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// If the copy took over the template's read-only mode, it could not be filled. The mode is checked
// twice, on the work file and on the finished copy, because moving or rewriting the file could
// change it in between.
TEST_F(WordExportTest, CopyOfAReadOnlyTemplateCanBeFilledAndIsTheOwnersAlone)
{
  QFile::setPermissions(templateFile_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  word_.OpenTemplate(templateFile_);
  // The copy being filled, under its own name.
  const QFileInfoList work = temp_.entryInfoList(QDir::Files | QDir::Hidden);
  // The work file is the only entry. Its name is not known to the test, so it is found through the
  // folder.
  ASSERT_EQ(work.size(), 1);
  EXPECT_EQ(FileMode(work.at(0).filePath()), QFile::ReadOwner | QFile::WriteOwner);
  word_.ReplaceAll(u"#学科#"_s, u"物理"_s);
  word_.ShowDocument();
  EXPECT_TRUE(Body(word_.DocumentFile()).startsWith(u"物理实验通知单"_s));
  EXPECT_EQ(FileMode(word_.DocumentFile()), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(WordExportTest, ShowWritesTheCopyAndLaunchesOnlyWhenVisible)
{
  const QByteArray original = FileBytes(templateFile_);
  // The same object goes through two complete rounds. Each CloseWord makes the next OpenTemplate
  // take effect, and as no lock exists both rounds write Temp.docx. The launcher's list ends with
  // one entry, from the visible round only.
  for (bool visible : {false, true}) {
    word_.WordVisible = visible;
    word_.OpenTemplate(templateFile_);
    word_.ReplaceFirst(u"#学科#"_s, u"化学"_s);
    word_.ShowDocument();
    word_.CloseWord(false, false);
    EXPECT_FALSE(word_.Opened());
    // DocumentFile still gives the path after closing, so the finished notice can be read.
    const QString body = Body(word_.DocumentFile());
    EXPECT_TRUE(body.startsWith(u"化学实验通知单"_s)) << body.toStdString();
    // The template has the placeholder in its title and again in its text; only the first may
    // change.
    EXPECT_TRUE(body.contains(u"您申请的#学科#实验"_s)) << "ReplaceFirst changed a later occurrence";
  }
  EXPECT_EQ(launcher_.launched, QStringList{temp_.filePath(u"Temp.docx"_s)});
  // The replacements work on a copy, so the template must be byte for byte the same after both
  // rounds.
  EXPECT_EQ(FileBytes(templateFile_), original);
}

// A launcher that answers false must not be passed over, or the user would wait for a window that
// does not come.
TEST_F(WordExportTest, LaunchThatFailsIsAnError)
{
  launcher_.answer = false;
  word_.OpenTemplate(templateFile_);
  EXPECT_THROW(word_.ShowDocument(), EWordExport);
}

// The second argument decides. With false the work file is thrown away and the folder is empty,
// hidden files included; with true Temp.docx is written with its replacements. In neither case is
// the launcher asked, since closing does not show anything.
TEST_F(WordExportTest, CloseSavesOnlyWhenAsked)
{
  word_.OpenTemplate(templateFile_);
  word_.ReplaceAll(u"#学科#"_s, u"生物"_s);
  word_.CloseWord(true, false);
  // An unfinished copy is no notice: nothing is left of it.
  EXPECT_EQ(temp_.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  word_.OpenTemplate(templateFile_);
  word_.ReplaceAll(u"#学科#"_s, u"生物"_s);
  word_.CloseWord(true, true);
  EXPECT_FALSE(Body(temp_.filePath(u"Temp.docx"_s)).contains(u"#学科#"_s));
  EXPECT_TRUE(launcher_.launched.isEmpty());
}

// Each of the four actions needs an open document and reports its absence with the same exception
// and text. Closing is the exception: without a document it does nothing, so it can be called at
// any time.
TEST_F(WordExportTest, NoDocumentOpen)
{
  // The plus turns each lambda into a plain function pointer. Lambdas have a type each, and a
  // braced list in a range-for needs one common type.
  for (auto action : {+[](TWordExport& w) { w.ReplaceAll(u"#学科#"_s, u"x"_s); },
                      +[](TWordExport& w) { w.ReplaceFirst(u"#学科#"_s, u"x"_s); },
                      +[](TWordExport& w) { w.ShowDocument(); }, +[](TWordExport& w) { w.ActivateWord(); }}) {
    try {
      action(word_);
      ADD_FAILURE() << "acted without a document";
    } catch (const ENoActiveDocument& e) {
      EXPECT_EQ(e.Message(), u"文档不存在"_s);
    }
  }
  EXPECT_NO_THROW(word_.CloseWord(true, true));
}

// Activating switches WordVisible on by itself and then does what showing does: the copy is
// written with its replacements and launched once.
TEST_F(WordExportTest, ActivateShowsTheOpenDocument)
{
  word_.WordVisible = false;
  word_.OpenTemplate(templateFile_);
  word_.ReplaceAll(u"#学科#"_s, u"物理"_s);
  word_.ActivateWord();
  EXPECT_TRUE(word_.WordVisible);
  EXPECT_EQ(launcher_.launched, QStringList{word_.DocumentFile()});
  EXPECT_TRUE(Body(word_.DocumentFile()).startsWith(u"物理"_s));
}

// Reset(false) must leave both fields as the caller set them. Reset(true) brings back visible, an
// empty file name and ctNewWord.
TEST_F(WordExportTest, FullResetRestoresTheDefaults)
{
  word_.WordVisible = false;
  word_.Filename = u"x"_s;
  word_.Reset(false);
  EXPECT_FALSE(word_.WordVisible);
  EXPECT_EQ(word_.Filename, u"x"_s);
  word_.Reset(true);
  EXPECT_TRUE(word_.WordVisible);
  EXPECT_TRUE(word_.Filename.isEmpty());
  EXPECT_EQ(word_.ConnectTo, TConnectTo::ctNewWord);
}

// ---- The temporary folder ---------------------------------------------------

// A folder that exists and takes no new file. Root writes into a folder
// whatever its mode, but not into /proc.
QString UnwritableFolder(const QTemporaryDir& dir)
{
  // Returns an empty string when neither way works; callers then skip their test. The folder
  // readonly is made in any case, even if /proc is returned in the end.
  const QString folder = dir.filePath(u"readonly"_s);
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  // Asks the system for this process instead of trusting the mode bits, as they do not hold root
  // back.
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
    return folder;
  // NewOnly creates the file or fails, so it cannot open and then remove one that was there
  // before. If the creation succeeds, /proc is of no use either and the probe is removed.
  QFile probe(u"/proc/veltrano-test-probe"_s);
  if (QFileInfo(u"/proc"_s).isDir() && !probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return u"/proc"_s;
  probe.remove();
  return QString();
}

// The first four folders each fail, for a relative path, twice for absence and once for lack of
// write access, and each leaves one message in the same order. The fifth is taken.
TEST(TempFolderChoice, FirstAbsoluteExistingWritableFolderIsTaken)
{
  QTemporaryDir dir;
  const QString unwritable = UnwritableFolder(dir);
  if (unwritable.isEmpty())
    GTEST_SKIP() << "no folder on this machine refuses a new file to this user";
  QFile plain(dir.filePath(u"plain"_s));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QStringList problems;
  // The last entry ends in a slash, which the result must not have. plain is a file, so plain/sub
  // cannot exist beneath it.
  const QStringList folders{u"relative/tmp"_s, dir.filePath(u"missing"_s), dir.filePath(u"plain/sub"_s), unwritable,
                            dir.path() + u"/"_s};
  EXPECT_EQ(TWordExport::WritableFolder(folders, &problems), QDir::cleanPath(dir.path()));
  EXPECT_EQ(problems, (QStringList{u"临时文件夹 \"relative/tmp\" 不是绝对路径"_s,
                                   u"临时文件夹 \"%1\" 不存在"_s.arg(dir.filePath(u"missing"_s)),
                                   u"临时文件夹 \"%1\" 不存在"_s.arg(dir.filePath(u"plain/sub"_s)),
                                   u"临时文件夹 \"%1\" 无法写入"_s.arg(unwritable)}));
  // The probe leaves nothing behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{u"plain"_s, u"readonly"_s}));
}

struct TmpdirCase {
  const char* name;
  // The placeholder is needed because the folder is made only when the test runs, after the cases
  // have been built.
  QString tmpdir; // "%1" is a folder of the test's own
  bool own;       // the test's folder is taken, not /tmp
};

class TmpdirTest : public ::testing::TestWithParam<TmpdirCase> {};

// TempFolder has to answer with the system's folder if it can be used and with /tmp otherwise, and
// the path must be absolute in both cases, or the copies would depend on the working folder.
TEST_P(TmpdirTest, SystemFolderThenTmpNeverARelativePath)
{
  const TmpdirCase& c = GetParam();
  if (TWordExport::WritableFolder({u"/tmp"_s}).isEmpty())
    GTEST_SKIP() << "/tmp cannot be written on this machine";
  // Created before TMPDIR is changed, since QTemporaryDir itself follows that variable and would
  // otherwise be made in the case's unusable folder.
  QTemporaryDir dir;
  QFile plain(dir.filePath(u"plain"_s));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // In force until the end of the test and set before the export object is built, so it counts
  // whenever that object reads it.
  ScopedEnv tmpdir("TMPDIR", QString(c.tmpdir).replace(u"%1"_s, dir.path()));
  TWordExport word;
  const QString chosen = word.TempFolder();
  EXPECT_EQ(chosen, c.own ? QDir::cleanPath(dir.path()) : u"/tmp"_s);
  EXPECT_TRUE(QDir::isAbsolutePath(chosen)) << chosen.toStdString();
}

// The first four values name no usable absolute folder and lead to /tmp; only Usable, an existing
// folder with write access, is taken as it is.
INSTANTIATE_TEST_SUITE_P(Cases, TmpdirTest,
                         ::testing::Values(TmpdirCase{"Missing", u"%1/missing"_s, false},
                                           TmpdirCase{"UnderAFile", u"%1/plain/tmp"_s, false},
                                           TmpdirCase{"Relative", u"tmp"_s, false}, TmpdirCase{"Empty", u""_s, false},
                                           TmpdirCase{"Usable", u"%1"_s, true}),
                         CaseName());

// The working folder for the life of the object.
class ScopedWorkingFolder {
public:
  // The initialiser runs before the body, so the old folder is noted before the change.
  explicit ScopedWorkingFolder(const QString& folder) : saved_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~ScopedWorkingFolder() { QDir::setCurrent(saved_); }
  // A copy would set the working folder back a second time, perhaps in the middle of another test.
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
  QString saved_;
};

struct NoFolderCase {
  const char* name;
  QString folder; // under the test's folder; "!" is a folder that takes no file
  // Kept as UTF-8 bytes and turned into a QString where the expected message is put together.
  const char* problem;
};

class NoTempFolderTest : public WordExportTest, public ::testing::WithParamInterface<NoFolderCase> {};

// A folder set by hand is the only one tried: there is no way out to /tmp. The error has to name
// that folder and the reason, nothing is open afterwards and the working folder is still empty.
TEST_P(NoTempFolderTest, NamesTheFolderAndWritesNothingElsewhere)
{
  const NoFolderCase& c = GetParam();
  QString folder = folder_.filePath(c.folder);
  // The other cases use the name below the test's folder as it stands; this one can only be
  // settled at run time.
  if (c.folder == u"!"_s)
    folder = UnwritableFolder(folder_);
  if (folder.isEmpty())
    GTEST_SKIP() << "no folder on this machine refuses a new file to this user";
  QFile plain(folder_.filePath(u"plain"_s));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QTemporaryDir working;
  // Declared after the temporary folder and so destroyed before it: the process has left the
  // folder when it is removed.
  ScopedWorkingFolder cwd(working.path());
  word_.SetTempFolder(folder);
  try {
    word_.OpenTemplate(templateFile_);
    ADD_FAILURE() << "a copy was made in " << word_.DocumentFile().toStdString();
  } catch (const EWordExport& e) {
    EXPECT_EQ(e.Message(), u"通知单无法生成：临时文件夹 \"%1\" %2。"_s.arg(folder, QString::fromUtf8(c.problem)));
  }
  EXPECT_FALSE(word_.Opened());
  EXPECT_EQ(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoTempFolderTest,
                         ::testing::Values(NoFolderCase{"Missing", u"missing"_s, "不存在"},
                                           NoFolderCase{"UnderAFile", u"plain/tmp"_s, "不存在"},
                                           NoFolderCase{"Unwritable", u"!"_s, "无法写入"}),
                         CaseName());

// ---- A damaged template ------------------------------------------------------

// The template with one byte of a compressed part's data changed, so that part
// no longer matches its checksum.
void DamagePart(const QString& file, const char* part)
{
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The file is changed in memory and written back at the same length, so the positions noted in
  // the zip stay right and only the checksum is wrong.
  QByteArray bytes = f.readAll();
  const qsizetype name = bytes.indexOf(QByteArray("PK\x03\x04")); // first local header
  ASSERT_GE(name, 0);
  // A zip names each part twice, in front of its data and again in the directory at the end. The
  // first hit is the one in front of the data.
  const qsizetype at = bytes.indexOf(QByteArray(part));
  ASSERT_GT(at, 0) << part;
  const qsizetype data = at + qsizetype(qstrlen(part)) + 40;
  ASSERT_LT(data, bytes.size());
  // An exclusive or with a value other than zero changes the byte whatever it was.
  bytes[data] = char(bytes[data] ^ 0x5a);
  f.seek(0);
  f.write(bytes);
}

// A package with the template's parts but its body.
void DropBody(const QString& file)
{
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), 0, &error);
  ASSERT_NE(archive, nullptr);
  const zip_int64_t index = zip_name_locate(archive, "word/document.xml", 0);
  ASSERT_GE(index, 0);
  // libzip only marks the entry here and writes the new archive in zip_close, which is why the
  // result of closing is checked.
  zip_delete(archive, zip_uint64_t(index));
  ASSERT_EQ(zip_close(archive), 0);
}

// A std::function takes both the named DropBody and the lambdas of the table.
struct DamageCase {
  const char* name;
  std::function<void(const QString&)> damage;
};

class DamagedTemplateTest : public WordExportTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedTemplateTest, NamesTheTemplateAndKeepsTheEarlierNotice)
{
  GetParam().damage(templateFile_);
  // A failed assertion in the damaging helper ends only the helper. Without this check the test
  // would go on with an intact template and report the wrong thing.
  if (HasFailure())
    return;
  Touch(u"Temp.docx"_s); // the earlier notice in the slot
  // The three steps share one try, because the kinds of damage may be noticed at different steps.
  // Whichever step throws, the message has to be the same and name the template, not the copy.
  try {
    word_.OpenTemplate(templateFile_);
    word_.ReplaceAll(u"#学科#"_s, u"物理"_s);
    word_.ShowDocument();
    ADD_FAILURE() << "a damaged template was filled";
  } catch (const EWordExport& e) {
    EXPECT_EQ(e.Message(), u"模板文件 \"%1\" 已损坏，不是可以填写的 Word 文档。"_s.arg(templateFile_));
  }
  // Closing without saving after the error removes the work file. The earlier Temp.docx must still
  // read "x" and be alone in the folder.
  word_.CloseWord(true, false);
  EXPECT_EQ(FileBytes(temp_.filePath(u"Temp.docx"_s)), QByteArray("x"));
  EXPECT_EQ(temp_.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{u"Temp.docx"_s});
  EXPECT_TRUE(launcher_.launched.isEmpty());
}

// NoPackage is no zip, NoBody a zip without its main part, BodyNotXml a body that breaks off
// inside its first tag. DamagedStyles leaves the body readable and damages a part that no
// replacement touches; it has to be found all the same, before a notice is handed out.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTemplateTest,
    ::testing::Values(DamageCase{"NoPackage",
                                 [](const QString& file) {
                                   QFile f(file);
                                   ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                   f.write("no package");
                                 }},
                      DamageCase{"NoBody", DropBody},
                      DamageCase{"BodyNotXml",
                                 [](const QString& file) {
                                   DocxDocument::WriteEntry(file, u"word/document.xml"_s, "<w:document");
                                 }},
                      DamageCase{"DamagedStyles", [](const QString& file) { DamagePart(file, "word/styles.xml"); }}),
    CaseName());

// ---- The desktop's launcher --------------------------------------------------

struct LaunchCase {
  const char* name;
  QByteArray mime; // xdg-mime's script; empty: there is none
  QByteArray open; // xdg-open's script; empty: there is none
  // What Launch returns. It is kept apart from openerRan, since an opener can run and fail:
  // OpenerFails expects false here and true there.
  bool opened;
  bool openerRan;
};

class DesktopLauncherTest : public ::testing::TestWithParam<LaunchCase> {};

// Long enough for every stand-in opener to answer, on a machine as busy as it
// gets: the answer, not the wait, is what these cases are about. The launcher
// goes on as soon as the opener ends.
constexpr int OpenerAnswersWithinMs = 60000;

// The scripts leave traces beside themselves: xdg-mime writes its arguments to asked, xdg-open its
// first argument to opened. So the test sees not only the result but whether each was called and
// with what.
TEST_P(DesktopLauncherTest, AsksForTheDefaultFirstAndTakesTheOpenersAnswer)
{
  const LaunchCase& c = GetParam();
  QTemporaryDir bin;
  if (!c.mime.isEmpty()) {
    ASSERT_TRUE(WriteScript(bin.path(), u"xdg-mime"_s, "echo \"$@\" > \"$(dirname \"$0\")/asked\"\n" + c.mime));
  }
  if (!c.open.isEmpty()) {
    // printf without a line end, so the file holds exactly the path and can be compared with it.
    // The folder is found through $0 because the scripts may be started from anywhere.
    ASSERT_TRUE(WriteScript(bin.path(), u"xdg-open"_s, "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n" + c.open));
  }
  const QString document = bin.filePath(u"Temp.docx"_s);
  // Only this folder is searched, so a script that was not written counts as a tool that is not
  // installed.
  TDesktopLauncher launcher({bin.path()}, OpenerAnswersWithinMs);
  EXPECT_EQ(launcher.Launch(document), c.opened);
  if (!c.mime.isEmpty()) {
    EXPECT_EQ(FileBytes(bin.filePath(u"asked"_s)),
              QByteArray("query default application/vnd.openxmlformats-officedocument.wordprocessingml.document\n"));
  }
  // Without a default application the opener must not be started at all, which the return value
  // alone would not show.
  EXPECT_EQ(QFileInfo::exists(bin.filePath(u"opened"_s)), c.openerRan);
  if (c.openerRan) {
    EXPECT_EQ(FileBytes(bin.filePath(u"opened"_s)), document.toUtf8());
  }
}

// A query counts only if it succeeds and names a .desktop file: an empty answer, exit code 4 and
// the words "no default" all end the launch before the opener. SlowQueryStillAnswers takes four
// seconds over its answer and must still be believed.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopLauncherTest,
    ::testing::Values(LaunchCase{"DefaultNamedAndOpened", "echo writer.desktop", "exit 0", true, true},
                      LaunchCase{"NoDefaultForTheType", "exit 0", "exit 0", false, false},
                      LaunchCase{"QueryFails", "exit 4", "exit 0", false, false},
                      LaunchCase{"AnswerIsNoProgram", "echo 'no default'", "exit 0", false, false},
                      LaunchCase{"OpenerFails", "echo writer.desktop", "exit 3", false, true},
                      LaunchCase{"NoOpener", "echo writer.desktop", "", false, false},
                      LaunchCase{"NoQueryTool", "", "exit 0", false, false},
                      // A busy desktop: its answer comes late but is its answer.
                      LaunchCase{"SlowQueryStillAnswers", "sleep 4\necho writer.desktop", "exit 0", true, true}),
    CaseName());

// A desktop without a launcher service runs the program itself in the
// foreground: an opener still running when the wait is over holds the
// document and is left to run; how it ends later goes to the log.
TEST(DesktopLauncher, AnOpenerStillRunningAfterTheWaitOpenedTheDocument)
{
  // The folder comes before the log that is written into it, and is therefore destroyed after it.
  TempProgramFolder folder;
  TestLog log{folder};
  QTemporaryDir bin;
  ASSERT_TRUE(WriteScript(bin.path(), u"xdg-mime"_s, "echo writer.desktop"));
  ASSERT_TRUE(WriteScript(bin.path(), u"xdg-open"_s,
                          "cd \"$(dirname \"$0\")\"\nwhile [ ! -e closed ]; do sleep 0.05; done\nexit 3"));
  const QString document = bin.filePath(u"Temp.docx"_s);
  // The opener cannot end before the file exists, so these 200 ms run out in any case and Launch
  // has to answer true with the program still running.
  TDesktopLauncher launcher({bin.path()}, 200);
  EXPECT_TRUE(launcher.Launch(document));
  // Creating the file lets the opener end. Had the launcher stopped it after the wait, the exit
  // code 3 would not turn up in the log.
  QFile closed(bin.filePath(u"closed"_s));
  ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
  closed.close();
  const QString ended = u"文档 %1 的打开程序以错误结束（3）"_s.arg(document);
  EXPECT_TRUE(WaitFor(
      [&] {
        // The end of a process reaches Qt through the event loop, and none is running in a test,
        // so the events are handled here between two looks at the log.
        QCoreApplication::processEvents();
        return folder.LogLines().join(u'\n').contains(ended);
      },
      30000))
      << "the opener was ended, or its end went unheard";
  // The opener's process object frees itself once it has ended.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
