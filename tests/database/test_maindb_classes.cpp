// The class and stock records of the main database with their detail lines,
// the standard-quantity texts, and the school-year and laboratory lists of the
// calendar and the progress page.
#include "CaseName.h"
#include "MainDbFixture.h"
#include "VeltranoClass.h"

#include <QDateTime>
#include <vector>

namespace {

// A list as the database layer fills it, which also records every call so a
// test can tell a cleared list from one whose first item was kept.
class RecordingFiller : public TListFiller {
public:
  RecordingFiller() = default;
  // Fills the inner list directly instead of through the overridden Add, so the starting items
  // leave no trace in calls and the first recorded call is the database layer's own. The index is
  // set last, once the items it points at exist.
  RecordingFiller(std::initializer_list<std::pair<QString, QVariant>> items, int index)
  {
    for (const auto& [text, value] : items)
      list.Add(text, value);
    list.SetItemIndex(index);
  }
  int Count() const override { return list.Count(); }
  // Recorded under a different name from RemoveFrom, because on an empty box both leave the same
  // contents and the record alone tells them apart.
  void Clear() override
  {
    calls << "Clear";
    list.Clear();
  }
  // The index goes into the record: "RemoveFrom 1" means that item 0 was spared.
  void RemoveFrom(int index) override
  {
    calls << QStringLiteral("RemoveFrom %1").arg(index);
    list.RemoveFrom(index);
  }
  void Add(const QString& text, const QVariant& value) override
  {
    calls << "Add";
    list.Add(text, value);
  }
  // Recorded as "Select" with the index, which lets a test check that the selection was made last
  // and where it went.
  void SetItemIndex(int index) override
  {
    calls << QStringLiteral("Select %1").arg(index);
    list.SetItemIndex(index);
  }
  int ItemIndex() const override { return list.ItemIndex(); }

  QStringList Texts() const { return list.Texts; }
  QVariantList Values() const { return list.Values; }

  // Holds the real contents; the overrides above record a call and pass it on to this list.
  TMemoryListFiller list;
  // Calls in the order they came in, as plain text. Assigning a new RecordingFiller to a box
  // replaces this list too.
  QStringList calls;
};

// Just after local midnight, where a date taken in the wrong zone shows first.
void SetToday(const QDate& date) { Clock::SetFixed(QDateTime(date, QTime(0, 5))); }

} // namespace

// ---- School years --------------------------------------------------------------

struct SchoolYearCase {
  const char* name;
  QDate today;
  bool keepFirst;
  bool callerItem; // the box starts with the caller's "全部" and a stale year
  QStringList texts;
  // Expected position in the finished box, so a kept first item shifts it by one.
  int index;
};
inline void PrintTo(const SchoolYearCase& c, std::ostream* os) { *os << c.name; }

class SchoolYearListTest : public MainDbTest, public ::testing::WithParamInterface<SchoolYearCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    // Both years have a winter break and a summer gap between their terms, which gives the cases
    // days that belong to no term.
    AddYear(*db, 2015, "2015-09-01", "2016-01-20", "2016-02-21", "2016-07-10");
    AddYear(*db, 2016, "2016-09-01", "2017-01-20", "2017-02-20", "2017-07-10");
  }
};

TEST_P(SchoolYearListTest, NewestFirstWithTheYearOfTodaySelected)
{
  const SchoolYearCase& c = GetParam();
  InZones([&] {
    // Set inside the body because the fixed time is built as local time, so 00:05 belongs to the
    // zone in force at that moment.
    SetToday(c.today);
    RecordingFiller box;
    if (c.callerItem)
      box = RecordingFiller({{"全部", -1}, {"2009", 2009}}, 1);
    // The box is new for each run of the body, so neither items nor recorded calls carry over from
    // a previous run.
    db->FillSchoolYears(box, c.keepFirst);
    EXPECT_EQ(box.Texts(), c.texts);
    EXPECT_EQ(box.ItemIndex(), c.index);
    // The old items go before anything is added, and keepFirst alone decides how, even when the
    // box is empty.
    EXPECT_EQ(box.calls.first(), c.keepFirst ? "RemoveFrom 1" : "Clear");
    // The selection has to follow the additions, since the wanted row is not in the box before
    // then.
    EXPECT_EQ(box.calls.last(), QStringLiteral("Select %1").arg(c.index));
  });
}

// 1 March 2016 lies in the second term of 2015, which is row 1 below 2016, or row 2 when 全部 is
// kept above them. With keepFirst on an empty box nothing was kept, so the row stays 1: the shift
// follows the items really there, not the flag. A day in no term selects row 0, which is the
// newest year or the kept item. That holds between two terms as well, so 1 February 2016 does not
// select 2015.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchoolYearListTest,
    ::testing::Values(
        SchoolYearCase{"SecondTermOfTheOlderYear", {2016, 3, 1}, false, false, {"2016", "2015"}, 1},
        SchoolYearCase{"FirstTermOfTheNewerYear", {2016, 11, 1}, false, false, {"2016", "2015"}, 0},
        SchoolYearCase{"InNoTermTheNewestIsSelected", {2016, 8, 1}, false, false, {"2016", "2015"}, 0},
        SchoolYearCase{"BetweenTheTermsOfAYear", {2016, 2, 1}, false, false, {"2016", "2015"}, 0},
        SchoolYearCase{"AFirstDayCounts", {2015, 9, 1}, false, false, {"2016", "2015"}, 1},
        SchoolYearCase{"ALastDayCounts", {2016, 7, 10}, false, false, {"2016", "2015"}, 1},
        SchoolYearCase{"TheDayAfterTheLastDoesNot", {2016, 7, 11}, false, false, {"2016", "2015"}, 0},
        SchoolYearCase{"WithoutKeepFirstTheCallersItemsGo", {2016, 3, 1}, false, true, {"2016", "2015"}, 1},
        SchoolYearCase{"KeepFirstKeepsOnlyTheCallersFirstItem", {2016, 3, 1}, true, true, {"全部", "2016", "2015"}, 2},
        SchoolYearCase{"KeepFirstInNoTermSelectsTheKeptItem", {2016, 8, 1}, true, true, {"全部", "2016", "2015"}, 0},
        SchoolYearCase{"KeepFirstOnAnEmptyBox", {2016, 3, 1}, true, false, {"2016", "2015"}, 1}),
    CaseName());

// A plain test on the parameterized fixture: it shares the two years from SetUp but has no
// parameter, so GetParam() must not be called here.
TEST_F(SchoolYearListTest, EachItemCarriesItsYear)
{
  SetToday({2016, 3, 1});
  RecordingFiller box;
  db->FillSchoolYears(box, false);
  EXPECT_EQ(box.Values(), QVariantList({2016, 2015}));
}

TEST_F(SchoolYearListTest, WhenTwoYearsHoldTodayTheLaterRowWins)
{
  // A year whose dates overlap the newest one's: the rows come newest first,
  // so the older year is the later row.
  AddYear(*db, 2014, "2016-10-01", "2016-12-31", "2017-03-01", "2017-03-02");
  SetToday({2016, 11, 1});
  RecordingFiller box;
  db->FillSchoolYears(box, false);
  EXPECT_EQ(box.Texts(), QStringList({"2016", "2015", "2014"}));
  // 1 November 2016 lies in the first term of 2016 at row 0 and in that of 2014 at row 2. The
  // search does not stop at its first match, so the last one stays selected.
  EXPECT_EQ(box.ItemIndex(), 2);
}

TEST_F(MainDbTest, AnEmptyYearTableLeavesTheBoxEmptyOrWithTheKeptItem)
{
  SetToday({2016, 3, 1});
  // Starts with a stale item, so that an empty box afterwards proves it was cleared and not merely
  // left alone.
  RecordingFiller empty({{"2009", 2009}}, 0);
  db->FillSchoolYears(empty, false);
  EXPECT_EQ(empty.Count(), 0);
  // -1 stands for no selection, the one possible value without items.
  EXPECT_EQ(empty.ItemIndex(), -1);
  EXPECT_FALSE(empty.calls.contains("Add"));

  RecordingFiller kept({{"全部", -1}, {"2009", 2009}}, 1);
  db->FillSchoolYears(kept, true);
  EXPECT_EQ(kept.Texts(), QStringList({"全部"}));
  // The selection moves off the removed item 1 to the item that was kept.
  EXPECT_EQ(kept.ItemIndex(), 0);
}

TEST_F(MainDbTest, AnUnreadableYearTableLeavesTheListAsFarAsFilledAndIsLogged)
{
  // With the table gone the query fails, yet the stale year is still removed and the kept item
  // selected. The caller gets a usable box, and the log is what tells this apart from a table
  // without rows.
  Exec("drop table Annual");
  RecordingFiller box({{"全部", -1}, {"2009", 2009}}, 1);
  db->FillSchoolYears(box, true);
  EXPECT_EQ(box.Texts(), QStringList({"全部"}));
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_FALSE(LogLines().isEmpty());
}

// ---- Laboratories ----------------------------------------------------------------

struct LabListCase {
  const char* name;
  int subject;
  // Expected rooms after the two entries that come first in every case; texts and values run in
  // parallel.
  QStringList texts;
  QVariantList values;
};
inline void PrintTo(const LabListCase& c, std::ostream* os) { *os << c.name; }

class LabListTest : public MainDbTest, public ::testing::WithParamInterface<LabListCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    // One room of every type, and a second laboratory.
    for (int type = 1; type <= 9; ++type)
      Exec("insert into Labs(LabID,LabType,Name) values(?,?,?)", {type, type, LabTypeNames.at(type) + "一"});
    // The highest key with the lowest type: it comes last in the expected lists, after the garden
    // with key 3, which shows that rooms are not grouped by type. Its address does not appear in
    // the text.
    Exec("insert into Labs(LabID,LabType,Name,Address) values(10,1,'实验室二','三楼')");
  }
};

TEST_P(LabListTest, TheCallersFirstItemThenTheClassroomThenTheRoomsOfTheSubject)
{
  const LabListCase& c = GetParam();
  // FillLabs takes no subject argument but reads this shared setting, so it must be set before the
  // call.
  DataModule::SubjectID = c.subject;
  // Two stale items with the last one selected, so that both the removal and the return to item 0
  // are visible.
  RecordingFiller box({{"不限", -1}, {"旧的", 77}, {"更旧的", 78}}, 2);
  db->FillLabs(box);
  EXPECT_EQ(box.Texts(), QStringList({"不限", "教室"}) + c.texts);
  // The classroom has value 0 and no row in Labs, matching the laboratory key 0 of an arrangement.
  EXPECT_EQ(box.Values(), QVariantList({-1, 0}) + c.values);
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_EQ(box.calls.first(), "RemoveFrom 1");
  EXPECT_EQ(box.calls.last(), "Select 0");
}

// Subject 3 adds types 2 and 3 to the laboratories of type 1. Types 4 to 9 have a room each in the
// table but are offered to no subject here, and subject 0 is treated like physics and chemistry.
INSTANTIATE_TEST_SUITE_P(Cases, LabListTest,
                         ::testing::Values(LabListCase{"Physics", 1, {"实验室一", "实验室二"}, {1, 10}},
                                           LabListCase{"Chemistry", 2, {"实验室一", "实验室二"}, {1, 10}},
                                           LabListCase{"BiologyAlsoCultureRoomsAndGardens",
                                                       3,
                                                       {"实验室一", "培养室一", "生物园地一", "实验室二"},
                                                       {1, 2, 3, 10}},
                                           LabListCase{"NotSetUpYet", 0, {"实验室一", "实验室二"}, {1, 10}}),
                         CaseName());

TEST_F(MainDbTest, AnEmptyLabListStillOffersTheClassroom)
{
  // There is no caller's item to keep in this box, so the classroom itself becomes item 0 and is
  // selected.
  RecordingFiller box;
  db->FillLabs(box);
  EXPECT_EQ(box.Texts(), QStringList({"教室"}));
  EXPECT_EQ(box.Values(), QVariantList({0}));
  EXPECT_EQ(box.ItemIndex(), 0);

  // The classroom does not depend on the query: it is offered even when reading the rooms fails,
  // and the failure goes to the log.
  Exec("drop table Labs");
  RecordingFiller failed({{"不限", -1}}, 0);
  db->FillLabs(failed);
  EXPECT_EQ(failed.Texts(), QStringList({"不限", "教室"}));
  EXPECT_EQ(failed.ItemIndex(), 0);
  EXPECT_FALSE(LogLines().isEmpty());
}

// ---- Classes ---------------------------------------------------------------------

struct ClassCase {
  const char* name;
  int classID;
  QStringList lines;
};
inline void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class ClassRecordTest : public MainDbTest, public ::testing::WithParamInterface<ClassCase> {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    // The staff rows vary which contact fields are empty text or NULL. Class 1 has blanks around
    // its texts to be trimmed, class 2 has nearly nothing and points at staff 0 and 9, which have
    // no rows, and class 3 mixes empty texts with a NULL student number.
    ASSERT_TRUE(db->ExecSQLList({
        "insert into Staff(StaffID,Username,Password,Name,Phone,QQ,EMail) "
        "values(1,'w','h','王老师','13800000001','12345','w@school.cn')",
        "insert into Staff(StaffID,Username,Password,Name,Phone,QQ,EMail) values(2,'l','h','李老师','','67890',NULL)",
        "insert into Staff(StaffID,Username,Password,Name,Phone,QQ,EMail) values(3,'z','h','赵老师',NULL,NULL,NULL)",
        "insert into Staff(StaffID,Username,Password,Name,Phone,QQ,EMail) "
        "values(4,'q','h','钱老师','139','','q@school.cn')",
        "insert into Classes(ClassID,NO,Name,Alias,StudentNumber,ClassTeacherID,SubjectTeacherID,Misc) "
        "values(1,' 0801 ',' 初二(1)班 ',' 八1 ',45,1,2,' 实验班 ')",
        "insert into Classes(ClassID,NO,Name,Alias,StudentNumber,ClassTeacherID,SubjectTeacherID,Misc) "
        "values(2,NULL,NULL,'',0,0,9,NULL)",
        "insert into Classes(ClassID,NO,Name,Alias,StudentNumber,ClassTeacherID,SubjectTeacherID,Misc) "
        "values(3,'','初二(3)班','三班',NULL,3,4,'')",
    }));
  }
};

TEST_P(ClassRecordTest, DetailLines)
{
  const ClassCase& c = GetParam();
  TClassData d;
  db->LoadClass(c.classID, d);
  // Tells a class with few lines from one that was not found, since the key is set only when there
  // is a row.
  EXPECT_EQ(d.ClassID, c.classID);
  EXPECT_EQ(TDBVeltrano::ClassInfoLines(d), c.lines);
}

// Contact fields are joined by two blanks. The empty phone of 李老师 keeps its place, which leaves
// four blanks before 67890, but the empty QQ of 钱老师 takes none, so 139 is followed by two blanks
// and the mail address. Class 2 shows what is dropped: missing number, name and remark, a student
// number of 0 and teachers without a row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassRecordTest,
    ::testing::Values(ClassCase{"EveryLineTrimmed",
                                1,
                                {"【班级编号】0801", "【班级名称】初二(1)班", "【班级别名】八1", "【班级人数】45",
                                 "【班 主 任】王老师  13800000001  12345  w@school.cn",
                                 // An empty phone still takes its place between the name and the QQ.
                                 "【科任教师】李老师    67890", "【班级备注】实验班"}},
                      ClassCase{"OnlyTheAliasLineIsAlwaysThere", 2, {"【班级别名】"}},
                      ClassCase{"ANameAloneAndAMissingPhoneOrQQ",
                                3,
                                {"【班级名称】初二(3)班", "【班级别名】三班", "【班 主 任】赵老师",
                                 "【科任教师】钱老师  139  q@school.cn"}}),
    CaseName());

// The texts are trimmed while loading, not while the lines are built, so other users of the record
// get them without the blanks too.
TEST_F(ClassRecordTest, TheFieldsOfAClass)
{
  TClassData d;
  db->LoadClass(1, d);
  EXPECT_EQ(d.NO, "0801");
  EXPECT_EQ(d.Name, "初二(1)班");
  EXPECT_EQ(d.Alias, "八1");
  EXPECT_EQ(d.StudentNumber, 45);
  EXPECT_EQ(d.ClassTeacherID, 1);
  EXPECT_EQ(d.SubjectTeacherID, 2);
  EXPECT_EQ(d.Misc, "实验班");
  EXPECT_EQ(d.ClassTeacherText, "王老师  13800000001  12345  w@school.cn");
  EXPECT_EQ(d.SubjectTeacherText, "李老师    67890");
}

// Loading reports no result of its own; a caller learns that there was no class from the key,
// which stays 0.
TEST_F(ClassRecordTest, AKeyWithoutARowLeavesTheKeyAtZeroAndNoTeacher)
{
  TClassData d;
  db->LoadClass(99, d);
  EXPECT_EQ(d.ClassID, 0);
  EXPECT_TRUE(d.Name.isEmpty());
  EXPECT_TRUE(d.ClassTeacherText.isEmpty());
  EXPECT_TRUE(d.SubjectTeacherText.isEmpty());

  // A failed read looks to the caller just like a missing row, and the log is the one place where
  // they differ.
  Exec("drop table Classes");
  TClassData failed;
  db->LoadClass(1, failed);
  EXPECT_EQ(failed.ClassID, 0);
  EXPECT_FALSE(LogLines().isEmpty());
}

// ---- Stock -----------------------------------------------------------------------

struct StandardQuantityCase {
  const char* name;
  int min, max;
  const char* unit;
  const char* text; // empty: not set, no "【标准数量】" line
};
inline void PrintTo(const StandardQuantityCase& c, std::ostream* os) { *os << c.name; }

// Needs no database fixture, because the text is a static function of its three arguments.
class StandardQuantityTest : public ::testing::TestWithParam<StandardQuantityCase> {};

TEST_P(StandardQuantityTest, Text)
{
  const StandardQuantityCase& c = GetParam();
  EXPECT_EQ(TDBVeltrano::StandardQuantityText(c.min, c.max, QString::fromUtf8(c.unit)), QString::fromUtf8(c.text));
}

// Two zeros mean an unstated amount and read 适量. Otherwise the lower bound must be above zero, and
// this counts before equality: 2 and 2 give "2", but -2 and -2 give nothing, as do 0 and 5. The
// blank before the unit is written only when there is a unit.
INSTANTIATE_TEST_SUITE_P(Cases, StandardQuantityTest,
                         ::testing::Values(StandardQuantityCase{"AdequateAmount", 0, 0, "瓶", "适量 瓶"},
                                           StandardQuantityCase{"AdequateAmountWithoutUnit", 0, 0, "", "适量"},
                                           StandardQuantityCase{"OneNumber", 2, 2, "个", "2 个"},
                                           StandardQuantityCase{"OneNumberWithoutUnit", 2, 2, "", "2"},
                                           StandardQuantityCase{"ARange", 2, 5, "个", "2~5 个"},
                                           StandardQuantityCase{"ARangeWithoutUnit", 2, 5, "", "2~5"},
                                           StandardQuantityCase{"NoLowerBound", 0, 5, "个", ""},
                                           StandardQuantityCase{"ANegativeLowerBound", -1, 5, "个", ""},
                                           StandardQuantityCase{"BothNegative", -2, -2, "个", ""}),
                         CaseName());

class StockRecordTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    MakeStandard("Chemistry");
    // The catalogue tables carry the subject in their names, so the current subject has to match
    // the one the standard database was made for, or the category lookup would miss its table.
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 2;
    // Category 2 is a child of category 1, and each name has a blank on one side to show that the
    // parts of the path are trimmed.
    ASSERT_TRUE(standard->ExecSQLList({
        "insert into Instrument_Category_Chemistry(CategoryID,ParentID,NO,Name) values(1,0,'01',' 玻璃仪器')",
        "insert into Instrument_Category_Chemistry(CategoryID,ParentID,NO,Name) values(2,1,'0101','试管类 ')",
    }));
    // Item 10 has every field filled, mostly with blanks around the texts. Item 11 points at
    // category 99, which does not exist, and has a range without a lower bound. Item 12 has NULL
    // in all its quantities.
    ASSERT_TRUE(db->ExecSQLList({
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Spec,Unit,ExecutionStandardCode,"
        "Remark,ClassificationCode,QuantityCurrent,Quantity,QuantityMin,QuantityMax,QuantityAlarm,Location) "
        "values(10,2,' A-01 ','试管 ',2,' 15×150mm ',' 支 ',' JY 0001 ',' 易碎 ',' 0101 ',12.5,30,2,5,5,' A柜 ')",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,QuantityMin,QuantityMax) "
        "values(11,3,'硫酸',99,0,5)",
        "insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Unit,QuantityCurrent,Quantity,"
        "QuantityMin,QuantityMax,QuantityAlarm) values(12,3,'滤纸',1,'盒',NULL,NULL,NULL,NULL,NULL)",
    }));
  }
};

TEST_F(StockRecordTest, TheFieldsOfAStockItem)
{
  TInstrumentInOutData d;
  db->LoadInstrumentInOut(10, d);
  EXPECT_EQ(d.InstrumentInOutID, 10);
  EXPECT_EQ(d.GradeID, 2);
  EXPECT_EQ(d.NO, " A-01 "); // number and name as stored
  EXPECT_EQ(d.Name, "试管 ");
  EXPECT_EQ(d.CategoryID, 2);
  EXPECT_EQ(d.Spec, "15×150mm");
  EXPECT_EQ(d.Unit, "支");
  EXPECT_EQ(d.ExecutionStandardCode, "JY 0001");
  EXPECT_EQ(d.Remark, "易碎");
  EXPECT_EQ(d.ClassificationCode, "0101");
  EXPECT_EQ(d.QuantityMin, 2);
  EXPECT_EQ(d.QuantityMax, 5);
  EXPECT_DOUBLE_EQ(d.QuantityCurrent, 12.5);
  EXPECT_DOUBLE_EQ(d.Quantity, 30);
  EXPECT_DOUBLE_EQ(d.QuantityAlarm, 5);
  // The path is followed from the item's category 2 up to its parent 1 and written from the top
  // down, with the blanks around both names removed.
  EXPECT_EQ(d.CategoryText, "玻璃仪器┄试管类");
  // Built while loading from minimum 2, maximum 5 and the trimmed unit, so the detail lines can
  // use it as it is.
  EXPECT_EQ(d.StandardQuantityText, "2~5 支");
  EXPECT_EQ(d.Location, "A柜");
}

struct StockLinesCase {
  const char* name;
  int id;
  int schoolType;
  QStringList lines;
};
inline void PrintTo(const StockLinesCase& c, std::ostream* os) { *os << c.name; }

class StockLinesTest : public StockRecordTest, public ::testing::WithParamInterface<StockLinesCase> {};

TEST_P(StockLinesTest, DetailLines)
{
  const StockLinesCase& c = GetParam();
  // Replaces the school type from SetUp. The setting is shared and decides whether the grade gets
  // a line.
  DataModule::SchoolTypeID = c.schoolType;
  TInstrumentInOutData d;
  db->LoadInstrumentInOut(c.id, d);
  EXPECT_EQ(d.InstrumentInOutID, c.id);
  EXPECT_EQ(TDBVeltrano::InstrumentInOutInfoLines(d), c.lines);
}

// Number and name keep their outer blanks here because loading does not trim them, unlike the
// fields below.
const QStringList FullItemLines = {"【物品编号】 A-01 ",
                                   "【物品名称】试管 ",
                                   "【物品类别】玻璃仪器┄试管类",
                                   "【标准数量】2~5 支",
                                   "【库存数量】[当前] 12.5  [库存] 30  [警戒] 5",
                                   "【存放位置】A柜",
                                   "【规格功能】15×150mm",
                                   "【物品备注】易碎",
                                   "【标准代号】JY 0001",
                                   "【分类代码】0101"};

// Number, name and stock quantity have their lines in every case, even when empty or 0; the other
// lines go when there is nothing to say. The grade line comes first and belongs to a combined
// school: grade 2 reads 初中, grade 3 高中. Item 11 loses its standard quantity because 0 to 5 has no
// lower bound, while the NULL bounds of item 12 read as 0 and 0 and give 适量 盒. Its category is a
// top one, so the path is a single name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StockLinesTest,
    ::testing::Values(StockLinesCase{"Junior", 10, 2, FullItemLines}, StockLinesCase{"Senior", 10, 3, FullItemLines},
                      StockLinesCase{"CombinedSchoolShowsTheGrade", 10, CombinedSchoolTypeID,
                                     QStringList({"【所属年级】初中"}) + FullItemLines},
                      StockLinesCase{"NoStandardQuantityAndAnUnknownCategory",
                                     11,
                                     2,
                                     {"【物品编号】", "【物品名称】硫酸", "【库存数量】[当前] 0  [库存] 0  [警戒] 0"}},
                      StockLinesCase{"SeniorGradeInACombinedSchool",
                                     11,
                                     CombinedSchoolTypeID,
                                     {"【所属年级】高中", "【物品编号】", "【物品名称】硫酸",
                                      "【库存数量】[当前] 0  [库存] 0  [警戒] 0"}},
                      StockLinesCase{"EmptyQuantitiesReadAsAnAdequateAmount",
                                     12,
                                     2,
                                     {"【物品编号】", "【物品名称】滤纸", "【物品类别】玻璃仪器", "【标准数量】适量 盒",
                                      "【库存数量】[当前] 0  [库存] 0  [警戒] 0"}}),
    CaseName());

TEST_F(StockRecordTest, WithoutTheCatalogueThereIsNoCategoryLine)
{
  // Takes away just the shared pointer the lookup goes through. The item comes from the main
  // database, so it still loads, with its category left out.
  DataModule::StandardDB = nullptr;
  TInstrumentInOutData d;
  db->LoadInstrumentInOut(10, d);
  EXPECT_EQ(d.InstrumentInOutID, 10);
  EXPECT_TRUE(d.CategoryText.isEmpty());
  EXPECT_FALSE(TDBVeltrano::InstrumentInOutInfoLines(d).join('|').contains("【物品类别】"));
}

TEST_F(StockRecordTest, AKeyWithoutARowLeavesTheKeyAtZero)
{
  TInstrumentInOutData d;
  // A marker to show that a missing row leaves the record's other fields untouched. Reusing a
  // record therefore keeps the previous item's texts, and the key has to be checked before they
  // are shown.
  d.Name = "kept";
  db->LoadInstrumentInOut(99, d);
  EXPECT_EQ(d.InstrumentInOutID, 0);
  EXPECT_EQ(d.Name, "kept");

  // A failed read also leaves the key at 0, but it adds a line to the log.
  Exec("drop table InstrumentInOut");
  TInstrumentInOutData failed;
  db->LoadInstrumentInOut(10, failed);
  EXPECT_EQ(failed.InstrumentInOutID, 0);
  EXPECT_FALSE(LogLines().isEmpty());
}
