// The experiment notice: the checks of its lines with their messages and log
// lines, filling the generated template and a hand-split one, the progress
// window on every path, and the template left as it was.
#include "CaseName.h"
#include "Clock.h"
#include "DocxDocument.h"
#include "NoticeLines.h"
#include "SQLite3Utils.h"
#include "ScriptedDialogService.h"
#include "SharedState.h"
#include "TSampleReport.h"
#include "TWordReport.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "WordStandIns.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

const QStringList Placeholders{u"#学科#"_s,     u"#实验名称#"_s, u"#教材#"_s,     u"#内容#"_s,
                               u"#仪器用品#"_s, u"#药品材料#"_s, u"#实验班级#"_s, u"#实验时间#"_s,
                               u"#实验地点#"_s, u"#科任教师#"_s, u"#通知日期#"_s};

QStringList SampleLines(const QString& content = u"加热\r\n冷却"_s)
{
  TArrangeExperimentData data;
  data.ArrangeExperimentID = 5;
  data.Title = u"测量物体的密度"_s;
  data.BookName = u"物理 八年级上册"_s;
  data.Content = content;
  data.InstrumentDetail = u"天平 1 台\n量筒 1 个"_s;
  data.ChemicalDetail = u"清水 适量"_s;
  data.ClassName = u"初二（1）班"_s;
  data.ExperimentDate = QDateToJulianDay(QDate(2026, 9, 8));
  data.PlaceText = u"物理实验室"_s;
  data.SubjectTeacher = u"王芳"_s;
  return ExperimentNoticeLines(data, TNoticeDateLine::Always);
}

// Every position the window was set to, in order.
class RecordingProgress : public ScriptedProgress {
public:
  void SetPosition(int value) override
  {
    positions << value;
    ScriptedProgress::SetPosition(value);
  }
  QList<int> positions;
};

// The one WordReporter over a program folder of the test's own with the
// template in it, a word processor that answers, a recording launcher and a
// temporary folder of its own.
class WordReportTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    Clock::SetFixed(QDateTime(QDate(2026, 9, 1), QTime(8, 0)));
    DataModule::SubjectID = 1;
    QDir(folder_.Path()).mkdir(u"Template"_s);
    templateFile_ = ExperimentNoticeTemplate();
    ASSERT_TRUE(CopyGeneratedTemplate(templateFile_));
    WordReporter.SetKeys(&keys_);
    WordReporter.SetLauncher(&launcher_);
    WordReporter.SetTempFolder(temp_.path());
  }

  void TearDown() override
  {
    WordReporter.CloseWord(true, false);
    WordReporter.SetKeys(nullptr);
    WordReporter.SetLauncher(nullptr);
    WordReporter.SetTempFolder(QString());
    DataModule::SubjectID = 0;
    Clock::Reset();
  }

  // The log's texts without their time stamps.
  QStringList LogTexts() const
  {
    QStringList texts;
    for (const QString& line : folder_.LogLines())
      texts << line.mid(QStringLiteral("2026-09-01 08:00:00  ").size());
    return texts;
  }

  QString Copy(const QString& name = u"Temp.docx"_s) const { return QDir(temp_.path()).filePath(name); }

  TempProgramFolder folder_;
  TestLog log_{folder_};
  ScriptedDialogService dialogs_;
  RecordingKeys keys_{{OfficeKey("14.0")}};
  RecordingLauncher launcher_;
  QTemporaryDir temp_;
  QString templateFile_;
};

struct CheckCase {
  const char* name;
  QStringList lines;
  bool validate = true;
  bool wordInstalled = true;
  std::optional<QString> templateName; // relative to the program folder; none: the real template
  bool answer = false;
  QString message; // "%1" stands for the template's path
  TMsgDlgType kind = TMsgDlgType::mtWarning;
  QStringList log;
};

class CheckLinesTest : public WordReportTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckLinesTest, AnswersShowsAndLogs)
{
  const CheckCase& c = GetParam();
  if (!c.wordInstalled)
    keys_.SetPresent({OfficeKey("15.0"), OfficeKey("16.0")});
  const QString templateName = c.templateName ? folder_.File(*c.templateName) : templateFile_;
  const QString shownTemplate = c.templateName && c.templateName->isEmpty() ? QString() : templateName;
  EXPECT_EQ(WordReporter.CheckLines(shownTemplate, c.lines, c.validate), c.answer);
  if (c.message.isEmpty()) {
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  } else {
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages.at(0).text, QString(c.message).replace(u"%1"_s, shownTemplate));
    EXPECT_EQ(dialogs_.messages.at(0).kind, c.kind);
    EXPECT_EQ(dialogs_.messages.at(0).buttons, TMsgDlgButtons::mbOK);
  }
  EXPECT_EQ(LogTexts(), c.log);
  EXPECT_EQ(dialogs_.progress.shows, 0);
}

const QString Faulty = u"输出文本存在不规范字符。"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLinesTest,
    ::testing::Values(
        CheckCase{"NoLines", {}, true, true, {}, false, u"没有需要输出的文本。"_s, TMsgDlgType::mtError, {}},
        CheckCase{"NoWordProcessor",
                  {u"#学科#`0`物理"_s},
                  true,
                  false,
                  {},
                  false,
                  u"系统未安装 Microsoft Office Word 或版本未知。"_s,
                  TMsgDlgType::mtError,
                  {}},
        CheckCase{"MissingTemplate",
                  {u"#学科#`0`物理"_s},
                  true,
                  true,
                  u"Template/ExperimentNotice.doc"_s,
                  false,
                  u"模板文件 \"%1\" 不存在。"_s,
                  TMsgDlgType::mtError,
                  {}},
        CheckCase{"TemplateIsAFolder",
                  {u"#学科#`0`物理"_s},
                  true,
                  true,
                  u"Template"_s,
                  false,
                  u"模板文件 \"%1\" 不存在。"_s,
                  TMsgDlgType::mtError,
                  {}},
        CheckCase{"NoTemplateName",
                  {u"#学科#`0`物理"_s},
                  true,
                  true,
                  QString(),
                  false,
                  u"模板文件 \"\" 不存在。"_s,
                  TMsgDlgType::mtError,
                  {}},
        CheckCase{"NoBackquote",
                  {u"#学科#0物理"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"非法分割符：#学科#0物理"_s}},
        CheckCase{"ModeTwo",
                  {u"#学科#`2`物理"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"不规范数据：#学科#`2`物理"_s}},
        CheckCase{"FourFields",
                  {u"#内容#`1`a`b"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"不规范数据：#内容#`1`a`b"_s}},
        CheckCase{"TwoFields",
                  {u"#内容#`1"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"不规范数据：#内容#`1"_s}},
        CheckCase{"EmptyPlaceholder",
                  {u"`0`物理"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"不规范数据：`0`物理"_s}},
        CheckCase{"ModeNoNumber",
                  {u"#学科#`a`物理"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"不规范数据：#学科#`a`物理"_s}},
        CheckCase{"EmptyValueSound", {u"#学科#`0`"_s}, true, true, {}, true, QString(), TMsgDlgType::mtWarning, {}},
        CheckCase{"QuotedBackquoteSound",
                  {u"#内容#`1`\"a`b\""_s},
                  true,
                  true,
                  {},
                  true,
                  QString(),
                  TMsgDlgType::mtWarning,
                  {}},
        CheckCase{"MultiLineValueSound",
                  {NoticeLine(u"#内容#"_s, 1, u"一\r\n二\n三"_s)},
                  true,
                  true,
                  {},
                  true,
                  QString(),
                  TMsgDlgType::mtWarning,
                  {}},
        CheckCase{"TwoFaultyLoggedOnceWarnedOnce",
                  {u"#学科#`0`物理"_s, u"#实验名称#"_s, u"#教材#`0`《a》"_s, u"#内容#`5`x"_s},
                  true,
                  true,
                  {},
                  false,
                  Faulty,
                  TMsgDlgType::mtWarning,
                  {u"非法分割符：#实验名称#"_s, u"不规范数据：#内容#`5`x"_s}},
        CheckCase{
            "NotValidated", {u"#学科#"_s, u"`9`"_s}, false, true, {}, true, QString(), TMsgDlgType::mtWarning, {}},
        CheckCase{"ElevenLinesSound", SampleLines(), true, true, {}, true, QString(), TMsgDlgType::mtWarning, {}}),
    CaseName());

TEST(NoticeTemplate, HoldsEveryPlaceholder)
{
  const QString body = DocxDocument(QString::fromUtf8(VELTRANO_NOTICE_TEMPLATE)).PlainText();
  for (const QString& placeholder : Placeholders)
    EXPECT_TRUE(body.contains(placeholder)) << placeholder.toStdString();
  EXPECT_GE(body.count(u"#学科#"_s), 2);
  // Nothing between number signs that no notice line fills.
  static const QRegularExpression marked(u"#[^#\\s]+#"_s);
  for (const QRegularExpressionMatch& m : marked.globalMatch(body))
    EXPECT_TRUE(Placeholders.contains(m.captured())) << m.captured().toStdString();
}

TEST_F(WordReportTest, FillsTheGeneratedTemplate)
{
  RecordingProgress progress;
  const QStringList lines = SampleLines();
  WordReporter.FillTemplate(templateFile_, lines, &progress, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(launcher_.launched, QStringList{Copy()});
  EXPECT_FALSE(WordReporter.Opened());

  const QString body = DocxDocument(Copy()).PlainText();
  for (const QString& placeholder : Placeholders)
    EXPECT_FALSE(body.contains(placeholder)) << placeholder.toStdString() << " left in\n" << body.toStdString();
  for (const QString& text : {u"物理实验通知单"_s, u"王芳老师："_s, u"您申请的物理实验"_s, u"测量物体的密度"_s,
                              u"《物理 八年级上册》"_s, u"加热\n冷却"_s, u"天平 1 台\n量筒 1 个"_s, u"初二（1）班"_s,
                              u"2026年9月8日"_s, u"物理实验室\n"_s, u"\n2026年9月1日"_s})
    EXPECT_TRUE(body.contains(text)) << text.toStdString() << " missing in\n" << body.toStdString();

  EXPECT_EQ(progress.min, 0);
  EXPECT_EQ(progress.max, lines.size() + 1);
  QList<int> expected{0};
  for (int step = 1; step <= lines.size() + 1; ++step)
    expected << step;
  expected << 0;
  EXPECT_EQ(progress.positions, expected);
  EXPECT_EQ(progress.shows, 1);
  EXPECT_EQ(progress.hides, 1);
  EXPECT_FALSE(progress.visible);
  EXPECT_TRUE(progress.text.isEmpty());
}

// The template as a hand edit leaves it: every placeholder's text spread over
// runs of two characters, each with formatting of its own.
QByteArray SplitIntoRuns(const QByteArray& xml)
{
  QString text = QString::fromUtf8(xml);
  static const QRegularExpression run(
      u"<w:r>(<w:rPr>.*?</w:rPr>)?<w:t xml:space=\"preserve\">([^<]*#[^<]*)</w:t></w:r>"_s);
  QString result;
  qsizetype last = 0;
  for (const QRegularExpressionMatch& m : run.globalMatch(text)) {
    result += text.mid(last, m.capturedStart() - last);
    const QString content = m.captured(2);
    for (qsizetype i = 0; i < content.size(); i += 2)
      result += u"<w:r><w:rPr>"_s + (i % 4 ? u"<w:b/>"_s : u"<w:i/>"_s) + u"</w:rPr><w:t>"_s + content.mid(i, 2) +
                u"</w:t></w:r><w:proofErr w:type=\"gramStart\"/>"_s;
    last = m.capturedEnd();
  }
  result += text.mid(last);
  return result.toUtf8();
}

TEST_F(WordReportTest, FillsATemplateWhosePlaceholdersAreSplitOverRuns)
{
  WordReporter.FillTemplate(templateFile_, SampleLines(), nullptr, true);
  const QString expected = DocxDocument(Copy()).PlainText();

  const QString split = folder_.File(u"Template/Split.docx"_s);
  ASSERT_TRUE(CopyGeneratedTemplate(split));
  const QByteArray xml = DocxDocument::ReadEntry(split, u"word/document.xml"_s);
  const QByteArray splitXml = SplitIntoRuns(xml);
  ASSERT_GT(splitXml.count("<w:r>"), xml.count("<w:r>") + 20) << "the placeholders were not split";
  DocxDocument::WriteEntry(split, u"word/document.xml"_s, splitXml);
  ASSERT_EQ(DocxDocument(split).PlainText(), DocxDocument(templateFile_).PlainText());

  WordReporter.FillTemplate(split, SampleLines(), nullptr, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(DocxDocument(Copy()).PlainText(), expected);
}

struct ModeCase {
  const char* name;
  QString line;
  QString title;  // the title paragraph
  QString letter; // the letter's paragraph that also names the subject
};

class NoticeModeTest : public WordReportTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NoticeModeTest, ReplacesFirstOrAll)
{
  const ModeCase& c = GetParam();
  WordReporter.FillTemplate(templateFile_, {c.line}, nullptr, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  const QStringList paragraphs = DocxDocument(Copy()).PlainText().split(u'\n');
  ASSERT_GE(paragraphs.size(), 3);
  EXPECT_EQ(paragraphs.at(0), c.title);
  EXPECT_TRUE(paragraphs.at(2).startsWith(c.letter)) << paragraphs.at(2).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeModeTest,
    ::testing::Values(ModeCase{"FirstOnly", u"#学科#`1`化学"_s, u"化学实验通知单"_s, u"您好！您申请的#学科#实验"_s},
                      ModeCase{"All", u"#学科#`0`化学"_s, u"化学实验通知单"_s, u"您好！您申请的化学实验"_s},
                      ModeCase{"MissingPlaceholder", u"#备注#`0`无"_s, u"#学科#实验通知单"_s,
                               u"您好！您申请的#学科#实验"_s}),
    CaseName());

TEST_F(WordReportTest, MissingTemplateStartsNothing)
{
  QFile::remove(templateFile_);
  TSampleReport report(templateFile_);
  report.Output(SampleLines(), &dialogs_.progress, true);
  EXPECT_EQ(dialogs_.LastText(), u"模板文件 \""_s + templateFile_ + u"\" 不存在。"_s);
  EXPECT_EQ(dialogs_.progress.shows, 0);
  EXPECT_EQ(dialogs_.progress.hides, 0);
  EXPECT_TRUE(launcher_.launched.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Copy()));
}

TEST_F(WordReportTest, FailureIsLoggedWarnedAndHidesTheProgress)
{
  {
    QFile broken(templateFile_);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no package");
  }
  RecordingProgress progress;
  WordReporter.FillTemplate(templateFile_, SampleLines(), &progress, true);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  const ScriptedMessage& shown = dialogs_.messages.at(0);
  EXPECT_EQ(shown.kind, TMsgDlgType::mtWarning);
  EXPECT_TRUE(shown.text.contains(Copy())) << shown.text.toStdString();
  EXPECT_EQ(LogTexts(), QStringList{shown.text});
  EXPECT_EQ(progress.shows, 1);
  EXPECT_EQ(progress.hides, 1);
  EXPECT_EQ(progress.position, 0);
  EXPECT_FALSE(WordReporter.Opened());
  EXPECT_TRUE(launcher_.launched.isEmpty());
}

TEST_F(WordReportTest, LaunchFailureIsReported)
{
  launcher_.answer = false;
  WordReporter.FillTemplate(templateFile_, SampleLines(), &dialogs_.progress, true);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.LastText().contains(u"无法打开"_s)) << dialogs_.LastText().toStdString();
  EXPECT_EQ(LogTexts(), QStringList{dialogs_.LastText()});
  EXPECT_FALSE(dialogs_.progress.visible);
  EXPECT_FALSE(WordReporter.Opened());
}

TEST_F(WordReportTest, StepLinesAdvanceTheProgressWhenNotValidated)
{
  RecordingProgress progress;
  WordReporter.FillTemplate(templateFile_, {u"`3`"_s, u"#学科#`0`物理"_s, u"`x`"_s}, &progress, false);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(progress.max, 4);
  EXPECT_EQ(progress.positions, (QList<int>{0, 1, 4, 5, 5, 0}));
  EXPECT_TRUE(DocxDocument(Copy()).PlainText().startsWith(u"物理实验通知单"_s));
}

TEST_F(WordReportTest, TemplateUnchangedAfterNotices)
{
  const QByteArray original = FileBytes(templateFile_);
  OutputExperimentNotice(SampleLines());
  // The first notice is still open in an office program.
  QFile lock(Copy(u".~lock.Temp.docx#"_s));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  OutputExperimentNotice(SampleLines(u"第二次"_s));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(launcher_.launched, (QStringList{Copy(), Copy(u"Temp(1).docx"_s)}));
  EXPECT_TRUE(DocxDocument(Copy()).PlainText().contains(u"加热\n冷却"_s));
  EXPECT_TRUE(DocxDocument(Copy(u"Temp(1).docx"_s)).PlainText().contains(u"第二次"_s));
  EXPECT_EQ(FileBytes(templateFile_), original);
  EXPECT_EQ(dialogs_.progress.shows, 2);
  EXPECT_EQ(dialogs_.progress.hides, 2);
}

} // namespace
