/*
 * Builds the arrangement grid from a descriptor whose closures supply the search conditions,
 * new-row values, checks, pickers and detail box, and adds three tool-bar actions and a notice
 * button to it. The base page makes the filter boxes from the descriptor; the constructor then
 * finds them by object name, and SearchConditions reads the year and term boxes at search time.
 * Stored changes and finished actions end in RefreshAll, which tells the other pages first and
 * then searches again. ShowDetail keeps the loaded arrangement in FDetail, from which the notice
 * is later made.
 */
#include "TfrmAdminArrangeExperiment.h"

#include "ArrangementActions.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DateTime.h"
#include "DialogService.h"
#include "EAbort.h"
#include "Global.h"
#include "NoticeButton.h"
#include "NoticeLines.h"
#include "TImageList.h"
#include "VeltranoClass.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace {

// Shown with the number 0 when the school type has no terms, so the term lists are not left empty.
const QString Undefined = QStringLiteral("未定义");

// Gives the lines of the term editor, each a name, a tab and the term number. They come from the
// same SchoolTypeTerms as TermFilterItems, so the editor and the filter offer the same terms.
QStringList TermMapList()
{
  QStringList lines;
  for (int t : SchoolTypeTerms(DataModule::SchoolTypeID))
    lines << TermName(t) + QLatin1Char('\t') + QString::number(t);
  return lines.isEmpty() ? QStringList{Undefined + QStringLiteral("\t0")} : lines;
}

// The first entry holds an invalid QVariant, meaning there is no value to compare with. If the
// school type adds no term, the list is replaced by one "未定义" entry that holds a real 0.
QList<std::pair<QString, QVariant>> TermFilterItems()
{
  QList<std::pair<QString, QVariant>> items{{QStringLiteral("不限"), QVariant()}};
  for (int t : SchoolTypeTerms(DataModule::SchoolTypeID))
    items.append({TermName(t), t});
  if (items.size() == 1)
    items = {{Undefined, 0}};
  return items;
}

// An entry's value is firstCode plus its position in names. With firstCode 0 the third status gets
// 2; with firstCode 1 the first experiment type gets 1. A wrong firstCode would shift the filter
// against the stored codes.
QList<std::pair<QString, QVariant>> CodedFilterItems(const QStringList& names, int firstCode)
{
  QList<std::pair<QString, QVariant>> items{{QStringLiteral("不限"), QVariant()}};
  for (int i = 0; i < names.size(); ++i)
    items.append({names[i], firstCode + i});
  return items;
}

// Status codes start at 0 here, as in the sesStatus filter, so both name a stored StatusID alike.
QStringList StatusMapList()
{
  QStringList lines;
  for (int s = 0; s < StatusNames.size(); ++s)
    lines << StatusName(s) + QLatin1Char('\t') + QString::number(s);
  return lines;
}

// A field holding nothing but blanks counts as empty too.
bool Empty(const TCachedDataSet& data, const char* field)
{
  return TrimBlanks(data.AsString(QLatin1String(field))).isEmpty();
}

int IntOf(const TCachedDataSet& data, const char* field) { return int(data.AsInteger(QLatin1String(field))); }

// The Julian day is the form the lesson check and the conflict test take, and also the form of the
// YearFrom and YearTo search parameters.
double ExperimentDay(const TCachedDataSet& data)
{
  return QDateToJulianDay(data.AsDate(QStringLiteral("ExperimentDate")));
}

// An empty field is given a value instead of being refused.
TPageRule DefaultWhenEmpty(const char* field, std::function<QVariant()> value)
{
  // The closure keeps the pointer and not a copy of the name, so field must be a string literal or
  // something else that outlives the page. The empty string returned means that the rule passes.
  return [field, value](TfrmDBAdmin& page) {
    if (Empty(page.DataSet(), field))
      page.DataSet().SetValue(QLatin1String(field), value());
    return QString();
  };
}

// The cast is unchecked. It holds because this descriptor is handed to the base by the constructor
// of this very class.
TfrmAdminArrangeExperiment& Self(TfrmDBAdmin& page) { return static_cast<TfrmAdminArrangeExperiment&>(page); }

// Columns of the grid, by index.
enum TColumn {
  // These numbers are positions in d.Columns counted from 0: GradeID is the third entry, hence 2.
  // The pickers are keyed by them, so adding or moving a column means renumbering here.
  colGradeID = 2,
  colTermID = 3,
  colTypeID = 4,
  colExperimentID = 5,
  colClassID = 6,
  colLabID = 9,
  colSubjectTeacherID = 10,
  colAssistantID = 11,
  colProposerID = 12,
};

} // namespace

// Static because its result is an argument of the base constructor, before the page exists. The
// closures therefore capture no page and work on the one passed to them.
TPageDescriptor TfrmAdminArrangeExperiment::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminArrangeExperiment");
  d.Caption = QStringLiteral("实验安排");
  d.SetStatements(PageStatements::ArrangeExperiment());
  // The school-year and term boxes have no condition or parameter of their own, since they work as
  // a pair in SearchConditions. The other three each carry a column test and the name of its
  // parameter.
  d.Filters = {
      {QStringLiteral("lblSchoolYear"),
       QStringLiteral("学年"),
       QStringLiteral("selSchoolYear"),
       64,
       {{QStringLiteral("不限"), QVariant()}},
       QString(),
       QString()},
      {QStringLiteral("lblTerm"), QStringLiteral("学期"), QStringLiteral("selTermEx"), 80,
       CodedFilterItems({QStringLiteral("第一学期"), QStringLiteral("第二学期")}, 1), QString(), QString()},
      {QStringLiteral("lbsTerm"), QStringLiteral("安排"), QStringLiteral("sesTerm"), 110, TermFilterItems(),
       PageStatements::ColumnEquals(QStringLiteral("a.TermID"), QStringLiteral("TermID")), QStringLiteral("TermID")},
      {QStringLiteral("lbsType"), QStringLiteral("类型"), QStringLiteral("sesType"), 80,
       CodedFilterItems(CodedEntries(ExperimentTypeNames), 1),
       PageStatements::ColumnEquals(QStringLiteral("a.TypeID"), QStringLiteral("TypeID")), QStringLiteral("TypeID")},
      {QStringLiteral("lbsStatus"), QStringLiteral("进度"), QStringLiteral("sesStatus"), 74,
       CodedFilterItems(StatusNames, 0),
       PageStatements::ColumnEquals(QStringLiteral("a.StatusID"), QStringLiteral("StatusID")),
       QStringLiteral("StatusID")},
  };
  // The school year keeps the arrangements within its terms, both ends
  // included; the term alone filters nothing.
  d.SearchConditions = [](const TfrmDBAdmin& page, const QString&, QStringList& conditions,
                          QMap<QString, QVariant>& params) {
    // Index 0 is "不限", and an empty box has index -1; both add no condition, whatever the term box
    // says.
    const auto& self = static_cast<const TfrmAdminArrangeExperiment&>(page);
    if (!self.selSchoolYear || self.selSchoolYear->currentIndex() <= 0)
      return;
    TSchoolYearData year;
    if (TDBVeltrano* db = DataModule::MainDB)
      db->LoadSchoolYear(self.selSchoolYear->currentData().toInt(), year);
    const int term = self.selTermEx ? self.selTermEx->currentIndex() : 0;
    // The term index picks the two ends of the range. Index 0 runs from the start of term 1 to the
    // end of term 2, index 1 covers TermStart[1] to TermEnd[1], and index 2 covers TermStart[2] to
    // TermEnd[2].
    const QDate from = year.TermStart[term == 2 ? 2 : 1];
    const QDate to = year.TermEnd[term == 1 ? 1 : 2];
    // A year gone since the list was filled holds no arrangement.
    conditions << PageStatements::ColumnBetween(QStringLiteral("a.ExperimentDate"), QStringLiteral("YearFrom"),
                                                QStringLiteral("YearTo"));
    // A date that could not be loaded becomes 0.0. With both missing the range is 0.0 to 0.0, a
    // day no real arrangement falls on, so the search finds nothing instead of everything.
    params.insert(QStringLiteral("YearFrom"), from.isValid() ? QDateToJulianDay(from) : 0.0);
    params.insert(QStringLiteral("YearTo"), to.isValid() ? QDateToJulianDay(to) : 0.0);
  };

  // The order of these entries fixes the indexes in TColumn.
  d.Columns = {
      QStringLiteral("ArrangeExperimentID\t4\tID\tT"),
      QStringLiteral("GroupID\t4\t组号\tT"),
      QStringLiteral("GradeID\t10\t年级[R]\tT"),
      QStringLiteral("TermID\t14\t实验安排[R]\tT"),
      QStringLiteral("TypeID\t12\t实验类型[R]\tT"),
      QStringLiteral("ExperimentID\t8\t实验\tT"),
      QStringLiteral("ClassID\t8\t班级\tT"),
      QStringLiteral("ExperimentDate\t14\t实验日期\tF"),
      QStringLiteral("Session\t4\t节次\tF"),
      QStringLiteral("LabID\t8\t实验地点\tF"),
      QStringLiteral("SubjectTeacherID\t8\t科任教师\tT"),
      QStringLiteral("AssistantID\t8\t实验员\tT"),
      QStringLiteral("ProposerID\t8\t申请人\tT"),
      QStringLiteral("StatusID\t10\t实验进度\tT"),
      QStringLiteral("ArrangeDate\t14\t更新日期\tF"),
  };
  // The third part of an editor entry is the name of a list in MapLists below; the two must be
  // spelled alike.
  d.Editors = {QStringLiteral("TypeID;CustomEdit;selType;T"), QStringLiteral("GradeID;CustomEdit;selGrade;T"),
               QStringLiteral("TermID;CustomEdit;selTerm;T"), QStringLiteral("StatusID;CustomEdit;selStatus;T")};
  // Type, grade and term follow the picked experiment: their lists only show names.
  d.MapLists = {
      {QStringLiteral("selType"), MapListLines(ExperimentTypeNames), true},
      {QStringLiteral("selGrade"), MapListLines(SchoolTypeNames), true},
      {QStringLiteral("selTerm"), TermMapList(), true},
      {QStringLiteral("selStatus"), StatusMapList(), false},
  };
  for (const char* date : {"ExperimentDate", "ArrangeDate"})
    d.Fields << TPageField{QLatin1String(date), 0, ftDate};
  for (const char* key : {"ExperimentID", "GroupID", "GradeID", "TermID", "TypeID", "ClassID", "LabID",
                          "SubjectTeacherID", "AssistantID", "ProposerID", "StatusID"})
    d.Fields << TPageField{QLatin1String(key), 0, ftInteger};

  d.NewRecord = [](TfrmDBAdmin& page) {
    TDBVeltrano* db = DataModule::MainDB;
    // The staff ID is looked up while it is still 0 and then kept in shared state, where the
    // ProposerID rule reads it again.
    if (DataModule::AdminStaffID == 0 && db)
      DataModule::AdminStaffID = db->FindAdminStaffID();
    TCachedDataSet& data = page.DataSet();
    const QDate today = Clock::Today();
    // Group 0 marks an arrangement that belongs to no group; the batch deletion accepts only
    // numbers above 0 and so cannot reach it.
    data.SetValue(QStringLiteral("GroupID"), 0);
    data.SetValue(QStringLiteral("ExperimentDate"), today);
    data.SetValue(QStringLiteral("AssistantID"), DataModule::AdminStaffID);
    data.SetValue(QStringLiteral("ProposerID"), DataModule::AdminStaffID);
    data.SetValue(QStringLiteral("StatusID"), 1);
    data.SetValue(QStringLiteral("ArrangeDate"), today);
  };

  // Later rules build on earlier ones: the lesson check needs a date, and the conflict test at the
  // end reads a LabID that may just have been set to 0. GradeID and TermID are filled by the
  // experiment picker, so a gap in either is reported as a missing experiment.
  d.Rules = {
      NotEmpty(QStringLiteral("TypeID"), QStringLiteral("实验类型不能为空。")),
      NotEmpty(QStringLiteral("ExperimentID"), QStringLiteral("实验不能为空。")),
      NotEmpty(QStringLiteral("GradeID"), QStringLiteral("实验不能为空。")),
      NotEmpty(QStringLiteral("TermID"), QStringLiteral("实验不能为空。")),
      NotEmpty(QStringLiteral("ClassID"), QStringLiteral("班级不能为空。")),
      NotEmpty(QStringLiteral("ExperimentDate"), QStringLiteral("实验日期不能为空。")),
      // A session runs from 1 to the lessons of that day's timetable.
      [](TfrmDBAdmin& page) {
        const TCachedDataSet& data = page.DataSet();
        // A session of 0 or less gets the same message as an empty one. The upper limit is left to
        // the next rule, which knows the date.
        return Empty(data, "Session") || IntOf(data, "Session") < 1 ? QStringLiteral("节次不能为空。") : QString();
      },
      // The same check as the arrangement dialog's: a date outside every term
      // and a lesson beyond the day each say so.
      [](TfrmDBAdmin& page) {
        const TCachedDataSet& data = page.DataSet();
        TDBVeltrano* db = DataModule::MainDB;
        // Without a database no term can be confirmed, so the row is refused as lying outside the
        // terms.
        return db ? db->LessonSlotProblem(ExperimentDay(data), IntOf(data, "Session"))
                  : TDBVeltrano::DateOutsideTermsText;
      },
      DefaultWhenEmpty("LabID", [] { return QVariant(0); }),
      NotEmpty(QStringLiteral("SubjectTeacherID"), QStringLiteral("科任教师不能为空。")),
      NotEmpty(QStringLiteral("AssistantID"), QStringLiteral("实验员不能为空。")),
      DefaultWhenEmpty("ProposerID", [] { return QVariant(DataModule::AdminStaffID); }),
      NotEmpty(QStringLiteral("StatusID"), QStringLiteral("实验进度不能为空。")),
      DefaultWhenEmpty("ArrangeDate", [] { return QVariant(Clock::Today()); }),
      [](TfrmDBAdmin& page) {
        const int lab = IntOf(page.DataSet(), "LabID");
        TDBVeltrano* db = DataModule::MainDB;
        // Lab 0 stands for the classroom and needs no lookup. A positive number must exist, and
        // without a database it is treated as not existing.
        return lab > 0 && !(db && db->LabExists(lab))
                   ? QStringLiteral("实验地点不存在。教室请输入【0】，选择实验室请双击。")
                   : QString();
      },
      // The conflict test tells its own message ("实验已经安排。"); the post stops without another.
      [](TfrmDBAdmin& page) {
        const TCachedDataSet& data = page.DataSet();
        // A key that is not positive, as for a row not yet stored, is passed as 0; a stored row
        // passes its own key.
        const int key = IntOf(data, "ArrangeExperimentID");
        if (!ArrangementActions::CheckFree(key > 0 ? key : 0, IntOf(data, "ClassID"), IntOf(data, "ExperimentID"),
                                           IntOf(data, "Session"), IntOf(data, "LabID"), ExperimentDay(data)))
          Abort();
        return QString();
      },
  };

  d.Pickers[colExperimentID] = [](TfrmDBAdmin& page) {
    // PickRecord deals with the experiment itself; the lines below add the term, grade and type
    // that follow from it. They are skipped if nothing was picked or the row is not being edited,
    // since values can be set only in an edit or insert.
    const TSelectResult picked = page.PickRecord(colExperimentID, QStringLiteral("Experiment"));
    TCachedDataSet& data = page.DataSet();
    if (picked.ID <= 0 || (data.State() != dsEdit && data.State() != dsInsert))
      return;
    // The picker returns the term as its first extra value and the type as its second. The grade
    // is derived from the term, so the two cannot disagree.
    const int term = picked.Values.value(0).toInt();
    data.SetValue(QStringLiteral("TermID"), term);
    data.SetValue(QStringLiteral("GradeID"), TDBVeltrano::GradeOfTerm(term));
    data.SetValue(QStringLiteral("TypeID"), picked.Values.value(1).toInt());
  };
  d.Pickers[colClassID] = [](TfrmDBAdmin& page) {
    const TSelectResult picked = page.PickRecord(colClassID, QStringLiteral("Class"));
    TCachedDataSet& data = page.DataSet();
    TDBVeltrano* db = DataModule::MainDB;
    if (picked.ID <= 0 || !db || (data.State() != dsEdit && data.State() != dsInsert))
      return;
    // Choosing a class overwrites the subject teacher with that of the class. Another teacher can
    // still be picked afterwards in the teacher's own column.
    data.SetValue(QStringLiteral("SubjectTeacherID"), db->ClassSubjectTeacherID(picked.ID));
  };
  for (const auto& [column, kind] :
       std::initializer_list<std::pair<int, const char*>>{{colLabID, "Lab"},
                                                          {colSubjectTeacherID, "SubjectTeacher"},
                                                          {colAssistantID, "Assistant"},
                                                          {colProposerID, "Proposer"}}) {
    const QString k = QLatin1String(kind);
    // The column and the kind are captured by value because the closure outlives this loop.
    d.Pickers[column] = [column, k](TfrmDBAdmin& page) { page.PickRecord(column, k); };
  }

  d.DetailHeight = 156;
  d.DetailClearAlways = true;
  d.ShowDetail = [](TfrmDBAdmin& page, int key) { Self(page).ShowDetail(key); };
  return d;
}

TfrmAdminArrangeExperiment::TfrmAdminArrangeExperiment(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent)
{
  // The base constructor has already made these boxes under the names given in d.Filters.
  // LoadSchoolYears uses selSchoolYear without a null test, so a renamed filter must be renamed
  // here as well.
  selSchoolYear = findChild<QComboBox*>(QStringLiteral("selSchoolYear"));
  selTermEx = findChild<QComboBox*>(QStringLiteral("selTermEx"));
  sesTerm = findChild<QComboBox*>(QStringLiteral("sesTerm"));
  sesType = findChild<QComboBox*>(QStringLiteral("sesType"));
  sesStatus = findChild<QComboBox*>(QStringLiteral("sesStatus"));

  acAdds = AddToolBarAction("acAdds", "btnAdds", QStringLiteral("批量增加"), 24);
  acDels = AddToolBarAction("acDels", "btnDels", QStringLiteral("批量删除"), 25);
  acSetStatus = AddToolBarAction("acSetStatus", "btnSetStatus", QStringLiteral("更新进度"), 26);
  // The buttons are found by the names AddToolBarAction has just given them, so these lines must
  // follow the three calls above.
  btnAdds = tbTop->findChild<QToolButton*>(QStringLiteral("btnAdds"));
  btnDels = tbTop->findChild<QToolButton*>(QStringLiteral("btnDels"));
  btnSetStatus = tbTop->findChild<QToolButton*>(QStringLiteral("btnSetStatus"));
  connect(acAdds, &QAction::triggered, this, &TfrmAdminArrangeExperiment::acAddsExecute);
  connect(acDels, &QAction::triggered, this, &TfrmAdminArrangeExperiment::acDelsExecute);
  connect(acSetStatus, &QAction::triggered, this, &TfrmAdminArrangeExperiment::acSetStatusExecute);

  btnOuput = NewNoticeButton(gbBottom);
  connect(btnOuput, &QToolButton::clicked, this, &TfrmAdminArrangeExperiment::btnOuputClick);

  // A change stored in the grid takes the same path as one made by a tool-bar action. Since
  // RefreshAll searches again, it needs its own guard against being called back through this
  // signal.
  connect(this, &TfrmDBAdmin::Refreshed, this, &TfrmAdminArrangeExperiment::RefreshAll);
  LoadSchoolYears();
}

QAction* TfrmAdminArrangeExperiment::AddToolBarAction(const char* name, const char* button, const QString& caption,
                                                      int picture)
{
  // The page owns the action and the tool bar owns the button, so neither is deleted by hand.
  // Without shared images the action simply has no icon.
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  if (const TImageList* images = SharedImages())
    action->setIcon(images->Icon(picture));
  auto* tool = new QToolButton(tbTop);
  tool->setObjectName(QLatin1String(button));
  // The button takes its text, icon and enabled state from the action, and a click triggers it.
  // Changing the action is therefore enough to change both.
  tool->setDefaultAction(action);
  tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tool->setAutoRaise(true);
  tbTop->addWidget(tool);
  return action;
}

void TfrmAdminArrangeExperiment::LoadSchoolLists()
{
  RefillFilter(QStringLiteral("sesTerm"), TermFilterItems());
  RefillMapList(QStringLiteral("selTerm"), TermMapList());
  LoadSchoolYears();
}

void TfrmAdminArrangeExperiment::LoadSchoolYears()
{
  // Refilling the list is no choice of the user's: it searches nothing.
  const QSignalBlocker block(selSchoolYear);
  // Removal starts at index 1 so that "不限" stays at index 0, which SearchConditions takes to mean
  // no year.
  while (selSchoolYear->count() > 1)
    selSchoolYear->removeItem(1);
  if (TDBVeltrano* db = DataModule::MainDB)
    for (int year : db->SchoolYears())
      selSchoolYear->addItem(QString::number(year), year);
  selSchoolYear->setCurrentIndex(0);
}

void TfrmAdminArrangeExperiment::ShowDetail(int key)
{
  // Cleared before anything can fail: without a database, or if the arrangement is not found, the
  // ID stays 0 and btnOuputClick makes no notice from an earlier row.
  FDetail = TArrangeExperimentData();
  TDBVeltrano* db = DataModule::MainDB;
  if (!db)
    return;
  db->LoadArrangement(key, FDetail);
  if (FDetail.ArrangeExperimentID > 0)
    SetDetail(TDBVeltrano::ArrangementCaption(FDetail, 1), TDBVeltrano::ArrangementInfoLines(FDetail));
}

// The three tool-bar actions call this before they open a dialog or delete, and stop when it
// returns false.
bool TfrmAdminArrangeExperiment::RequireBrowse()
{
  // Posted rows not yet submitted count too: the reload after the action would refuse them.
  if (!ClientDataSet.HasPendingChanges())
    return true;
  MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
  return false;
}

void TfrmAdminArrangeExperiment::RefreshAll()
{
  // The reload below reopens the rows; whatever it sets off reloads nothing a second time.
  if (refreshingAll_)
    return;
  refreshingAll_ = true;
  // The guard clears the flag on leaving, even by an exception; a flag left set would block later
  // refreshes.
  const auto done = qScopeGuard([this] { refreshingAll_ = false; });
  emit ArrangementsChanged();
  Search();
}

void TfrmAdminArrangeExperiment::acAddsExecute()
{
  if (!RequireBrowse())
    return;
  const TDialogFactory& factory = DialogFactory();
  KeepingGridPlace([&] {
    // The reload happens only when the dialog exists and reports success, so a cancelled dialog
    // leaves the grid as it is.
    if (factory.ArrangeDialog && factory.ArrangeDialog(1, 8, QDate()))
      RefreshAll();
  });
}

void TfrmAdminArrangeExperiment::acDelsExecute()
{
  if (!RequireBrowse())
    return;
  TDialogService* dialogs = Dialogs();
  // The suggested 0 is itself refused below, so confirming the prompt unchanged deletes nothing.
  QString answer = QStringLiteral("0");
  if (!dialogs || !dialogs->InputQuery(QStringLiteral("请输入要批量删除的组号"), QStringLiteral("组号（>0）"), answer))
    return;
  answer = TrimBlanks(answer);
  if (answer.isEmpty())
    return;
  bool number = false;
  const int group = answer.toInt(&number);
  // Text such as "12a" fails the conversion. Group 0 must be refused too, because new rows made in
  // the grid carry it and would all be deleted together.
  if (!number || group <= 0) {
    MsgDialog(QStringLiteral("请输入大于 0 的组号。"), TMsgDlgType::mtWarning);
    return;
  }
  TDBVeltrano* db = DataModule::MainDB;
  // A missing database also gives 0 rows and returns below, which is why db can be used without a
  // test further down. The count is shown in the question, so the user sees how many arrangements
  // will go.
  const qint64 rows = db ? db->CountGroup(group) : 0;
  if (rows == 0) {
    MsgDialog(QStringLiteral("组号不存在。"), TMsgDlgType::mtWarning);
    return;
  }
  if (MsgDialog(QStringLiteral("确定删除组号 %1 的 %2 条实验安排？").arg(group).arg(rows), TMsgDlgType::mtConfirmation,
                TMsgDlgButtons::mbYesNo) != TModalResult::mrYes)
    return;
  if (!db->DeleteGroup(group)) {
    MsgDialog(QStringLiteral("批量删除失败。"), TMsgDlgType::mtWarning);
    return;
  }
  RefreshAll();
}

void TfrmAdminArrangeExperiment::acSetStatusExecute()
{
  if (!RequireBrowse())
    return;
  const TDialogFactory& factory = DialogFactory();
  KeepingGridPlace([&] {
    // As with the batch addition, a missing or cancelled dialog leads to no reload.
    if (factory.SetGroupStatus && factory.SetGroupStatus())
      RefreshAll();
  });
}

void TfrmAdminArrangeExperiment::btnOuputClick()
{
  // Only the arrangement the box shows: a new row shows none.
  if (FBusy || FDetail.ArrangeExperimentID <= 0 || FDetail.ArrangeExperimentID != CurrentKey())
    return;
  // Further clicks are ignored while the notice is being shown, and the guard releases the flag
  // however the call ends.
  FBusy = true;
  const auto done = qScopeGuard([this] { FBusy = false; });
  if (const TDialogFactory& factory = DialogFactory(); factory.Notice)
    factory.Notice(ExperimentNoticeLines(FDetail, TNoticeDateLine::Always));
}
