// The class page: it opens its rows as it is made, checks the alias and the
// subject teacher, picks teachers through the record picker (a cancelled pick
// leaves the cell), shows a teacher's name as the hint of a teacher cell, opens
// the seat plan only for a stored class, shows the class in the detail box and
// removes seat-plan files once the deletion is stored.
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "RecordTableModel.h"
#include "TfrmAdminClass.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

// Tests the class page on two seeded classes, with the record picker and the file dialog replaced
// by recorders. A test sets the answer first (picked or fileAnswer), acts on a cell, and then
// reads what the page asked for in requests or fileRequests. The page reads its rows while it is
// constructed, so the fixture keeps its own pointer and each test calls Make once the seeds are
// stored. Values are checked both in the page's data set and in the database, because a choice in
// a teacher cell waits for the post while a seat plan is stored at once.
class AdminClassTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    Exec("insert into Staff(StaffID,StaffType,Username,Password,Name,Phone) values(2,2,'li','h','李老师','123')");
    Exec("insert into Staff(StaffID,StaffType,Username,Password,Name) values(4,4,'wang','h','王班主任')");
    // Class 12 has both teachers and a seat plan. Class 13 has teacher 0 and no plan, which gives
    // the empty cases, and its higher number puts it first in the list.
    Exec("insert into Classes(ClassID,NO,Name,Alias,StudentNumber,ClassTeacherID,SubjectTeacherID,Seat,KeyWord) "
         "values(12,'701','初一(1)班','甲',40,4,2,'12.xls','cy')");
    Exec("insert into Classes(ClassID,NO,Name,Alias,ClassTeacherID,SubjectTeacherID) "
         "values(13,'702','初一(2)班','乙',0,2)");
    RecordDialogs();
  }
  void TearDown() override
  {
    // The page goes before the base fixture is torn down; as a member it would otherwise outlive
    // that step.
    page.reset();
    PagesTest::TearDown();
  }
  TfrmAdminClass& Make()
  {
    page = std::make_unique<TfrmAdminClass>();
    return *page;
  }
  // Calls the grid's handler directly after selecting the cell, so no mouse event or visible
  // window is needed.
  void DoubleClick(int row, int column)
  {
    Select(*page, row, column);
    page->DBGridDblClick();
  }
  // Returns the grid's tool tip after the press. The tip belongs to the whole grid and outlasts a
  // press, so a cell without a hint has to clear the one before it.
  QString Press(int row, int column)
  {
    const QModelIndex index = page->Model()->index(row, column);
    page->DBGrid->setCurrentIndex(index);
    page->DBGridMouseDown(index);
    return page->DBGrid->toolTip();
  }
  // Leaves the new row unposted. A subjectTeacher of 0 means the field is not touched at all, and
  // the class teacher is left unset in each case.
  void NewClass(const QString& alias, int subjectTeacher)
  {
    page->acDBadminInsert->trigger();
    page->DataSet().SetValue("Name", "初二(1)班");
    page->DataSet().SetValue("Alias", alias);
    if (subjectTeacher)
      page->DataSet().SetValue("SubjectTeacherID", subjectTeacher);
  }

  std::unique_ptr<TfrmAdminClass> page;
};

TEST_F(AdminClassTest, OpensAsItIsMadeWithItsColumnsAndOrder)
{
  Make();
  EXPECT_EQ(page->objectName(), "frmAdminClass");
  EXPECT_TRUE(page->DataSet().Active());
  RecordTableModel* model = page->Model();
  QStringList titles;
  for (int c = 0; c < model->columnCount(); ++c)
    titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles,
            QStringList({"ID", "编号", "名称", "别名", "人数", "班主任", "科任教师", "座位表", "备注", "关键词"}));
  // The teacher and seat plan cells refuse typing; their values come through a double click.
  for (int c : {0, 5, 6, 7})
    EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable) << c;
  for (int c : {1, 2, 3, 4, 8, 9})
    EXPECT_TRUE(model->flags(model->index(0, c)) & Qt::ItemIsEditable) << c;
  EXPECT_EQ(page->DataSet().Fields()[size_t(page->DataSet().FieldNo("ClassTeacherID"))].DataType, ftInteger);
  EXPECT_EQ(page->DataSet().Fields()[size_t(page->DataSet().FieldNo("Seat"))].Size, 255);
  EXPECT_EQ(ColumnValues(*page, "Name"), QStringList({"初一(2)班", "初一(1)班"})); // by number, latest first
  // The page is not shown here, so isVisible would be false; isVisibleTo tells whether the box
  // would appear along with the page.
  EXPECT_TRUE(page->gbBottom->isVisibleTo(page.get()));
  EXPECT_EQ(page->gbBottom->height(), 100);
}

TEST_F(AdminClassTest, SearchesNumberKeywordAndName)
{
  Make();
  // Each text hits a different field: 702 the number, cy the keyword, (1) the name. The percent
  // sign must count as a plain character, since as a wildcard it would return both classes.
  const std::vector<std::pair<QString, QStringList>> cases = {
      {"702", {"初一(2)班"}},
      {"cy", {"初一(1)班"}},
      {"(1)", {"初一(1)班"}},
      {"甲", {}}, // the alias is not searched
      {"初一", {"初一(2)班", "初一(1)班"}},
      {"%", {}},
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(text.toStdString());
    page->txtSearch->setText(text);
    page->btnSearchClick();
    EXPECT_EQ(ColumnValues(*page, "Name"), names);
  }
}

// One attempt to store a new class. A subjectTeacher of 0 leaves that field unset, and the message
// is compared as a whole.
struct ClassCheckCase {
  const char* name;
  const char* alias;
  int subjectTeacher;
  const char* message; // empty: stored
};
using CasePrinter::PrintTo;

class AdminClassChecks : public AdminClassTest, public ::testing::WithParamInterface<ClassCheckCase> {};

TEST_P(AdminClassChecks, AliasThenSubjectTeacher)
{
  Make();
  NewClass(GetParam().alias, GetParam().subjectTeacher);
  page->acDBadminPost->trigger();
  const QString message = QString::fromUtf8(GetParam().message);
  if (message.isEmpty()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    // A missing class teacher may be stored as null or as 0; ifnull accepts both.
    EXPECT_EQ(db->GetInt64("select count(*) from Classes where Name='初二(1)班' and ifnull(ClassTeacherID,0)=0"), 1);
    return;
  }
  // Exactly one message means the post stops at the first failed check, even when both fields are
  // missing.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, message);
  EXPECT_EQ(page->DataSet().State(), dsInsert);
  // The two seeded classes are still the only ones.
  EXPECT_EQ(db->GetInt64("select count(*) from Classes"), 2);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}

// The first case fails both checks and so fixes their order: alias first. The blank alias comes
// with a valid teacher, so two spaces alone must count as empty.
INSTANTIATE_TEST_SUITE_P(Cases, AdminClassChecks,
                         ::testing::ValuesIn(std::vector<ClassCheckCase>{
                             {"NoAliasNoTeacher", "", 0, "班级别名不能为空。"},
                             {"BlankAlias", "  ", 2, "班级别名不能为空。"},
                             {"NoSubjectTeacher", "丙", 0, "请选择科任教师。"},
                             {"WithoutAClassTeacher", "丙", 2, ""},
                         }),
                         CaseName());

TEST_F(AdminClassTest, TeacherPickersWriteAChoiceAndLeaveTheCellWhenCancelled)
{
  Make();
  const int row = RowOf(*page, 12);
  // An empty result, with no ID, stands for a cancelled pick.
  picked = {};
  DoubleClick(row, 5);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Kind, "ClassTeacher");
  // The picker is given the teacher now in the cell, here 4, as its starting point.
  EXPECT_EQ(requests[0].CurrentID, 4);
  // A cancelled pick must not put the row into edit either.
  EXPECT_EQ(page->DataSet().State(), dsBrowse);
  EXPECT_EQ(page->DataSet().AsInteger("ClassTeacherID"), 4);

  // Cancelled while the row is in edit: the edit and the cell stay as they were.
  page->acDBadminEdit->trigger();
  // An unsaved change in another field, so that an edit dropped by the cancelled pick would show.
  page->DataSet().SetValue("Misc", "改过");
  DoubleClick(row, 6);
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[1].Kind, "SubjectTeacher");
  EXPECT_EQ(requests[1].CurrentID, 2);
  EXPECT_EQ(page->DataSet().State(), dsEdit);
  EXPECT_EQ(page->DataSet().AsInteger("SubjectTeacherID"), 2);
  EXPECT_EQ(page->DataSet().AsString("Misc"), "改过");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  // A choice goes into the cell and waits for the submit.
  picked = {5, "赵老师", {}};
  DoubleClick(RowOf(*page, 13), 6);
  EXPECT_EQ(page->DataSet().State(), dsEdit);
  EXPECT_EQ(page->DataSet().AsInteger("SubjectTeacherID"), 5);
  // The cell already holds 5 while the table keeps 2 until the post.
  EXPECT_EQ(db->GetInt64("select SubjectTeacherID from Classes where ClassID=13"), 2);
  page->acDBadminPost->trigger();
  EXPECT_EQ(db->GetInt64("select SubjectTeacherID from Classes where ClassID=13"), 5);

  // No picker on the other columns.
  DoubleClick(RowOf(*page, 13), 2);
  // Column 2 opens no picker, so the count stays at the three requests made above.
  EXPECT_EQ(requests.size(), 3);
}

TEST_F(AdminClassTest, ATeacherCellShowsTheTeachersNameAsTheHint)
{
  Make();
  EXPECT_EQ(Press(RowOf(*page, 12), 5), "王班主任");
  EXPECT_EQ(Press(RowOf(*page, 12), 6), "李老师");
  // The name cell has no hint, so the teacher's name from the press before must be gone.
  EXPECT_EQ(Press(RowOf(*page, 12), 2), "");
  EXPECT_EQ(Press(RowOf(*page, 12), 6), "李老师");
  EXPECT_EQ(Press(RowOf(*page, 13), 5), ""); // no class teacher
  // Changed behind the page's back, hence the refresh before the next press. No seeded staff
  // member has the ID 99, so the lookup finds no name.
  Exec("update Classes set ClassTeacherID=99 where ClassID=13");
  page->acDBadminRefresh->trigger();
  EXPECT_EQ(Press(RowOf(*page, 13), 5), ""); // no such member
}

TEST_F(AdminClassTest, TheSeatPlanOpensOnlyForAStoredClassAndIsStoredAtOnce)
{
  Make();
  // The first value tells the page that the plan changed, the second is the file name to store.
  fileAnswer = {true, "12.doc"};
  NewClass("丙", 2);
  // The new row has no ClassID to search for, so its position comes from the data set's RecNo.
  DoubleClick(page->DataSet().RecNo(), 7);
  EXPECT_EQ(dialogs.LastText(), "请在班级创建完成后再更新座位表。");
  // The refusal comes before the file dialog is asked for.
  EXPECT_TRUE(fileRequests.isEmpty());
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  DoubleClick(RowOf(*page, 12), 7);
  ASSERT_EQ(fileRequests.size(), 1);
  EXPECT_EQ(fileRequests[0].ID, 12);
  EXPECT_EQ(fileRequests[0].Kind, "Seat");
  EXPECT_EQ(fileRequests[0].Folder, SeatFolder());
  EXPECT_EQ(fileRequests[0].FileName, "12.xls");
  // No post is triggered between the double click and this query.
  EXPECT_EQ(db->GetString("select Seat from Classes where ClassID=12"), "12.doc");
  EXPECT_EQ(page->DataSet().AsString("Seat"), "12.doc");

  // An unchanged seat plan writes nothing.
  fileAnswer = {false, "other.doc"};
  // The answer carries another name but says nothing changed, so 12.doc must stay.
  DoubleClick(RowOf(*page, 12), 7);
  EXPECT_EQ(db->GetString("select Seat from Classes where ClassID=12"), "12.doc");
}

TEST_F(AdminClassTest, TheDetailBoxShowsTheStoredClass)
{
  Make();
  Select(*page, RowOf(*page, 12), 1);
  EXPECT_EQ(page->gbBottom->title(), "初一(1)班");
  TClassData data;
  db->LoadClass(12, data);
  // The expected text comes from the same ClassInfoLines on a fresh load, so this line follows any
  // change of layout; the next one pins the teacher's name and phone in fixed words.
  EXPECT_EQ(page->memDetail->toPlainText(), TDBVeltrano::ClassInfoLines(data).join('\n'));
  EXPECT_TRUE(page->memDetail->toPlainText().contains("【科任教师】李老师  123"));
  // A new row leaves the box showing the class before it.
  NewClass("丙", 2);
  EXPECT_EQ(page->gbBottom->title(), "初一(1)班");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  Select(*page, RowOf(*page, 13), 1);
  EXPECT_EQ(page->gbBottom->title(), "初一(2)班");
}

TEST_F(AdminClassTest, DeletionRemovesTheSeatPlanOnceItIsStored)
{
  const QString seats = SeatFolder();
  // The files named 12, with and without an extension, belong to class 12. 120.xls merely starts
  // with the same digits and catches a match by prefix.
  MakeFiles(seats, {"12.xls", "12", "120.xls", "13.doc"});
  Make();
  // The trigger makes the database refuse to delete class 13, so the failing path can be checked
  // first.
  Exec("create trigger KeepClass before delete on Classes when old.ClassID=13 begin select raise(abort,'kept'); end");
  DeleteRow(*page, 13);
  EXPECT_EQ(db->GetInt64("select count(*) from Classes where ClassID=13"), 1);
  // The deletion was not stored, so 13.doc is still there.
  EXPECT_EQ(Files(seats), QStringList({"12", "12.xls", "120.xls", "13.doc"}));
  // The refused deletion is cancelled before the next row is deleted, so that it is not sent again
  // with it.
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  DeleteRow(*page, 12);
  EXPECT_EQ(db->GetInt64("select count(*) from Classes where ClassID=12"), 0);
  EXPECT_EQ(Files(seats), QStringList({"120.xls", "13.doc"}));
}
