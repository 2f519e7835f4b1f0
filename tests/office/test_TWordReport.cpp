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
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// The texts the notice template marks for filling, eleven in all. The list is used in both
// directions: the template must hold each of them and nothing else between number signs, and a
// filled notice must hold none of them. A placeholder added to the template therefore has to be
// added here too.
const QStringList Placeholders{u"#学科#"_s,     u"#实验名称#"_s, u"#教材#"_s,     u"#内容#"_s,
                               u"#仪器用品#"_s, u"#药品材料#"_s, u"#实验班级#"_s, u"#实验时间#"_s,
                               u"#实验地点#"_s, u"#科任教师#"_s, u"#通知日期#"_s};

// The data sets neither a subject nor a notice date, yet a filled notice is expected to show 物理
// and 2026年9月1日. Tests that read those texts therefore depend on the subject id and fixed day that
// WordReportTest sets up first.
QStringList SampleLines(const QString& content = u"加热\r\n冷却"_s)
{
  TArrangeExperimentData data;
  data.ArrangeExperimentID = 5;
  data.Title = u"测量物体的密度"_s;
  data.BookName = u"物理 八年级上册"_s;
  // The default content breaks its line with CR LF while the instruments below use a bare LF. Both
  // must come out as one line break in the filled notice, so the two forms are kept different on
  // purpose.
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
  // Keeps repeated values as well, so a step that leaves the bar where it was still shows up in
  // the list. The base class is called too, because the tests also read its last position.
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
    // The fixed moment serves two ends: it is the notice date the filled texts are checked for,
    // and it gives the log's time stamps the form that LogTexts cuts off.
    Clock::SetFixed(QDateTime(QDate(2026, 9, 1), QTime(8, 0)));
    DataModule::SubjectID = 1;
    QDir(folder_.Path()).mkdir(u"Template"_s);
    templateFile_ = ExperimentNoticeTemplate();
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so
    // TearDown must cope with a reporter that was never given its keys and launcher.
    ASSERT_TRUE(CopyGeneratedTemplate(templateFile_));
    // WordReporter outlives the test and is handed pointers to members of this fixture, so
    // whatever is set here must be taken back in TearDown before those members are destroyed.
    WordReporter.SetKeys(&keys_);
    WordReporter.SetLauncher(&launcher_);
    WordReporter.SetTempFolder(temp_.path());
  }

  void TearDown() override
  {
    // Closing comes first, while the keys, launcher and temporary folder are still in place. Only
    // then are they withdrawn, so that the next test starts with none of this one's objects.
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
    // The stamp is cut by its length alone, 21 characters including the two spaces after the time.
    // Its value is not compared, so a change in the stamp's format would shift the texts and fail
    // the log checks.
    for (const QString& line : folder_.LogLines())
      texts << line.mid(QStringLiteral("2026-09-01 08:00:00  ").size());
    return texts;
  }

  // Temp.docx is the name a notice gets first. When that one is held open the next is expected as
  // Temp(1).docx.
  QString Copy(const QString& name = u"Temp.docx"_s) const { return QDir(temp_.path()).filePath(name); }

  TempProgramFolder folder_;
  // Built from folder_, so it must stay declared after it. Members are created in this order and
  // destroyed in the reverse one.
  TestLog log_{folder_};
  ScriptedDialogService dialogs_;
  RecordingKeys keys_{{OfficeKey("14.0")}};
  RecordingLauncher launcher_;
  QTemporaryDir temp_;
  QString templateFile_;
};

// One call of CheckLines and what it should leave behind. An empty message means that no dialog
// may appear, and then kind is not looked at; the log is compared in full in every case.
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

// Joins the fixture with the case parameter, so each case gets a program folder, template, dialogs
// and log of its own and no message carries over from the case before.
class CheckLinesTest : public WordReportTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckLinesTest, AnswersShowsAndLogs)
{
  const CheckCase& c = GetParam();
  // The missing word processor is not played by an empty set of keys: 15.0 and 16.0 are present
  // and 14.0 is not, and the reporter is still expected to say that Word is missing or its version
  // unknown.
  if (!c.wordInstalled)
    keys_.SetPresent({OfficeKey("15.0"), OfficeKey("16.0")});
  const QString templateName = c.templateName ? folder_.File(*c.templateName) : templateFile_;
  // Three forms of templateName are told apart. Without a value the real template is used, a
  // relative name is placed in the program folder, and an empty string is passed on as no path
  // instead of being joined to the folder.
  const QString shownTemplate = c.templateName && c.templateName->isEmpty() ? QString() : templateName;
  EXPECT_EQ(WordReporter.CheckLines(shownTemplate, c.lines, c.validate), c.answer);
  if (c.message.isEmpty()) {
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  } else {
    ASSERT_EQ(dialogs_.messages.size(), 1);
    // Uses replace and not arg, because most of these messages have no %1 and arg would print a
    // warning for them.
    EXPECT_EQ(dialogs_.messages.at(0).text, QString(c.message).replace(u"%1"_s, shownTemplate));
    EXPECT_EQ(dialogs_.messages.at(0).kind, c.kind);
    EXPECT_EQ(dialogs_.messages.at(0).buttons, TMsgDlgButtons::mbOK);
  }
  EXPECT_EQ(LogTexts(), c.log);
  // Checking alone must not bring up the progress window, whichever way the answer goes.
  EXPECT_EQ(dialogs_.progress.shows, 0);
}

// The one warning for badly formed lines. It does not say which line is wrong; that goes to the
// log, one entry per faulty line. A sound line has three fields parted by backquotes: placeholder,
// mode 0 or 1, and value. A value in double quotes may hold a backquote, so #内容#`1`"a`b" passes
// while #内容#`1`a`b counts as four fields.
const QString Faulty = u"输出文本存在不规范字符。"_s;

// In a case, {} for the template means the real one, while QString() means an empty name. The
// values are built when gtest registers the tests, before any SetUp has run, so SampleLines() here
// sees neither the fixed day nor the subject id. That does no harm, as the last case looks only at
// the form of the lines and an empty value is sound.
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

// Needs no fixture, since it reads the generated template where the build put it and neither fills
// nor copies it.
TEST(NoticeTemplate, HoldsEveryPlaceholder)
{
  const QString body = DocxDocument(QString::fromUtf8(VELTRANO_NOTICE_TEMPLATE)).PlainText();
  for (const QString& placeholder : Placeholders)
    EXPECT_TRUE(body.contains(placeholder)) << placeholder.toStdString();
  // The subject has to appear at least twice, in the title and in the letter, or NoticeModeTest
  // could not tell replacing the first from replacing all.
  EXPECT_GE(body.count(u"#学科#"_s), 2);
  // Nothing between number signs that no notice line fills.
  static const QRegularExpression marked(u"#[^#\\s]+#"_s);
  // The other direction: a marked text missing from the list would stay in the printed notice,
  // because no line fills it.
  for (const QRegularExpressionMatch& m : marked.globalMatch(body))
    EXPECT_TRUE(Placeholders.contains(m.captured())) << m.captured().toStdString();
}

TEST_F(WordReportTest, FillsTheGeneratedTemplate)
{
  RecordingProgress progress;
  const QStringList lines = SampleLines();
  WordReporter.FillTemplate(templateFile_, lines, &progress, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  // The launcher must be given the filled copy in the temporary folder and not the template
  // itself.
  EXPECT_EQ(launcher_.launched, QStringList{Copy()});
  EXPECT_FALSE(WordReporter.Opened());

  const QString body = DocxDocument(Copy()).PlainText();
  for (const QString& placeholder : Placeholders)
    EXPECT_FALSE(body.contains(placeholder)) << placeholder.toStdString() << " left in\n" << body.toStdString();
  // The line breaks in these texts matter. 加热\n冷却 shows that CR LF became a single break, and the
  // breaks after the place and before the notice date show that those values stand at the end and
  // the start of a line.
  for (const QString& text : {u"物理实验通知单"_s, u"王芳老师："_s, u"您申请的物理实验"_s, u"测量物体的密度"_s,
                              u"《物理 八年级上册》"_s, u"加热\n冷却"_s, u"天平 1 台\n量筒 1 个"_s, u"初二（1）班"_s,
                              u"2026年9月8日"_s, u"物理实验室\n"_s, u"\n2026年9月1日"_s})
    EXPECT_TRUE(body.contains(text)) << text.toStdString() << " missing in\n" << body.toStdString();

  EXPECT_EQ(progress.min, 0);
  EXPECT_EQ(progress.max, lines.size() + 1);
  // The bar is set to 0, moves one step for the opening and one for each line, and goes back to 0.
  // Eleven lines thus give a maximum of 12 and the positions 0, 1 to 12, 0.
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
  // Matches only runs in the form the generated template has them: optional formatting, then a
  // text with xml:space that contains a number sign. Other runs are copied as they are. If the
  // generator writes its runs differently nothing matches, which the count check in the test below
  // catches.
  static const QRegularExpression run(
      u"<w:r>(<w:rPr>.*?</w:rPr>)?<w:t xml:space=\"preserve\">([^<]*#[^<]*)</w:t></w:r>"_s);
  QString result;
  qsizetype last = 0;
  for (const QRegularExpressionMatch& m : run.globalMatch(text)) {
    result += text.mid(last, m.capturedStart() - last);
    const QString content = m.captured(2);
    // Cuts the text into pairs and alternates italic and bold, as i % 4 is 0 for i = 0 and 2 for i
    // = 2. #学科#实验 becomes #学, 科# and 实验, so the placeholder lies across two runs. The proofErr
    // element after each run keeps them from being direct neighbours.
    for (qsizetype i = 0; i < content.size(); i += 2)
      result += u"<w:r><w:rPr>"_s + (i % 4 ? u"<w:b/>"_s : u"<w:i/>"_s) + u"</w:rPr><w:t>"_s + content.mid(i, 2) +
                u"</w:t></w:r><w:proofErr w:type=\"gramStart\"/>"_s;
    last = m.capturedEnd();
  }
  result += text.mid(last);
  return result.toUtf8();
}

// The notice from the untouched template is the measure for the split one. Both fills write to
// Temp.docx, so the first text must be read before the second fill replaces it.
TEST_F(WordReportTest, FillsATemplateWhosePlaceholdersAreSplitOverRuns)
{
  WordReporter.FillTemplate(templateFile_, SampleLines(), nullptr, true);
  const QString expected = DocxDocument(Copy()).PlainText();

  const QString split = folder_.File(u"Template/Split.docx"_s);
  ASSERT_TRUE(CopyGeneratedTemplate(split));
  const QByteArray xml = DocxDocument::ReadEntry(split, u"word/document.xml"_s);
  const QByteArray splitXml = SplitIntoRuns(xml);
  // Keeps the test from passing on a template that was never really split: there must be more than
  // 20 additional runs.
  ASSERT_GT(splitXml.count("<w:r>"), xml.count("<w:r>") + 20) << "the placeholders were not split";
  DocxDocument::WriteEntry(split, u"word/document.xml"_s, splitXml);
  // Both templates must read the same before filling, so that a difference afterwards can only
  // come from how the placeholders were found.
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

// Fills the real template with a single line, so the other placeholders stay in place and only the
// effect of that line's mode is seen.
class NoticeModeTest : public WordReportTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NoticeModeTest, ReplacesFirstOrAll)
{
  const ModeCase& c = GetParam();
  WordReporter.FillTemplate(templateFile_, {c.line}, nullptr, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  const QStringList paragraphs = DocxDocument(Copy()).PlainText().split(u'\n');
  // Guards the access to paragraph 2 below, which would otherwise abort the whole run if the text
  // came out shorter.
  ASSERT_GE(paragraphs.size(), 3);
  EXPECT_EQ(paragraphs.at(0), c.title);
  EXPECT_TRUE(paragraphs.at(2).startsWith(c.letter)) << paragraphs.at(2).toStdString();
}

// Mode 1 changes the title and leaves #学科# in the letter, while mode 0 changes both. A placeholder
// the template does not have leaves the text alone and is no reason for a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeModeTest,
    ::testing::Values(ModeCase{"FirstOnly", u"#学科#`1`化学"_s, u"化学实验通知单"_s, u"您好！您申请的#学科#实验"_s},
                      ModeCase{"All", u"#学科#`0`化学"_s, u"化学实验通知单"_s, u"您好！您申请的化学实验"_s},
                      ModeCase{"MissingPlaceholder", u"#备注#`0`无"_s, u"#学科#实验通知单"_s,
                               u"您好！您申请的#学科#实验"_s}),
    CaseName());

// Goes through TSampleReport and not straight to the reporter, so it also shows that Output stops
// at the failed check: no window, no launch and no copy.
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
  // Puts a good notice into Temp.docx first, with content of its own, so that the failed fill has
  // something it could wrongly overwrite.
  OutputExperimentNotice(SampleLines(u"上一次"_s));
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  const QByteArray earlier = FileBytes(Copy());
  // Forgets the launch of the good notice, so that the empty list at the end speaks for the failed
  // one alone.
  launcher_.launched.clear();
  {
    // The block closes the file and so writes it out before the reporter reads it. The template
    // still exists, which lets it pass the check of lines and fail only when it is opened as a
    // package.
    QFile broken(templateFile_);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no package");
  }
  RecordingProgress progress;
  WordReporter.FillTemplate(templateFile_, SampleLines(), &progress, true);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  const ScriptedMessage& shown = dialogs_.messages.at(0);
  EXPECT_EQ(shown.kind, TMsgDlgType::mtWarning);
  // The user's words, naming the template, not the copy it was being put into.
  EXPECT_EQ(shown.text, u"模板文件 \"%1\" 已损坏，不是可以填写的 Word 文档。"_s.arg(templateFile_));
  EXPECT_EQ(LogTexts(), QStringList{shown.text});
  // The earlier notice in the slot is kept, and nothing else is left.
  EXPECT_EQ(FileBytes(Copy()), earlier);
  // Hidden files are listed too, so a half-written copy or a lock file left behind would be
  // noticed.
  EXPECT_EQ(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{u"Temp.docx"_s});
  EXPECT_EQ(progress.shows, 1);
  EXPECT_EQ(progress.hides, 1);
  // After a failure the bar must be back at 0, just as after a notice that went well.
  EXPECT_EQ(progress.position, 0);
  EXPECT_FALSE(WordReporter.Opened());
  EXPECT_TRUE(launcher_.launched.isEmpty());
}

TEST_F(WordReportTest, LaunchFailureIsReported)
{
  // The notice is filled as usual and only the opening fails, so the message must say that it
  // could not be opened, and the log must carry the same words.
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
  // Without validation a line with an empty placeholder only moves the bar, by the number in its
  // second field. The bar starts at 0 and goes to 1 for the opening, `3` takes it to 4, the
  // subject line to 5, and `x`, which is no number, adds nothing. It may pass the maximum of 4,
  // and it ends at 0.
  EXPECT_EQ(progress.positions, (QList<int>{0, 1, 4, 5, 5, 0}));
  EXPECT_TRUE(DocxDocument(Copy()).PlainText().startsWith(u"物理实验通知单"_s));
}

TEST_F(WordReportTest, TemplateUnchangedAfterNotices)
{
  const QByteArray original = FileBytes(templateFile_);
  OutputExperimentNotice(SampleLines());
  // The first notice is still open in an office program.
  QFile lock(Copy(u".~lock.Temp.docx#"_s));
  // An empty file is enough, because it is the presence of LibreOffice's lock file that marks the
  // document as open. Without it the second notice would go into Temp.docx again.
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  OutputExperimentNotice(SampleLines(u"第二次"_s));
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(launcher_.launched, (QStringList{Copy(), Copy(u"Temp(1).docx"_s)}));
  // The first notice must keep its own content while the second one goes to a new name.
  EXPECT_TRUE(DocxDocument(Copy()).PlainText().contains(u"加热\n冷却"_s));
  EXPECT_TRUE(DocxDocument(Copy(u"Temp(1).docx"_s)).PlainText().contains(u"第二次"_s));
  EXPECT_EQ(FileBytes(templateFile_), original);
  EXPECT_EQ(dialogs_.progress.shows, 2);
  EXPECT_EQ(dialogs_.progress.hides, 2);
}

// ---- The desktop ---------------------------------------------------------------

// A desktop of the test's own: no desktop environment, empty data and
// settings folders, the real xdg-mime, and an xdg-open that records what it
// is given.
class FreshDesktopTest : public WordReportTest {
protected:
  void SetUp() override
  {
    // The base comes first, since it sets the recording launcher that is replaced at the end of
    // this method.
    WordReportTest::SetUp();
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (xdgMime.isEmpty())
      GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    for (const char* name : {"data", "config", "dirs", "configdirs", "bin"})
      ASSERT_TRUE(QDir(home_.path()).mkdir(QString::fromLatin1(name)));
    // Points the desktop lookups at empty folders, so that programs and defaults set on the
    // machine running the test cannot decide the outcome.
    const std::pair<const char*, QString> set[] = {{"XDG_DATA_HOME", home_.filePath(u"data"_s)},
                                                   {"XDG_CONFIG_HOME", home_.filePath(u"config"_s)},
                                                   {"XDG_DATA_DIRS", home_.filePath(u"dirs"_s)},
                                                   {"XDG_CONFIG_DIRS", home_.filePath(u"configdirs"_s)}};
    for (const auto& [name, value] : set)
      env_.push_back(std::make_unique<ScopedEnv>(name, value));
    // xdg-utils use these to recognise a desktop and would then ask that desktop's own tools.
    // Without them the generic lookup in the folders above is used.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      env_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    // The script writes its first argument to a file named opened beside itself, with no line end,
    // so the file can be compared byte for byte with the path. Its folder is searched before that
    // of xdg-mime, where a real xdg-open usually lies as well.
    ASSERT_TRUE(WriteScript(Bin(), u"xdg-open"_s, "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\""));
    // The stand-in opener answers long before this; the launcher goes on as
    // soon as it has, and the test looks for what it did only after that.
    desktop_ = std::make_unique<TDesktopLauncher>(QStringList{Bin(), QFileInfo(xdgMime).absolutePath()}, 60000);
    WordReporter.SetLauncher(desktop_.get());
  }

  void TearDown() override
  {
    // The base takes the launcher away from WordReporter while desktop_ still exists. The
    // environment is given up only after that.
    WordReportTest::TearDown();
    env_.clear();
  }

  QString Bin() const { return home_.filePath(u"bin"_s); }

  QTemporaryDir home_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::unique_ptr<TDesktopLauncher> desktop_;
};

TEST_F(FreshDesktopTest, NoDefaultProgramTellsWhereTheNoticeIs)
{
  WordReporter.FillTemplate(templateFile_, SampleLines(), &dialogs_.progress, true);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages.at(0).kind, TMsgDlgType::mtWarning);
  // The user is told to open the file by hand, so the path in the message has to be usable from
  // anywhere.
  ASSERT_TRUE(QDir::isAbsolutePath(Copy()));
  EXPECT_EQ(dialogs_.LastText(),
            u"通知单已保存为 %1，但无法打开：桌面没有设置打开 .docx 文档的默认程序。请手动打开该文件。"_s.arg(Copy()));
  EXPECT_EQ(LogTexts(), QStringList{dialogs_.LastText()});
  // The launcher must find out that there is no default program before it tries to open anything;
  // the missing file shows that the opener was not started.
  EXPECT_FALSE(QFileInfo::exists(QDir(Bin()).filePath(u"opened"_s))) << "xdg-open was run without a default program";
  EXPECT_TRUE(DocxDocument(Copy()).PlainText().startsWith(u"物理实验通知单"_s));
  EXPECT_FALSE(dialogs_.progress.visible);
}

TEST_F(FreshDesktopTest, DefaultProgramOpensTheNotice)
{
  QDir(home_.path()).mkpath(u"data/applications"_s);
  {
    // Two files are needed: the desktop entry declares a program for .docx, and mimeapps.list
    // makes it the default. The block closes both before the launcher looks them up.
    QFile entry(home_.filePath(u"data/applications/testwriter.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Writer\nExec=true %f\n"
                "MimeType=application/vnd.openxmlformats-officedocument.wordprocessingml.document;\n");
    QFile list(home_.filePath(u"config/mimeapps.list"_s));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\n"
               "application/vnd.openxmlformats-officedocument.wordprocessingml.document=testwriter.desktop\n");
  }
  WordReporter.FillTemplate(templateFile_, SampleLines(), &dialogs_.progress, true);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
  EXPECT_EQ(FileBytes(QDir(Bin()).filePath(u"opened"_s)), Copy().toUtf8());
}

// ---- The printed page --------------------------------------------------------

struct LayoutCase {
  // Also the base name of the case's .docx and .pdf in the output folder, so it must be unique and
  // fit for a file name.
  const char* name;
  int contentLines;
  int contentRepeat; // times the first content line is repeated into one long paragraph
  int instruments;
  int chemicals;
  bool onePage;
};

// Counts from 1, so the last line carries the number count, which the page test uses to look for
// the last instrument.
QStringList Numbered(const QString& pattern, int count)
{
  QStringList lines;
  for (int i = 1; i <= count; ++i)
    lines << pattern.arg(i);
  return lines;
}

// Gives an empty string when the tool cannot be started or takes longer than 60 seconds. The
// caller then finds no page count or text and fails there.
QString PdfToolOutput(const QString& tool, const QStringList& arguments)
{
  QProcess p;
  p.start(tool, arguments);
  if (!p.waitForFinished(60000))
    return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Filled notices of several sizes, turned into PDF by LibreOffice in one run:
// a catalogue-sized one fits one A4 page; longer ones flow on to the next page
// with the long row begun on page 1 and the notes' heading kept with its notes.
TEST_F(WordReportTest, NoticeFitsOnePageOrFlowsOnCleanly)
{
  QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
  if (soffice.isEmpty())
    soffice = QStandardPaths::findExecutable(u"libreoffice"_s);
  const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
  const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
  // Laying out needs all three tools, so the test is skipped and not failed on a machine without
  // them.
  if (soffice.isEmpty() || pdfinfo.isEmpty() || pdftotext.isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) and poppler-utils (pdfinfo, pdftotext) are needed to lay the notice out";

  const LayoutCase cases[] = {{"CatalogueSized", 3, 1, 15, 6, true},   {"NineInstruments", 3, 1, 9, 6, true},
                              {"JustOverAPage", 3, 1, 26, 6, false},   {"LongInstrumentList", 3, 1, 30, 6, false},
                              {"ManyInstruments", 3, 1, 70, 8, false}, {"VeryLongContent", 1, 120, 15, 6, false}};
  QTemporaryDir out;
  QStringList documents;
  for (const LayoutCase& c : cases) {
    TArrangeExperimentData data;
    data.Title = u"测量物体的密度"_s;
    data.BookName = u"物理 八年级上册"_s;
    QStringList content = Numbered(u"%1．用天平测出小石块的质量，再用量筒测出它的体积。"_s, c.contentLines);
    // Needs at least one content line. For VeryLongContent the single line is repeated 120 times
    // without a break, which makes one paragraph that must itself flow over the page end.
    content[0] = content[0].repeated(c.contentRepeat);
    data.Content = content.join(u'\n');
    data.InstrumentDetail = Numbered(u"托盘天平（称量 200 g，感量 0.2 g） %1 台"_s, c.instruments).join(u'\n');
    data.ChemicalDetail = Numbered(u"蒸馏水 500 mL 第 %1 种"_s, c.chemicals).join(u'\n');
    data.ClassName = u"初二（1）班"_s;
    data.ExperimentDate = QDateToJulianDay(QDate(2026, 9, 8));
    data.PlaceText = u"物理实验室"_s;
    data.SubjectTeacher = u"王芳"_s;
    OutputExperimentNotice(ExperimentNoticeLines(data, TNoticeDateLine::Always));
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.LastText().toStdString();
    const QString document = out.filePath(QString::fromLatin1(c.name) + u".docx"_s);
    // The next round fills Temp.docx again, so each notice is put aside under its case's name.
    ASSERT_TRUE(QFile::copy(Copy(), document));
    documents << document;
  }
  QProcess convert;
  convert.setProcessChannelMode(QProcess::MergedChannels);
  // A profile inside the output folder keeps this run apart from a LibreOffice the user may have
  // open and from its settings. All documents go into one call, as starting the program is the
  // slow part.
  convert.start(soffice,
                QStringList{u"-env:UserInstallation="_s + QUrl::fromLocalFile(out.filePath(u"profile"_s)).toString(),
                            u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, out.path()} +
                    documents);
  ASSERT_TRUE(convert.waitForFinished(600000)) << "LibreOffice did not finish";
  // Both output channels are merged, so the text shown for a missing PDF includes what LibreOffice
  // wrote as errors.
  const QByteArray log = convert.readAll();

  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = out.filePath(QString::fromLatin1(c.name) + u".pdf"_s);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << log.constData();
    // The multiline option lets ^ match at the start of any line, as the page count is not on the
    // first line of pdfinfo's output.
    const QRegularExpressionMatch m = QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption)
                                          .match(PdfToolOutput(pdfinfo, {pdf}));
    ASSERT_TRUE(m.hasMatch());
    const int pages = m.captured(1).toInt();
    QStringList text;
    // Reads the pages one by one, so that a text's index tells its page. Spaces are removed
    // because the extraction may put them where the layout has gaps; the texts searched for below
    // are therefore written without them.
    for (int page = 1; page <= pages; ++page)
      text << PdfToolOutput(pdftotext, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s})
                  .remove(u' ');
    if (c.onePage) {
      EXPECT_EQ(pages, 1);
    } else {
      EXPECT_GE(pages, 2);
    }
    // The rows that hold many lines begin on page 1 and break where the page ends.
    EXPECT_TRUE(text.value(0).contains(u"1．用天平测出小石块的质量"_s)) << text.value(0).toStdString();
    EXPECT_TRUE(text.value(0).contains(u"实验内容"_s)) << text.value(0).toStdString();
    // Very long content may fill page 1 by itself, so only the other cases require the first
    // instrument there.
    if (c.contentRepeat == 1) {
      EXPECT_TRUE(text.value(0).contains(u"托盘天平（称量200g，感量0.2g）1台"_s)) << text.value(0).toStdString();
    }
    // Gives the page counted from 0, or -1 when the text is on none.
    auto pageOf = [&](const QString& needle) {
      for (int i = 0; i < text.size(); ++i)
        if (text.at(i).contains(needle))
          return i;
      return -1;
    };
    const int notes = pageOf(u"注意事项："_s);
    // Makes sure the heading was found, so that the comparison below cannot succeed with -1 on
    // both sides.
    EXPECT_GE(notes, 0);
    EXPECT_EQ(pageOf(u"1．实验前请核对仪器用品"_s), notes) << "the notes' heading stands apart from its notes";
    EXPECT_EQ(pageOf(u"2026年9月1日"_s), pageOf(u"科任教师（签名）"_s)) << "the signatures are split";
    // Looks for the last instrument, such as number 70 in ManyInstruments, to show that the row
    // was carried on over the page end and not cut off.
    EXPECT_GE(pageOf(u"托盘天平（称量200g，感量0.2g）%1台"_s.arg(c.instruments)), 0);
  }
}

} // namespace
