// The grid's column and editor lists, the table model over a cached dataset,
// and the map-list, lookup and date delegates.
#include "CaseName.h"
#include "DateDelegate.h"
#include "LookupDelegate.h"
#include "MapListDelegate.h"
#include "RecordLayerFixture.h"
#include "RecordTableModel.h"
#include "ScopedTimeZone.h"
#include "TDateEdit.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>

// The fields after parsed are compared only for a line that parses; a refused line carries fillers
// there.
struct ColumnLineCase {
  std::string name;
  QString line;
  bool parsed;
  QString field;
  int width;
  QString title;
  bool readOnly;
  bool derived;
};

class GridColumnLine : public ::testing::TestWithParam<ColumnLineCase> {};

TEST_P(GridColumnLine, Parses)
{
  const ColumnLineCase& c = GetParam();
  GridColumn column;
  ASSERT_EQ(ParseGridColumn(c.line, column), c.parsed);
  if (!c.parsed)
    return;
  EXPECT_EQ(column.FieldName, c.field);
  EXPECT_EQ(column.Width, c.width);
  EXPECT_EQ(column.Title, c.title);
  EXPECT_EQ(column.ReadOnly, c.readOnly);
  EXPECT_EQ(column.Derived, c.derived);
  // Either mark alone locks the column: the "[R]" title ending with flag "F" gives ReadOnly false
  // and Derived true, and still IsReadOnly. The title keeps its "[R]".
  EXPECT_EQ(column.IsReadOnly(), c.readOnly || c.derived);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridColumnLine,
                         ::testing::ValuesIn(std::vector<ColumnLineCase>{
                             {"ReadOnly", "Misc\t40\t备注\tT", true, "Misc", 40, "备注", true, false},
                             {"Editable", "Name\t8\t姓名\tF", true, "Name", 8, "姓名", false, false},
                             {"DerivedIsReadOnly", "IP\t14\t登录IP[R]\tF", true, "IP", 14, "登录IP[R]", false, true},
                             {"WidthNotANumber", "Name\twide\t姓名\tF", false, "", 0, "", false, false},
                             {"ThreeParts", "Name\t8\t姓名", false, "", 0, "", false, false},
                             {"Empty", "", false, "", 0, "", false, false},
                         }),
                         CaseName());

// Two of the four lines survive: "Spinner" is no known kind and "Short" has too few parts. Both
// are dropped without disturbing the lines around them, so editors[1] is the check box line.
TEST(GridEditorList, CustomEditAndCheckBoxLines)
{
  const QList<GridEditor> editors = ParseGridEditorList(
      {"TermID;CustomEdit;selTerm;T", "Protected;CheckBox;1;0", "Odd;Spinner;1;2", "Short;CustomEdit"});
  ASSERT_EQ(editors.size(), 2);
  EXPECT_EQ(editors[0].FieldName, "TermID");
  EXPECT_EQ(editors[0].Kind, GridEditor::CustomEdit);
  EXPECT_EQ(editors[0].ControlName, "selTerm");
  EXPECT_EQ(editors[0].Flag, "T");
  EXPECT_EQ(editors[1].Kind, GridEditor::CheckBox);
  EXPECT_EQ(editors[1].CheckedValue, "1");
  EXPECT_EQ(editors[1].UncheckedValue, "0");
}

// Puts a table model over the opened dataset, with columns that differ in how they may be edited.
// "Missing" names no field of the table, to show that such a column stays in the grid but is
// empty.
class RecordModelTest : public RecordLayerTest {
protected:
  void SetUp() override
  {
    RecordLayerTest::SetUp();
    cds.SetSecretFields({"Password"});
    cds.Open();
    model.SetColumnList({"ItemID\t4\tID\tT", "Name\t8\t名称\tF", "Qty\t4\t数量\tT", "Note\t20\t备注[R]\tF",
                         "Protected\t4\t修订\tF", "Day\t12\t日期\tF", "Password\t10\t密码\tF", "Missing\t4\t无\tF"});
    model.SetEditorList({"Note;CustomEdit;selNote;T", "Protected;CheckBox;1;0"});
  }

  // Finds the column by field name, so a test doesn't depend on the order of the column list. Rows
  // count from 0: row 0 holds ItemID 1.
  QModelIndex At(int row, const QString& field) { return model.index(row, model.ColumnOf(field)); }

  // Made while cds is still closed, and destroyed before it, since the base class's members
  // outlive those of this class.
  RecordTableModel model{&cds};
};

namespace {

// What Qt's model tester found wrong. It fetches more rows from inside its own
// reset handler and then reports the insertion as overlapping the reset; that
// one complaint is about the tester's order, not the model's, and is left out.
QStringList modelFaults;

// Qt's message handler is a plain function pointer that can capture nothing, which is why the
// faults are gathered in a namespace variable. The category may be null, hence the fallback. While
// this handler is installed, other messages are swallowed.
void CollectModelFaults(QtMsgType, const QMessageLogContext& context, const QString& message)
{
  if (QLatin1String(context.category ? context.category : "") == QLatin1String("qt.modeltest") &&
      !message.contains("changeInFlight"))
    modelFaults << message;
}

} // namespace

TEST_F(RecordModelTest, ColumnsFollowTheList)
{
  EXPECT_EQ(model.columnCount(), 8);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "名称");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "备注[R]");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, RecordTableModel::WidthRole).toInt(), 8);
  // Column 7 is "Missing": it has no field number, and its cells give an invalid value rather than
  // an error.
  EXPECT_EQ(model.FieldOf(7), -1);
  EXPECT_EQ(model.data(At(0, "Name")).toString(), "item1");
  EXPECT_FALSE(model.data(At(0, "Missing")).isValid());
}

// A page sets its lists again on every opening; the same lists must leave a
// view's sections and current cell alone, changed lists must reach it.
TEST_F(RecordModelTest, TheSameListsAgainLeaveTheViewsAloneChangedOnesResetThem)
{
  QTableView view;
  view.setModel(&model);
  // The odd width and the current cell are the witnesses: a model reset would clear the view's
  // current cell.
  view.setColumnWidth(1, 77);
  view.setCurrentIndex(At(1, "Name"));
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  const QList<GridColumn> columns = model.Columns();
  const QList<GridEditor> editors = model.Editors();
  model.SetColumns(columns);
  model.SetEditors(editors);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(view.columnWidth(1), 77);
  EXPECT_EQ(view.currentIndex(), At(1, "Name"));
  QList<GridColumn> narrower = columns;
  // A width one larger is the only difference, so this shows that the comparison covers more than
  // the field names.
  narrower[1].Width += 1;
  model.SetColumns(narrower);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, RecordTableModel::WidthRole).toInt(), columns[1].Width + 1);
  QList<GridEditor> more = editors;
  // No column shows "Misc", yet the longer editor list counts as a change and resets the model
  // once more.
  more << GridEditor{QStringLiteral("Misc"), GridEditor::CheckBox, {}, {}, QStringLiteral("1"), QStringLiteral("0")};
  model.SetEditors(more);
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.Editors().size(), editors.size() + 1);
}

TEST_F(RecordModelTest, WhichCellsTheUserMayChange)
{
  struct Case {
    const char* field;
    bool editable;
    bool checkable;
  };
  for (const Case& c : std::vector<Case>{{"ItemID", false, false}, // read-only key
                                         {"Name", true, false},
                                         {"Qty", false, false},  // "T" without an editor
                                         {"Note", false, false}, // "[R]" even with an editor
                                         {"Protected", false, true},
                                         {"Day", true, false},
                                         {"Missing", false, false}}) {
    // A check box cell is checkable but not editable: it is toggled in place and opens no editor.
    const Qt::ItemFlags flags = model.flags(At(0, c.field));
    EXPECT_EQ(bool(flags & Qt::ItemIsEditable), c.editable) << c.field;
    EXPECT_EQ(bool(flags & Qt::ItemIsUserCheckable), c.checkable) << c.field;
  }
  // A read-only dataset overrides the columns: "Name" was editable above, and now both the flag
  // and the write are refused.
  cds.SetReadOnly(true);
  EXPECT_FALSE(model.flags(At(0, "Name")) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(At(0, "Name"), "x"));
}

TEST_F(RecordModelTest, RowsArriveAsTheViewAsks)
{
  // Rows come in steps of 200, so the 450 rows show as 200, then 400, then 450 with the last step
  // only 50 long.
  EXPECT_EQ(model.rowCount(), 200);
  ASSERT_TRUE(model.canFetchMore(QModelIndex()));
  model.fetchMore(QModelIndex());
  EXPECT_EQ(model.rowCount(), 400);
  model.fetchMore(QModelIndex());
  EXPECT_EQ(model.rowCount(), Rows);
  EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

TEST_F(RecordModelTest, EditingACellPutsItsRowIntoEdit)
{
  // Writing to a cell first moves the dataset to that row and then opens it for editing. RecNo
  // counts from 0 as the model does, so row 3 is ItemID 4 in the stored check below.
  ASSERT_TRUE(model.setData(At(3, "Name"), "typed"));
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(model.data(At(3, "Name")).toString(), "typed");
  ASSERT_TRUE(model.setData(At(5, "Name"), "other")); // moving posts the first row
  EXPECT_EQ(cds.ChangeCount(), 1);
  // The check state is translated through the editor line "Protected;CheckBox;1;0": checked stores
  // 1, unchecked stores 0.
  EXPECT_TRUE(model.setData(At(5, "Protected"), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(cds.Value("Protected").toInt(), 1);
  EXPECT_EQ(model.data(At(5, "Protected"), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(model.setData(At(5, "Protected"), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(cds.Value("Protected").toInt(), 0);
  // Row 5 has not been posted by a move as row 3 was, yet its name is stored too: applying takes
  // in the row still being edited.
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Name", 4), "typed");
  EXPECT_EQ(Stored("Name", 6), "other");
}

TEST_F(RecordModelTest, SecretCellsShowNothing)
{
  // Item 1 has an odd number and so a stored "hash1"; the empty text comes from the secret field
  // setting, not from a null. The display, edit and value roles must all hide it.
  EXPECT_EQ(model.data(At(0, "Password")).toString(), "");
  EXPECT_EQ(model.data(At(0, "Password"), Qt::EditRole).toString(), "");
  EXPECT_FALSE(model.data(At(0, "Password"), RecordTableModel::ValueRole).isValid());
}

class RecordModelDates : public RecordModelTest, public ::testing::WithParamInterface<const char*> {};

// Runs once for each zone, one east and one west of UTC, where a conversion through local time
// could shift the day.
TEST_P(RecordModelDates, JulianDatesRoundTripThroughTheModel)
{
  ScopedTimeZone zone(GetParam());
  // The fixture stores 2026-09-01 plus i days, so item 1 has the second of September.
  EXPECT_EQ(model.data(At(0, "Day")).toString(), "2026-09-02");
  EXPECT_EQ(model.data(At(0, "Day"), Qt::EditRole).toDate(), QDate(2026, 9, 2));

  QWidget parent;
  DateDelegate delegate;
  // The parent widget owns the editor and deletes it at the end of the test.
  auto* editor = static_cast<TDateEdit*>(delegate.createEditor(&parent, {}, At(0, "Day")));
  delegate.setEditorData(editor, At(0, "Day"));
  EXPECT_EQ(editor->date(), QDate(2026, 9, 2));
  editor->setDate(QDate(2026, 12, 31));
  delegate.setModelData(editor, &model, At(0, "Day"));
  EXPECT_EQ(model.data(At(0, "Day")).toString(), "2026-12-31");
  // A date may also be written as ISO text. Row 0's edit is left behind by this move to row 1, and
  // both days must reach the table.
  EXPECT_TRUE(model.setData(At(1, "Day"), "2027-01-05"));
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(db->GetTableString("select date(Day) from Item where ItemID=1"), "2026-12-31");
  // Compared as exact doubles: the stored number must equal the converted date, with no fraction
  // of a day from the zone.
  EXPECT_EQ(db->GetTableDouble("select Day from Item where ItemID=2"), QDateToJulianDay(QDate(2027, 1, 5)));
}

INSTANTIATE_TEST_SUITE_P(Zones, RecordModelDates, ::testing::Values("Asia/Shanghai", "America/Los_Angeles"),
                         ZoneName());

TEST_F(RecordModelTest, MapListShowsTheTextOfTheStoredValue)
{
  MapListDelegate delegate;
  delegate.SetItems({"演示实验\t1", "分组实验\t2"});
  EXPECT_EQ(delegate.displayText("2", QLocale()), "分组实验");
  // A value without an item is shown as it stands, so an unlisted code remains visible in the
  // grid.
  EXPECT_EQ(delegate.displayText("9", QLocale()), "9");
  EXPECT_EQ(delegate.TextOf(1), "演示实验");
  EXPECT_EQ(delegate.ValueOf("分组实验").toString(), "2");

  model.SetColumnList({"ItemID\t4\tID\tT", "Protected\t12\t类型\tT"});
  model.SetEditorList({"Protected;CustomEdit;selType;T"});
  const QModelIndex cell = model.index(0, 1);
  // The column's "T" alone would lock the cell; the CustomEdit line ending in "T" opens it, though
  // only to a choice from the list.
  ASSERT_TRUE(model.flags(cell) & Qt::ItemIsEditable); // read-only, changed through its editor
  QWidget parent;
  auto* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, {}, cell));
  delegate.setEditorData(combo, cell);
  // Protected defaults to 0 and the items hold 1 and 2, so nothing is preselected. Choosing index
  // 1 then writes that item's value 2, not the index.
  EXPECT_EQ(combo->currentIndex(), -1); // 0 is no item
  combo->setCurrentIndex(1);
  delegate.setModelData(combo, &model, cell);
  EXPECT_EQ(cds.Value("Protected").toInt(), 2);
  EXPECT_EQ(delegate.displayText(model.data(cell), QLocale()), "分组实验");
}

TEST_F(RecordModelTest, LookupShowsTheTextOfAKeyFromASecondDataset)
{
  db->ExecSQL("create table Book(BookID INTEGER PRIMARY KEY, Name VARCHAR(100))");
  db->ExecSQL("insert into Book values(1,'物理一'),(2,'物理二'),(3,'化学')");
  TSQLite3Query bookQuery;
  bookQuery.SetDatabase(db.get());
  bookQuery.SetSelectSQL("select BookID, Name from Book order by BookID");
  TDataSetProvider bookProvider(&bookQuery);
  TCachedDataSet books;
  books.SetProvider(&bookProvider);
  books.Open();

  // The delegate reads its texts from books, which therefore has to be open and to outlive it.
  LookupDelegate delegate(&books, "BookID", "Name");
  delegate.SetListColumns(ParseGridColumnList({"BookID\t4\tID\tT", "Name\t30\tName\tT"}));
  EXPECT_EQ(delegate.displayText("2", QLocale()), "物理二");
  EXPECT_EQ(delegate.displayText(QVariant(3), QLocale()), "化学");
  // Unlike the map list, a key that isn't found gives an empty text, not the key itself.
  EXPECT_EQ(delegate.displayText("7", QLocale()), "");

  model.SetColumnList({"ItemID\t4\tID\tT", "Qty\t6\t教材\tT"});
  model.SetEditorList({"Qty;CustomEdit;selBook;T"});
  // Row 1 is item 2 with Qty 2, so Qty serves here as a book key and finds the second book, at
  // combo index 1. Index 2 below writes key 3.
  const QModelIndex cell = model.index(1, 1);
  EXPECT_EQ(delegate.displayText(model.data(cell), QLocale()), "物理二");
  QWidget parent;
  auto* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, {}, cell));
  delegate.setEditorData(combo, cell);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->currentText(), "物理二");
  combo->setCurrentIndex(2);
  delegate.setModelData(combo, &model, cell);
  EXPECT_EQ(cds.Value("Qty").toInt(), 3);
  EXPECT_EQ(delegate.displayText(model.data(cell), QLocale()), "化学");
}

TEST_F(RecordModelTest, AViewOverTheModelShowsDelegateTexts)
{
  MapListDelegate delegate;
  delegate.SetItems({"低\t0", "高\t1"});
  model.SetColumnList({"ItemID\t4\tID\tT", "Protected\t6\t等级\tT"});
  model.SetEditorList({"Protected;CustomEdit;selLevel;T"});
  QTableView view;
  view.setModel(&model);
  // The view doesn't take ownership of the delegate, which is declared first so that it outlives
  // the view.
  view.setItemDelegateForColumn(1, &delegate);
  view.resize(300, 200);
  view.show();
  EXPECT_EQ(delegate.displayText(model.index(0, 1).data(), QLocale()), "低");
  // The delegate changes only the text that is shown; the dataset still holds the number.
  EXPECT_EQ(cds.Value("Protected").toInt(), 0);
}

TEST_F(RecordModelTest, RowsStayInStepWithTheDatasetThroughEveryOperation)
{
  modelFaults.clear();
  const QtMessageHandler saved = qInstallMessageHandler(CollectModelFaults);
  // In warning mode the tester reports through Qt's logging, where the handler installed above
  // picks its complaints up. It then checks the model on each change signal during the steps
  // below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  UseTemporaryKeys();
  // The tester fetches rows of its own, so counts are checked against the dataset.
  auto inStep = [&] { return model.rowCount() == cds.RecordCount(); };
  model.fetchMore(QModelIndex());
  ASSERT_TRUE(cds.Refresh());
  EXPECT_TRUE(inStep());
  // Taken from the dataset and not written as a number, since the tester may have fetched more
  // rows by now.
  const int rows = cds.RecordCount();
  ASSERT_TRUE(cds.Insert());
  EXPECT_EQ(model.rowCount(), rows + 1);
  cds.Cancel();
  EXPECT_EQ(model.rowCount(), rows);
  ASSERT_TRUE(cds.Append());
  // Appending brings in all the rows not yet fetched, so the count is 450 + 1 however many were
  // loaded before.
  EXPECT_EQ(model.rowCount(), Rows + 1);
  cds.SetValue("Name", "new");
  // Moving away posts the appended row. Deleting row 3, which is ItemID 4, brings the count back
  // to 450, with the new row last at index 449.
  ASSERT_TRUE(cds.SetRecNo(3));
  ASSERT_TRUE(cds.Delete());
  EXPECT_EQ(model.rowCount(), Rows);
  EXPECT_EQ(model.data(model.index(Rows - 1, 0)).toString(), "-2"); // -1 went with the cancelled row
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  // Applying replaces the temporary key -2 by the one the database gave, 451, and the model shows
  // it without being reopened.
  EXPECT_EQ(model.data(model.index(Rows - 1, 0)).toString(), QString::number(Rows + 1));
  ASSERT_TRUE(cds.SetRecNo(3));
  // The edit is made while the controls are disabled; the model must show it once they are enabled
  // again.
  cds.DisableControls();
  cds.Edit();
  cds.SetValue("Name", "quiet");
  cds.Post();
  cds.EnableControls();
  EXPECT_EQ(model.data(At(3, "Name")).toString(), "quiet");
  cds.CancelUpdates();
  // Row 3 is now ItemID 5, as item 4 was deleted. That deletion was already applied, so
  // CancelUpdates takes back only the later edit and "item5" returns.
  EXPECT_EQ(model.data(At(3, "Name")).toString(), "item5");
  EXPECT_TRUE(inStep());
  ASSERT_TRUE(cds.Close());
  EXPECT_EQ(model.rowCount(), 0);
  // The former handler is put back before the check, so that messages from here on are no longer
  // swallowed.
  qInstallMessageHandler(saved);
  EXPECT_TRUE(modelFaults.isEmpty()) << modelFaults.join('\n').toStdString();
}
