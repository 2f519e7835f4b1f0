// The notice's automation target: the version probe over its keys, the copy
// of the template in the temporary folder beside copies an office program
// holds, the replacements, showing through the launcher and letting go.
#include "CaseName.h"
#include "DocxDocument.h"
#include "TWordExport.h"
#include "WordStandIns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

const QStringList AllKeys{
    u"\\Software\\Microsoft\\Office\\14.0\\Word"_s, u"\\Software\\Microsoft\\Office\\12.0\\Word"_s,
    u"\\Software\\Microsoft\\Office\\11.0\\Word"_s, u"\\Software\\Microsoft\\Office\\10.0\\Word"_s,
    u"\\Software\\Microsoft\\Office\\9.0\\Word"_s,  u"\\Software\\Microsoft\\Office\\8.0\\Word"_s};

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

class DesktopWordKeysTest : public ::testing::Test {
protected:
  void AddProgram(const QString& name, bool executable)
  {
    QFile f(bin_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
      mode |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(f.fileName(), mode));
  }

  QTemporaryDir bin_;
};

TEST_F(DesktopWordKeysTest, NoWordProcessorOpensNoKey)
{
  AddProgram(u"soffice"_s, false); // not executable: no program
  AddProgram(u"writer"_s, true);   // not one of the word processors
  const TDesktopWordKeys keys({bin_.path()}, [] { return false; });
  EXPECT_FALSE(keys.CanOpenDocuments());
  EXPECT_EQ(GetWordVersion(keys), 0);
}

TEST_F(DesktopWordKeysTest, WordProcessorOnThePathOpensOnlyThe14Key)
{
  AddProgram(u"lowriter"_s, true);
  const TDesktopWordKeys keys({bin_.path()}, [] { return false; });
  EXPECT_EQ(GetWordVersion(keys), 14);
  for (const QString& key : AllKeys.mid(1))
    EXPECT_FALSE(keys.OpenKey(key)) << key.toStdString();
  EXPECT_FALSE(keys.OpenKey(OfficeKey("16.0")));
}

TEST_F(DesktopWordKeysTest, DefaultApplicationIsEnough)
{
  const TDesktopWordKeys keys({bin_.path()}, [] { return true; });
  EXPECT_EQ(GetWordVersion(keys), 14);
}

// A word processor, a launcher that records, a temporary folder of the
// test's own and a copy of the generated template as the template.
class WordExportTest : public ::testing::Test {
protected:
  WordExportTest()
  {
    templateFile_ = folder_.filePath(u"ExperimentNotice.docx"_s);
    CopyGeneratedTemplate(templateFile_);
    QDir(folder_.path()).mkdir(u"tmp"_s);
    temp_ = QDir(folder_.filePath(u"tmp"_s));
    word_.SetKeys(&keys_);
    word_.SetLauncher(&launcher_);
    word_.SetTempFolder(temp_.path());
  }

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
  TWordExport word_;
};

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
  QString copy;
};

class OpenTemplateTest : public WordExportTest, public ::testing::WithParamInterface<CopyCase> {};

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
  EXPECT_EQ(FileBytes(word_.DocumentFile()), FileBytes(templateFile_));
  // Copies an office program holds are left as they were.
  for (const QString& name : c.files) {
    if (name != c.copy) {
      EXPECT_EQ(FileBytes(temp_.filePath(name)), QByteArray("x")) << name.toStdString();
    }
  }
}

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
  return QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST_F(WordExportTest, CopyOfAReadOnlyTemplateCanBeFilledAndIsTheOwnersAlone)
{
  QFile::setPermissions(templateFile_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  word_.OpenTemplate(templateFile_);
  EXPECT_EQ(FileMode(word_.DocumentFile()), QFile::ReadOwner | QFile::WriteOwner);
  word_.ReplaceAll(u"#学科#"_s, u"物理"_s);
  word_.ShowDocument();
  EXPECT_TRUE(Body(word_.DocumentFile()).startsWith(u"物理实验通知单"_s));
  EXPECT_EQ(FileMode(word_.DocumentFile()), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(WordExportTest, ShowWritesTheCopyAndLaunchesOnlyWhenVisible)
{
  const QByteArray original = FileBytes(templateFile_);
  for (bool visible : {false, true}) {
    word_.WordVisible = visible;
    word_.OpenTemplate(templateFile_);
    word_.ReplaceFirst(u"#学科#"_s, u"化学"_s);
    word_.ShowDocument();
    word_.CloseWord(false, false);
    EXPECT_FALSE(word_.Opened());
    const QString body = Body(word_.DocumentFile());
    EXPECT_TRUE(body.startsWith(u"化学实验通知单"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"您申请的#学科#实验"_s)) << "ReplaceFirst changed a later occurrence";
  }
  EXPECT_EQ(launcher_.launched, QStringList{temp_.filePath(u"Temp.docx"_s)});
  EXPECT_EQ(FileBytes(templateFile_), original);
}

TEST_F(WordExportTest, LaunchThatFailsIsAnError)
{
  launcher_.answer = false;
  word_.OpenTemplate(templateFile_);
  EXPECT_THROW(word_.ShowDocument(), EWordExport);
}

TEST_F(WordExportTest, CloseSavesOnlyWhenAsked)
{
  word_.OpenTemplate(templateFile_);
  word_.ReplaceAll(u"#学科#"_s, u"生物"_s);
  word_.CloseWord(true, false);
  EXPECT_TRUE(Body(temp_.filePath(u"Temp.docx"_s)).startsWith(u"#学科#"_s));
  word_.OpenTemplate(templateFile_);
  word_.ReplaceAll(u"#学科#"_s, u"生物"_s);
  word_.CloseWord(true, true);
  EXPECT_FALSE(Body(temp_.filePath(u"Temp.docx"_s)).contains(u"#学科#"_s));
  EXPECT_TRUE(launcher_.launched.isEmpty());
}

TEST_F(WordExportTest, NoDocumentOpen)
{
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

} // namespace
