// The record grid keeps what is typed in its open cell editor: a value the
// model refuses is named in a warning and stays in the editor through Return,
// a click on another row and a commit asked for by an action; an accepted one
// is written and the editor closes.
#include "RecordGridView.h"
#include "RecordLayerFixture.h"
#include "RecordTableModel.h"
#include "ScriptedDialogService.h"

#include <QLineEdit>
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
