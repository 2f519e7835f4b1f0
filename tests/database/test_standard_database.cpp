// The standard database: its schema as written, the version row, the category
// trees and textbooks row for row, the category path, and the data list that
// runs as one transaction; a missing data file fails the creation.
#include "CaseName.h"
#include "Clock.h"
#include "DBData.h"
#include "SharedState.h"
#include "TDBStandard.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One expected row of a category tree. A row is tied to its parent by key alone: in chemistry, key
// 21 (NO "520") has ParentID 20 (NO "52"), which has ParentID 19 (NO "5"), which has ParentID 0.
struct CategoryRow {
  int Key;
  // 0 marks a top-level category. Another value is the Key of a row in the same vector, and the
  // tree test requires that key to be the smaller of the two.
  int ParentID;
  // Kept as text because leading zeros count: "0" and "00" are different categories. In these
  // tables a child's NO is its parent's NO plus one digit.
  const char* NO;
  const char* Name;
};

// One expected textbook. Publisher and Abandon have no field here, since the textbook test expects
// the same value for them in each row.
struct BookRow {
  int Key;
  int GradeID;
  // Uses the same numbers that the path cases put into DataModule::SubjectID: 1 goes with the
  // physics books, 2 with chemistry and 3 with biology.
  int SubjectID;
  const char* Name;
  const char* PublishNo;
  // Compared as a whole string, so the "/G.…(课)" tail that the 高中 rows carry is part of the
  // expected value.
  const char* ISBN;
};

// Ordered by key and not by place in the tree, because the test reads the table by CategoryID. Key
// 45 therefore stands last although it is a child of key 20.
const std::vector<CategoryRow> ChemistryCategories = {
    {1, 0, "0", "通用"},
    {2, 1, "00", "视听"},
    {3, 1, "01", "计算机"},
    {4, 1, "02", "一般"},
    {5, 1, "03", "支架"},
    {6, 1, "04", "电源"},
    {7, 0, "1", "测量"},
    {8, 7, "11", "质量"},
    {9, 7, "12", "时间"},
    {10, 7, "13", "温度"},
    {11, 7, "15", "电"},
    {12, 7, "16", "其它"},
    {13, 0, "2", "专用仪器"},
    {14, 13, "26", "化学"},
    {15, 0, "3", "模型"},
    {16, 15, "32", "化学"},
    {17, 0, "4", "标本"},
    {18, 17, "42", "化学"},
    {19, 0, "5", "挂图、软件及资料"},
    {20, 19, "52", "化学"},
    {21, 20, "520", "教学挂图(图片)"},
    {22, 20, "521", "教学投影片"},
    {23, 20, "522", "教学VCD、DVD"},
    {24, 20, "523", "多媒体教学软件"},
    {25, 0, "6", "玻璃仪器"},
    {26, 25, "60", "计量"},
    {27, 25, "61", "加热"},
    {28, 25, "62", "一般"},
    {29, 25, "63", "容器"},
    {30, 25, "64", "材料和配套用品"},
    {31, 0, "7", "药品"},
    {32, 31, "70", "一般无机(一)"},
    {33, 31, "71", "一般无机(二)"},
    {34, 31, "72", "一般有机、指示剂"},
    {35, 31, "73", "易燃液体"},
    {36, 31, "74", "易燃固体、自燃物品、遇湿易燃物品"},
    {37, 31, "75", "氧化剂"},
    {38, 31, "76", "有毒品"},
    {39, 31, "77", "腐蚀品"},
    {40, 0, "8", "其它实验材料和工具"},
    {41, 40, "80", "实验材料"},
    {42, 40, "81", "工具"},
    {43, 40, "82", "安全防护用具"},
    {44, 40, "83", "自备材料"},
    {45, 20, "524", "图书、手册"},
};
// Keys 42 to 49 hang under the earlier parents 6, 13 and 15. Keys are local to a subject: 20 is a
// slide category here but "化学" in the chemistry tree, so a CategoryID means nothing without its
// subject.
const std::vector<CategoryRow> BiologyCategories = {
    {1, 0, "0", "通用"},
    {2, 1, "00", "视听"},
    {3, 1, "01", "计算机"},
    {4, 1, "02", "一般"},
    {5, 1, "03", "支架"},
    {6, 0, "1", "测量"},
    {7, 6, "11", "质量"},
    {8, 6, "13", "温度"},
    {9, 6, "16", "其它"},
    {10, 0, "2", "专用仪器"},
    {11, 10, "27", "生物"},
    {12, 0, "3", "模型"},
    {13, 12, "33", "生物"},
    {14, 0, "4", "标本"},
    {15, 14, "43", "生物"},
    {16, 15, "432", "植物玻片标本"},
    {17, 15, "433", "藻类霉菌类生物玻片"},
    {18, 15, "434", "动物玻片标本"},
    {19, 15, "435", "组织与生理玻片标本"},
    {20, 15, "436", "其它玻片标本"},
    {21, 0, "5", "挂图、软件及资料"},
    {22, 21, "53", "生物"},
    {23, 22, "530", "教学挂图(图片)"},
    {24, 22, "533", "多媒体教学软件"},
    {25, 0, "6", "玻璃仪器"},
    {26, 25, "60", "计量"},
    {27, 25, "61", "加热"},
    {28, 25, "62", "一般"},
    {29, 25, "63", "容器"},
    {30, 25, "64", "材料和配套用品"},
    {31, 0, "7", "药品"},
    {32, 31, "70", "一般无机(一)"},
    {33, 31, "72", "一般有机、指示剂"},
    {34, 31, "73", "易燃液体"},
    {35, 31, "75", "氧化剂"},
    {36, 31, "76", "有毒品"},
    {37, 31, "77", "腐蚀品"},
    {38, 0, "8", "其它实验材料和工具"},
    {39, 38, "80", "实验材料"},
    {40, 38, "81", "工具"},
    {41, 38, "82", "安全防护用具"},
    {42, 6, "10", "长度"},
    {43, 6, "12", "时间"},
    {44, 13, "330", "植物模型"},
    {45, 13, "331", "动物模型"},
    {46, 13, "332", "人体及生理模型"},
    {47, 13, "333", "生物其他模型"},
    {48, 15, "430", "生物浸制标本"},
    {49, 15, "431", "生物干制标本"},
};
// This tree has no "4" branch, so "5" sits at key 23 and not at 19 as in chemistry. Key 33 is a
// top-level category without children.
const std::vector<CategoryRow> PhysicsCategories = {
    {1, 0, "0", "通用"},
    {2, 1, "00", "视听"},
    {3, 1, "01", "计算机"},
    {4, 1, "02", "一般"},
    {5, 1, "03", "支架"},
    {6, 1, "04", "电源"},
    {7, 0, "1", "测量"},
    {8, 7, "10", "长度"},
    {9, 7, "11", "质量"},
    {10, 7, "12", "时间"},
    {11, 7, "13", "温度"},
    {12, 7, "14", "力"},
    {13, 7, "15", "电"},
    {14, 7, "16", "其它"},
    {15, 0, "2", "专用仪器"},
    {16, 15, "21", "力学"},
    {17, 15, "22", "振动和波、分子物理和热学"},
    {18, 15, "23", "静电、电流"},
    {19, 15, "24", "电磁、电子"},
    {20, 15, "25", "光学﹑原子物理"},
    {21, 0, "3", "模型"},
    {22, 21, "31", "物理"},
    {23, 0, "5", "挂图、软件及资料"},
    {24, 23, "51", "物理"},
    {25, 24, "510", "教学挂图(图片)"},
    {26, 24, "511", "教学投影片、幻灯片"},
    {27, 24, "513", "多媒体教学软件"},
    {28, 0, "6", "玻璃仪器"},
    {29, 28, "60", "计量"},
    {30, 28, "61", "加热"},
    {31, 28, "62", "一般"},
    {32, 28, "64", "材料和配套用品"},
    {33, 0, "7", "药品"},
    {34, 0, "8", "其它实验材料和工具"},
    {35, 34, "80", "实验材料"},
    {36, 34, "81", "工具"},
    {37, 34, "82", "安全防护用具"},
    {38, 24, "514", "图书、手册"},
};
// Keys 1 to 15 are physics, 16 to 25 chemistry and 26 to 35 biology. The textbook test states the
// count 35 as a literal, so a new row here needs that number changed as well.
const std::vector<BookRow> Books = {
    {1, 2, 1, "八年级物理上册", "2012年6月 第1版", "978-7-107-24500-8"},
    {2, 2, 1, "八年级物理下册", "2012年10月 第1版", "978-7-107-25323-2"},
    {3, 2, 1, "九年级物理全一册", "2013年6月 第1版", "978-7-107-26217-3"},
    {4, 3, 1, "高中物理必修1", "2010年3月 第3版", "978-7-107-20157-8/G.13207(课)"},
    {5, 3, 1, "高中物理必修2", "2010年4月 第3版", "978-7-107-20163-9/G.13213(课)"},
    {6, 3, 1, "高中物理选修1-1", "2007年3月 第2版", "978-7-107-17807-8/G.10896(课)"},
    {7, 3, 1, "高中物理选修1-2", "2007年4月 第2版", "978-7-107-18448-2/G.11537(课)"},
    {8, 3, 1, "高中物理选修2-1", "2007年4月 第2版", "978-7-107-18011-8/G.11100(课)"},
    {9, 3, 1, "高中物理选修2-2", "2007年4月 第2版", "978-7-107-18449-9/G.11538(课)"},
    {10, 3, 1, "高中物理选修2-3", "2007年4月 第2版", "978-7-107-18715-5/G.11805(课)"},
    {11, 3, 1, "高中物理选修3-1", "2010年4月 第3版", "978-7-107-20253-7/G.13303(课)"},
    {12, 3, 1, "高中物理选修3-2", "2010年4月 第3版", "978-7-107-20210-0/G.13260(课)"},
    {13, 3, 1, "高中物理选修3-3", "2010年4月 第3版", "978-7-107-18610-3/G.11700(课)"},
    {14, 3, 1, "高中物理选修3-4", "2010年4月 第3版", "978-7-107-18672-1/G.11762(课)"},
    {15, 3, 1, "高中物理选修3-5", "2010年4月 第3版", "978-7-107-18611-0/G.11701(课)"},
    {16, 2, 2, "九年级化学上册", "2012年6月 第1版", "978-7-107-24501-5"},
    {17, 2, 2, "九年级化学下册", "2012年10月 第1版", "978-7-107-24498-8"},
    {18, 3, 2, "高中化学必修1", "2007年3月 第3版", "978-7-107-17648-7/G.10737(课)"},
    {19, 3, 2, "高中化学必修2", "2007年3月 第3版", "978-7-107-17649-4/G.10738(课)"},
    {20, 3, 2, "高中化学选修1", "2007年2月 第2版", "978-7-107-17644-9/G.10733(课)"},
    {21, 3, 2, "高中化学选修2", "2007年2月 第2版", "978-7-107-18631-8/G.11721(课)"},
    {22, 3, 2, "高中化学选修3", "2009年2月 第3版", "978-7-107-18450-5/G.11539(课)"},
    {23, 3, 2, "高中化学选修4", "2007年2月 第3版", "978-7-107-17645-6/G.10734(课)"},
    {24, 3, 2, "高中化学选修5", "2007年2月 第2版", "978-7-107-18451-2/G.11540(课)"},
    {25, 3, 2, "高中化学选修6", "2007年4月 第2版", "978-7-107-19352-1/G.12442(课)"},
    {26, 2, 3, "七年级生物上册", "2012年6月 第1版", "978-7-107-24454-4"},
    {27, 2, 3, "七年级生物下册", "2012年10月 第1版", "978-7-107-25258-7"},
    {28, 2, 3, "八年级生物上册", "2013年6月 第1版", "978-7-107-26198-5"},
    {29, 2, 3, "八年级生物下册", "2013年9月 第1版", "978-7-107-27216-5"},
    {30, 3, 3, "高中生物必修1", "2007年2月 第2版", "978-7-107-17670-8/G.10759(课)"},
    {31, 3, 3, "高中生物必修2", "2007年1月 第2版", "978-7-107-17672-2/G.10761(课)"},
    {32, 3, 3, "高中生物必修3", "2007年1月 第2版", "978-7-107-17687-6/G.10776(课)"},
    {33, 3, 3, "高中生物选修1", "2007年1月 第2版", "978-7-107-20281-0/G.13331(课)"},
    {34, 3, 3, "高中生物选修2", "2007年1月 第2版", "978-7-107-17652-4/G.10741(课)"},
    {35, 3, 3, "高中生物选修3", "2007年2月 第2版", "978-7-107-17752-1/G.10841(课)"},
};

// Serves the failure message of the whole-catalogue test. A streamed message is evaluated when the
// assertion fails, so a passing run doesn't call this.
QStringList MissingDataFiles()
{
  QStringList missing;
  for (const auto& f : DBData::DataFiles())
    if (!DBData::DataFileExists(f.Name))
      missing << f.Name;
  return missing;
}

// The data list of a fresh file: the whole catalogue when every data file is
// there, else the version row with the blocks that do not depend on the
// subject helpers' files (category trees and textbooks).
QStringList DataList(bool& complete)
{
  // The problems are dropped here and callers get just the flag. The whole-catalogue test builds
  // the list again so that it can print them.
  QStringList list, problems;
  complete = TDBStandard::BuildDataList(list, problems);
  if (complete)
    return list;
  // Assigning replaces whatever the failed build left in the list, so no block can go in twice.
  // The version row stays first, as in the full list.
  list = QStringList{TDBStandard::VersionRowSQL()};
  list += DBData::SeedCategoriesChemistry();
  list += DBData::SeedCategoriesBiology();
  list += DBData::SeedCategoriesPhysics();
  list += DBData::SeedBooks();
  return list;
}

} // namespace

// Googletest makes a new fixture object for each test, so each one gets its own folder and a
// freshly filled database. That is why tests may damage the tree or recreate the tables without
// affecting the next test.
class StandardDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Has to come before DataList, because the version row is expected to carry this moment as its
    // UpdateDate.
    Clock::SetFixed(QDateTime(QDate(2026, 5, 3), QTime(9, 0, 0)));
    // SubjectID is shared by the whole program and outlives the fixture, so the value found here
    // is put back in TearDown.
    savedSubject = DataModule::SubjectID;
    db = std::make_unique<TDBStandard>(folder.File("Database/Standard.db"), folder.Key(), "MutexStandard", 1000);
    // DataList sets the member complete through its reference while the argument is evaluated. If
    // this assertion fails, googletest skips the test body but still runs TearDown. CreateTables
    // returns only a bool, so the log lines supply the reason.
    ASSERT_TRUE(db->CreateTables(DataList(complete))) << folder.LogLines().join("\n").toStdString();
  }
  void TearDown() override
  {
    // The database object goes first, while the folder holding its file and the log still exist.
    db.reset();
    DataModule::SubjectID = savedSubject;
    Clock::Reset();
  }

  // The order of these members matters: log is built from folder, and destruction runs in reverse,
  // so folder outlives both log and db.
  TempProgramFolder folder;
  TestLog log{folder};
  std::unique_ptr<TDBStandard> db;
  // True when the full catalogue could be built. False means the tables hold just the version row,
  // the category trees and the textbooks, which is enough for the tests that read those.
  bool complete = false;
  int savedSubject = 0;
};

// SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so this compares spelling
// and spacing as well as meaning. A harmless-looking reformatting of the schema makes it fail.
TEST_F(StandardDatabaseTest, SchemaIsStoredAsWritten)
{
  const QString category = "([CategoryID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,[ParentID] INTEGER NOT NULL,"
                           "[NO] NVARCHAR(20) NOT NULL,[Name] NVARCHAR(50) NOT NULL)";
  const QString instrumentHead =
      "([InstrumentID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,[KeyWord] VARCHAR(20) NULL,[GradeID] INTEGER NOT "
      "NULL,[NO] NVARCHAR(20) NOT NULL,[Name] NVARCHAR(50) NOT NULL,[CategoryID] INTEGER NOT NULL,[Spec] TEXT NULL,"
      "[Unit] NVARCHAR(50) NULL,";
  const QString instrumentTail =
      "[ExecutionStandardCode] NVARCHAR(50) NULL,[Remark] TEXT NULL,[ClassificationCode] NVARCHAR(50) NULL)";
  const QString counted = "[QuantityMin] INTEGER NOT NULL DEFAULT 0,[QuantityMax] INTEGER NOT NULL DEFAULT 0,"
                          "[Required] INTEGER NOT NULL DEFAULT 0,[Elective1] INTEGER NOT NULL DEFAULT 0,"
                          "[Elective2] INTEGER NOT NULL DEFAULT 0,[Elective3] INTEGER NOT NULL DEFAULT 0,";
  // Chemistry has six elective columns where the other subjects have three, and its type is
  // spelled "Integer". SQLite treats both spellings alike, but the text comparison does not, so
  // the two fragments can't be merged.
  const QString chemistryCounted = "[QuantityMin] Integer NOT NULL DEFAULT 0,[QuantityMax] Integer NOT NULL DEFAULT 0,"
                                   "[Required] Integer NOT NULL DEFAULT 0,[Elective1] Integer NOT NULL DEFAULT 0,"
                                   "[Elective2] Integer NOT NULL DEFAULT 0,[Elective3] Integer NOT NULL DEFAULT 0,"
                                   "[Elective4] Integer NOT NULL DEFAULT 0,[Elective5] Integer NOT NULL DEFAULT 0,"
                                   "[Elective6] Integer NOT NULL DEFAULT 0,";
  // Only the TopicID definition varies between subjects. Physics passes one with a second NULL at
  // its end, which the stored text must repeat.
  auto experiment = [](const QString& topic) {
    return "([ExperimentID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[KeyWord] VARCHAR(50) NULL,[ExperimentIndex] "
           "INTEGER NOT NULL DEFAULT 0,[TypeID] INTEGER NOT NULL DEFAULT 0,[TermID] INTEGER NOT NULL DEFAULT 0,"
           "[BookID] INTEGER NOT NULL DEFAULT 0,[TopicID] " +
           topic +
           ",[Title] VARCHAR(200) NOT NULL,[Content] TEXT NULL,[Instrument] TEXT NULL,[Chemical] TEXT NULL,"
           "[Abandon] INTEGER NOT NULL DEFAULT 0)";
  };
  // Listed in order of creation. Entry i is matched with both the i-th table by rowid and schema
  // entry 2 * i, so a new table has to be inserted at the same place here.
  const std::vector<std::pair<QString, QString>> expected = {
      {"DBVersion", "([DBVersionID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[Name] VARCHAR(20) NOT NULL,"
                    "[MainVersion] INTEGER NOT NULL,[SubVersion] INTEGER NOT NULL,[UpdateDate] REAL NOT NULL)"},
      {"Instrument_Category_Chemistry", category},
      {"Instrument_Chemistry", instrumentHead + chemistryCounted + instrumentTail},
      {"Experiment_Chemistry", experiment("INTEGER NULL DEFAULT 0")},
      {"Instrument_Category_Biology", category},
      {"Instrument_Biology", instrumentHead + counted + instrumentTail},
      {"Experiment_Biology", experiment("INTEGER NULL DEFAULT 0")},
      {"Instrument_Category_Physics", category},
      {"Instrument_Physics", instrumentHead + counted + instrumentTail},
      {"Experiment_Physics", experiment("INTEGER NULL DEFAULT 0 NULL")},
      {"Book", "([BookID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[GradeID] INTEGER NOT NULL DEFAULT 0,"
               "[SubjectID] INTEGER NOT NULL DEFAULT 0,[Name] VARCHAR(100) NOT NULL,[Publisher] VARCHAR(40) NOT "
               "NULL,[PublishNo] VARCHAR(30) NULL,[ISBN] VARCHAR(30) NULL,[Abandon] INTEGER NOT NULL DEFAULT 0)"},
      {"Topic", "([TopicID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,[BookID] INTEGER NOT NULL DEFAULT 0,[Name] "
                "VARCHAR(100) NOT NULL,[KeyWord] VARCHAR(50) NULL,[Abandon] INTEGER NOT NULL DEFAULT 0)"},
  };
  const QStringList schema = TDBStandard::SchemaList();
  // Twelve tables with two statements each, the drop at the even index. For i = 3 the loop reads
  // schema[6], the drop of Experiment_Chemistry.
  ASSERT_EQ(schema.size(), 24);
  // SQLite creates sqlite_sequence itself for AUTOINCREMENT keys. Left in, it would be a
  // thirteenth row and shift the pairing.
  auto t = db->GetTable("select name, sql from sqlite_master where type='table' and name<>'sqlite_sequence' "
                        "order by rowid");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 12);
  for (size_t i = 0; i < expected.size(); ++i, t->Next()) {
    SCOPED_TRACE(expected[i].first.toStdString());
    EXPECT_EQ(schema[2 * i], "drop table if exists " + expected[i].first + ";");
    EXPECT_EQ(t->FieldAsString(0), expected[i].first);
    EXPECT_EQ(t->FieldAsString(1), "CREATE TABLE [" + expected[i].first + "] " + expected[i].second);
  }
}

TEST_F(StandardDatabaseTest, OneVersionRowStampedWithTheProgramClock)
{
  auto t = db->GetTable("select DBVersionID,Name,MainVersion,SubVersion,UpdateDate from DBVersion");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->FieldAsInteger(0), 1);
  EXPECT_EQ(t->FieldAsString(1), "Standard");
  EXPECT_EQ(t->FieldAsInteger(2), 1);
  EXPECT_EQ(t->FieldAsInteger(3), 0);
  // The date is stored as a Julian day, which begins at noon, so midnight ends in .5. Midnight of
  // that day is 2461163.5, and nine hours add 9/24 = 0.375, giving 2461163.875. The tolerance of
  // 1e-6 day is just under 0.09 seconds.
  EXPECT_NEAR(t->FieldAsDouble(4), 2461163.5 + 9.0 / 24, 1e-6); // 2026-05-03 09:00 local time
}

struct TreeCase {
  const char* Table;
  const std::vector<CategoryRow>* Rows;
};

// Googletest finds this overload by the argument's type and prints the table name in failure
// messages. Without it the struct would appear as raw bytes.
inline void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.Table; }

// The database fixture already derives from ::testing::Test, so only the parameter interface is
// added. SetUp thus builds a whole database for each subject.
class CategoryTreeTest : public StandardDatabaseTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(CategoryTreeTest, HoldsTheTreeRowForRow)
{
  const TreeCase& c = GetParam();
  auto t = db->GetTable(QString("select CategoryID,ParentID,NO,Name from %1 order by CategoryID").arg(c.Table));
  ASSERT_TRUE(t);
  // A fatal check, because the loop below walks the vector and the result set in step and needs
  // both to have the same length.
  ASSERT_EQ(t->RowCount(), int(c.Rows->size()));
  for (const CategoryRow& row : *c.Rows) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(t->FieldAsInteger(0), row.Key);
    EXPECT_EQ(t->FieldAsInteger(1), row.ParentID);
    EXPECT_EQ(t->FieldAsString(2), QString::fromUtf8(row.NO));
    EXPECT_EQ(t->FieldAsString(3), QString::fromUtf8(row.Name));
    t->Next();
  }
  // Every parent exists and lies before its child, so the tree has no cycle.
  EXPECT_EQ(db->GetInt64(QString("select count(*) from %1 c where ParentID<>0 and not exists (select 1 from %1 p "
                                 "where p.CategoryID=c.ParentID and p.CategoryID<c.CategoryID)")
                             .arg(c.Table)),
            0);
}

// The name generator cuts off "Instrument_Category_", which is 20 characters long, leaving
// "Chemistry", "Biology" or "Physics". A table with a different prefix would need another cut.
INSTANTIATE_TEST_SUITE_P(Subjects, CategoryTreeTest,
                         ::testing::Values(TreeCase{"Instrument_Category_Chemistry", &ChemistryCategories},
                                           TreeCase{"Instrument_Category_Biology", &BiologyCategories},
                                           TreeCase{"Instrument_Category_Physics", &PhysicsCategories}),
                         [](const auto& info) { return std::string(info.param.Table).substr(20); });

TEST_F(StandardDatabaseTest, HoldsTheTextbooksRowForRow)
{
  auto t = db->GetTable("select BookID,GradeID,SubjectID,Name,Publisher,PublishNo,ISBN,Abandon from Book "
                        "order by BookID");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 35);
  for (const BookRow& row : Books) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(t->FieldAsInteger(0), row.Key);
    EXPECT_EQ(t->FieldAsInteger(1), row.GradeID);
    EXPECT_EQ(t->FieldAsInteger(2), row.SubjectID);
    EXPECT_EQ(t->FieldAsString(3), QString::fromUtf8(row.Name));
    EXPECT_EQ(t->FieldAsString(4), "人教版");
    EXPECT_EQ(t->FieldAsString(5), QString::fromUtf8(row.PublishNo));
    EXPECT_EQ(t->FieldAsString(6), QString::fromUtf8(row.ISBN));
    EXPECT_EQ(t->FieldAsInteger(7), 0);
    t->Next();
  }
}

// Path is the expected result, names joined by "┄". An empty string stands for a category or
// subject that yields no path.
struct PathCase {
  const char* Name;
  int SubjectID;
  int CategoryID;
  const char* Path;
};

inline void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

class CategoryPathTest : public StandardDatabaseTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CategoryPathTest, JoinsTheAncestorsRootFirst)
{
  const PathCase& c = GetParam();
  // GetCategoryPath takes only a category key, so the subject must be set first to select the
  // tree. With subject 2, key 21 leads to 20, then 19, then parent 0, and the names are joined in
  // reverse of that walk.
  DataModule::SubjectID = c.SubjectID;
  EXPECT_EQ(db->GetCategoryPath(c.CategoryID), QString::fromUtf8(c.Path));
  // Holds for the empty results too: key 0, an unknown key and a missing subject are ordinary
  // answers and leave no log line.
  EXPECT_TRUE(folder.LogLines().isEmpty());
}

// The unknown key 99 lies beyond chemistry's last key, 45. The case without a subject asks for key
// 1, which exists in all three trees, so its empty path can only come from the subject.
INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryPathTest,
    ::testing::Values(PathCase{"ChemistryThirdLevel", 2, 21, "挂图、软件及资料┄化学┄教学挂图(图片)"},
                      PathCase{"ChemistryTop", 2, 1, "通用"}, PathCase{"ChemistryNone", 2, 0, ""},
                      PathCase{"ChemistryUnknown", 2, 99, ""},
                      PathCase{"ChemistryLastRow", 2, 45, "挂图、软件及资料┄化学┄图书、手册"},
                      PathCase{"PhysicsLastRow", 1, 38, "挂图、软件及资料┄物理┄图书、手册"},
                      PathCase{"PhysicsSecondLevel", 1, 20, "专用仪器┄光学﹑原子物理"},
                      PathCase{"BiologyLateChild", 3, 48, "标本┄生物┄生物浸制标本"}, PathCase{"NoSubject", 0, 1, ""}),
    CaseName());

TEST_F(StandardDatabaseTest, CategoryPathStopsAtAMissingAncestor)
{
  DataModule::SubjectID = 2;
  // No row has key 500, so the walk from 21 reaches 20 and ends there. The names found so far are
  // still returned, without the former root 19.
  ASSERT_TRUE(db->ExecSQL("update Instrument_Category_Chemistry set ParentID=500 where CategoryID=20"));
  EXPECT_EQ(db->GetCategoryPath(21), "化学┄教学挂图(图片)");
  // A loop in a damaged tree ends instead of hanging the caller.
  ASSERT_TRUE(db->ExecSQL("update Instrument_Category_Chemistry set ParentID=21 where CategoryID=20"));
  // Rows 20 and 21 are now each other's parent. The test asks only that the call returns with
  // something, and leaves open how often the names appear.
  EXPECT_FALSE(db->GetCategoryPath(21).isEmpty());
}

TEST_F(StandardDatabaseTest, AFailingDataListLeavesNoRowAtAll)
{
  // SetUp has already filled this database, so CreateTables runs on it a second time and its
  // schema list drops and recreates the tables. The zero counts below show that the old rows are
  // gone and that none of the new ones stayed.
  QStringList list = DataList(complete);
  // Placed last on purpose: the valid inserts before it have already run when it fails, so empty
  // tables prove they were rolled back.
  list << "Insert Into [Book]([NoSuchColumn]) values(1);";
  EXPECT_FALSE(db->CreateTables(list));
  for (const char* table : {"DBVersion", "Instrument_Category_Chemistry", "Instrument_Category_Physics", "Book",
                            "Topic", "Instrument_Chemistry"})
    EXPECT_EQ(db->GetInt64(QString("select count(*) from ") + table), 0) << table;
  EXPECT_FALSE(folder.LogLines().isEmpty());
}

// The builders read a copy of the data files in which one file is missing:
// without it the keys that later blocks refer to would be wrong, so nothing at
// all is written and the log names the file.
TEST_F(StandardDatabaseTest, MissingCatalogueDataFailsTheCreation)
{
  for (const QString& missing : {QStringLiteral("books.tsv"), QStringLiteral("experiments_physics.tsv")}) {
    SCOPED_TRACE(missing.toStdString());
    // Made anew in each pass, so a file left out in one pass is present in the other and exactly
    // one is missing each time.
    QTemporaryDir copies;
    ASSERT_TRUE(copies.isValid());
    for (const DBData::TDataFile& file : DBData::DataFiles())
      if (file.Name != missing) {
        // Copying comes before the switch of the data folder, since DataFilePath must still point
        // to the real files here.
        ASSERT_TRUE(QFile::copy(DBData::DataFilePath(file.Name), copies.filePath(file.Name)))
            << file.Name.toStdString();
      }
    // The destructor resets the folder even when an ASSERT returns early, so later tests don't
    // read from the copies. Declared after copies, this object is destroyed first, before the
    // temporary directory is removed.
    struct TCopiedData {
      explicit TCopiedData(const QString& folder) { DBData::SetDataFolder(folder); }
      ~TCopiedData() { DBData::SetDataFolder(QString()); }
    } copied(copies.path());
    // Confirms that the switch took effect. Otherwise the real files would be read and the failure
    // expected below would not be tested.
    ASSERT_FALSE(DBData::DataFileExists(missing));

    // The missing file's name is part of the database name, so the second pass starts with a new
    // file.
    const QString name = folder.File("Database/Missing_" + missing + ".db");
    auto other = std::make_unique<TDBStandard>(name, folder.Key(), "MutexOther", 1000);
    // Called without a list, so CreateTables has to build the catalogue from the data folder
    // itself.
    EXPECT_FALSE(other->CreateTables());
    // Not even empty tables may exist, which is stricter than the failing data list above, where
    // the tables remain without rows.
    EXPECT_EQ(other->GetInt64("select count(*) from sqlite_master where type='table'"), 0);
    EXPECT_TRUE(folder.LogLines().join("\n").contains(missing));
  }
}

TEST_F(StandardDatabaseTest, AFailingSchemaListFailsTheCreation)
{
  auto other = std::make_unique<TDBStandard>(folder.File("Database/Other.db"), folder.Key(), "MutexOther", 1000);
  // "drop table" refuses a view of the same name, so the schema list breaks off
  // and the data list then finds no tables.
  ASSERT_TRUE(other->ExecSQL("create view Topic as select 1 as TopicID;"));
  EXPECT_FALSE(other->CreateTables(DataList(complete)));
  // Topic is the last table of the schema, so the statements for the other eleven come before the
  // one that fails. A count of zero means those were undone as well. The view is not counted, as
  // its type is 'view'.
  EXPECT_EQ(other->GetInt64("select count(*) from sqlite_master where type='table'"), 0);
  EXPECT_FALSE(folder.LogLines().isEmpty());
}

// The whole catalogue goes in as one list, the version row first: a single
// transaction, so a single commit.
TEST_F(StandardDatabaseTest, TheWholeCatalogueIsOneDataList)
{
  // Other tests accept the reduced list, but this one fails without the full set of data files and
  // names those that are absent.
  ASSERT_TRUE(complete) << "catalogue data files missing: " << MissingDataFiles().join(", ").toStdString();
  QStringList list, problems;
  ASSERT_TRUE(TDBStandard::BuildDataList(list, problems)) << problems.join("; ").toStdString();
  // One version row and 3329 catalogue rows, one statement for each. The trees and textbooks
  // account for 45 + 49 + 38 + 35 = 167 of them, and the instrument, experiment and topic tables
  // share the other 3162.
  ASSERT_EQ(list.size(), 3330);
  EXPECT_TRUE(list.first().startsWith("Insert Into [DBVersion]"));
  EXPECT_EQ(db->GetInt64("select count(*) from DBVersion"), 1);
  qint64 rows = 0;
  for (const char* table : {"Instrument_Category_Chemistry", "Instrument_Chemistry", "Experiment_Chemistry",
                            "Instrument_Category_Biology", "Instrument_Biology", "Experiment_Biology",
                            "Instrument_Category_Physics", "Instrument_Physics", "Experiment_Physics", "Book", "Topic"})
    rows += db->GetInt64(QString("select count(*) from ") + table);
  // One less than the list's size, because DBVersion is counted separately above. A statement that
  // inserted no row, or more than one, would break this match.
  EXPECT_EQ(rows, 3329);
}
