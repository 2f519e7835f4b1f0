// The record grid keeps what is typed in its open cell editor: a value the
// model refuses is named in a warning and stays in the editor through Return,
// a click on another row and a commit asked for by an action; an accepted one
// is written and the editor closes.
#include "CaseName.h"
#include "RecordGridView.h"
#include "RecordLayerFixture.h"
#include "RecordTableModel.h"
#include "ScriptedDialogService.h"

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

class RecordGridViewTest : public RecordLayerTest {
protected:
  void SetUp() override
  {
    RecordLayerTest::SetUp();
    cds.Open();
    model = std::make_unique<RecordTableModel>(&cds);
    model->SetColumnList({"ItemID\t4\tID\tT", "Name\t20\t名称\tF", "Qty\t6\t最小数量\tF"});
    view.setModel(model.get());
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void TearDown() override
  {
    view.setModel(nullptr);
    model.reset();
    RecordLayerTest::TearDown();
  }
  QLineEdit* Open(int row, int column)
  {
    const QModelIndex cell = model->index(row, column);
    view.setCurrentIndex(cell);
    view.edit(cell);
    return qobject_cast<QLineEdit*>(view.OpenEditor());
  }

  ScriptedDialogService dialogs;
  std::unique_ptr<RecordTableModel> model;
  RecordGridView view;
};

TEST_F(RecordGridViewTest, ALetterInANumberIsRefusedWithItsNameAndKeptInTheEditor)
{
  QLineEdit* editor = Open(0, 2);
  ASSERT_NE(editor, nullptr);
  editor->setText("3a");
  EXPECT_FALSE(view.CommitEditor());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "“最小数量”只能填写整数，“3a”不是整数。");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(view.OpenEditor(), editor);
  EXPECT_EQ(editor->text(), "3a");
  EXPECT_EQ(cds.State(), dsBrowse);
  EXPECT_EQ(cds.RowValue(0, cds.FieldNo("Qty")).toInt(), 1);

  // Return would close the editor and drop the text: it stays.
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the delegate commits on Return through a queued call
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(view.OpenEditor(), editor);
  EXPECT_EQ(editor->text(), "3a");

  // So does a click on another row: the cursor comes back to the cell.
  view.setCurrentIndex(model->index(3, 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(view.OpenEditor(), editor);
  EXPECT_EQ(view.currentIndex(), model->index(0, 2));

  editor->setText("30");
  EXPECT_TRUE(view.CommitEditor());
  EXPECT_EQ(view.OpenEditor(), nullptr);
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.Value(cds.FieldNo("Qty")).toInt(), 30);
  EXPECT_EQ(dialogs.messages.size(), 3);
}

TEST_F(RecordGridViewTest, ReturnWritesAnAcceptedValue)
{
  QLineEdit* editor = Open(1, 1);
  ASSERT_NE(editor, nullptr);
  editor->setText("新名称");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the delegate commits on Return through a queued call
  EXPECT_EQ(view.OpenEditor(), nullptr);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(cds.AsString("Name"), "新名称");
}

TEST_F(RecordGridViewTest, TypedTextIsWhatDiffersFromTheCell)
{
  EXPECT_FALSE(view.HasTypedText());
  EXPECT_TRUE(view.CommitEditor()); // nothing open
  QLineEdit* editor = Open(0, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(view.HasTypedText());
  int edited = 0;
  QObject::connect(&view, &RecordGridView::EditorEdited, [&] { ++edited; });
  editor->setText("item1x");
  EXPECT_TRUE(view.HasTypedText());
  EXPECT_GT(edited, 0);
  editor->setText("item1");
  EXPECT_FALSE(view.HasTypedText());
  view.DiscardEditor();
  EXPECT_EQ(view.OpenEditor(), nullptr);
  EXPECT_EQ(cds.State(), dsBrowse);
}

// A search that finds another number of rows lays the grid out again: the
// vertical bar's slider moves and repaints, the horizontal bar, where nothing
// moved, is not painted again, and the vertical bar still comes and goes with
// the rows.
namespace {

class RowsModel : public QAbstractTableModel {
public:
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 18; }
  QVariant data(const QModelIndex& index, int role) const override
  {
    return role == Qt::DisplayRole ? QVariant(index.row() * 100 + index.column()) : QVariant();
  }
  void SetRows(int count)
  {
    beginResetModel();
    rows = count;
    endResetModel();
  }
  int rows = 200;
};

class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
  int paints = 0;
};

struct TRowsCase {
  const char* name;
  int from;
  int to;
  bool verticalShown;
  bool verticalRepainted;
  bool horizontalRepainted;
};

void PrintTo(const TRowsCase& c, std::ostream* os) { *os << c.name; }

class RecordGridScrollBars : public ::testing::TestWithParam<TRowsCase> {};

} // namespace

TEST_P(RecordGridScrollBars, OnlyTheBarThatChangedIsPainted)
{
  const TRowsCase& c = GetParam();
  RowsModel model;
  model.rows = c.from;
  RecordGridView view;
  view.setModel(&model);
  for (int column = 0; column < model.columnCount(); ++column)
    view.setColumnWidth(column, 90);
  view.resize(800, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Settle the first layouts, as a page does before the user types.
  for (int i = 0; i < 2; ++i) {
    model.SetRows(c.from + 1);
    QCoreApplication::processEvents();
    model.SetRows(c.from);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(view.horizontalScrollBar()->isVisible());
  PaintCounter across(view.horizontalScrollBar()), down(view.verticalScrollBar());

  model.SetRows(c.to);
  view.setCurrentIndex(model.index(0, 0));
  QCoreApplication::processEvents();

  EXPECT_EQ(view.verticalScrollBar()->isVisible(), c.verticalShown);
  EXPECT_EQ(view.horizontalScrollBar()->isVisible(), true);
  if (c.verticalShown) {
    EXPECT_EQ(down.paints > 0, c.verticalRepainted);
  }
  EXPECT_EQ(across.paints > 0, c.horizontalRepainted);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordGridScrollBars,
                         ::testing::Values(TRowsCase{"FewerRows", 200, 117, true, true, false},
                                           TRowsCase{"MoreRows", 117, 10000, true, true, false},
                                           // The horizontal bar grows into the room the vertical one leaves.
                                           TRowsCase{"TheVerticalBarGoes", 200, 3, false, false, true},
                                           TRowsCase{"TheVerticalBarComes", 3, 200, true, true, true}),
                         CaseName());
