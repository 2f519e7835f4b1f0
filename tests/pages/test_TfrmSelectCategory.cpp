// The category picker: the tree's node texts and order, the preset node, a
// choice of a top node or a leaf, a double-click with nothing selected, a
// ParentID cycle in a damaged file, closing without a choice, and the 确定 and
// 取消 row shown whole at the dialog's size.
#include "PagesFixture.h"

#include "KeyCases.h"
#include "ScreenShot.h"
#include "TfrmSelectCategory.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

QStringList Texts(const QTreeWidget& tree)
{
  QStringList texts;
  std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* node, const QString& indent) {
    texts << indent + node->text(0);
    for (int i = 0; i < node->childCount(); ++i)
      walk(node->child(i), indent + "  ");
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    walk(tree.topLevelItem(i), QString());
  return texts;
}

} // namespace

class SelectCategoryTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    MakeStandard("Physics");
    // Keys do not follow the numbers: the order is NO, then the key.
    for (const auto& [key, parent, no, name] :
         std::vector<std::tuple<int, int, QString, QString>>{{7, 0, "1", "测量"},
                                                             {3, 0, "2", "力学"},
                                                             {9, 7, "11", "长度"},
                                                             {8, 7, "11", "质量"},
                                                             {12, 9, "111", "刻度尺"},
                                                             {2, 0, "2", "电学"}})
      Exec(*standard, "insert into Instrument_Category_Physics(CategoryID,ParentID,NO,Name) values(?,?,?,?)",
           {key, parent, no, name});
    dialog.FSubject = "Physics";
  }
  TfrmSelectCategory dialog;
};

TEST_F(SelectCategoryTest, NodesShowNumberNameAndKeyInTheOrderOfNumberThenKey)
{
  dialog.FormShow();
  EXPECT_EQ(Texts(*dialog.lstCategory), QStringList({"1.测量 [7]", "  11.质量 [8]", "  11.长度 [9]",
                                                     "    111.刻度尺 [12]", "2.电学 [2]", "2.力学 [3]"}));
  EXPECT_EQ(dialog.windowTitle(), "类别选择");
  EXPECT_EQ(dialog.lstCategory->currentItem(), nullptr);
}

TEST_F(SelectCategoryTest, APresetThirdLevelNodeIsSelectedAndADoubleClickChoosesIt)
{
  dialog.FCategoryID = 12;
  dialog.FormShow();
  ASSERT_NE(dialog.lstCategory->currentItem(), nullptr);
  EXPECT_EQ(dialog.lstCategory->currentItem()->text(0), "111.刻度尺 [12]");
  EXPECT_TRUE(dialog.lstCategory->currentItem()->isSelected());
  dialog.lstCategoryDblClick();
  EXPECT_TRUE(dialog.FChosen);
  EXPECT_EQ(dialog.FCategoryID, 12);
}

TEST_F(SelectCategoryTest, ATopNodeCanBeChosen)
{
  dialog.FormShow();
  dialog.lstCategory->setCurrentItem(dialog.lstCategory->topLevelItem(1));
  dialog.lstCategoryDblClick();
  EXPECT_TRUE(dialog.FChosen);
  EXPECT_EQ(dialog.FCategoryID, 2);
}

TEST_F(SelectCategoryTest, ADoubleClickWithNothingSelectedChoosesNothing)
{
  dialog.FCategoryID = 0;
  dialog.FormShow();
  dialog.lstCategoryDblClick();
  EXPECT_FALSE(dialog.FChosen);
  EXPECT_EQ(dialog.FCategoryID, 0);
  // A subject outside the fixed set names no table: an empty tree.
  dialog.FSubject = "Physics where 1=1 --";
  dialog.FormShow();
  EXPECT_EQ(dialog.lstCategory->topLevelItemCount(), 0);
  dialog.lstCategoryDblClick();
  EXPECT_FALSE(dialog.FChosen);
}

TEST_F(SelectCategoryTest, AParentCycleInADamagedFileEndsTheBranch)
{
  // A user's file without a unique key: category 7 also lists itself as its own child.
  Exec(*standard,
       "create table Instrument_Category_Biology (CategoryID INTEGER, ParentID INTEGER, NO TEXT, Name TEXT)");
  Exec(*standard, "insert into Instrument_Category_Biology values(7,0,'1','测量'),(7,7,'11','回环'),(5,7,'12','子类')");
  dialog.FSubject = "Biology";
  dialog.FormShow();
  EXPECT_EQ(Texts(*dialog.lstCategory), QStringList({"1.测量 [7]", "  12.子类 [5]"}));
}

TEST_F(SelectCategoryTest, ClosingWithoutADoubleClickChoosesNothing)
{
  dialog.FCategoryID = 9;
  Modal::SetHook([](QDialog& d) {
    static_cast<TfrmSelectCategory&>(d).FormShow();
    d.reject();
    return int(QDialog::Rejected);
  });
  const TCategoryResult result = DialogFactory().SelectCategory({"Physics", 9});
  EXPECT_FALSE(result.Chosen);
}

class SelectCategoryKeyTest : public SelectCategoryTest, public ::testing::WithParamInterface<ChooseKeyCase> {};

TEST_P(SelectCategoryKeyTest, TheKeyOnANodeChoosesItAsADoubleClickDoes)
{
  dialog.FormShow();
  dialog.lstCategory->setCurrentItem(dialog.lstCategory->topLevelItem(0)->child(1));
  QTest::keyClick(dialog.lstCategory, GetParam().Key, GetParam().Modifiers);
  EXPECT_TRUE(dialog.FChosen);
  EXPECT_EQ(dialog.FCategoryID, 9);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Keys, SelectCategoryKeyTest, ::testing::ValuesIn(ChooseKeys), CaseName());

// At its designed size the dialog shows the tree and, below it, 确定 and 取消
// whole, drawn and clear of the tree.
TEST_F(SelectCategoryTest, TheButtonRowShowsWholeBelowTheTree)
{
  dialog.FCategoryID = 12;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.size(), QSize(278, 346));
  const QImage shot = GrabShot(&dialog, "select_category");
  GrabScreen("select_category");
  const QRect tree = AreaOf(dialog.lstCategory, &dialog);
  for (QPushButton* button : {dialog.btnOK, dialog.btnCancel}) {
    EXPECT_EQ(NotWhole(button, &dialog), "");
    const QRect area = AreaOf(button, &dialog);
    EXPECT_GE(area.top(), tree.bottom()) << "below the tree";
    EXPECT_GT(DarkPixels(shot, area), 20) << "its caption drawn";
  }
  EXPECT_EQ(dialog.btnOK->text(), "确定");
  EXPECT_EQ(dialog.btnCancel->text(), "取消");
  // The dialog made as small as its layout lets it still shows the row whole.
  dialog.resize(dialog.minimumSizeHint());
  QApplication::processEvents();
  EXPECT_EQ(NotWhole(dialog.btnOK, &dialog), "") << "at the least size";
  EXPECT_EQ(NotWhole(dialog.btnCancel, &dialog), "") << "at the least size";
}

TEST_F(SelectCategoryTest, OkChoosesTheSelectedNodeAndCancelChoosesNothing)
{
  dialog.FCategoryID = 0;
  dialog.FormShow();
  dialog.btnOK->click();
  EXPECT_FALSE(dialog.FChosen) << "nothing selected yet";
  dialog.lstCategory->setCurrentItem(dialog.lstCategory->topLevelItem(0)->child(1));
  dialog.btnOK->click();
  EXPECT_TRUE(dialog.FChosen);
  EXPECT_EQ(dialog.FCategoryID, 9);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  dialog.FCategoryID = 12;
  dialog.FormShow();
  dialog.btnCancel->click();
  EXPECT_FALSE(dialog.FChosen);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
