// The record picker: the nine kinds' captions, rows and filters, the current
// key found or not, and what a double-click answers (FID, FText, FValues).
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "KeyCases.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "TfrmSelect.h"
#include "VeltranoClass.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// Runs the record picker against one small seeded school and checks what it lists and what it
// answers. A test sets FValues where the kind needs it, calls Setup with a kind and a current key,
// may narrow the rows through the filters or the search box, then chooses by double-click or key.
// The rows are read back through the picker's data set, the answer through FID, FText and FValues.
// The expected keys depend on the rows inserted in SetUp and on static DataModule settings, which
// must be assigned before Setup is called.
class SelectTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    // The search tests press no button: they rely on setText alone to narrow the rows.
    DataModule::SearchOnType = true;
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 3;
    const char* staff[][3] = {
        {"1", "实验员甲", "1"}, {"2", "老师乙", "2"}, {"3", "兼任丙", "3"}, {"4", "班主任丁", "4"}};
    // StaffType equals StaffID here, so a staff key in an expected list is also the role that let
    // it in.
    for (const auto& s : staff)
      Exec("insert into Staff(StaffID,Name,StaffType,Username,Password,Unit) values(?,?,?,?,'x','化学组')",
           {s[0], s[1], s[2], QString("u") + s[0]});
    Exec("insert into Classes(ClassID,NO,Name,Alias,ClassTeacherID,SubjectTeacherID,Seat) values(12,'701','初一(1)班',"
         "'一班',4,2,'12.xls')");
    Exec("insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID) values(13,'702','初一(2)班','二班',3)");
    Exec("insert into Labs(LabID,LabType,Name,Address) values(5,1,'化学实验室','三楼')");
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher) values(1,10,2,'化学必修一','人教')");
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher) values(2,11,2,'化学必修二','人教')");
    Exec("insert into Topic(TopicID,BookID,Name) values(7,1,'氧化还原')");
    Exec("insert into Topic(TopicID,BookID,Name) values(8,2,'有机物')");
    Exec("insert into Topic(TopicID,BookID,Name,Abandon) values(9,1,'废弃课题',1)");
    Exec("insert into Experiment(ExperimentID,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,"
         "Chemical) values(21,3,1,7,1,7,'铁与硫酸铜','观察置换','5 1 个','9 10 mL')");
    Exec("insert into Experiment(ExperimentID,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title) "
         "values(22,12,2,8,2,8,'乙醇氧化')");
    Exec("insert into Experiment(ExperimentID,ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Abandon) "
         "values(23,1,1,7,1,7,'废弃实验',1)");
  }
  void TearDown() override
  {
    // The setting is static and outlives the test, so it is put back for the fixtures that run
    // later.
    DataModule::SearchOnType = false;
    PagesTest::TearDown();
  }
  // Reads column 0, the key, of each row left after filtering, in row order, so comparing the list
  // checks the order as well.
  static QStringList Keys(TfrmSelect& s)
  {
    QStringList keys;
    TCachedDataSet& data = s.DataSet();
    for (int r = 0; r < data.RecordCount(); ++r)
      keys << data.RowValue(r, 0).toString();
    return keys;
  }
};

struct KindCase {
  std::string name;
  QString kind;
  QString caption;
  QStringList keys;
  int current;  // a key among the rows
  QString text; // its text
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class SelectKindTest : public SelectTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SelectKindTest, CaptionRowsAndTheChosenRow)
{
  const KindCase& c = GetParam();
  TfrmSelect s;
  // Set before Setup because Topic takes its textbook from here: with 1 it lists topic 7 but not
  // topic 8, which belongs to textbook 2.
  s.FValues = {"1"};
  s.Setup(c.kind, c.current, QString());
  EXPECT_EQ(s.windowTitle(), c.caption);
  EXPECT_EQ(Keys(s), c.keys);
  EXPECT_LE(s.FID, 0);
  EXPECT_TRUE(s.FText.isEmpty());
  // The current key is the current row; a double-click chooses it.
  EXPECT_EQ(s.DataSet().RowValue(s.DataSet().RecNo(), 0).toInt(), c.current);
  // isVisibleTo asks whether the button would show along with its dialog; isVisible would be false
  // for any button of a dialog not yet shown.
  EXPECT_FALSE(s.NavButton(TfrmDBAdmin::nbInsert)->isVisibleTo(&s));
  s.DBGridDblClick();
  EXPECT_EQ(s.FID, c.current);
  EXPECT_EQ(s.FText, c.text);
}

// Role 3 counts as class teacher, subject teacher and proposer, but not as assistant; role 4 is
// class teacher only. Experiments lists topics, hence its keys 7 and 8. In five of the nine cases
// the current key is not in the first row, so a picker that stayed at row 0 would fail them.
INSTANTIATE_TEST_SUITE_P(Kinds, SelectKindTest,
                         ::testing::ValuesIn(std::vector<KindCase>{
                             {"Experiment", "Experiment", "选择实验", {"21", "22"}, 22, "乙醇氧化"},
                             {"Experiments", "Experiments", "选择课题", {"7", "8"}, 8, "有机物"},
                             {"Class", "Class", "选择班级", {"13", "12"}, 12, "初一(1)班"},
                             {"Lab", "Lab", "选择实验地点", {"5"}, 5, "化学实验室"},
                             {"ClassTeacher", "ClassTeacher", "选择班主任", {"4", "3"}, 4, "班主任丁"},
                             {"SubjectTeacher", "SubjectTeacher", "选择科任教师", {"3", "2"}, 2, "老师乙"},
                             {"Assistant", "Assistant", "选择实验员", {"1"}, 1, "实验员甲"},
                             {"Proposer", "Proposer", "选择申请人", {"3", "2", "1"}, 2, "老师乙"},
                             {"Topic", "Topic", "选择课题", {"7"}, 7, "氧化还原"},
                         }),
                         CaseName());

TEST_F(SelectTest, AnAbsentKeyOpensAtTheFirstRowAndCloseChoosesNothing)
{
  TfrmSelect s;
  s.Setup("Lab", 99, QString());
  EXPECT_EQ(s.DataSet().RecNo(), 0);
  EXPECT_LE(s.FID, 0);
  s.reject();
  EXPECT_LE(s.FID, 0);
}

TEST_F(SelectTest, ChoosingAnExperimentGivesEightValues)
{
  TfrmSelect s;
  s.Setup("Experiment", 21, QString());
  s.DBGridDblClick();
  EXPECT_EQ(s.FID, 21);
  // The answer is read by position: third to fifth come textbook name, topic name and content, and
  // the last two are instruments and chemicals.
  EXPECT_EQ(s.FValues, QStringList({"7", "1", "化学必修一", "氧化还原", "观察置换", "1", "5 1 个", "9 10 mL"}));
}

TEST_F(SelectTest, ChoosingAClassGivesItsSubjectTeacher)
{
  TfrmSelect s;
  s.Setup("Class", 12, QString());
  s.DBGridDblClick();
  EXPECT_EQ(s.FValues, QStringList({"老师乙"}));
}

TEST_F(SelectTest, ExperimentFiltersAndSearch)
{
  TfrmSelect s;
  s.Setup("Experiment", 0, QString());
  EXPECT_EQ(s.lblParam1->text(), "学期");
  EXPECT_EQ(s.lblParam2->text(), "类型");
  // 不限 plus the six terms of school type 3. Item data starts at term 7, so index 2 below is term
  // 8.
  ASSERT_EQ(s.selParam1->count(), 7);
  EXPECT_EQ(s.selParam1->itemText(0), "不限");
  EXPECT_EQ(s.selParam1->itemText(1), "高一第一学期");
  EXPECT_EQ(s.selParam1->itemData(1).toInt(), 7);
  EXPECT_EQ(s.selParam1->itemText(6), "高三第二学期");
  EXPECT_EQ(s.selParam2->count(), 3);
  EXPECT_EQ(s.MapList("selTerm")->TextOf(8), "高一第二学期");
  s.selParam1->setCurrentIndex(2); // term 8
  EXPECT_EQ(Keys(s), QStringList({"22"}));
  s.selParam1->setCurrentIndex(0);
  s.selParam2->setCurrentIndex(1); // demonstrations
  EXPECT_EQ(Keys(s), QStringList({"21"}));
  s.selParam2->setCurrentIndex(0);
  s.txtSearch->setText("12"); // the index, as a whole number
  EXPECT_EQ(Keys(s), QStringList({"22"}));
  s.txtSearch->setText("置换");
  EXPECT_EQ(Keys(s), QStringList({"21"}));
  s.txtSearch->setText("3x"); // no whole number: only the text columns
  // A lenient parse would read 3 here and find experiment 21, whose index is 3.
  EXPECT_TRUE(Keys(s).isEmpty());
}

TEST_F(SelectTest, TermFilterFollowsTheSchoolType)
{
  DataModule::SchoolTypeID = CombinedSchoolTypeID;
  {
    TfrmSelect s;
    s.Setup("Experiment", 0, QString());
    // One leading entry and twelve terms, against six for type 3. The block destroys this picker
    // before the school type changes.
    EXPECT_EQ(s.selParam1->count(), 13);
  }
  DataModule::SchoolTypeID = 1;
  TfrmSelect s;
  s.Setup("Experiment", 0, QString());
  // School type 1 offers no terms: its own name stands alone in place of 不限 and is also the text
  // for term 0.
  ASSERT_EQ(s.selParam1->count(), 1);
  EXPECT_EQ(s.selParam1->itemText(0), SchoolTypeName(1));
  EXPECT_EQ(s.MapList("selTerm")->TextOf(0), SchoolTypeName(1));
}

TEST_F(SelectTest, TopicsWithExperimentsFilterByTextbook)
{
  TfrmSelect s;
  s.Setup("Experiments", 0, QString());
  EXPECT_EQ(s.lblParam1->text(), "教材");
  ASSERT_EQ(s.selParam1->count(), 3);
  EXPECT_EQ(s.selParam1->itemText(1), "化学必修一");
  s.selParam1->setCurrentIndex(2);
  EXPECT_EQ(Keys(s), QStringList({"8"}));
}

TEST_F(SelectTest, TopicSearchKeepsItsColumnsAndText)
{
  TfrmSelect s;
  s.FValues = {"1"};
  s.Setup("Topic", 0, QString());
  s.txtSearch->setText("氧化");
  EXPECT_EQ(Keys(s), QStringList({"7"}));
  EXPECT_EQ(s.Model()->columnCount(), 3);
  EXPECT_EQ(s.Model()->index(0, 1).data().toString(), "化学必修一");
  s.DBGridDblClick();
  EXPECT_EQ(s.FText, "氧化还原");
  EXPECT_EQ(s.FValues, QStringList({"1"}));
}

TEST_F(SelectTest, ProposersAreRolesOneToThreeWhenSearchingToo)
{
  TfrmSelect s;
  s.Setup("Proposer", 0, QString());
  // All four staff have this Unit, so the text matches role 4 as well. The role condition must
  // hold together with the search, or key 4 would appear.
  s.txtSearch->setText("化学组");
  QStringList keys = Keys(s);
  keys.sort();
  EXPECT_EQ(keys, QStringList({"1", "2", "3"}));
}

TEST_F(SelectTest, APressOnASeatCellOpensThePlan)
{
  QDir().mkpath(SeatFolder());
  QFile plan(SeatFolder() + "12.xls");
  plan.open(QIODevice::WriteOnly);
  plan.write("plan");
  plan.close();
  TfrmSelect s;
  s.Setup("Class", 0, QString());
  const int seat = s.Model()->ColumnOf("Seat");
  const int teacher = s.Model()->ColumnOf("SubjectTeacher");
  // Rows run 13, 12, so row 1 is the class with a plan: this press differs from the last one only
  // in its column.
  s.DBGridMouseDown(s.Model()->index(1, teacher));
  EXPECT_TRUE(opened.isEmpty());
  s.DBGridMouseDown(s.Model()->index(0, seat)); // class 13: no plan
  EXPECT_TRUE(opened.isEmpty());
  s.DBGridMouseDown(s.Model()->index(1, seat));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("Seat/12.xls"));
}

TEST_F(SelectTest, TheFactoryRunsThePickerModally)
{
  // The hook acts as the user while the dialog is run modally. It uses EXPECT_NE with an if
  // because the ASSERT macros need a function that returns void.
  Modal::SetHook([](QDialog& d) {
    auto* s = qobject_cast<TfrmSelect*>(&d);
    EXPECT_NE(s, nullptr);
    if (s)
      s->DBGridDblClick();
    return 1;
  });
  const TSelectResult result = DialogFactory().Select({"SubjectTeacher", 3, {}});
  EXPECT_EQ(result.ID, 3);
  EXPECT_EQ(result.Text, "兼任丙");
}

class SelectKeyTest : public SelectTest, public ::testing::WithParamInterface<ChooseKeyCase> {};

TEST_P(SelectKeyTest, TheKeyOnARowChoosesItAsADoubleClickDoes)
{
  TfrmSelect s;
  s.Setup("Class", 0, QString());
  // Class 12 is in the second row, so the key has to act on the selected row, not on the first, to
  // answer 12.
  const int row = RowOf(s, 12);
  ASSERT_GE(row, 0);
  Select(s, row, 1);
  QTest::keyClick(s.DBGrid, GetParam().Key, GetParam().Modifiers);
  EXPECT_EQ(s.FID, 12);
  EXPECT_EQ(s.FText, "初一(1)班");
  EXPECT_EQ(s.FValues, QStringList({"老师乙"}));
  EXPECT_EQ(s.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Keys, SelectKeyTest, ::testing::ValuesIn(ChooseKeys), CaseName());
