// The notice's eleven lines as both callers build them, and the line-break
// rule that keeps a multi-line value within its line.
#include "CaseName.h"
#include "Clock.h"
#include "Global.h"
#include "NoticeLines.h"
#include "SQLite3Utils.h"
#include "SharedState.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CasePrinter::PrintTo; // gtest prints a case as its name

// The lines depend on two things outside their arguments, the clock and DataModule::SubjectID.
// Both are pinned for each test and put back afterwards.
class NoticeLinesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Gives the notice date 2026年3月9日 in the expected lines. It is half an hour before midnight,
    // so a date taken with a shift of an hour forward would read 10 March and fail.
    Clock::SetFixed(QDateTime(QDate(2026, 3, 9), QTime(23, 30)));
    savedSubject_ = DataModule::SubjectID;
    // The arrangement itself names no subject; the 化学 of the first line comes from this number.
    DataModule::SubjectID = 2;
  }
  // googletest runs this after a failed assertion as well, so a failing test does not leave its
  // subject or clock to the next one.
  void TearDown() override
  {
    Clock::Reset();
    DataModule::SubjectID = savedSubject_;
  }

  // Returned by value, so a test may change its own arrangement, as the one without a date does.
  static TArrangeExperimentData Arrangement()
  {
    TArrangeExperimentData data;
    data.ArrangeExperimentID = 7;
    data.ExperimentID = 3;
    data.Title = u"氧气的制取"_s;
    data.BookName = u"化学 九年级上册"_s;
    data.Content = u"加热高锰酸钾制取氧气"_s;
    data.InstrumentDetail = u"试管 2 支"_s;
    data.ChemicalDetail = u"高锰酸钾 适量"_s;
    data.ClassName = u"初三（2）班"_s;
    // The date is held as a Julian day number; 0 stands for no date.
    data.ExperimentDate = QDateToJulianDay(QDate(2026, 10, 5));
    data.PlaceText = u"化学实验室一  实验楼201"_s;
    data.SubjectTeacher = u"李明"_s;
    return data;
  }

private:
  int savedSubject_ = 0;
};

// Each line has three fields parted by backticks: placeholder, 0 or 1, value. The book name gains
// its 《》 on the way, while the double blank inside the place stays. With a date present both modes
// must give the same list.
TEST_F(NoticeLinesTest, ElevenLinesInOrder)
{
  const QStringList expected{u"#学科#`0`化学"_s,
                             u"#实验名称#`1`氧气的制取"_s,
                             u"#教材#`0`《化学 九年级上册》"_s,
                             u"#内容#`1`加热高锰酸钾制取氧气"_s,
                             u"#仪器用品#`0`试管 2 支"_s,
                             u"#药品材料#`1`高锰酸钾 适量"_s,
                             u"#实验班级#`0`初三（2）班"_s,
                             u"#实验时间#`0`2026年10月5日"_s,
                             u"#实验地点#`0`化学实验室一  实验楼201"_s,
                             u"#科任教师#`0`李明"_s,
                             u"#通知日期#`0`2026年3月9日"_s};
  EXPECT_EQ(ExperimentNoticeLines(Arrangement(), TNoticeDateLine::OmitWithoutDate), expected);
  EXPECT_EQ(ExperimentNoticeLines(Arrangement(), TNoticeDateLine::Always), expected);
}

TEST_F(NoticeLinesTest, DateLineLeftOutOnlyWhenAskedAndThereIsNoDate)
{
  TArrangeExperimentData data = Arrangement();
  data.ExperimentDate = 0;
  const QStringList dialog = ExperimentNoticeLines(data, TNoticeDateLine::OmitWithoutDate);
  // Fatal, since at(7) below needs the entries. Leaving out the date line moves the place from
  // index 8 to 7.
  ASSERT_EQ(dialog.size(), 10);
  EXPECT_TRUE(dialog.filter(u"#实验时间#"_s).isEmpty());
  EXPECT_EQ(dialog.at(7), u"#实验地点#`0`化学实验室一  实验楼201"_s);
  // The other mode keeps the line at index 7, so the list still has eleven entries; only its
  // beginning is checked.
  const QStringList page = ExperimentNoticeLines(data, TNoticeDateLine::Always);
  ASSERT_EQ(page.size(), 11);
  EXPECT_TRUE(page.at(7).startsWith(u"#实验时间#`0`"_s));
}

// The first date has one digit for month and day, the second two for each, so padding and cutting
// would both show.
TEST_F(NoticeLinesTest, NoticeDateHasNoLeadingZeros)
{
  EXPECT_EQ(NoticeDate(QDate(2026, 1, 2)), u"2026年1月2日"_s);
  EXPECT_EQ(NoticeDate(QDate(2026, 12, 31)), u"2026年12月31日"_s);
}

TEST_F(NoticeLinesTest, TemplateLiesInTheProgramFolder)
{
  // SetUp does not cover AppPath, so the test restores it itself. The check is an EXPECT, which
  // lets the last line run even when it fails.
  const QString saved = DataModule::AppPath;
  DataModule::AppPath = u"/opt/veltrano/"_s;
  EXPECT_EQ(ExperimentNoticeTemplate(), u"/opt/veltrano/Template/ExperimentNotice.docx"_s);
  DataModule::AppPath = saved;
}

struct ValueCase {
  const char* name;
  QString value;
  QString expected;
};

class NoticeValueTest : public ::testing::TestWithParam<ValueCase> {};

// Checks the converted value alone and then the same value inside a line taken apart at its
// backticks, as field 2.
TEST_P(NoticeValueTest, LineBreaksBecomeVerticalTabs)
{
  const ValueCase& c = GetParam();
  EXPECT_EQ(NoticeValue(c.value), c.expected);
  // Whatever the value, its line splits into exactly the three fields.
  const QStringList fields = SplitString(NoticeLine(u"#内容#"_s, 1, c.value), u'`');
  // Stops before at(2) when the split gives fewer fields.
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields.at(2), c.expected);
}

// CrLf turns a pair into one \v, not two, and BlankLine keeps its empty line: a\r\n\r\nb gives
// a\v\vb. A break at the start is kept as well. DocxDocument's Replace turns the \v into a line
// break of the body.
INSTANTIATE_TEST_SUITE_P(Cases, NoticeValueTest,
                         ::testing::Values(ValueCase{"Plain", u"加热"_s, u"加热"_s},
                                           ValueCase{"CrLf", u"第一步\r\n第二步"_s, u"第一步\v第二步"_s},
                                           ValueCase{"Lf", u"a\nb\nc"_s, u"a\vb\vc"_s},
                                           ValueCase{"LoneCr", u"a\rb"_s, u"a\vb"_s},
                                           ValueCase{"BlankLine", u"a\r\n\r\nb"_s, u"a\v\vb"_s},
                                           ValueCase{"LeadingBreak", u"\nb"_s, u"\vb"_s},
                                           ValueCase{"TabKept", u"a\tb"_s, u"a\tb"_s},
                                           ValueCase{"Empty", QString(), QString()}),
                         CaseName());

} // namespace
