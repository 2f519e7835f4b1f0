/*
 * Runs the experiment grid with filters of its own for grade, term and type instead of descriptor
 * filters. The three boxes depend on each other: a change of grade or type rebuilds the term list,
 * and then Search turns the choices into the descriptor's fixed conditions, reopens the book list
 * and refills the term editor before the base page searches. Lists are refilled with their signals
 * blocked, so one choice leads to one search. The item pickers hand a request to a dialog and
 * write its answer back into the row.
 */
#include "TfrmAdminExperimentEx.h"

#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "LookupDelegate.h"
#include "MapListDelegate.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

namespace {

QStringList TypeLines()
{
  QStringList lines;
  for (int n = 1; n <= 2; ++n)
    lines << ExperimentTypeName(n) + QLatin1Char('\t') + QString::number(n);
  return lines;
}

} // namespace

// Grade 2 has terms 1 to 6, grade 3 has 7 to 12, and the combined school type has all twelve. Any
// other grade gives a single "未定义" entry with number 0, which FillTerms recognises.
QList<std::pair<QString, int>> TfrmAdminExperimentEx::TermsOf(int grade)
{
  // This range is empty, so an unknown grade adds no term in the loop.
  int first = 0, last = -1;
  if (grade == 2)
    first = 1, last = 6;
  else if (grade == 3)
    first = 7, last = 12;
  else if (grade == CombinedSchoolTypeID)
    first = 1, last = 12;
  QList<std::pair<QString, int>> terms;
  for (int n = first; n <= last; ++n)
    terms << std::pair{TermName(n), n};
  if (terms.isEmpty())
    terms << std::pair{QStringLiteral("未定义"), 0};
  return terms;
}

TPageDescriptor TfrmAdminExperimentEx::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminExperimentEx");
  d.Caption = QStringLiteral("实验管理");
  d.SetStatements(PageStatements::Experiment());
  // The filters are the page's own: a change of the grade or the type refills
  // the terms before it searches.
  d.Columns = {
      QStringLiteral("ExperimentID\t4\tID\tT"),      QStringLiteral("ExperimentIndex\t4\t序号\tF"),
      QStringLiteral("TypeID\t16\t类型\tT"),         QStringLiteral("TermID\t16\t实验安排\tT"),
      QStringLiteral("BookID\t6\t教材\tT"),          QStringLiteral("TopicID\t6\t课题\tF"),
      QStringLiteral("Title\t40\t名称\tF"),          QStringLiteral("Content\t16\t内容\tF"),
      QStringLiteral("Instrument\t40\t仪器用品\tT"), QStringLiteral("Chemical\t40\t药品材料\tT"),
      QStringLiteral("KeyWord\t20\t关键词\tF"),      QStringLiteral("Protected\t4\t修订\tF"),
  };
  d.Editors = {QStringLiteral("TypeID;CustomEdit;selType;T"), QStringLiteral("TermID;CustomEdit;selTerm;T"),
               QStringLiteral("BookID;CustomEdit;selBook;T"), QStringLiteral("Protected;CheckBox;1;0")};
  // The term list starts empty because it depends on the grade; FillTermEditor fills it at each
  // search.
  d.MapLists = {{QStringLiteral("selType"), TypeLines()}, {QStringLiteral("selTerm"), {}}};
  d.Fields = {{QStringLiteral("KeyWord"), 50},
              {QStringLiteral("Title"), 200},
              {QStringLiteral("Content"), 255},
              {QStringLiteral("Instrument"), 1000},
              {QStringLiteral("Chemical"), 1000}};
  d.NewRecord = [](TfrmDBAdmin& page) {
    page.DataSet().SetValue(QStringLiteral("ExperimentIndex"), 0);
    page.DataSet().SetValue(QStringLiteral("Protected"), 0);
    page.DataSet().SetValue(QStringLiteral("Abandon"), 0);
  };
  // The 50 given to KeywordFrom is the size set for KeyWord above; keep the two equal.
  d.Rules = {
      NotEmpty(QStringLiteral("ExperimentIndex"), QStringLiteral("序号不能为空。")),
      NotEmpty(QStringLiteral("TypeID"), QStringLiteral("实验类型不能为空。")),
      NotEmpty(QStringLiteral("TermID"), QStringLiteral("学期不能为空。")),
      NotEmpty(QStringLiteral("Title"), QStringLiteral("实验名称不能为空。")),
      KeywordFrom(QStringLiteral("Title"), 50),
  };
  // Column 5 is TopicID, counted from 0 in d.Columns. Topics belong to a textbook, so the book
  // must be chosen first and its ID is passed on to narrow the list.
  d.Pickers[5] = [](TfrmDBAdmin& page) {
    if (!page.DataSet().Active() || page.DataSet().RecNo() < 0)
      return;
    if (page.DataSet().IsNull(QStringLiteral("BookID")) ||
        page.DataSet().AsString(QStringLiteral("BookID")).trimmed().isEmpty()) {
      MsgDialog(QStringLiteral("请先选择教材。"), TMsgDlgType::mtWarning);
      return;
    }
    page.PickRecord(5, QStringLiteral("Topic"), {QString::number(page.DataSet().AsInteger(QStringLiteral("BookID")))});
  };
  // Columns 8 and 9 are Instrument and Chemical; PickItems tells them apart by this number.
  d.Pickers[8] = [](TfrmDBAdmin& page) { static_cast<TfrmAdminExperimentEx&>(page).PickItems(8); };
  d.Pickers[9] = [](TfrmDBAdmin& page) { static_cast<TfrmAdminExperimentEx&>(page).PickItems(9); };
  d.DetailHeight = 130;
  d.DetailClearAlways = true;
  d.ShowDetail = [](TfrmDBAdmin& page, int key) { static_cast<TfrmAdminExperimentEx&>(page).ShowDetail(key); };
  return d;
}

TfrmAdminExperimentEx::TfrmAdminExperimentEx(QWidget* parent)
    : TBookListPage(MakeDescriptor(), QStringLiteral("selBook"), parent)
{
  // Adds a label and its box to the tool bar, so the order of the calls below is the order on
  // screen.
  const auto addFilter = [this](const char* labelName, const QString& caption, const char* name, int width) {
    auto* label = new QLabel(caption, tbTop);
    label->setObjectName(QLatin1String(labelName));
    label->setContentsMargins(4, 0, 4, 0);
    auto* box = new QComboBox(tbTop);
    box->setObjectName(QLatin1String(name));
    box->setFixedWidth(width);
    AddToolBarWidget(label);
    AddToolBarWidget(box);
    return box;
  };
  selGrade = addFilter("lblGrade", QStringLiteral("年级"), "selGrade", 74);
  sesTerm = addFilter("lbsTerm", QStringLiteral("安排"), "sesTerm", 120);
  sesType = addFilter("lbsType", QStringLiteral("类型"), "sesType", 90);
  FillGrades();
  sesType->addItem(QStringLiteral("不限"), 0);
  for (int n = 1; n <= 2; ++n)
    sesType->addItem(ExperimentTypeName(n), n);
  if (DataModule::MainDB)
    ApplyColumns();
  // The boxes are connected after they are filled, so filling them starts no search. The type box
  // shares the grade's handler, which rebuilds the terms: changing the type also sets the term
  // back to "不限".
  connect(selGrade, &QComboBox::currentIndexChanged, this, &TfrmAdminExperimentEx::selGradeChange);
  connect(sesType, &QComboBox::currentIndexChanged, this, &TfrmAdminExperimentEx::selGradeChange);
  connect(sesTerm, &QComboBox::currentIndexChanged, this, [this] { Search(); });
  // This makes the first search, once all three boxes exist and hold their entries.
  if (DataModule::MainDB)
    FillTermFilter(selGrade->currentData().toInt());
}

void TfrmAdminExperimentEx::FillGrades()
{
  const QSignalBlocker block(selGrade);
  selGrade->clear();
  const int school = DataModule::SchoolTypeID;
  // For a combined school "不限" carries the combined type as its value, so TermsOf returns all
  // twelve terms for it. Another school gets its own type as the one entry.
  if (school == CombinedSchoolTypeID) {
    selGrade->addItem(QStringLiteral("不限"), CombinedSchoolTypeID);
    selGrade->addItem(SchoolTypeName(2), 2);
    selGrade->addItem(SchoolTypeName(3), 3);
  } else {
    selGrade->addItem(SchoolTypeName(school), school);
  }
  selGrade->setCurrentIndex(0);
}

void TfrmAdminExperimentEx::FillTerms(int grade)
{
  // Without the block, clearing and refilling would fire the term box's own search several times.
  // The callers decide whether to search afterwards.
  const QSignalBlocker block(sesTerm);
  sesTerm->clear();
  const auto terms = TermsOf(grade);
  // The undefined case leaves a single entry without "不限"; Search takes a list of one entry to
  // mean there are no terms to filter by.
  if (terms.size() == 1 && terms.first().second == 0) {
    sesTerm->addItem(terms.first().first, 0);
  } else {
    sesTerm->addItem(QStringLiteral("不限"), 0);
    for (const auto& [name, n] : terms)
      sesTerm->addItem(name, n);
  }
  sesTerm->setCurrentIndex(0);
}

void TfrmAdminExperimentEx::FillTermFilter(int grade)
{
  FillTerms(grade);
  Search();
}

void TfrmAdminExperimentEx::LoadSchoolLists()
{
  TBookListPage::LoadSchoolLists();
  // The grades come first because the term filter and the term editor are both built from the
  // grade then selected. No search is started by these three calls.
  FillGrades();
  FillTerms(selGrade->currentData().toInt());
  FillTermEditor(selGrade->currentData().toInt());
}

void TfrmAdminExperimentEx::FillTermEditor(int grade)
{
  QStringList lines;
  for (const auto& [name, n] : TermsOf(grade))
    lines << name + QLatin1Char('\t') + QString::number(n);
  if (MapListDelegate* terms = MapList(QStringLiteral("selTerm")))
    terms->SetItems(lines);
}

void TfrmAdminExperimentEx::selGradeChange() { FillTermFilter(selGrade->currentData().toInt()); }

int TfrmAdminExperimentEx::ChosenGrade() const
{
  // A box with one entry offers no "不限", so that entry is the grade. In a combined school "不限"
  // gives 0 here, not the combined type it carries, and Search then sets no grade limit.
  if (selGrade->count() < 2)
    return selGrade->itemData(0).toInt();
  return selGrade->currentIndex() <= 0 ? 0 : selGrade->currentData().toInt();
}

void TfrmAdminExperimentEx::Search()
{
  if (FSearching)
    return;
  const int grade = ChosenGrade();
  QStringList conditions, bookConditions;
  QMap<QString, QVariant> params, bookParams;
  const bool terms = sesTerm->count() > 1;
  // 0 stands for "不限", or for a school without terms.
  const int term = sesTerm->currentIndex() > 0 ? sesTerm->currentData().toInt() : 0;
  if (grade == 2 || grade == 3) {
    bookConditions << PageStatements::ColumnEquals(QStringLiteral("GradeID"), QStringLiteral("GradeID"));
    bookParams.insert(QStringLiteral("GradeID"), grade);
    // With grade 3 and no term chosen, the condition is TermID from 7 to 12; with term 9 chosen it
    // is TermID equal to 9. These limits must match those in TermsOf.
    if (terms && term == 0) {
      conditions << PageStatements::ColumnBetween(QStringLiteral("TermID"), QStringLiteral("TermFirst"),
                                                  QStringLiteral("TermLast"));
      params.insert(QStringLiteral("TermFirst"), grade == 2 ? 1 : 7);
      params.insert(QStringLiteral("TermLast"), grade == 2 ? 6 : 12);
    } else if (terms) {
      conditions << PageStatements::ColumnEquals(QStringLiteral("TermID"), QStringLiteral("TermID"));
      params.insert(QStringLiteral("TermID"), term);
    }
  } else if (grade == 0 && term > 0) {
    // No grade is chosen, so the term alone narrows the search; with "不限" in both boxes the terms
    // are not limited at all.
    conditions << PageStatements::ColumnEquals(QStringLiteral("TermID"), QStringLiteral("TermID"));
    params.insert(QStringLiteral("TermID"), term);
  }
  if (sesType->currentIndex() > 0) {
    conditions << PageStatements::ColumnEquals(QStringLiteral("TypeID"), QStringLiteral("TypeID"));
    params.insert(QStringLiteral("TypeID"), sesType->currentData().toInt());
  }
  bookConditions << TDBVeltrano::ListedBooksCondition;
  // The book list follows the grade but not the term or the type.
  Books.Open(PageStatements::ExperimentBookList(bookConditions), bookParams);
  conditions << PageStatements::NotAbandoned();
  // The conditions are replaced, not added to, so those of the previous search do not pile up. The
  // parameters must be replaced with them, as the two belong together by name.
  Descriptor().FixedConditions = conditions;
  Descriptor().FixedParams = params;
  // This takes the value held by the box, not the grade from ChosenGrade: for "不限" in a combined
  // school, ChosenGrade gives 0, which would leave the editor with just "未定义".
  FillTermEditor(selGrade->currentData().toInt());
  TfrmDBAdmin::Search();
}

void TfrmAdminExperimentEx::PickItems(int column)
{
  TCachedDataSet& data = DataSet();
  if (!data.Active() || data.RecNo() < 0)
    return;
  const bool combined = DataModule::SchoolTypeID == CombinedSchoolTypeID;
  const QString termText = data.AsString(QStringLiteral("TermID")).trimmed();
  // A combined school has two grades, and the term is what tells which one the items are for, so
  // it must be set first.
  if (combined && termText.isEmpty()) {
    MsgDialog(QStringLiteral("请先选择学期。"), TMsgDlgType::mtWarning);
    return;
  }
  const QString field = column == 8 ? QStringLiteral("Instrument") : QStringLiteral("Chemical");
  TInstrumentRequest request;
  request.Kind = column == 8 ? QStringLiteral("Instrument") : QStringLiteral("Chemical");
  request.UseStandard = false;
  request.Subject = SubjectName(DataModule::SubjectID);
  request.SubjectCaption = SubjectCaption(DataModule::SubjectID);
  request.Title = data.AsString(QStringLiteral("Title"));
  request.Items = data.AsString(field);
  // The dialog gets the size of the field, so that it knows how much text the field can hold.
  request.MaxBytes = data.Fields()[size_t(data.FieldNo(field))].Size;
  if (combined) {
    const int term = int(data.AsInteger(QStringLiteral("TermID")));
    // Term 4 gives grade 2 and term 8 gives grade 3, the same split as in TermsOf.
    request.GradeID = term >= 1 && term <= 6 ? QStringLiteral("2") : QStringLiteral("3");
  } else {
    request.GradeID = QString::number(DataModule::SchoolTypeID);
  }
  TDialogFactory& factory = DialogFactory();
  if (factory.SelectInstrument) {
    const TInstrumentResult result = factory.SelectInstrument(request);
    if (result.Modified) {
      // The row is put into edit mode only after the dialog reports a change, so a cancelled
      // dialog leaves it untouched. The state is tested again because the edit may not have
      // started.
      acDBadminEditExecute();
      if (data.State() == dsEdit || data.State() == dsInsert)
        data.SetAsString(field, result.Result);
    }
  }
  SyncMenuItems();
}

void TfrmAdminExperimentEx::ShowDetail(int key)
{
  if (!DataModule::MainDB)
    return;
  TArrangeExperimentData data;
  DataModule::MainDB->LoadExperiment(key, QString(), data);
  // An experiment that is not found sets no text in the detail box.
  if (data.ExperimentID <= 0)
    return;
  SetDetail(QStringLiteral("【") + data.BookName + QStringLiteral("】 ") + data.Title,
            TDBVeltrano::ExperimentInfoLines(data));
}
