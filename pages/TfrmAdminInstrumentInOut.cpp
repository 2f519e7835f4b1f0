/*
 * Turns the school type into the grade lists and builds the descriptor from which TfrmDBAdmin runs
 * the stock page. Grades is the common source of the filter above the rows and of the in-cell
 * list, so both offer the same grades. The constructor takes the descriptor once; LoadSchoolLists
 * computes the two lists again from the school type in force when it is called. The callbacks work
 * on the page's current row and reach the database through DataModule::MainDB, checking it for
 * null first.
 */
#include "TfrmAdminInstrumentInOut.h"

#include "DatabaseSharedState.h"
#include "TDBVeltrano.h"
#include "TInstrumentCatalogue.h"
#include "VeltranoClass.h"

QList<std::pair<QString, QVariant>> TfrmAdminInstrumentInOut::Grades()
{
  if (DataModule::SchoolTypeID == CombinedSchoolTypeID)
    return {{SchoolTypeName(2), 2}, {SchoolTypeName(3), 3}};
  const int schoolType = DataModule::SchoolTypeID;
  return {{SchoolTypeName(schoolType), schoolType}};
}

TPageFilter TfrmAdminInstrumentInOut::GradeFilter()
{
  TPageFilter filter{QStringLiteral("lbsGrade"),
                     QStringLiteral("年级"),
                     QStringLiteral("sesGrade"),
                     74,
                     {},
                     PageStatements::ColumnEquals(QStringLiteral("GradeID"), QStringLiteral("GradeID")),
                     QStringLiteral("GradeID")};
  const auto grades = TfrmAdminInstrumentInOut::Grades();
  // "不限" carries the value 0 and comes first, so a combined school gets the values 0, 2, 3. A
  // school of type 3 gets the single item 3.
  if (grades.size() > 1)
    filter.Items << std::pair{QStringLiteral("不限"), QVariant(0)};
  filter.Items << grades;
  return filter;
}

// Unlike the filter, these lines have no "不限" entry, because a row must belong to a real grade. A
// combined school gives two lines, ending in a tab and 2 and a tab and 3.
QStringList TfrmAdminInstrumentInOut::GradeLines()
{
  QStringList lines;
  for (const auto& [name, value] : Grades())
    lines << name + QLatin1Char('\t') + value.toString();
  return lines;
}

TPageDescriptor TfrmAdminInstrumentInOut::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminInstrumentInOut");
  d.Caption = QStringLiteral("仪器药品管理");
  d.SetStatements(PageStatements::InstrumentInOut());
  d.SearchIndexCondition = [](const QString& text, QMap<QString, QVariant>& params) {
    return DataModule::MainDB ? DataModule::MainDB->StockSearchNarrowing(text, params) : TSearchNarrowing();
  };
  // The keys are listed in the order their rows had; a write may have moved
  // a row in the page's order since.
  d.SearchIndexRebind = [](QMap<QString, QVariant>& params) {
    // Each parameter value is handed over as a key list. Only a null answer keeps the old list; an
    // empty but non-null answer replaces it, which is why the test is isNull and not isEmpty.
    if (DataModule::MainDB)
      for (auto it = params.begin(); it != params.end(); ++it)
        if (const QString keys = DataModule::MainDB->StockSearchRelisted(it.value().toString()); !keys.isNull())
          it.value() = keys; // else logged: the rows as they were listed
  };
  d.Filters = {GradeFilter()};
  // The order matters: the picker and the hint below address CategoryID by its position, 4 counted
  // from 0 (InstrumentInOutID 0, GradeID 1, NO 2, Name 3). A column put in before it means
  // changing both numbers.
  d.Columns = {
      QStringLiteral("InstrumentInOutID\t4\tID\tT"),
      QStringLiteral("GradeID\t10\t年级\tT"),
      QStringLiteral("NO\t10\t编号\tF"),
      QStringLiteral("Name\t20\t名称\tF"),
      QStringLiteral("CategoryID\t4\t类别\tT"),
      QStringLiteral("Spec\t42\t规格功能\tF"),
      QStringLiteral("QuantityMin\t4\t最小数量\tF"),
      QStringLiteral("QuantityMax\t4\t最大数量\tF"),
      QStringLiteral("Unit\t4\t单位\tF"),
      QStringLiteral("QuantityCurrent\t4\t当前数量\tF"),
      QStringLiteral("Quantity\t4\t库存数量\tF"),
      QStringLiteral("QuantityAlarm\t4\t警戒数量\tF"),
      QStringLiteral("Location\t12\t存放位置\tF"),
      QStringLiteral("Remark\t30\t备注\tF"),
      QStringLiteral("ExecutionStandardCode\t12\t执行标准代号\tF"),
      QStringLiteral("ClassificationCode\t12\t分类与代码\tF"),
      QStringLiteral("KeyWord\t8\t关键词\tF"),
      QStringLiteral("Protected\t4\t修订\tF"),
  };
  // The GradeID editor refers to its list by the name selGrade, so that name must stay the same
  // here, in MapLists and in LoadSchoolLists.
  d.Editors = {QStringLiteral("GradeID;CustomEdit;selGrade;T"), QStringLiteral("Protected;CheckBox;1;0")};
  d.MapLists = {{QStringLiteral("selGrade"), GradeLines()}};
  for (const char* name : {"Name", "Unit", "ExecutionStandardCode", "ClassificationCode"})
    d.Fields << TPageField{QLatin1String(name), 50};
  d.Fields << TPageField{QStringLiteral("Spec"), 255} << TPageField{QStringLiteral("Remark"), 255}
           << TPageField{QStringLiteral("CategoryID"), 0, ftInteger};
  // Abandon has no column on this page, so its starting value has to be set here.
  d.NewRecord = [](TfrmDBAdmin& page) {
    page.DataSet().SetValue(QStringLiteral("Protected"), 0);
    page.DataSet().SetValue(QStringLiteral("Abandon"), 0);
  };
  d.Rules = {
      NotEmpty(QStringLiteral("GradeID"), QStringLiteral("年级不能为空。")),
      NotEmpty(QStringLiteral("Name"), QStringLiteral("名称不能为空。")),
      NotEmpty(QStringLiteral("NO"), QStringLiteral("编号不能为空。")),
      NotEmpty(QStringLiteral("CategoryID"), QStringLiteral("类别不能为空。")),
      KeywordFrom(QStringLiteral("Name"), 20),
  };
  d.Pickers[4] = [](TfrmDBAdmin& page) {
    TCachedDataSet& data = page.DataSet();
    // A category can only be picked for a current row; with the data set closed or no row selected
    // the click does nothing.
    if (!data.Active() || data.RecNo() < 0)
      return;
    TDialogFactory& factory = DialogFactory();
    // SelectCategory is a replaceable function of the factory and may be unset, in which case
    // there is no dialog to call.
    if (!factory.SelectCategory)
      return;
    // The dialog gets the subject's name and the row's present category as its starting point.
    const TCategoryResult result =
        factory.SelectCategory({SubjectName(DataModule::SubjectID), int(data.AsInteger(QStringLiteral("CategoryID")))});
    if (!result.Chosen)
      return;
    // Editing starts only after a choice, so a cancelled dialog leaves the row untouched.
    page.acDBadminEditExecute();
    // The edit action may not have put the data set into an editing state; the chosen category is
    // then dropped rather than written to a row that is not being edited.
    if (data.State() == dsEdit || data.State() == dsInsert)
      data.SetValue(QStringLiteral("CategoryID"), result.CategoryID);
  };
  d.CellHint = [](TfrmDBAdmin& page, int column) {
    if (column != 4 || !page.DataSet().Active() || page.DataSet().RecNo() < 0)
      return QString();
    const int category = int(page.DataSet().AsInteger(QStringLiteral("CategoryID")));
    // A category of 0 or less counts as none and gives an empty hint.
    return category > 0 ? TInstrumentCatalogue::CategoryName(SubjectName(DataModule::SubjectID), category) : QString();
  };
  d.DetailHeight = 160;
  // The cast holds only while the descriptor is run by a TfrmAdminInstrumentInOut, as the
  // constructor below does.
  d.ShowDetail = [](TfrmDBAdmin& page, int key) { static_cast<TfrmAdminInstrumentInOut&>(page).ShowDetail(key); };
  return d;
}

TfrmAdminInstrumentInOut::TfrmAdminInstrumentInOut(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent) {}

void TfrmAdminInstrumentInOut::LoadSchoolLists()
{
  // Both names must match those in the descriptor, sesGrade for the filter and selGrade for the
  // in-cell list.
  RefillFilter(QStringLiteral("sesGrade"), GradeFilter().Items);
  RefillMapList(QStringLiteral("selGrade"), GradeLines());
}

void TfrmAdminInstrumentInOut::ShowDetail(int key)
{
  if (!DataModule::MainDB)
    return;
  TInstrumentInOutData data;
  DataModule::MainDB->LoadInstrumentInOut(key, data);
  // The loaded id, not a return value, tells whether the item was found; without one SetDetail is
  // not called. For a found item with NO A12 the heading starts with 【A12】, followed by the name.
  if (data.InstrumentInOutID <= 0)
    return;
  SetDetail(QStringLiteral("【") + data.NO + QStringLiteral("】") + data.Name,
            TDBVeltrano::InstrumentInOutInfoLines(data));
}
