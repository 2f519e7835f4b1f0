/*
 * Lets the user pick one record from a read-only list and keeps its key, its text and, for some
 * kinds, further values. Setup turns a kind into statement, columns and filters in the page
 * descriptor, then opens the rows through the base page. A double click or the Return key copies
 * the current row into FID, FText and FValues and accepts the form. FValues works both ways: the
 * Topic kind reads its book from it before opening, while Class and Experiment fill it on
 * choosing.
 */
#include "TfrmSelect.h"

#include "AttachmentFiles.h"
#include "DatabaseSharedState.h"
#include "ItemViewKeys.h"
#include "RecordTableModel.h"
#include "TComboBoxFiller.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

namespace {

// Each entry is tab-separated and begins with the field name. The key must stay first, since
// DBGridDblClick takes the key field from the first column.
const QStringList StaffColumns = {
    QStringLiteral("StaffID\t4\tID\tT"),  QStringLiteral("Name\t8\t姓名\tT"),      QStringLiteral("Unit\t20\t岗位\tT"),
    QStringLiteral("Phone\t20\t电话\tT"), QStringLiteral("QQ\t20\t即时通讯号\tT"), QStringLiteral("EMail\t20\t邮件\tT"),
    QStringLiteral("Misc\t40\t备注\tT"),
};

struct TStaffKind {
  const char* Kind;
  const char* Caption;
};

// These kinds share the staff columns, the StaffID key and the Name text; they differ in caption
// and in the kind handed to SelectStaff.
const TStaffKind StaffKinds[] = {
    {"ClassTeacher", "选择班主任"},
    {"SubjectTeacher", "选择科任教师"},
    {"Assistant", "选择实验员"},
    {"Proposer", "选择申请人"},
};

// Doubles as the test for a staff kind: null means the kind is not in the table. The comparison is
// case-sensitive, and the result points into the static table, so nobody frees it.
const TStaffKind* StaffKind(const QString& kind)
{
  for (const TStaffKind& k : StaffKinds)
    if (kind == QLatin1String(k.Kind))
      return &k;
  return nullptr;
}

// Just the parts the base constructor needs; Setup fills in the rest per kind. NeedsMainDB is
// false so that OpenData does not turn back when there is no main database.
TPageDescriptor SelectDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmSelect");
  d.NeedsMainDB = false;
  return d;
}

// The box starts with its unfiltered entry at index 0, the position SearchStatement skips. Real
// choices are added after it.
QComboBox* FilterBox(QWidget* parent, const char* name)
{
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setFixedWidth(74);
  box->addItem(QStringLiteral("不限"));
  box->setCurrentIndex(0);
  box->setVisible(false);
  return box;
}

QLabel* FilterLabel(QWidget* parent, const char* name)
{
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setFixedWidth(37);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

} // namespace

// Creates both label and box pairs up front, hidden and not yet bound to a condition. The kinds
// that need them show them and call AddFilter from Setup.
TfrmSelect::TfrmSelect(QWidget* parent) : TfrmDBAdmin(SelectDescriptor(), parent, true)
{
  resize(944, 602);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  OnCurrentItemKeys(DBGrid, ReturnKeys(), [this] { DBGridDblClick(); });
  lblParam1 = FilterLabel(tbTop, "lblParam1");
  selParam1 = FilterBox(tbTop, "selParam1");
  lblParam2 = FilterLabel(tbTop, "lblParam2");
  selParam2 = FilterBox(tbTop, "selParam2");
  // Hidden tool-bar widgets are hidden through their actions.
  for (QWidget* w : std::initializer_list<QWidget*>{lblParam1, selParam1, lblParam2, selParam2}) {
    // The widget has to be in the tool bar first, because ShowToolBarWidget looks for the action
    // that holds it.
    AddToolBarWidget(w);
    ShowToolBarWidget(w, false);
  }
}

// Fills the term and type boxes and, from the same loops, the lists that turn the grid's numbers
// into names. Sharing one source keeps a name in the box and in the grid tied to the same number.
void TfrmSelect::SetupExperimentFilters()
{
  lblParam1->setText(QStringLiteral("学期"));
  lblParam2->setText(QStringLiteral("类型"));
  selParam1->setFixedWidth(100);
  for (QWidget* w : std::initializer_list<QWidget*>{lblParam1, selParam1, lblParam2, selParam2})
    ShowToolBarWidget(w, true);
  const QSignalBlocker block1(selParam1);
  const QSignalBlocker block2(selParam2);
  QStringList terms;
  const QList<int> codes = SchoolTypeTerms(DataModule::SchoolTypeID);
  // A school type without terms has nothing to filter by: its name replaces the text of item 0,
  // which adds no condition, and the grid shows that name for term 0.
  if (codes.isEmpty()) {
    const QString name = SchoolTypeName(DataModule::SchoolTypeID);
    terms << name + QStringLiteral("\t0");
    selParam1->setItemText(0, name);
  }
  for (int n : codes) {
    terms << TermName(n) + QLatin1Char('\t') + QString::number(n);
    selParam1->addItem(TermName(n), n);
  }
  QStringList types;
  for (int n = 1; n <= 2; ++n) {
    types << ExperimentTypeName(n) + QLatin1Char('\t') + QString::number(n);
    selParam2->addItem(ExperimentTypeName(n), n);
  }
  // The list names must match those in the Editors entries that Setup writes, selTerm for TermID
  // and selType for TypeID.
  Descriptor().MapLists = {{QStringLiteral("selTerm"), terms}, {QStringLiteral("selType"), types}};
  // Choosing the term with number 3 adds the TermID condition and binds Param1 to 3, the data
  // stored with the item. The type box needs a parameter name of its own, as both filters can be
  // active together.
  AddFilter(selParam1, PageStatements::ColumnEquals(QStringLiteral("TermID"), QStringLiteral("Param1")),
            QStringLiteral("Param1"));
  AddFilter(selParam2, PageStatements::ColumnEquals(QStringLiteral("TypeID"), QStringLiteral("Param2")),
            QStringLiteral("Param2"));
}

// Uses the first pair alone, for books of the current subject. Without a main database the box
// keeps just its unfiltered entry.
void TfrmSelect::SetupBookFilter()
{
  lblParam1->setText(QStringLiteral("教材"));
  selParam1->setFixedWidth(100);
  ShowToolBarWidget(lblParam1, true);
  ShowToolBarWidget(selParam1, true);
  const QSignalBlocker block(selParam1);
  if (DataModule::MainDB) {
    TComboBoxFiller filler(*selParam1);
    DataModule::MainDB->FillBooks(filler, DataModule::SubjectID);
  }
  AddFilter(selParam1, PageStatements::ColumnEquals(QStringLiteral("BookID"), QStringLiteral("Param1")),
            QStringLiteral("Param1"));
}

// Prepares the form for one kind and opens its rows. CurrentID is the record to stand on at the
// start, not a result. For the Topic kind FValues must be set beforehand, as its first entry is
// the book.
void TfrmSelect::Setup(const QString& Kind, int CurrentID, const QString& DBName)
{
  FText.clear();
  FKind = Kind;
  FID = CurrentID;
  TPageDescriptor& d = Descriptor();
  d.Standard = DBName == QLatin1String("Standard");
  // The conditional covers the whole "or": an empty name or "Standard" gives Database(), and any
  // other name gives null, so no rows are opened.
  TSqliteDataBase* db = DBName.isEmpty() || d.Standard ? Database() : nullptr;

  // Starts the field list afresh; the kinds below append to it, so Misc is present for all of
  // them.
  d.Fields = {{QStringLiteral("Misc"), 255}};
  if (Kind == QLatin1String("Experiment")) {
    d.Caption = QStringLiteral("选择实验");
    d.SetStatements(PageStatements::SelectExperiment());
    d.Columns = {QStringLiteral("ExperimentID\t4\tID\tT"), QStringLiteral("ExperimentIndex\t4\t序号\tT"),
                 QStringLiteral("TermID\t14\t学期\tT"),    QStringLiteral("TypeID\t12\t实验类型\tT"),
                 QStringLiteral("Book\t14\t教材\tT"),      QStringLiteral("Topic\t24\t课题\tT"),
                 QStringLiteral("Title\t60\t名称\tT"),     QStringLiteral("Content\t10\t内容\tT")};
    d.Editors = {QStringLiteral("TermID;CustomEdit;selTerm;T"), QStringLiteral("TypeID;CustomEdit;selType;T")};
    d.Fields << TPageField{QStringLiteral("Title"), 200} << TPageField{QStringLiteral("Content"), 255};
    SetupExperimentFilters();
  } else if (Kind == QLatin1String("Class")) {
    d.Caption = QStringLiteral("选择班级");
    d.SetStatements(PageStatements::SelectClass());
    d.Columns = {QStringLiteral("ClassID\t4\tID\tT"),
                 QStringLiteral("NO\t8\t编号\tT"),
                 QStringLiteral("Name\t14\t班级\tT"),
                 QStringLiteral("Alias\t14\t别名\tF"),
                 QStringLiteral("StudentNumber\t4\t人数\tT"),
                 QStringLiteral("ClassTeacher\t10\t班主任\tT"),
                 QStringLiteral("SubjectTeacher\t10\t科任教师\tT"),
                 QStringLiteral("Seat\t10\t座位表\tT"),
                 QStringLiteral("Misc\t40\t备注\tT")};
    d.Fields << TPageField{QStringLiteral("Seat"), 255};
  } else if (Kind == QLatin1String("Lab")) {
    d.Caption = QStringLiteral("选择实验地点");
    d.SetStatements(PageStatements::SelectLab());
    d.Columns = {QStringLiteral("LabID\t4\tID\tT"), QStringLiteral("Name\t20\t名称\tT"),
                 QStringLiteral("Address\t30\t地址\tT"), QStringLiteral("Misc\t40\t备注\tT")};
    d.Fields << TPageField{QStringLiteral("Address"), 40};
  } else if (const TStaffKind* staff = StaffKind(Kind)) {
    d.Caption = QString::fromUtf8(staff->Caption);
    d.SetStatements(PageStatements::SelectStaff(Kind));
    d.Columns = StaffColumns;
    for (const char* name : {"Name", "Unit", "EMail", "Phone", "QQ"})
      d.Fields << TPageField{QLatin1String(name), 40};
  } else if (Kind == QLatin1String("Topic") || Kind == QLatin1String("Experiments")) {
    // Both kinds list topics. Topic is bound to one book through a fixed parameter, and a missing
    // entry in FValues becomes 0; Experiments leaves the book to a filter box.
    const bool topic = Kind == QLatin1String("Topic");
    d.Caption = QStringLiteral("选择课题");
    d.SetStatements(PageStatements::SelectTopic(topic));
    if (topic)
      d.FixedParams = {{QStringLiteral("BookID"), FValues.value(0).toInt()}};
    else
      SetupBookFilter();
    d.Columns = {QStringLiteral("TopicID\t4\tID\tT"), QStringLiteral("Book\t20\t教材\tT"),
                 topic ? QStringLiteral("Name\t80\t课题\tF") : QStringLiteral("Name\t80\t名称\tF")};
    d.Fields << TPageField{QStringLiteral("Name"), 100};
  } else {
    db = nullptr; // not a kind: nothing opens
  }
  setWindowTitle(d.Caption);

  // A null connection makes the test in Reopen fail, so a later search opens nothing either.
  // ApplyColumns comes after the branches because they fill the descriptor it works from.
  FQuery->SetDatabase(db ? db->Connection() : nullptr);
  ApplyColumns();
  // The empty text adds no search condition, but the call is still needed to set the statement and
  // bind fixed parameters. If it fails, the message has been shown and the opening is skipped.
  if (db && PrepareStatement(QString()))
    OpenData(true);
  if (CurrentID > 0 && DataSet().Active())
    DataSet().Locate(KeyField(), CurrentID);
  // From here a value above 0 means a row was chosen. Leaving CurrentID in place would make a form
  // closed without a choice look like one that chose the old record.
  FID = 0;
}

// Most kinds give their key by adding ID, so Lab becomes LabID. Staff kinds and Experiments are
// the exceptions: the latter lists topics, and its key is TopicID.
QString TfrmSelect::KeyField() const
{
  if (StaffKind(FKind))
    return QStringLiteral("StaffID");
  if (FKind == QLatin1String("Experiments"))
    return QStringLiteral("TopicID");
  return FKind + QStringLiteral("ID");
}

QString TfrmSelect::TextField() const
{
  return FKind == QLatin1String("Experiment") ? QStringLiteral("Title") : QStringLiteral("Name");
}

// Takes the current row as the result. The form is accepted even when there is no row or its key
// is null; FID then keeps the 0 from Setup.
void TfrmSelect::DBGridDblClick()
{
  TCachedDataSet& data = DataSet();
  if (data.Active() && data.RecNo() >= 0 && !Descriptor().Columns.isEmpty()) {
    // Cuts the field name out of the first column entry: "LabID\t4\tID\tT" gives LabID.
    const QString keyField = Descriptor().Columns[0].section(QLatin1Char('\t'), 0, 0);
    if (!data.IsNull(keyField)) {
      FID = int(data.AsInteger(keyField));
      const QString text = data.AsString(TextField());
      if (!text.isEmpty())
        FText = text;
      if (FKind == QLatin1String("Class")) {
        FValues = {data.AsString(QStringLiteral("SubjectTeacher"))};
      } else if (FKind == QLatin1String("Experiment")) {
        // Positions are fixed: term, type, book name, topic and content come from the row. The
        // last three start empty and hold the book's number, instruments and chemicals once the
        // full record is loaded, so the list has eight entries in either case.
        FValues = {QString::number(data.AsInteger(QStringLiteral("TermID"))),
                   QString::number(data.AsInteger(QStringLiteral("TypeID"))),
                   data.AsString(QStringLiteral("Book")),
                   data.AsString(QStringLiteral("Topic")),
                   data.AsString(QStringLiteral("Content")),
                   QString(),
                   QString(),
                   QString()};
        TArrangeExperimentData experiment;
        if (DataModule::MainDB) {
          DataModule::MainDB->LoadExperiment(FID, QString(), experiment);
          // An ExperimentID still at 0 or below means no record was loaded, and the three entries
          // stay empty.
          if (experiment.ExperimentID > 0) {
            FValues[5] = QString::number(experiment.BookID);
            FValues[6] = experiment.Instrument;
            FValues[7] = experiment.Chemical;
          }
        }
      }
    }
  }
  accept();
}

// Opens the seating file when its cell is pressed in the class list. opening_ makes a further
// press do nothing while OpenRecordFile is still at work, and the scope guard clears it
// afterwards.
void TfrmSelect::DBGridMouseDown(const QModelIndex& index)
{
  if (FKind != QLatin1String("Class") || opening_ || !index.isValid())
    return;
  const int seat = Model()->ColumnOf(QStringLiteral("Seat"));
  if (index.column() != seat || seat < 0)
    return;
  opening_ = true;
  const auto done = qScopeGuard([this] { opening_ = false; });
  const QString file = Model()->data(index, RecordTableModel::ValueRole).toString();
  // Column 0 holds the key because ClassID is the first column of this kind. Without a positive
  // key or a file name there is nothing to open.
  const int key = Model()->index(index.row(), 0).data(RecordTableModel::ValueRole).toInt();
  if (key > 0 && !file.isEmpty())
    OpenRecordFile(SeatFolder(), file, key);
}
