// The arrangement page: new-row defaults, the checks in order with the
// conflict test, the pickers and the columns they fill, the filters and the
// search columns, the three tool-bar actions with group deletion, the detail
// box and the notice lines, and the reload of the other pages after changes.
#include "ArrangePageFixture.h"

#include "ElidedCaption.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "TfrmDBAdmin.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ArrangeFx;

namespace {

using TValues = std::vector<std::pair<const char*, const char*>>;

// A new arrangement that passes every check: Monday 2026-09-14, lesson 1.
const TValues ValidRow = {
    {"TypeID", "2"},      {"ExperimentID", "5"}, {"GradeID", "2"},
    {"TermID", "5"},      {"ClassID", "12"},     {"ExperimentDate", "2026-09-14"},
    {"Session", "1"},     {"LabID", "3"},        {"SubjectTeacherID", "3"},
    {"AssistantID", "1"},
};

// One posting check. When storedField is set, the value found in the database after the post is
// compared too, which covers the cases where an empty field is filled in during posting.
struct CheckCase {
  const char* name;
  int editKey; // 0: a new row from ValidRow; else that stored arrangement is edited
  TValues values;
  const char* message; // "" when stored
  // Empty means that no column is compared. The defaults let most cases end at the message.
  const char* storedField = "";
  double storedValue = 0;
};
using CasePrinter::PrintTo;

// The lesson limit follows the term of the date: lesson 6 passes on 2026-09-14, while lesson 3 is
// already too many on 2027-03-03. An empty place, proposer or status date is filled in, an empty
// status is refused. UnchangedEditPasses guards against a stored row conflicting with itself.
const std::vector<CheckCase> CheckCases = {
    {"Valid", 0, {}, ""},
    {"TypeFirst", 0, {{"TypeID", ""}, {"ExperimentID", ""}, {"ClassID", ""}}, "实验类型不能为空。"},
    {"ExperimentEmpty", 0, {{"ExperimentID", ""}, {"ClassID", ""}}, "实验不能为空。"},
    {"GradeEmpty", 0, {{"GradeID", ""}}, "实验不能为空。"},
    {"TermEmpty", 0, {{"TermID", ""}}, "实验不能为空。"},
    {"ClassEmpty", 0, {{"ClassID", ""}, {"ExperimentDate", ""}}, "班级不能为空。"},
    {"DateEmpty", 0, {{"ExperimentDate", ""}, {"Session", ""}}, "实验日期不能为空。"},
    {"SessionEmpty", 0, {{"Session", ""}, {"SubjectTeacherID", ""}}, "节次不能为空。"},
    {"SessionZero", 0, {{"Session", "0"}}, "节次不能为空。"},
    {"LastLessonOfTheDay", 0, {{"Session", "6"}}, ""},
    {"SessionBeyondTheDay", 0, {{"Session", "7"}, {"SubjectTeacherID", ""}}, "节次超出当天课时。"},
    {"Term2DayHasItsOwnLessons", 0, {{"ExperimentDate", "2027-03-03"}, {"Session", "3"}}, "节次超出当天课时。"},
    {"DayOutsideEveryTerm", 0, {{"ExperimentDate", "2026-08-20"}}, "实验日期不在任何学期内。"},
    {"DayBetweenTheTerms", 0, {{"ExperimentDate", "2027-02-05"}, {"SubjectTeacherID", ""}}, "实验日期不在任何学期内。"},
    {"EmptyPlaceIsTheClassroom", 0, {{"LabID", ""}}, "", "LabID", 0},
    {"SubjectTeacherEmpty", 0, {{"SubjectTeacherID", ""}, {"AssistantID", ""}}, "科任教师不能为空。"},
    {"AssistantEmpty", 0, {{"AssistantID", ""}, {"StatusID", ""}}, "实验员不能为空。"},
    {"EmptyProposerIsTheAdministrator", 0, {{"ProposerID", ""}}, "", "ProposerID", 2},
    {"StatusEmpty", 0, {{"StatusID", ""}, {"LabID", "99"}}, "实验进度不能为空。"},
    {"EmptyStatusDateIsToday", 0, {{"ArrangeDate", ""}}, "", "ArrangeDate", J(2026, 9, 10)},
    {"PlaceWithoutLaboratory", 0, {{"LabID", "99"}}, "实验地点不存在。教室请输入【0】，选择实验室请双击。"},
    {"PlaceBeforeConflict",
     0,
     {{"LabID", "99"}, {"ExperimentDate", "2026-09-11"}, {"Session", "2"}},
     "实验地点不存在。教室请输入【0】，选择实验室请双击。"},
    {"SameAsAStoredArrangement", 0, {{"ExperimentDate", "2026-09-11"}, {"Session", "2"}}, "实验已经安排。"},
    {"AnotherLessonIsFree", 0, {{"ExperimentDate", "2026-09-11"}, {"Session", "4"}}, ""},
    {"UnchangedEditPasses", Oxygen, {{"StatusID", "3"}}, "", "StatusID", 3},
    {"EditIntoAStoredArrangement",
     Demo,
     {{"ExperimentID", "5"}, {"ClassID", "12"}, {"Session", "2"}, {"LabID", "3"}},
     "实验已经安排。"},
};

} // namespace

class ArrangePageChecks : public ArrangePageTest, public ::testing::WithParamInterface<CheckCase> {};

// Posts once and expects a stored row or one warning. Cases with two broken rules fix the order of
// the checks: PlaceBeforeConflict has a place that does not exist on a day and lesson already
// taken, and the place must be named.
TEST_P(ArrangePageChecks, FirstFailingCheckIsShownOnce)
{
  const CheckCase& c = GetParam();
  Open();
  const qint64 before = Arrangements();
  // ValidRow gives no status, status date or proposer. Those come from the defaults set by the
  // insert, so a case such as StatusEmpty has to blank them explicitly.
  if (c.editKey == 0) {
    page->acDBadminInsert->trigger();
    for (const auto& [field, value] : ValidRow)
      page->DataSet().SetValue(QLatin1String(field), QString::fromUtf8(value));
  } else {
    Select(c.editKey);
    page->acDBadminEdit->trigger();
  }
  for (const auto& [field, value] : c.values)
    page->DataSet().SetValue(QLatin1String(field), QString::fromUtf8(value));
  // A single post has to run the checks and store the row. The count read below is from the
  // database.
  page->acDBadminPost->trigger();

  const QString expected = QString::fromUtf8(c.message);
  if (expected.isEmpty()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    EXPECT_EQ(Arrangements(), before + (c.editKey == 0 ? 1 : 0));
    if (*c.storedField) {
      // A new row carries a temporary key until it is stored, so its final key is looked up as the
      // highest one in the table.
      const int key =
          c.editKey ? c.editKey : int(db->GetInt64("select max(ArrangeExperimentID) from ArrangeExperiment"));
      // A column name cannot be bound as a parameter, so it is put into the statement, while the
      // key is bound.
      EXPECT_EQ(db->GetDouble(QStringLiteral("select %1 from ArrangeExperiment where ArrangeExperimentID=?")
                                  .arg(QLatin1String(c.storedField)),
                              {key}),
                c.storedValue);
    }
  } else {
    // Stops here on failure because the next lines read the first message. It also catches a
    // warning shown twice for one post.
    ASSERT_EQ(dialogs.messages.size(), 1) << "shown once";
    EXPECT_EQ(dialogs.messages[0].text, expected);
    EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
    // The refused row must stay open for correction, with nothing written to the table.
    EXPECT_NE(page->DataSet().State(), dsBrowse) << "the row keeps its edits";
    EXPECT_EQ(Arrangements(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrangePageChecks, ::testing::ValuesIn(CheckCases), CaseName());

// Pins the layout that other tests rely on: they address cells by column number, for example 5 for
// the experiment and 6 for the class.
TEST_F(ArrangePageTest, ColumnsListsAndToolBar)
{
  Open();
  EXPECT_EQ(page->objectName(), "frmAdminArrangeExperiment");
  RecordTableModel* model = page->Model();
  ASSERT_EQ(model->columnCount(), 15);
  QStringList titles;
  for (int c = 0; c < model->columnCount(); ++c)
    titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, QStringList({"ID", "组号", "年级[R]", "实验安排[R]", "实验类型[R]", "实验", "班级", "实验日期",
                                 "节次", "实验地点", "科任教师", "实验员", "申请人", "实验进度", "更新日期"}));
  EXPECT_EQ(Keys(), QList<int>({Term2, Demo, Oxygen, LastYear}));
  Select(Oxygen);
  // The record number of the data set serves as the row of the model in the lookups below.
  const int row = page->DataSet().RecNo();
  // The cells show the names of the stored numbers through their lists.
  const auto shown = [&](int column, const char* list) {
    // Takes the raw number from the model and lets the column's list turn it into a name, the way
    // the grid paints it.
    return page->MapList(QLatin1String(list))
        ->displayText(model->index(row, column).data(RecordTableModel::ValueRole), QLocale());
  };
  EXPECT_EQ(page->DBGrid->itemDelegateForColumn(3), page->MapList("selTerm"));
  EXPECT_EQ(shown(2, "selGrade"), "初中");
  EXPECT_EQ(shown(3, "selTerm"), "初三第一学期");
  EXPECT_EQ(shown(4, "selType"), "分组实验");
  EXPECT_EQ(shown(13, "selStatus"), "已申请");
  EXPECT_EQ(page->DataSet().AsDate("ExperimentDate"), QDate(2026, 9, 11));
  // Names only where the experiment decides; the status has its drop-down.
  EXPECT_TRUE(page->MapList("selType")->ReadOnly());
  EXPECT_TRUE(page->MapList("selGrade")->ReadOnly());
  EXPECT_TRUE(page->MapList("selTerm")->ReadOnly());
  EXPECT_FALSE(page->MapList("selStatus")->ReadOnly());
  // A read-only list gives no editor at all, so a double click cannot open a drop-down on a column
  // that the chosen experiment decides.
  EXPECT_EQ(page->MapList("selTerm")->createEditor(page->DBGrid->viewport(), {}, model->index(row, 3)), nullptr);
  // The created editor belongs to the caller, so it is held in a unique_ptr and freed at the end
  // of the test.
  std::unique_ptr<QWidget> status(
      page->MapList("selStatus")->createEditor(page->DBGrid->viewport(), {}, model->index(row, 13)));
  EXPECT_NE(status, nullptr);
  // An item is the shown name, a tab and the stored number. The numbers start at 0, which matters
  // for the status filter, where they are one less than the index.
  EXPECT_EQ(page->MapList("selStatus")->Items(),
            QStringList({"申请中\t0", "已申请\t1", "准备中\t2", "已准备\t3", "已结束\t4"}));
  EXPECT_EQ(page->MapList("selTerm")->Items().size(), 6);
  // These cells take no typing. From 5 on they are filled through pickers, opened by a double
  // click, so a number without a matching record cannot be typed in.
  for (int c : {0, 1, 5, 6, 10, 11, 12})
    EXPECT_FALSE(model->flags(model->index(row, c)) & Qt::ItemIsEditable) << c;
  // The place (9) is both typed and picked: 0 for the classroom is typed, which is why the checks
  // must refuse a number without a laboratory.
  for (int c : {7, 8, 9, 13, 14})
    EXPECT_TRUE(model->flags(model->index(row, c)) & Qt::ItemIsEditable) << c;
  EXPECT_EQ(page->gbBottom->height(), 156);

  QStringList bar;
  // Compares the order of the widgets by object name. Actions without a widget on the bar are
  // passed over.
  for (QAction* a : page->tbTop->actions())
    if (QWidget* w = page->tbTop->widgetForAction(a))
      bar << w->objectName();
  EXPECT_EQ(bar, QStringList({"lblSchoolYear", "selSchoolYear", "lblTerm", "selTermEx", "lbsTerm", "sesTerm", "lbsType",
                              "sesType", "lbsStatus", "sesStatus", "lblSearch", "txtSearch", "btnSearch", "btnAdds",
                              "btnDels", "btnSetStatus"}));
  EXPECT_EQ(page->btnAdds->text(), "批量增加");
  EXPECT_EQ(page->btnDels->text(), "批量删除");
  EXPECT_EQ(page->btnSetStatus->text(), "更新进度");
  EXPECT_EQ(page->btnOuput->toolTip(), "实验通知单");
}

// Checks what an insert fills in and what it leaves null, then posts the untouched row: the first
// check to fail is the type.
TEST_F(ArrangePageTest, NewRowDefaultsAndItsFirstRefusal)
{
  Open();
  page->acDBadminInsert->trigger();
  TCachedDataSet& data = page->DataSet();
  // The administrator's staff number is found during the insert and stays in DataModule. The
  // assistant and the proposer below take the same 2.
  EXPECT_EQ(DataModule::AdminStaffID, 2) << "looked up and kept";
  EXPECT_EQ(data.AsInteger("GroupID"), 0);
  EXPECT_EQ(data.AsDate("ExperimentDate"), QDate(2026, 9, 10));
  EXPECT_EQ(data.AsDate("ArrangeDate"), QDate(2026, 9, 10));
  EXPECT_EQ(data.AsInteger("StatusID"), 1);
  EXPECT_EQ(data.AsInteger("AssistantID"), 2);
  EXPECT_EQ(data.AsInteger("ProposerID"), 2);
  // These have to be null and not 0, since 0 is a real value for some of them, such as a place in
  // the classroom.
  for (const char* empty :
       {"TypeID", "ExperimentID", "GradeID", "TermID", "ClassID", "Session", "LabID", "SubjectTeacherID"})
    EXPECT_TRUE(data.IsNull(QLatin1String(empty))) << empty;
  // Negative keys cannot meet a stored one; the real key is given when the row is stored.
  EXPECT_LT(data.AsInteger("ArrangeExperimentID"), 0) << "a temporary key";
  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), "实验类型不能为空。");
  EXPECT_EQ(data.State(), dsInsert);
}

// Works on one row from start to end, so later expectations build on earlier picks. Queued answers
// replace the picker windows, and the requests record what the page asked for.
TEST_F(ArrangePageTest, PickersFillTheDerivedColumns)
{
  Open();
  // An answer holds the picked number, its name and extra texts. For an experiment the extras are
  // the term and the type, so this one gives term 0 and type 1.
  picks = {{6, "燃烧的条件", {"0", "1"}}};
  DoubleClick(Oxygen, 5);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Kind, "Experiment");
  // The picker is told the current number, here experiment 5.
  EXPECT_EQ(requests[0].CurrentID, 5);
  TCachedDataSet& data = page->DataSet();
  // The double click itself must bring the row into edit state, as no edit was triggered before.
  EXPECT_EQ(data.State(), dsEdit);
  EXPECT_EQ(data.AsInteger("ExperimentID"), 6);
  EXPECT_EQ(data.AsInteger("TermID"), 0);
  // Term 0 tells no stage, so the grade falls back to the type of the school.
  EXPECT_EQ(data.AsInteger("GradeID"), 2) << "no term: the school's own type";
  EXPECT_EQ(data.AsInteger("TypeID"), 1);

  // A combined school: a term tells the stage; without one there is none.
  DataModule::SchoolTypeID = CombinedSchoolTypeID;
  // Two answers for two double clicks: the first has term 8, which leads to grade 3, the second
  // has term 0, which in a combined school leaves grade 0.
  picks = {{5, "氧气的制取", {"8", "2"}}, {6, "燃烧的条件", {"0", "1"}}};
  DoubleClick(Oxygen, 5);
  EXPECT_EQ(data.AsInteger("TermID"), 8);
  EXPECT_EQ(data.AsInteger("GradeID"), 3);
  EXPECT_EQ(data.AsInteger("TypeID"), 2);
  DoubleClick(Oxygen, 5);
  EXPECT_EQ(data.AsInteger("GradeID"), 0);

  // A class brings its subject teacher.
  picks = {{13, "初三(2)班", {"王老师"}}};
  DoubleClick(Oxygen, 6);
  EXPECT_EQ(requests.last().Kind, "Class");
  EXPECT_EQ(requests.last().CurrentID, 12);
  EXPECT_EQ(data.AsInteger("ClassID"), 13);
  // The picker returned a teacher's name and not a number, so the page had to look up 王老师 to get
  // 4.
  EXPECT_EQ(data.AsInteger("SubjectTeacherID"), 4);

  // In the rows stand the column, the kind asked for, the value before, the picked number and the
  // field. The teacher's 4 is the one the class brought just above.
  for (const auto& [column, kind, current, picked, field] :
       std::vector<std::tuple<int, const char*, int, int, const char*>>{
           {9, "Lab", 3, 0, "LabID"},
           {10, "SubjectTeacher", 4, 3, "SubjectTeacherID"},
           {11, "Assistant", 1, 2, "AssistantID"},
           {12, "Proposer", 2, 4, "ProposerID"}}) {
    SCOPED_TRACE(kind);
    picks = {{picked, "x", {}}};
    DoubleClick(Oxygen, column);
    EXPECT_EQ(requests.last().Kind, QLatin1String(kind));
    // A picked 0 means the window was closed without a choice. The laboratory row does this and
    // must keep its 3.
    EXPECT_EQ(requests.last().CurrentID, current);
    // A picker closed without a choice leaves the cell.
    EXPECT_EQ(data.AsInteger(QLatin1String(field)), picked ? picked : current);
  }
  // The requests so far are counted, so that the two double clicks below can be shown to add none.
  const int asked = int(requests.size());
  DoubleClick(Oxygen, 7);
  DoubleClick(Oxygen, 2);
  EXPECT_EQ(requests.size(), asked) << "no picker on the date or the grade";
  // Term and grade are 0 at this point and the post still passes. The checks refuse a null there,
  // not a zero.
  page->acDBadminPost->trigger();
  // One number carries both columns: class 13 and teacher 3 give 13 * 100 + 3 = 1303.
  EXPECT_EQ(db->GetInt64("select ClassID*100+SubjectTeacherID from ArrangeExperiment where ArrangeExperimentID=100"),
            1303);
}

// Filters are tried one by one and set back to index 0 in between, so that a result is not
// narrowed by the one before.
TEST_F(ArrangePageTest, FiltersByYearTermTypeStatusAndExperimentTerm)
{
  Open();
  QComboBox* years = page->selSchoolYear;
  ASSERT_EQ(years->count(), 3);
  EXPECT_EQ(years->itemText(0), "不限");
  EXPECT_EQ(years->itemText(1), "2026");
  EXPECT_EQ(years->itemText(2), "2025");
  // A term without a year filters nothing.
  page->selTermEx->setCurrentIndex(2);
  // Without a year there are no term dates to compare with, so choosing the second term leaves the
  // list whole.
  EXPECT_EQ(Keys(), QList<int>({Term2, Demo, Oxygen, LastYear}));
  page->selTermEx->setCurrentIndex(0);
  years->setCurrentIndex(1);
  EXPECT_EQ(Keys(), QList<int>({Term2, Demo, Oxygen}));
  // The term now splits the year 2026: the first holds Demo and Oxygen, the second holds Term2.
  page->selTermEx->setCurrentIndex(1);
  EXPECT_EQ(Keys(), QList<int>({Demo, Oxygen}));
  page->selTermEx->setCurrentIndex(2);
  EXPECT_EQ(Keys(), QList<int>({Term2}));
  years->setCurrentIndex(2);
  EXPECT_EQ(Keys(), QList<int>({LastYear}));
  years->setCurrentIndex(0);
  page->selTermEx->setCurrentIndex(0);

  page->sesType->setCurrentIndex(1); // 演示实验
  EXPECT_EQ(Keys(), QList<int>({Demo, LastYear}));
  page->sesType->setCurrentIndex(0);
  // Index 0 means no filter, so the index is one above the stored status: 5 selects status 4.
  page->sesStatus->setCurrentIndex(5); // 已结束
  EXPECT_EQ(page->sesStatus->currentText(), "已结束");
  EXPECT_EQ(Keys(), QList<int>({Term2}));
  page->sesStatus->setCurrentIndex(1); // 申请中, status 0
  // Status 0 is a real status and must filter. Treating the number 0 as no filter would return
  // four rows here.
  EXPECT_EQ(Keys(), QList<int>({LastYear}));
  page->sesStatus->setCurrentIndex(0);
  // Six terms and the entry for no filter make seven.
  ASSERT_EQ(page->sesTerm->count(), 7);
  EXPECT_EQ(page->sesTerm->itemText(5), "初三第一学期");
  page->sesTerm->setCurrentIndex(5);
  EXPECT_EQ(Keys(), QList<int>({Oxygen}));

  // A year stored since is offered after the list reloads.
  AddYear(*db, 2027, "2027-09-01", "2028-01-20", "2028-02-20", "2028-07-10");
  // Stored years are read again on request. The new one goes to the top of the list, and the
  // choice of no year must survive the reload.
  page->LoadSchoolYears();
  EXPECT_EQ(years->count(), 4);
  EXPECT_EQ(years->itemText(1), "2027");
  EXPECT_EQ(years->currentIndex(), 0);
}

TEST_F(ArrangePageTest, ASchoolOfAnotherTypeHasNoTermToFilter)
{
  // Has to be set before Open, because the term lists are filled for the school type found then.
  DataModule::SchoolTypeID = 1;
  Open();
  ASSERT_EQ(page->sesTerm->count(), 1);
  EXPECT_EQ(page->sesTerm->itemText(0), "未定义");
  // The one entry carries 0, and a search with it selected must return the whole list and not just
  // rows whose term is 0.
  EXPECT_EQ(page->sesTerm->itemData(0), QVariant(0));
  EXPECT_EQ(page->MapList("selTerm")->Items(), QStringList({"未定义\t0"}));
  page->btnSearchClick();
  EXPECT_EQ(Keys(), QList<int>({Term2, Demo, Oxygen, LastYear}));
  DataModule::SchoolTypeID = CombinedSchoolTypeID;
  // A new page is needed to see the other type. It then offers 13 entries, against 7 for the usual
  // type of these tests.
  page.reset();
  Open();
  EXPECT_EQ(page->sesTerm->count(), 13);
}

TEST_F(ArrangePageTest, SearchesExperimentClassAndTeacherColumns)
{
  Open();
  // Searches through the same button handler a user reaches and returns the keys shown. Each call
  // replaces the text before it, so the calls do not narrow each other.
  const auto search = [&](const QString& text) {
    page->txtSearch->setText(text);
    page->btnSearchClick();
    return Keys();
  };
  EXPECT_EQ(search("yqdzq"), QList<int>({Term2, Oxygen})) << "experiment keyword";
  EXPECT_EQ(search("燃烧"), QList<int>({Demo, LastYear})) << "experiment title";
  EXPECT_EQ(search("csyb"), QList<int>({Oxygen, LastYear})) << "class keyword";
  EXPECT_EQ(search("902"), QList<int>({Term2, Demo})) << "class number";
  EXPECT_EQ(search("wls"), QList<int>({Demo})) << "subject teacher keyword";
  // Oxygen does have 李四 as assistant, as its detail lines show, so an empty result proves that the
  // column is left out.
  EXPECT_EQ(search("李四"), QList<int>()) << "the assistant is no search column";
  // Pasted into the statement, the quotes would make the condition true for every row. As a plain
  // text it matches nothing.
  EXPECT_EQ(search("x' or '1'='1"), QList<int>());
  // As a wildcard the sign would match everything, so it has to be escaped before it reaches the
  // pattern.
  EXPECT_EQ(search("%"), QList<int>()) << "a percent sign is itself";
  EXPECT_EQ(search(""), QList<int>({Term2, Demo, Oxygen, LastYear}));
}

TEST_F(ArrangePageTest, ToolBarActionsWaitForTheEditToFinish)
{
  bool opened = false;
  // The assignment is also the return value: the flag records that a dialog was opened, and the
  // page is told that something was saved.
  DialogFactory().ArrangeDialog = [&](int, int, const QDate&) { return opened = true; };
  DialogFactory().SetGroupStatus = [&] { return opened = true; };
  Open();
  QSignalSpy changed(page.get(), &TfrmAdminArrangeExperiment::ArrangementsChanged);
  page->acDBadminEdit->trigger();
  // All three actions are tried on the same unfinished edit, with the messages cleared in between,
  // so each must bring its own warning.
  for (QAction* action : {page->acAdds, page->acDels, page->acSetStatus}) {
    SCOPED_TRACE(action->objectName().toStdString());
    dialogs.messages.clear();
    action->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, "请先点击【提交】或【取消】按钮完成当前的数据更新。");
  }
  EXPECT_FALSE(opened);
  // Group deletion has no dialog factory in this test; that it did not start is seen from the
  // missing prompt for a group number.
  EXPECT_TRUE(dialogs.inputPrompts.isEmpty());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(page->DataSet().State(), dsEdit);
}

TEST_F(ArrangePageTest, GroupDeleteCountsAndAsks)
{
  Open();
  QSignalSpy changed(page.get(), &TfrmAdminArrangeExperiment::ArrangementsChanged);
  // The blanks around the number are dropped: the question below names group 7 without them.
  dialogs.inputs = {{true, " 7 "}};
  // The first run answers no, so the question and its row count can be checked while the table
  // still holds four rows.
  dialogs.answers = {TModalResult::mrNo};
  page->acDels->trigger();
  EXPECT_EQ(dialogs.inputCaptions, QList<QString>({"请输入要批量删除的组号"}));
  EXPECT_EQ(dialogs.inputPrompts, QList<QString>({"组号（>0）"}));
  EXPECT_EQ(dialogs.inputPresets, QList<QString>({"0"}));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "确定删除组号 7 的 2 条实验安排？");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(Arrangements(), 4);
  EXPECT_EQ(changed.count(), 0);

  dialogs.inputs = {{true, "7"}};
  dialogs.answers = {TModalResult::mrYes};
  page->acDels->trigger();
  EXPECT_EQ(Arrangements(), 2);
  // One signal for the whole group, although two rows were deleted.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(Keys(), QList<int>({Term2, LastYear})) << "the page reloaded";
}

// Refused answers must leave the table alone and tell the other pages nothing. At the end the
// database itself refuses the deletion.
TEST_F(ArrangePageTest, GroupDeleteRefusals)
{
  Open();
  QSignalSpy changed(page.get(), &TfrmAdminArrangeExperiment::ArrangementsChanged);
  struct Answer {
    bool ok;
    const char* text;
    const char* message;
  };
  // A closed prompt and a blank answer end silently. Zero, a negative number and a text that is no
  // number share one message, while 8 is a proper number without rows.
  for (const Answer& a : std::vector<Answer>{{false, "7", ""},
                                             {true, "  ", ""},
                                             {true, "0", "请输入大于 0 的组号。"},
                                             {true, "-3", "请输入大于 0 的组号。"},
                                             {true, "七", "请输入大于 0 的组号。"},
                                             {true, "8", "组号不存在。"}}) {
    SCOPED_TRACE(a.text);
    dialogs.messages.clear();
    dialogs.inputs = {{a.ok, QString::fromUtf8(a.text)}};
    page->acDels->trigger();
    // For the two silent answers the expected text is empty, which LastText returns after the
    // messages were cleared.
    EXPECT_EQ(dialogs.LastText(), QString::fromUtf8(a.message));
    EXPECT_LE(dialogs.messages.size(), 1);
  }
  // The group 0 of ungrouped arrangements is no group.
  EXPECT_EQ(Arrangements(), 4);
  // The trigger makes SQLite abort the deletion, which gives a failure after the user has already
  // agreed.
  Exec("create trigger KeepGroups before delete on ArrangeExperiment begin select raise(abort,'kept'); end");
  dialogs.messages.clear();
  dialogs.inputs = {{true, "7"}};
  dialogs.answers = {TModalResult::mrYes};
  page->acDels->trigger();
  EXPECT_EQ(dialogs.LastText(), "批量删除失败。");
  // Neither row of the group may be gone after the failure.
  EXPECT_EQ(Arrangements(), 4);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(ArrangePageTest, AddAndGroupStatusOpenTheProgramsDialogs)
{
  QList<std::tuple<int, int, QDate>> asked;
  bool saves = false;
  // Takes the place of the dialog. It notes the arguments, and when told to save it stores
  // arrangement 104 itself, so the reload has a new row to show.
  DialogFactory().ArrangeDialog = [&](int session, int count, const QDate& date) {
    asked << std::make_tuple(session, count, date);
    if (saves)
      Arrange(104, 0, 6, 1, 0, 12, "2027-05-01", 1, 0, 3, 1);
    return saves;
  };
  int statusRuns = 0;
  DialogFactory().SetGroupStatus = [&] {
    ++statusRuns;
    // The first run stops at the comparison and returns false without touching the database. The
    // second sets group 7 to status 3 and returns its result.
    return statusRuns > 1 && db->SetGroupStatus(7, 3, QDate(2026, 9, 10));
  };
  Open();
  QSignalSpy changed(page.get(), &TfrmAdminArrangeExperiment::ArrangementsChanged);
  page->acAdds->trigger();
  ASSERT_EQ(asked.size(), 1);
  // The invalid date stands for today; the page leaves the choice to the dialog.
  EXPECT_EQ(asked[0], std::make_tuple(1, 8, QDate())) << "lesson 1 of 8, today";
  EXPECT_EQ(changed.count(), 0) << "nothing saved";
  saves = true;
  page->acAdds->trigger();
  EXPECT_EQ(changed.count(), 1);
  // The new arrangement can appear only if the page reloaded after the dialog reported a save.
  EXPECT_EQ(Keys().first(), 104);

  page->acSetStatus->trigger();
  EXPECT_EQ(changed.count(), 1);
  page->acSetStatus->trigger();
  // Counts the saved addition and the second status run. The two dialogs that returned false add
  // nothing.
  EXPECT_EQ(changed.count(), 2);
  Select(Oxygen);
  // Oxygen belongs to group 7 and started with status 1, so a 3 in the page has to come from the
  // reload.
  EXPECT_EQ(page->DataSet().AsInteger("StatusID"), 3) << "the page reloaded";
}

TEST_F(ArrangePageTest, DetailCaptionAndLines)
{
  Open();
  Select(Oxygen);
  EXPECT_EQ(page->gbBottom->title(),
            "ID:100  【已申请】【9月11日  周五  第2节】【化学实验室  二楼】《化学九年级上册》氧气的制取");
  const QStringList lines = page->memDetail->toPlainText().split('\n');
  // Stops on a different count, since the lines below are read by index.
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], "【实验名称】氧气的制取");
  EXPECT_EQ(lines[3], "【实验班级】初三(1)班  共40人");
  EXPECT_TRUE(lines[4].startsWith("【实验时间】")) << lines[4].toStdString();
  EXPECT_EQ(lines[5], "【实验地点】化学实验室  二楼");
  EXPECT_EQ(lines[7], "【实验内容】加热高锰酸钾");
  EXPECT_EQ(lines[10], "【负责教师】[科任教师] 张老师  [实验员] 李四  [申请人] 管理员");
  // The box keeps the record it shows. Selecting a row has to load that record, not just write the
  // text.
  EXPECT_EQ(page->FDetail.ArrangeExperimentID, Oxygen);
  // A new row has no stored arrangement: the box is empty.
  page->acDBadminInsert->trigger();
  EXPECT_EQ(page->gbBottom->title(), "");
  EXPECT_EQ(page->memDetail->toPlainText(), "");
}

// A title of a few hundred characters is cut to the page's width: the page,
// and the main window around it, keep their width; an "&" shows as itself.
TEST_F(ArrangePageTest, ALongCaptionIsCutToThePageAndNeverWidensIt)
{
  // Three characters and 277 more make 280. The & is there because widgets often take it as a
  // shortcut mark and would swallow it.
  const QString title = QStringLiteral("酸&碱") + QString(277, QChar(u'长'));
  Exec("update Experiment set Title=? where ExperimentID=5", {title});
  QWidget window;
  window.resize(1280, 900);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  page = std::make_unique<TfrmAdminArrangeExperiment>(&window);
  // The page is a child of the local window and also held by the fixture's unique_ptr, so it would
  // be deleted twice. The guard is declared after the window and therefore runs before the window
  // is destroyed.
  const auto detach = qScopeGuard([this] { page->setParent(nullptr); }); // the fixture owns it
  layout->addWidget(page.get());
  page->OpenData(false);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Select(Oxygen);
  // Lets the pending layout and caption updates run before the sizes are measured.
  QApplication::processEvents();
  EXPECT_EQ(window.width(), 1280);
  // The hint matters as much as the width: a minimum above 1280 would force the window to grow as
  // soon as the layout is applied.
  EXPECT_LE(page->minimumSizeHint().width(), 1280);
  EXPECT_LE(window.minimumSizeHint().width(), 1280);
  const QString shown = ShownTitle(page->gbBottom);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("ID:100  【已申请】"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("酸&碱")));
  EXPECT_TRUE(shown.endsWith(QChar(u'…')));
  // Measured with the box's own font, so the cut is tied to the real width and not to a fixed
  // number of characters.
  EXPECT_LE(page->gbBottom->fontMetrics().horizontalAdvance(shown), page->gbBottom->width());
  // Just the drawn caption is shortened; the full title stays available.
  EXPECT_EQ(FullTitle(page->gbBottom),
            QStringLiteral("ID:100  【已申请】【9月11日  周五  第2节】【化学实验室  二楼】《化学九年级上册》") + title);
  EXPECT_TRUE(page->gbBottom->rect().contains(page->btnOuput->geometry())) << "the notice button stays on screen";
}

// Checks the texts handed to the notice output, caught in notices in place of a real document. The
// position of a line counts as well as its text.
TEST_F(ArrangePageTest, NoticeLinesOfTheShownArrangement)
{
  Open();
  Select(Demo);
  page->btnOuput->click();
  ASSERT_EQ(notices.size(), 1);
  const QStringList& lines = notices[0];
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], "#学科#`0`化学");
  EXPECT_EQ(lines[1], "#实验名称#`1`燃烧的条件");
  EXPECT_EQ(lines[2], "#教材#`0`《化学九年级上册》");
  EXPECT_EQ(lines[3], "#内容#`1`详见教材");
  EXPECT_EQ(lines[6], "#实验班级#`0`初三(2)班");
  EXPECT_EQ(lines[7], "#实验时间#`0`2026年9月11日");
  // The row's place is the classroom, shown by its word because no laboratory record stands behind
  // it.
  EXPECT_EQ(lines[8], "#实验地点#`0`教室");
  EXPECT_EQ(lines[9], "#科任教师#`0`王老师");
  EXPECT_EQ(lines[10], "#通知日期#`0`2026年9月10日");
  // The busy mark must be off again after the output, even though the click has long returned.
  EXPECT_FALSE(page->FBusy);
  page->acDBadminInsert->trigger();
  page->btnOuput->click();
  EXPECT_EQ(notices.size(), 1) << "a new row has no notice";
}

// Edits, deletes and cancels in turn with one spy, so the expected counts add up: 1 after the
// edit, 2 after the deletion, and still 2 after the cancel.
TEST_F(ArrangePageTest, AStoredChangeReloadsTheOtherPagesOnce)
{
  Open();
  QSignalSpy changed(page.get(), &TfrmAdminArrangeExperiment::ArrangementsChanged);
  page->selSchoolYear->setCurrentIndex(1);
  page->selTermEx->setCurrentIndex(1);
  Select(Oxygen);
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("Session", 4);
  page->acDBadminPost->trigger();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(db->GetInt64("select Session from ArrangeExperiment where ArrangeExperimentID=100"), 4);
  // Both are on the same day, and the later lesson comes first. Moving Oxygen from lesson 2 to 4
  // puts it ahead of Demo, which it followed before, while Term2 and LastYear stay filtered out.
  EXPECT_EQ(Keys(), QList<int>({Oxygen, Demo})) << "reloaded with its filters";
  dialogs.answers = {TModalResult::mrYes};
  // Deletes the current row and stores the deletion at once, without a submit, so the table count
  // drops from 4 to 3.
  page->acDBadminDelete->trigger();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(Arrangements(), 3);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  EXPECT_EQ(changed.count(), 2) << "a cancel changes nothing";
}
