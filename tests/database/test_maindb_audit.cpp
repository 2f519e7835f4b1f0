// Record texts of the main database at the places the other suites leave open:
// every weekday of a week in the time text and the page's caption, an
// arrangement whose experiment, class, laboratory and staff rows are all gone,
// timetables with an empty half, and the bracket part of a stock item's
// detailed text.
#include "CaseName.h"
#include "MainDbFixture.h"

// Writes one record into a fresh main database, reads it back through the database layer and
// compares the finished texts character by character, blanks included. SetUp adds a school year
// with two half-empty timetables and one experiment with its book and topic. The weekday and
// missing-row tests then add their own arrangement through InsertArrangement, load it with
// LoadArrangement and hand the result to the caption or detail-line functions. The half-day tests
// need nothing beyond the year, while the bracket tests add stock rows and format item lists that
// refer to them by key.
class AuditTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    // The first term opens on Wednesday 2015-09-02 and has no afternoon
    // lessons; the second has no morning lessons (its morning text is blanks only).
    AddYear(*db, 2015, "2015-09-02", "2016-01-20", "2016-02-21", "2016-07-10", "08:00-08:45 09:00-09:45", "", "   ",
            "13:00-13:45 14:00-14:45");
    ASSERT_TRUE(db->ExecSQLList({
        "insert into Book(BookID,Name,Publisher) values(1,'物理八年级上册','人教版')",
        "insert into Topic(TopicID,BookID,Name) values(1,1,'1.4 测量平均速度')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,TopicID,Title,Content) "
        "values(1,2,3,1,1,'测量平均速度','P23')",
    }));
  }

  // Type 1, grade 2 and term 5 are fixed. They differ on purpose from the experiment row's type 2
  // and term 3, so a text built from the wrong row shows up. The staff keys default to 0, meaning
  // nobody is named.
  void InsertArrangement(int id, int experimentID, int classID, const QDate& date, int session, int labID, int status,
                         const QDate& arrangeDate, int teacher = 0, int assistant = 0, int proposer = 0)
  {
    // Values are bound by position, and the status comes after the three staff keys here although
    // the parameter list has it before them. Both dates go in as ISO text and julianday() turns
    // them into day numbers, so midnight is stored as a number ending in .5.
    Exec("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,ClassID,"
         "ExperimentDate,Session,LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "values(?,1,?,2,5,?,julianday(?),?,?,?,?,?,?,julianday(?))",
         {id, experimentID, classID, date.toString(Qt::ISODate), session, labID, teacher, assistant, proposer, status,
          arrangeDate.toString(Qt::ISODate)});
  }
};

// ---- Weekdays ----------------------------------------------------------------

struct WeekdayCase {
  const char* name;
  QDate date;
  const char* time;
  const char* caption;
};
inline void PrintTo(const WeekdayCase& c, std::ostream* os) { *os << c.name; }

// AuditTest already brings in the test base class, so the parameter is added through
// WithParamInterface; TestWithParam would bring that base in a second time.
class WeekdayTextTest : public AuditTest, public ::testing::WithParamInterface<WeekdayCase> {};

TEST_P(WeekdayTextTest, TimeTextAndCaptionNameTheWeekdayOfTheDate)
{
  const WeekdayCase& c = GetParam();
  // Class 0 and laboratory 0 are deliberate: the caption then ends with the title, and its place
  // reads 教室 without a Labs row. Session 2 is the second morning lesson, 09:00-09:45.
  InsertArrangement(60, 1, 0, c.date, 2, 0, 1, {2015, 9, 1});
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(60, d);
    // Stops before the texts are compared if the row was not loaded. Inside a lambda an ASSERT
    // leaves just the lambda, not the whole test.
    ASSERT_EQ(d.ArrangeExperimentID, 60);
    EXPECT_EQ(d.TimeText, QString::fromUtf8(c.time));
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), QString::fromUtf8(c.caption));
  });
}

// Weeks turn over on Sunday, not seven days after the term opens. The term opens on Wednesday 2
// September, so Saturday the 5th closes week 1 after four days, Sunday the 6th is already week 2,
// and Sunday the 13th is week 3. Counting in sevens from the opening day would still put the 6th
// to the 8th in week 1. The time text spells the day 星期六 where the caption shortens it to 周六.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeekdayTextTest,
    ::testing::Values(WeekdayCase{"SaturdayOfWeek1",
                                  {2015, 9, 5},
                                  "第1周  星期六  2015年9月5日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月5日  周六  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Sunday",
                                  {2015, 9, 6},
                                  "第2周  星期日  2015年9月6日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月6日  周日  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Monday",
                                  {2015, 9, 7},
                                  "第2周  星期一  2015年9月7日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月7日  周一  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Tuesday",
                                  {2015, 9, 8},
                                  "第2周  星期二  2015年9月8日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月8日  周二  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Wednesday",
                                  {2015, 9, 9},
                                  "第2周  星期三  2015年9月9日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月9日  周三  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Thursday",
                                  {2015, 9, 10},
                                  "第2周  星期四  2015年9月10日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月10日  周四  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Friday",
                                  {2015, 9, 11},
                                  "第2周  星期五  2015年9月11日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月11日  周五  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"Saturday",
                                  {2015, 9, 12},
                                  "第2周  星期六  2015年9月12日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月12日  周六  第2节】【教室】《物理八年级上册》测量平均速度"},
                      WeekdayCase{"NextSundayOpensWeek3",
                                  {2015, 9, 13},
                                  "第3周  星期日  2015年9月13日 09:00-09:45 AM  第2节",
                                  "ID:60  【已申请】【9月13日  周日  第2节】【教室】《物理八年级上册》测量平均速度"}),
    CaseName());

// ---- Missing rows ------------------------------------------------------------

TEST_F(AuditTest, AnArrangementWhoseRowsAreAllGoneKeepsItsOwnValuesAndEmptyTexts)
{
  // Experiment, class, laboratory and the three staff members do not exist.
  InsertArrangement(70, 99, 98, {2015, 9, 10}, 1, 97, 3, {2015, 9, 9}, 91, 92, 93);
  InZones([&] {
    TArrangeExperimentData d;
    db->LoadArrangement(70, d);
    // The keys are kept as stored even though they lead nowhere, while book and topic, which are
    // reached through the experiment, fall back to 0.
    EXPECT_EQ(d.ArrangeExperimentID, 70);
    EXPECT_EQ(d.ExperimentID, 99);
    EXPECT_EQ(d.ClassID, 98);
    EXPECT_EQ(d.LabID, 97);
    EXPECT_EQ(d.SubjectTeacherID, 91);
    EXPECT_EQ(d.AssistantID, 92);
    EXPECT_EQ(d.ProposerID, 93);
    EXPECT_EQ(d.BookID, 0);
    EXPECT_EQ(d.TopicID, 0);
    // Worked out from the arrangement's own date and the school year, so it survives the loss of
    // the other rows: 10 September falls in the week that began on Sunday the 6th.
    EXPECT_EQ(d.Week, 2);
    EXPECT_EQ(d.Title, "");
    // An experiment without content is given this fixed text rather than an empty one, and the
    // detail lines below repeat it.
    EXPECT_EQ(d.Content, "详见教材");
    EXPECT_EQ(d.Instrument, "");
    // Item lists are never blank: no items still gives the count in brackets.
    EXPECT_EQ(d.InstrumentBrief, "[0]");
    EXPECT_EQ(d.InstrumentDetail, "[0]");
    EXPECT_EQ(d.ChemicalBrief, "[0]");
    EXPECT_EQ(d.ChemicalDetail, "[0]");
    EXPECT_EQ(d.BookName, "");
    // The term's name comes from the arrangement itself; the two lookups add nothing.
    EXPECT_EQ(d.BookText, "初三第一学期    ");
    EXPECT_EQ(d.TypeText, "演示实验");
    EXPECT_EQ(d.ClassName, "");
    EXPECT_EQ(d.ClassText, "共0人");
    EXPECT_EQ(d.TimeText, "第2周  星期四  2015年9月10日 08:00-08:45 AM  第1节");
    // A laboratory key without a row gives no place at all, unlike key 0, which reads as the
    // classroom.
    EXPECT_EQ(d.PlaceText, "");
    // Joins the arrange date, not the lesson's date, with the name of status 3.
    EXPECT_EQ(d.ProgressText, "2015年9月9日  已准备");
    EXPECT_EQ(d.SubjectTeacher, "");
    EXPECT_EQ(d.Assistant, "");
    EXPECT_EQ(d.Proposer, "");
    EXPECT_EQ(TDBVeltrano::ArrangementCaption(d, 1), "ID:70  【已准备】【9月10日  周四  第1节】【】《》");
    // Lines with nothing to show, such as title and place, stay in the list with their label
    // alone.
    EXPECT_EQ(TDBVeltrano::ArrangementInfoLines(d),
              QStringList({"【实验名称】", "【实验分类】演示实验", "【实验教材】初三第一学期    ", "【实验班级】共0人",
                           "【实验时间】第2周  星期四  2015年9月10日 08:00-08:45 AM  第1节", "【实验地点】",
                           "【实验进度】2015年9月9日  已准备", "【实验内容】详见教材", "【仪器用品】[0]",
                           "【药品材料】[0]", "【负责教师】"}));
  });
  EXPECT_TRUE(LogLines().isEmpty()); // missing rows are no failures
}

// ---- Timetables with an empty half --------------------------------------------

struct HalfDayCase {
  const char* name;
  QDate date;
  // Counted from 1 through the whole day, the afternoon continuing after the last morning lesson.
  int session;
  const char* text;
};
inline void PrintTo(const HalfDayCase& c, std::ostream* os) { *os << c.name; }

class HalfDayTest : public AuditTest, public ::testing::WithParamInterface<HalfDayCase> {};

TEST_P(HalfDayTest, AnEmptyMorningOrAfternoonHasNoLessons)
{
  const HalfDayCase& c = GetParam();
  // The day number picks the term, the term gives the two timetable texts, and the session number
  // is looked up across both.
  InZones([&] { EXPECT_EQ(db->GetSessionTime(c.session, QDateToJulianDay(c.date)), QString::fromUtf8(c.text)); });
}

// 8 October 2015 lies in the first term, which has two morning lessons, so session 3 finds nothing
// and gives an empty text. 1 March 2016 lies in the second term: its blank morning must count as
// zero lessons, which makes session 1 the 13:00 lesson, marked PM, and session 3 again one too
// many.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfDayTest,
    ::testing::Values(HalfDayCase{"MorningsOnlyFirst", {2015, 10, 8}, 1, "08:00-08:45 AM"},
                      HalfDayCase{"MorningsOnlyLast", {2015, 10, 8}, 2, "09:00-09:45 AM"},
                      HalfDayCase{"MorningsOnlyNoAfternoon", {2015, 10, 8}, 3, ""},
                      HalfDayCase{"BlankMorningFirstSessionIsTheAfternoon", {2016, 3, 1}, 1, "13:00-13:45 PM"},
                      HalfDayCase{"BlankMorningSecondSession", {2016, 3, 1}, 2, "14:00-14:45 PM"},
                      HalfDayCase{"BlankMorningPastTheLast", {2016, 3, 1}, 3, ""}),
    CaseName());

// ---- Bracket part of a stock item ------------------------------------------------

struct BracketCase {
  const char* name;
  const char* list;
  const char* subject;
  const char* brief;
  const char* detailed;
};
inline void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class BracketTest : public AuditTest, public ::testing::WithParamInterface<BracketCase> {
protected:
  void SetUp() override
  {
    AuditTest::SetUp();
    // Each row covers one state of the bracket: 300 has a place but zero at hand, 301 a quantity
    // but no place, 302 blanks for place and spec, 303 a padded place with a negative quantity,
    // and 304 names neither.
    ASSERT_TRUE(db->ExecSQLList({
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(300,2,'量筒',1,'A柜',0)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(301,2,'量筒',1,NULL,3)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Spec,Location,QuantityCurrent) "
        "values(302,2,'量筒',1,'  ','  ',2.5)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
        "values(303,2,'量筒',1,' B柜 ',-1)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID) values(304,2,'量筒',1)",
    }));
  }
};

// A list separates its items with a backtick and the key, quantity, unit and note of an item with
// blanks. An empty subject looks the keys up in the main database's stock, a subject name in the
// standard catalogue.
TEST_P(BracketTest, PlaceAndQuantityAtHandOnlyWhenThere)
{
  const BracketCase& c = GetParam();
  const QString list = QString::fromUtf8(c.list);
  const QString subject = QString::fromUtf8(c.subject);
  EXPECT_EQ(db->FormatItemList(list, false, subject), QString::fromUtf8(c.brief));
  EXPECT_EQ(db->FormatItemList(list, true, subject), QString::fromUtf8(c.detailed));
}

// For "300 1 个" the detailed form puts [A柜] before the name, leaving out the zero quantity; the
// brief form has no bracket part. In "304 0 个 每组一个" the quantity 0 reads 适量, and the note 每组一个
// appears in the detailed form alone. The leading number counts the items found, so five keys give
// [5], and a list whose key finds no row gives [0].
INSTANTIATE_TEST_SUITE_P(
    Cases, BracketTest,
    ::testing::Values(
        BracketCase{"PlaceWithoutQuantityAtHand", "300 1 个", "", "[1] 量筒 1 个", "[1] [A柜]量筒 1 个"},
        BracketCase{"QuantityAtHandWithoutPlace", "301 1 个", "", "[1] 量筒 1 个", "[1] [3]量筒 1 个"},
        BracketCase{"BlankPlaceAndSpecCountAsNone", "302 1 个", "", "[1] 量筒 1 个", "[1] [2.5]量筒 1 个"},
        BracketCase{"ANegativeQuantityAtHandIsLeftOut", "303 1 个", "", "[1] 量筒 1 个", "[1] [B柜]量筒 1 个"},
        BracketCase{"NeitherGivesNoBracket", "304 0 个 每组一个", "", "[1] 量筒 适量 个", "[1] 量筒 适量 个(每组一个)"},
        BracketCase{"AllInOrder", "300 1 个`301 2 个`302 3 个`303 4 个`304 5 个", "",
                    "[5] 量筒 1 个、量筒 2 个、量筒 3 个、量筒 4 个、量筒 5 个",
                    "[5] [A柜]量筒 1 个、[3]量筒 2 个、[2.5]量筒 3 个、[B柜]量筒 4 个、量筒 5 个"},
        // Without the standard database a catalogue list finds no row at all.
        BracketCase{"ACatalogueListWithoutTheStandardDatabase", "300 1 个", "Physics", "[0]", "[0]"}),
    CaseName());
