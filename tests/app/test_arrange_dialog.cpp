// The arrangement dialog on the calendar's fixture, through its widgets with a
// scripted picker and notice output: the new and edit set-ups, validation,
// the pickers' effects, what a save stores (one experiment or a whole topic),
// the conflict test, the preview and the notice lines, and the calendar's
// double-click opening it.
#include "CaseName.h"
#include "ElidedCaption.h"
#include "HomeGridModel.h"
#include "ShowModal.h"
#include "TDateEdit.h"
#include "TextChecks.h"
#include "TfrmArrangeExperiment.h"
#include "VeltranoClass.h"
#include "test_home_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gmock/gmock.h>
#include <map>

using ::testing::ElementsAre;

namespace {


// Runs the dialog without its real pickers or notice file. The picker answers from the answers map
// and logs each request in picks, and the notice lines end up in notices.
class ArrangeDialogTest : public HomeDbTest {
protected:
  void SetUp() override
  {
    HomeDbTest::SetUp();
    // The administrator's number is static and is kept once found, so it is cleared here and in
    // TearDown. Otherwise one test's administrator would be preset in the next.
    DataModule::AdminStaffID = 0;
    Exec("update Classes set SubjectTeacherID=2 where ClassID=2");
    // The two items differ on purpose: the first has a place and a stock, the second has neither.
    // The preview shows the first as [A1,12]试管 and the second without brackets.
    Exec("insert into InstrumentInOut(InstrumentInOutID,GradeID,Name,CategoryID,Location,QuantityCurrent) "
         "values(7,2,'试管',1,'A1',12),(8,2,'盐酸',1,'',0)");
    Exec("insert into Book(BookID,Name,Publisher) values(1,'化学九年级上册','人教版')");
    // The second topic gets no experiments, which the test of an empty topic relies on.
    Exec("insert into Topic(TopicID,BookID,Name) values(1,1,'课题1 水的组成'),(2,1,'课题2 空白')");
    // Order matters: both experiments get term 5 here, then the next statement moves experiment 1
    // to term 9. One topic thus spans two grades.
    Exec("update Experiment set TopicID=1,BookID=1,TermID=5 where ExperimentID in (1,2)");
    Exec("update Experiment set TermID=9 where ExperimentID=1");
    // Set as the default for the class, so it also serves a dialog that a test does not make
    // itself, such as the one opened from the calendar. A kind without an entry gives an empty
    // result, which the dialog takes as a cancel.
    TfrmArrangeExperiment::SetDefaultPicker([this](const QString& kind, int current) {
      picks.push_back({kind, current});
      auto it = answers.find(kind);
      return it == answers.end() ? TPickResult() : it->second;
    });
    TfrmArrangeExperiment::SetDefaultNoticeOutput([this](const QStringList& lines) {
      notices << lines;
      // Clicks the notice button again from inside the output call, to test that the dialog
      // ignores a second request until the first is done.
      if (clickAgainWhileOutputting)
        QTest::mouseClick(dialog->btnOuput, Qt::LeftButton);
    });
  }
  // The windows go before the base class tears down the database they use. The picker and notice
  // functions hold this fixture's address, so they must not outlast it.
  void TearDown() override
  {
    dialog.reset();
    home.reset();
    Modal::SetHook({});
    TfrmArrangeExperiment::SetDefaultPicker({});
    TfrmArrangeExperiment::SetDefaultNoticeOutput({});
    DataModule::AdminStaffID = 0;
    HomeDbTest::TearDown();
  }

  // Setup fills the widgets before the dialog is shown. The assertion leaves only this helper, so
  // the calling test goes on after a failure.
  void Open(bool isEdit, int id, int session, int sessionCount, const QDate& date)
  {
    dialog = std::make_unique<TfrmArrangeExperiment>();
    dialog->Setup(isEdit, id, session, sessionCount, date);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  // Passes six lessons as the caller's count, which matters only for a date outside every term.
  void OpenNew(const QDate& date = QDate(2026, 9, 3), int session = 2) { Open(false, 0, session, 6, date); }

  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // The picker's answer for the experiment 燃烧的条件 (term 3, demonstration).
  void AnswerExperiment(int id = Fx::Burning, const QString& term = "3")
  {
    // The list holds the term and type first, then the book, topic and content, and at the end the
    // instruments and the materials. Each item there is a number, an amount, a unit and a remark,
    // with a backtick between items. So "8 0 mL 稀" previews as 盐酸 适量 mL(稀): an amount of 0 reads
    // as 适量.
    answers["Experiment"] = {
        id, "燃烧的条件", {term, "1", "化学九年级上册", "课题3 燃烧", "P128", "1", "7 2 支 `8 0 mL 稀", "8 5 mL "}};
  }
  // Only prepares the answers. Nothing changes in the dialog until a button is clicked.
  void AnswerAll()
  {
    AnswerExperiment();
    answers["Class"] = {Fx::Junior2, "初一(2)班", {"李老师"}};
    answers["Lab"] = {Fx::Lab2, "化学实验室二", {}};
    answers["SubjectTeacher"] = {Fx::SubjectTeacher, "张老师", {}};
    answers["Assistant"] = {Fx::Assistant, "王实验员", {}};
  }
  // Chooses the experiment, the class and the laboratory.
  void ChooseAll()
  {
    AnswerAll();
    Click(dialog->btnExperiment);
    Click(dialog->btnClass);
    Click(dialog->btnLab);
  }

  // Empty parts are dropped, so an empty memo gives no lines instead of one blank line.
  QStringList Lines() const { return dialog->memDetail->toPlainText().split('\n', Qt::SkipEmptyParts); }
  QStringList Items(QComboBox* box) const
  {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
      texts << box->itemText(i);
    return texts;
  }

  // One stored row in a form that compares as a whole. The order of the members matters: Row and
  // the expected values in the tests fill them by position.
  struct Stored {
    int type, experiment, grade, term, classID;
    QDate date;
    int session, lab, teacher, assistant, proposer, status;
    QDate arranged;
    int group;
    bool operator==(const Stored&) const = default;
  };
  // A missing row is reported and gives zeros and invalid dates, so a comparison then fails too.
  // ASSERT cannot be used here, as the function returns a value.
  Stored Row(int id)
  {
    auto row = db->GetRow("select * from ArrangeExperiment where ArrangeExperimentID=?", {id});
    EXPECT_NE(row, nullptr) << id;
    if (!row)
      return {};
    auto i = [&](const char* n) { return int(row->FieldAsInteger(QString::fromLatin1(n))); };
    // Dates are stored as Julian day numbers in floating point.
    auto d = [&](const char* n) { return JulianDayToQDate(row->FieldAsDouble(QString::fromLatin1(n))); };
    return {i("TypeID"),         i("ExperimentID"), i("GradeID"),     i("TermID"),           i("ClassID"),
            d("ExperimentDate"), i("Session"),      i("LabID"),       i("SubjectTeacherID"), i("AssistantID"),
            i("ProposerID"),     i("StatusID"),     d("ArrangeDate"), i("GroupID")};
  }
  // The highest number is taken as the newest row, so after a topic of two experiments the rows
  // are LastID() - 1 and LastID().
  int LastID() { return int(db->GetInt64("select max(ArrangeExperimentID) from ArrangeExperiment")); }
  qint64 Count() { return db->GetInt64("select count(*) from ArrangeExperiment"); }

  std::unique_ptr<TfrmArrangeExperiment> dialog;
  std::unique_ptr<TfrmHome> home;
  std::map<QString, TPickResult> answers;
  std::vector<std::pair<QString, int>> picks;
  QList<QStringList> notices;
  bool clickAgainWhileOutputting = false;
};

// ---- Set-up ------------------------------------------------------------------------

TEST_F(ArrangeDialogTest, NewArrangementShowsItsPresetsAndTheAdministratorAsAssistant)
{
  OpenNew();
  EXPECT_EQ(Str(dialog->windowTitle()), "新建实验计划");
  EXPECT_EQ(dialog->selExperimentDate->date(), QDate(2026, 9, 3));
  EXPECT_EQ(Str(dialog->selSession->currentText()), "2");
  EXPECT_THAT(Items(dialog->selSession), ElementsAre("1", "2", "3", "4", "5", "6"));
  EXPECT_THAT(Items(dialog->selStatus), ElementsAre("已申请", "准备中", "已准备", "已结束"));
  EXPECT_EQ(Str(dialog->selStatus->currentText()), "已申请");
  // A laboratory number of 0 means the classroom, so a new arrangement is complete without a
  // laboratory.
  EXPECT_EQ(Str(dialog->txtLab->text()), "教室");
  EXPECT_EQ(Str(dialog->txtAssistant->text()), "王实验员");
  EXPECT_EQ(dialog->row_.AssistantID, Fx::Assistant);
  EXPECT_EQ(dialog->row_.ProposerID, Fx::Assistant);
  EXPECT_EQ(DataModule::AdminStaffID, Fx::Assistant) << "found once and kept";
  EXPECT_TRUE(dialog->btnExperiments->isEnabled());
  // Cancel is the default button, so 保存 is not the one that Return presses by default.
  EXPECT_TRUE(dialog->btnCancel->isDefault());
  EXPECT_EQ(Str(dialog->btnOK->text()), " 保存");
  EXPECT_EQ(Str(dialog->btnCancel->text()), " 取消");
  EXPECT_EQ(Str(dialog->btnOuput->toolTip()), "实验通知单");
  EXPECT_TRUE(dialog->memDetail->toPlainText().isEmpty()) << "nothing until an experiment is chosen";
  EXPECT_TRUE(dialog->gbBottom->title().isEmpty());
  EXPECT_EQ(dialog->selExperimentDate->calendarWidget()->firstDayOfWeek(), Qt::Sunday);
}

TEST_F(ArrangeDialogTest, AdministratorByKeywordComesFirst)
{
  // This row has a higher number than the fixture's administrator, StaffID 3. That it still wins
  // shows that the keyword counts before the order of the numbers.
  Exec("insert into Staff (StaffID,StaffType,Username,Password,Name,KeyWord) values (9,1,'a','','管理员','ADMIN')");
  OpenNew();
  EXPECT_EQ(Str(dialog->txtAssistant->text()), "管理员");
}

struct SessionCase {
  const char* name;
  // The lesson counts from 1, with 0 for none given, while selected below is an index from 0:
  // lesson 3 is index 2.
  int session;
  int count;
  int items;
  int selected; // -1: none
  QDate date;   // invalid: none given, today
};
inline void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class ArrangeSessionTest : public ArrangeDialogTest, public ::testing::WithParamInterface<SessionCase> {};

// A lesson within the list is preset, and one past its end selects nothing: lesson 7 of six gives
// -1. A count of 0 offers eight lessons, but only where no term settles the number.
TEST_P(ArrangeSessionTest, SessionListAndPreset)
{
  const SessionCase& c = GetParam();
  Open(false, 0, c.session, c.count, c.date);
  EXPECT_EQ(dialog->selSession->count(), c.items);
  EXPECT_EQ(dialog->selSession->currentIndex(), c.selected);
  EXPECT_EQ(dialog->selExperimentDate->date(), c.date.isValid() ? c.date : QDate(2026, 9, 2)) << "no date given: today";
}

// Inside a term the list is that term's lessons (six in the fixture's 2026
// terms, three and two in 2025's); outside every term the caller's count.
INSTANTIATE_TEST_SUITE_P(Sessions, ArrangeSessionTest,
                         ::testing::Values(SessionCase{"NoSessionGiven", 0, 6, 6, -1, QDate()},
                                           SessionCase{"NoCountOffersEightOutsideTheTerms", 3, 0, 8, 2,
                                                       QDate(2027, 2, 5)},
                                           SessionCase{"TheTermsLessonsWhateverTheCount", 3, 0, 6, 2, QDate()},
                                           SessionCase{"ShortDayOfAnEarlierYear", 2, 6, 3, 1, QDate(2025, 10, 9)},
                                           SessionCase{"LastOfTheDay", 6, 6, 6, 5, QDate()},
                                           SessionCase{"BeyondTheList", 7, 6, 6, -1, QDate()}),
                         CaseName());

TEST_F(ArrangeDialogTest, LessonListFollowsTheDatesTerm)
{
  OpenNew(QDate(2026, 9, 3), 2);
  EXPECT_THAT(Items(dialog->selSession), ElementsAre("1", "2", "3", "4", "5", "6"));
  // This date lies in calendar year 2026 but belongs to the school year 2025. The list follows the
  // term's dates, not the year in the date.
  dialog->selExperimentDate->setDate(QDate(2026, 3, 2));
  EXPECT_THAT(Items(dialog->selSession), ElementsAre("1", "2")) << "2025's second term: two lessons";
  EXPECT_EQ(Str(dialog->selSession->currentText()), "2") << "the chosen lesson stays";
  dialog->selExperimentDate->setDate(QDate(2025, 10, 9));
  EXPECT_THAT(Items(dialog->selSession), ElementsAre("1", "2", "3"));
  // Outside the terms the list goes back to the six that OpenNew handed in, so the dialog has to
  // remember that count after Setup.
  dialog->selExperimentDate->setDate(QDate(2027, 2, 5));
  EXPECT_THAT(Items(dialog->selSession), ElementsAre("1", "2", "3", "4", "5", "6"))
      << "between the terms: the caller's count";
  dialog->selExperimentDate->setDate(QDate(2027, 3, 3));
  EXPECT_EQ(dialog->selSession->count(), 6);
  EXPECT_EQ(Str(dialog->selSession->currentText()), "2");
}

struct SlotCase {
  const char* name;
  int session;         // chosen on 2026-09-03, a six-lesson day
  QDate date;          // then the date is changed to this one
  const char* message; // "" when stored
};
inline void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class ArrangeSlotTest : public ArrangeDialogTest, public ::testing::WithParamInterface<SlotCase> {};

// The lesson is chosen on a day with six lessons and the date is moved afterwards. That is how a
// lesson the new day lacks can still be chosen when 保存 is clicked.
TEST_P(ArrangeSlotTest, SaveRefusesADateOutsideTheTermsOrALessonBeyondTheDay)
{
  const SlotCase& c = GetParam();
  OpenNew(QDate(2026, 9, 3), c.session);
  // All choices are made first, so only the date or the lesson can be refused.
  ChooseAll();
  dialog->selExperimentDate->setDate(c.date);
  const qint64 before = Count();
  Click(dialog->btnOK);
  const QString message = QString::fromUtf8(c.message);
  // An empty message marks the cases that must be stored.
  if (message.isEmpty()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << Str(dialogs.LastText());
    EXPECT_TRUE(dialog->FSaved);
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(Row(LastID()).session, c.session);
    return;
  }
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, message);
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_FALSE(dialog->FSaved);
  EXPECT_TRUE(dialog->isVisible()) << "stays open for a change";
  EXPECT_EQ(Count(), before);
}

// On 2026-03-02 with its two lessons, lesson 6 is refused and lesson 2, the last, is stored.
// Lesson 6 passes on 2027-03-03, a day of six. A date outside the terms is refused for the date,
// even where the lesson itself is in the list.
INSTANTIATE_TEST_SUITE_P(
    Slots, ArrangeSlotTest,
    ::testing::Values(SlotCase{"BetweenTheTerms", 2, QDate(2027, 2, 5), "实验日期不在任何学期内。"},
                      SlotCase{"BeforeTheFirstYear", 1, QDate(2024, 12, 2), "实验日期不在任何学期内。"},
                      SlotCase{"LessonSixOnATwoLessonDay", 6, QDate(2026, 3, 2), "节次超出当天课时。"},
                      SlotCase{"LastLessonOfAShortDay", 2, QDate(2026, 3, 2), ""},
                      SlotCase{"SecondTerm", 6, QDate(2027, 3, 3), ""}),
    CaseName());

TEST_F(ArrangeDialogTest, StoredLessonBeyondTheDayIsShownAndRefusedUntilMended)
{
  // Written straight into the table, because the dialog itself would refuse lesson 8.
  Exec("update ArrangeExperiment set Session=8 where ArrangeExperimentID=?", {A7});
  Open(true, A7, 0, 6, QDate());
  EXPECT_EQ(Str(dialog->selSession->currentText()), "8") << "not hidden behind an empty choice";
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "节次超出当天课时。");
  EXPECT_EQ(Row(A7).session, 8);
  // Cleared so that the check after the second save sees only new messages.
  dialogs.messages.clear();
  // Index 3 is lesson 4, which the day has.
  dialog->selSession->setCurrentIndex(3);
  Click(dialog->btnOK);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << Str(dialogs.LastText());
  EXPECT_EQ(Row(A7).session, 4);
}

TEST_F(ArrangeDialogTest, EditShowsTheStoredArrangementAndItsPreview)
{
  Open(true, A4, 0, 6, QDate());
  EXPECT_EQ(Str(dialog->windowTitle()), "编辑实验计划");
  EXPECT_FALSE(dialog->btnExperiments->isEnabled());
  EXPECT_EQ(Str(dialog->txtExperiment->text()), "氧气的制取");
  EXPECT_EQ(dialog->selExperimentDate->date(), QDate(2026, 9, 3));
  EXPECT_EQ(Str(dialog->selSession->currentText()), "2");
  EXPECT_EQ(Str(dialog->selStatus->currentText()), "已申请");
  EXPECT_EQ(Str(dialog->txtLab->text()), "化学实验室二");
  EXPECT_EQ(Str(dialog->txtClass->text()), "初一(2)班");
  EXPECT_EQ(Str(dialog->txtSubjectTeacher->text()), "张老师");
  EXPECT_EQ(Str(dialog->txtAssistant->text()), "王实验员");
  EXPECT_EQ(Str(dialog->gbBottom->title()), "【已申请】氧气的制取");
  const QStringList lines = Lines();
  // Stops here if the preview is shorter, since the lines are then read by index.
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(Str(lines[4]), "【实验时间】第1周  星期四  2026年9月3日 9:00 AM  第2节");
  EXPECT_EQ(Str(lines[5]), "【实验地点】化学实验室二  东楼102");

  // Changing the status shows it with the stored status date.
  dialog->selStatus->setCurrentIndex(2);
  EXPECT_EQ(Str(dialog->gbBottom->title()), "【已准备】氧气的制取");
  // The preview keeps the old date of the status, though a save would store the current day for a
  // changed status.
  EXPECT_EQ(Str(Lines()[6]), "【实验进度】已准备  2026年8月25日");
}

// A stored status of 0 has no entry of its own and shows as the first one. Saving writes 1, and as
// that differs from the stored 0, the status date becomes the fixture's current day.
TEST_F(ArrangeDialogTest, EditOfAppliedStatusShowsAndStoresTheFirstStatus)
{
  ASSERT_EQ(StatusOf(A6), 0);
  Open(true, A6, 0, 6, QDate());
  EXPECT_EQ(Str(dialog->selStatus->currentText()), "已申请");
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_EQ(StatusOf(A6), 1);
  EXPECT_EQ(ArrangeDateOf(A6), QDate(2026, 9, 2));
}

TEST_F(ArrangeDialogTest, EditOfAMissingRowAsksForEveryChoice)
{
  // With its class gone the arrangement no longer loads. The dialog opens with an empty row_ and
  // validates it like a new one.
  Exec("delete from Classes where ClassID=1");
  Open(true, A1, 0, 6, QDate());
  EXPECT_TRUE(dialog->txtExperiment->text().isEmpty());
  // An experiment number of 0 stands for no choice, which is the first thing a save asks for.
  EXPECT_EQ(dialog->row_.ExperimentID, 0);
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "请选择实验。");
  EXPECT_TRUE(dialog->isVisible());
}

// ---- Validation and the pickers --------------------------------------------------------

TEST_F(ArrangeDialogTest, ValidationAsksInOrderAndFocusesTheButton)
{
  Exec("update Staff set StaffType=2 where StaffID=3"); // no administrator to preset
  OpenNew();
  AnswerAll();
  // One round of the loop: save, see the message for the first missing choice, then make that
  // choice so the next round reaches the next rule. A null button means the subject teacher's. The
  // laboratory is not among the rules, because 0 is a valid value for it.
  struct Step {
    QAbstractButton* choose;
    const char* message;
    QWidget* focus;
  };
  const Step steps[] = {{dialog->btnExperiment, "请选择实验。", dialog->btnExperiment},
                        {dialog->btnClass, "请选择班级。", dialog->btnClass},
                        {nullptr, "请选科任教师。", dialog->btnSubjectTeacher},
                        {dialog->btnAssistant, "请选择实验员。", dialog->btnAssistant}};
  // The class brings its subject teacher; clear it to reach the third rule.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    if (step.focus == dialog->btnSubjectTeacher)
      dialog->row_.SubjectTeacherID = 0;
    Click(dialog->btnOK);
    EXPECT_EQ(Str(dialogs.LastText()), step.message);
    EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtWarning);
    // Focus goes to the button that makes the missing choice, so the user can press it at once.
    EXPECT_EQ(dialog->focusWidget(), step.focus);
    EXPECT_TRUE(dialog->isVisible());
    Click(step.choose ? step.choose : dialog->btnSubjectTeacher);
  }
  // The fixture holds nine arrangements.
  EXPECT_EQ(Count(), 9) << "nothing stored while a choice is missing";
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_EQ(Count(), 10);
}

TEST_F(ArrangeDialogTest, PickersGetTheCurrentKeyAndACancelChangesNothing)
{
  OpenNew();
  // No answers exist yet, so these first two requests count as cancelled and must leave the row as
  // it was.
  Click(dialog->btnExperiment);
  Click(dialog->btnLab);
  EXPECT_EQ(Str(dialog->txtLab->text()), "教室");
  AnswerAll();
  Click(dialog->btnExperiment);
  // The second click passes the experiment chosen by the first as the current key, so a picker can
  // start on it.
  Click(dialog->btnExperiment);
  Click(dialog->btnLab);
  Click(dialog->btnAssistant);
  // The first two entries are the cancelled requests. The laboratory is 0 both times, since the
  // cancel changed nothing, and the assistant is the preset administrator.
  const std::vector<std::pair<QString, int>> expected = {{"Experiment", 0}, {"Lab", 0},
                                                         {"Experiment", 0}, {"Experiment", Fx::Burning},
                                                         {"Lab", 0},        {"Assistant", Fx::Assistant}};
  EXPECT_EQ(picks, expected);
  EXPECT_EQ(Str(dialog->txtLab->text()), "化学实验室二");
  // Goes back to the classroom without asking the picker.
  Click(dialog->btnDefaultLab);
  EXPECT_EQ(dialog->row_.LabID, 0);
  EXPECT_EQ(Str(dialog->txtLab->text()), "教室");
  EXPECT_EQ(Str(Lines()[5]), "【实验地点】教室");
}

TEST_F(ArrangeDialogTest, ClassChoiceReplacesTheSubjectTeacher)
{
  OpenNew();
  AnswerAll();
  // The teacher is chosen before the class, so that there is a choice for the class to replace.
  // Whoever wants another teacher must pick one after the class.
  Click(dialog->btnSubjectTeacher);
  EXPECT_EQ(dialog->row_.SubjectTeacherID, Fx::SubjectTeacher);
  Click(dialog->btnClass);
  EXPECT_EQ(dialog->row_.SubjectTeacherID, Fx::ClassTeacher) << "the class's own subject teacher";
  EXPECT_EQ(Str(dialog->txtSubjectTeacher->text()), "李老师");
  EXPECT_EQ(Str(dialog->txtClass->text()), "初一(2)班");
  // The preview's text is put together from the class, its number of pupils and the teacher now
  // set.
  EXPECT_EQ(Str(dialog->FPreview.ClassText), "初一(2)班  共42人  李老师");
}

struct GradeCase {
  const char* name;
  int schoolType;
  // The term as text, in the form the picker hands it over.
  const char* term;
  int grade;
  int termID;
};
inline void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class ArrangeGradeTest : public ArrangeDialogTest, public ::testing::WithParamInterface<GradeCase> {};

// Terms 1 to 6 give grade 2 and terms 7 to 12 grade 3, whatever the school: term 6 at a combined
// school is grade 2. Without a term the school type decides, 2 or 3 being taken as the grade,
// while the combined type 100 gives 0. A term that is no number counts as 0.
TEST_P(ArrangeGradeTest, FollowsTheExperimentsTerm)
{
  const GradeCase& c = GetParam();
  DataModule::SchoolTypeID = c.schoolType;
  OpenNew();
  AnswerExperiment(Fx::Burning, QString::fromUtf8(c.term));
  Click(dialog->btnExperiment);
  EXPECT_EQ(dialog->row_.TermID, c.termID);
  EXPECT_EQ(dialog->row_.GradeID, c.grade);
  EXPECT_EQ(dialog->row_.TypeID, 1);
}

INSTANTIATE_TEST_SUITE_P(Grades, ArrangeGradeTest,
                         ::testing::Values(GradeCase{"NoTermTakesTheSchoolType", 2, "0", 2, 0},
                                           GradeCase{"NoTermAtASeniorSchool", 3, "0", 3, 0},
                                           GradeCase{"NoTermAtACombinedSchoolIsNoGrade", 100, "0", 0, 0},
                                           GradeCase{"NotANumberCountsAsNoTerm", 2, "x", 2, 0},
                                           GradeCase{"FirstJuniorTerm", 3, "1", 2, 1},
                                           GradeCase{"LastJuniorTerm", 100, "6", 2, 6},
                                           GradeCase{"FirstSeniorTerm", 2, "7", 3, 7},
                                           GradeCase{"LastSeniorTerm", 100, "12", 3, 12}),
                         CaseName());

// ---- Saving -------------------------------------------------------------------------------

TEST_F(ArrangeDialogTest, NewArrangementStoresEveryColumn)
{
  // A current day other than the fixture's usual one, so the stored status date shows that it was
  // taken from the clock.
  SetToday({2026, 9, 1});
  OpenNew(QDate(2026, 9, 10), 4);
  ChooseAll();
  // Comes after ChooseAll, because choosing the class would overwrite this teacher.
  Click(dialog->btnSubjectTeacher);
  // The list counts from 0 and the stored status from 1, so index 1 is stored as 2.
  dialog->selStatus->setCurrentIndex(1);
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // The values follow the order of Stored. Assistant and proposer are both the administrator, and
  // the last 0 means the row belongs to no topic group.
  const Stored expected{1,
                        Fx::Burning,
                        2,
                        3,
                        Fx::Junior2,
                        QDate(2026, 9, 10),
                        4,
                        Fx::Lab2,
                        Fx::SubjectTeacher,
                        Fx::Assistant,
                        Fx::Assistant,
                        2,
                        QDate(2026, 9, 1),
                        0};
  EXPECT_EQ(Row(LastID()), expected);
}

// A date typed as keys into the clicked date box, ended by Return or Tab.
struct ArrangeTypedDateCase {
  // A string of its own, since the name is joined from two parts when the cases are made.
  std::string name;
  const char* typed;
  QDate date; // invalid: refused
  Qt::Key end;
};
inline void PrintTo(const ArrangeTypedDateCase& c, std::ostream* os) { *os << c.name; }

// Pairs each of the eight forms with both ending keys, which makes sixteen cases such as
// DottedByReturn and DottedByTab.
std::vector<ArrangeTypedDateCase> ArrangeTypedDateCases()
{
  const std::vector<std::tuple<const char*, const char*, QDate>> forms = {
      {"EightDigits", "20270201", QDate(2027, 2, 1)},
      {"Dashed", "2026-09-01", QDate(2026, 9, 1)},
      {"DashedWithoutZeros", "2026-9-1", QDate(2026, 9, 1)},
      {"Slashed", "2026/9/1", QDate(2026, 9, 1)},
      {"Dotted", "2026.9.1", QDate(2026, 9, 1)},
      {"MonthThirteen", "2026-13-01", QDate()},
      {"February30", "2026-02-30", QDate()},
      {"Letters", "abc", QDate()},
  };
  std::vector<ArrangeTypedDateCase> cases;
  for (const auto& [name, typed, date] : forms)
    for (const auto& [endName, end] : {std::pair{"ByReturn", Qt::Key_Return}, std::pair{"ByTab", Qt::Key_Tab}})
      cases.push_back({std::string(name) + endName, typed, date, end});
  return cases;
}

class ArrangeTypedDateTest : public ArrangeDialogTest, public ::testing::WithParamInterface<ArrangeTypedDateCase> {};

TEST_P(ArrangeTypedDateTest, IsThatDateOrRefusedNamingTheBox)
{
  const ArrangeTypedDateCase& c = GetParam();
  OpenNew(QDate(2026, 9, 3), 2);
  QTest::mouseClick(dialog->selExperimentDate, Qt::LeftButton);
  // Selects the old date, so the typed keys replace it instead of being added to it.
  QTest::keyClick(dialog->selExperimentDate, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dialog->selExperimentDate, c.typed);
  // The box takes the keys as they are and judges the text only when it is ended. Without this
  // check, a filter on the keys could pass for a refusal.
  ASSERT_EQ(dialog->selExperimentDate->text(), c.typed);
  QTest::keyClick(dialog->selExperimentDate, c.end);
  EXPECT_TRUE(dialog->isVisible()) << "the key closes nothing";
  if (c.date.isValid()) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << Str(dialogs.LastText());
    EXPECT_EQ(dialog->selExperimentDate->date(), c.date);
    // The accepted text is rewritten in one form: 2026.9.1 becomes 2026-09-01.
    EXPECT_EQ(dialog->selExperimentDate->text(), c.date.toString("yyyy-MM-dd"));
    EXPECT_EQ(JulianDayToQDate(dialog->FPreview.ExperimentDate), c.date) << "the preview follows";
    return;
  }
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QString("“日期”只能填写日期，如2026-09-01，“%1”不是日期。").arg(c.typed));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialog->selExperimentDate->text(), c.typed) << "kept for the user to mend";
  // Text and date differ now: the box shows the refused text while its date is still the last
  // valid one.
  EXPECT_EQ(dialog->selExperimentDate->date(), QDate(2026, 9, 3));
  // Focus stays in the box even when Tab was the key.
  EXPECT_EQ(dialog->focusWidget(), dialog->selExperimentDate);
}

INSTANTIATE_TEST_SUITE_P(Forms, ArrangeTypedDateTest, ::testing::ValuesIn(ArrangeTypedDateCases()), CaseName());

// A typed date is saved though neither Return nor Tab ended it; a text that
// is no date is refused at the save and nothing is stored.
TEST_F(ArrangeDialogTest, SaveTakesTheTypedDateOrRefusesIt)
{
  OpenNew(QDate(2026, 9, 3), 2);
  // Everything else is chosen, so the date is the only thing that can stop the save.
  ChooseAll();
  QTest::mouseClick(dialog->selExperimentDate, Qt::LeftButton);
  QTest::keyClick(dialog->selExperimentDate, Qt::Key_A, Qt::ControlModifier);
  // The date is left without an ending key, so the save itself has to read the text.
  QTest::keyClicks(dialog->selExperimentDate, "2026-02-30");
  const qint64 before = Count();
  Click(dialog->btnOK);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "“日期”只能填写日期，如2026-09-01，“2026-02-30”不是日期。");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Count(), before);
  QTest::keyClick(dialog->selExperimentDate, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dialog->selExperimentDate, "2026.9.10");
  Click(dialog->btnOK);
  // Still the one message from the first attempt, so the second save raised none.
  EXPECT_EQ(dialogs.messages.size(), 1) << Str(dialogs.LastText());
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_EQ(Row(LastID()).date, QDate(2026, 9, 10));
}

TEST_F(ArrangeDialogTest, EditedArrangementKeepsItsProposerAndGroup)
{
  // Gives the row a group, as otherwise a save that clears the group would go unnoticed.
  Exec("update ArrangeExperiment set GroupID=4 where ArrangeExperimentID=?", {A7});
  // Starts from the stored row and changes below only the five columns the edit touches. Comparing
  // the whole row then shows that proposer, group and the rest are unchanged.
  Stored expected = Row(A7);
  Open(true, A7, 0, 6, QDate());
  Click(dialog->btnDefaultLab);
  dialog->selSession->setCurrentIndex(1);
  dialog->selExperimentDate->setDate(QDate(2026, 9, 9));
  dialog->selStatus->setCurrentIndex(3);
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  expected.lab = 0;
  expected.session = 2;
  expected.date = QDate(2026, 9, 9);
  expected.status = 4;
  // The status changed, so its date moves to the fixture's current day.
  expected.arranged = QDate(2026, 9, 2);
  EXPECT_EQ(Row(A7), expected);
}

TEST_F(ArrangeDialogTest, UnchangedEditPassesTheConflictTest)
{
  // The conflict test has to leave out the row being edited. It would otherwise find that row at
  // its own date and lesson and refuse each unchanged save.
  Open(true, A1, 0, 6, QDate());
  Click(dialog->btnOK);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialog->FSaved);
}

TEST_F(ArrangeDialogTest, DuplicateIsRefusedAndTheDialogStaysOpen)
{
  // The fixture already has this experiment for this class on that date and lesson. The other
  // answers are left nearly empty, as they play no part in the conflict.
  OpenNew(QDate(2026, 9, 2), 1);
  answers["Experiment"] = {Fx::Electrolysis, "水的电解", {"0", "1", "", "", "", "0", "", ""}};
  answers["Class"] = {Fx::Junior1, "初一(1)班", {"张老师"}};
  Click(dialog->btnExperiment);
  Click(dialog->btnClass);
  Exec("update Classes set SubjectTeacherID=1 where ClassID=1");
  // Set straight in row_, so the teacher does not depend on what the class choice brought.
  dialog->row_.SubjectTeacherID = Fx::SubjectTeacher;
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "实验已经安排。");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->FSaved);
  EXPECT_EQ(Count(), 9);

  // Another session is free.
  dialog->selSession->setCurrentIndex(2);
  // The same dialog can save after a refusal. Index 2 is lesson 3, so the arrangement no longer
  // meets the stored one.
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_EQ(Count(), 10);
}

TEST_F(ArrangeDialogTest, RefusedInsertIsWarnedAndCloses)
{
  // The trigger aborts each insert, so the save passes validation and fails only in the database.
  Exec("create trigger NoInsert before insert on ArrangeExperiment begin select raise(abort,'refused'); end");
  OpenNew();
  ChooseAll();
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "创建实验计划失败。");
  EXPECT_FALSE(dialog->FSaved);
  // Other than after a conflict, the dialog closes here, as no other choice would help. FSaved
  // stays false, so the caller can tell that nothing was stored.
  EXPECT_FALSE(dialog->isVisible());
}

// ---- Preview and notice ---------------------------------------------------------------------

TEST_F(ArrangeDialogTest, PreviewCaptionAndItsElevenLines)
{
  OpenNew();
  ChooseAll();
  // A new arrangement reads 申请中 where a stored one with the first status reads 已申请. The progress
  // line below also has no date yet.
  EXPECT_EQ(Str(dialog->gbBottom->title()), "【申请中】燃烧的条件");
  // Term 3 becomes 初二第一学期. The number in brackets before the instruments and the materials is how
  // many items follow.
  EXPECT_THAT(Lines(), ElementsAre("【实验名称】燃烧的条件", "【实验分类】演示实验",
                                   "【实验教材】初二第一学期  化学九年级上册  课题3 燃烧",
                                   "【实验班级】初一(2)班  共42人  李老师",
                                   "【实验时间】第1周  星期四  2026年9月3日 9:00 AM  第2节",
                                   "【实验地点】化学实验室二  东楼102", "【实验进度】申请中", "【实验内容】P128",
                                   "【仪器用品】[2] [A1,12]试管 2 支、盐酸 适量 mL(稀)", "【药品材料】[1] 盐酸 5 mL",
                                   "【负责教师】[科任教师] 李老师  [实验员] 王实验员  [申请人] 王实验员"));

  // The time follows the date and the session.
  dialog->selSession->setCurrentIndex(-1);
  dialog->selExperimentDate->setDate(QDate(2026, 8, 1));
  // Without a term the week and the clock time drop out, and without a lesson its part does too.
  EXPECT_EQ(Str(Lines()[4]), "【实验时间】星期六  2026年8月1日") << "outside the terms: no week";
}

struct CaptionCase {
  const char* name;
  QString title;
  bool cut;
};
inline void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class ArrangeCaptionTest : public ArrangeDialogTest, public ::testing::WithParamInterface<CaptionCase> {};

// A long title is cut to the dialog, which keeps its designed size with 保存
// and the notice button on screen; an "&" shows as itself.
TEST_P(ArrangeCaptionTest, CaptionFitsTheDesignedSize)
{
  const CaptionCase& c = GetParam();
  OpenNew();
  // Taken before the title is set, so the same check afterwards shows that a long title did not
  // widen the dialog.
  EXPECT_EQ(dialog->size(), QSize(569, 407));
  AnswerAll();
  // Replaces only the title. The rest of the prepared answer stays.
  answers["Experiment"].Text = c.title;
  Click(dialog->btnExperiment);
  Click(dialog->btnClass);
  // Lets a pending layout run, so the sizes below are the final ones.
  QApplication::processEvents();
  EXPECT_EQ(dialog->size(), QSize(569, 407)) << "the designed client area";
  // A larger minimum would let the title force the dialog wider at the next layout, even if its
  // size is still right now.
  EXPECT_LE(dialog->minimumSizeHint().width(), 569);
  for (QWidget* w : {static_cast<QWidget*>(dialog->btnOK), static_cast<QWidget*>(dialog->btnCancel),
                     static_cast<QWidget*>(dialog->gbBottom)})
    EXPECT_TRUE(dialog->rect().contains(w->geometry())) << Str(w->objectName());
  EXPECT_TRUE(dialog->gbBottom->rect().contains(dialog->btnOuput->geometry())) << "the notice button";
  const QString full = QStringLiteral("【申请中】") + c.title;
  const QString shown = ShownTitle(dialog->gbBottom);
  EXPECT_EQ(FullTitle(dialog->gbBottom), full);
  // The title shares its row with the notice button, so the button's width is taken off.
  EXPECT_LE(dialog->gbBottom->fontMetrics().horizontalAdvance(shown),
            dialog->gbBottom->width() - dialog->btnOuput->width());
  if (c.cut) {
    EXPECT_TRUE(shown.endsWith(QChar(u'…'))) << Str(shown);
    // Without its last character, the ellipsis, the shown text must be the unchanged start of the
    // full title.
    EXPECT_TRUE(full.startsWith(shown.chopped(1))) << Str(shown);
  } else {
    EXPECT_EQ(shown, full);
  }
  EXPECT_EQ(Str(Lines().value(0)), Str(QStringLiteral("【实验名称】") + c.title)) << "the memo keeps it whole";
}

INSTANTIATE_TEST_SUITE_P(Captions, ArrangeCaptionTest,
                         ::testing::Values(CaptionCase{"Of280Characters", QString(280, QChar(u'燃')), true},
                                           CaptionCase{"LongWithAnAmpersand",
                                                       QStringLiteral("酸&碱") + QString(200, QChar(u'燃')), true},
                                           CaptionCase{"AmpersandShownAsItself", QStringLiteral("酸&碱中和"), false}),
                         CaseName());

TEST_F(ArrangeDialogTest, AmpersandIsNoShortcut)
{
  OpenNew();
  AnswerAll();
  // A group box takes a single & in its title as the mark of a shortcut key and does not draw it.
  answers["Experiment"].Text = QStringLiteral("酸&碱");
  Click(dialog->btnExperiment);
  EXPECT_EQ(Str(dialog->gbBottom->title()), "【申请中】酸&&碱") << "doubled, so it shows as one";
}

TEST_F(ArrangeDialogTest, NoticeGetsTheLinesOnlyAfterAnExperimentAndOnceAtATime)
{
  OpenNew();
  Click(dialog->btnOuput);
  EXPECT_TRUE(notices.isEmpty()) << "no experiment chosen yet";
  ChooseAll();
  clickAgainWhileOutputting = true;
  Click(dialog->btnOuput);
  ASSERT_EQ(notices.size(), 1) << "the second click while the notice is made is ignored";
  // The notice has its own lines, not those of the preview: the book stands in 《》, the date comes
  // without week or lesson, and the last line gives the current day.
  EXPECT_THAT(notices[0],
              ElementsAre("#学科#`0`化学", "#实验名称#`1`燃烧的条件", "#教材#`0`《化学九年级上册》", "#内容#`1`P128",
                          "#仪器用品#`0`[2] [A1,12]试管 2 支、盐酸 适量 mL(稀)", "#药品材料#`1`[1] 盐酸 5 mL",
                          "#实验班级#`0`初一(2)班", "#实验时间#`0`2026年9月3日", "#实验地点#`0`化学实验室二  东楼102",
                          "#科任教师#`0`李老师", "#通知日期#`0`2026年9月2日"));
  // The flag that blocks a second output must be cleared at the end, or the button would stay
  // dead.
  EXPECT_FALSE(dialog->FOutputting);
  // Turned off so that the next click makes one request only.
  clickAgainWhileOutputting = false;
  Click(dialog->btnOuput);
  EXPECT_EQ(notices.size(), 2);
}

// ---- A whole topic ----------------------------------------------------------------------------

TEST_F(ArrangeDialogTest, TopicStoresOneGroupedRowPerExperiment)
{
  // The highest group in use is now 6, so the topic's rows are expected to get 7.
  Exec("update ArrangeExperiment set GroupID=6 where ArrangeExperimentID=?", {A2});
  OpenNew(QDate(2026, 9, 10), 3);
  AnswerAll();
  // The answer carries just the topic's number and name. The dialog reads its experiments from the
  // database.
  answers["Experiments"] = {1, "课题1 水的组成", {}};
  Click(dialog->btnExperiments);
  EXPECT_EQ(Str(dialog->txtExperiment->text()), "课题1 水的组成");
  EXPECT_EQ(Str(dialog->gbBottom->title()), "课题1 水的组成");
  EXPECT_THAT(Lines(), ElementsAre("·水的电解", "·氧气的制取")) << "by type, index and title";
  Click(dialog->btnClass);
  Click(dialog->btnOK);
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(Count(), 11);
  const int last = LastID();
  // Date, lesson, class, teacher and group are shared by both rows, while type, grade and term
  // come from each experiment: term 5 gives grade 2 here, term 9 gives grade 3 below. The rows are
  // stored in the order the preview lists them.
  const Stored electrolysis{
      1, Fx::Electrolysis,  2, 5, Fx::Junior2, QDate(2026, 9, 10), 3, 0, Fx::ClassTeacher, Fx::Assistant, Fx::Assistant,
      1, QDate(2026, 9, 2), 7};
  const Stored oxygen{
      2, Fx::Oxygen,        3, 9, Fx::Junior2, QDate(2026, 9, 10), 3, 0, Fx::ClassTeacher, Fx::Assistant, Fx::Assistant,
      1, QDate(2026, 9, 2), 7};
  EXPECT_EQ(Row(last - 1), electrolysis);
  EXPECT_EQ(Row(last), oxygen);
}

// Only one of the topic's two experiments is already arranged, yet the other is not stored either:
// a topic is saved whole or not at all.
TEST_F(ArrangeDialogTest, TopicWithAConflictingExperimentStoresNothing)
{
  OpenNew(QDate(2026, 9, 2), 1);
  answers["Experiments"] = {1, "课题1 水的组成", {}};
  answers["Class"] = {Fx::Junior1, "初一(1)班", {""}};
  Click(dialog->btnExperiments);
  Click(dialog->btnClass);
  dialog->row_.SubjectTeacherID = Fx::SubjectTeacher;
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "实验已经安排。") << "水的电解 is arranged for this class and lesson";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->FSaved);
  EXPECT_EQ(Count(), 9);
}

TEST_F(ArrangeDialogTest, TopicWithoutExperimentsIsNoChoice)
{
  OpenNew();
  AnswerAll();
  // The picker does return a topic, but it has no experiments to arrange.
  answers["Experiments"] = {2, "课题2 空白", {}};
  Click(dialog->btnExperiments);
  // TopicID stays 0, so the save below treats the dialog as one without an experiment and asks for
  // it.
  EXPECT_EQ(dialog->TopicID, 0);
  Click(dialog->btnClass);
  Click(dialog->btnOK);
  EXPECT_EQ(Str(dialogs.LastText()), "请选择实验。");
}

// ---- The calendar opens it ---------------------------------------------------------------------

TEST_F(ArrangeDialogTest, CalendarDoubleClickOpensTheDialogOnTheCellAndReloadsAfterASave)
{
  home = std::make_unique<TfrmHome>();
  home->resize(1100, 900);
  home->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
  // The calendar knows the dialog only through this function, whose result tells it whether to
  // load the grid again.
  home->SetArrangeDialog([this](const TArrangeDialogRequest& r) { return TfrmArrangeExperiment::Run(r, home.get()); });
  AnswerAll();
  int runs = 0;
  // Plays the user while the dialog would be running: checks what the calendar handed in, chooses,
  // saves and returns the result.
  Modal::SetHook([&](QDialog& shown) {
    ++runs;
    // A cast to a reference throws if some other dialog comes up, so the test fails there at once.
    auto& d = dynamic_cast<TfrmArrangeExperiment&>(shown);
    EXPECT_EQ(d.selExperimentDate->date(), QDate(2026, 9, 4)) << "Friday's column";
    EXPECT_EQ(Str(d.selSession->currentText()), "3");
    EXPECT_EQ(Str(d.windowTitle()), "新建实验计划");
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(d.btnExperiment), static_cast<QAbstractButton*>(d.btnClass)})
      QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    // Passes on what the click on 保存 left as the result. A fixed value would hide a failed save
    // from the calendar.
    return d.result();
  });
  auto* grid = home->findChild<QTableView*>("sgAnnual");
  ASSERT_NE(grid, nullptr);
  // Row 3 and column 6 stand for lesson 3 on Friday, 2026-09-04, as the checks in the hook show.
  const QModelIndex cell = grid->model()->index(3, 6);
  grid->setCurrentIndex(cell);
  // Raises the signal directly, so the test does not depend on where the cell is drawn.
  emit grid->doubleClicked(cell);
  // One double-click must open one dialog.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Count(), 10);
  EXPECT_EQ(Str(cell.data(HomeGridModel::CellTextRole).toString()), "演示[1]") << "the grid was loaded again";
  // The cell belongs to 4 September and the fixture's current day is the 2nd, so the reload must
  // not mark it as today.
  EXPECT_FALSE(cell.data(HomeGridModel::TodayRole).toBool());
}

} // namespace
