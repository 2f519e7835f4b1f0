// The laboratory page: its columns and editor, the order by type and then by
// name in Chinese order, and the refresh signal that reloads the other pages'
// laboratory lists.
#include "PagesFixture.h"

#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "TfrmAdminLab.h"

#include <QSignalSpy>
#include <QTableView>

// Each test builds the page itself, after its rows are in the table and before OpenData(false),
// then reads the model, the dataset or the signals. The fixture only owns the page, so that its
// end can be placed before the base teardown.
class AdminLabTest : public PagesTest {
protected:
  void TearDown() override
  {
    // As a member the page would otherwise outlive TearDown, since the fixture object is destroyed
    // after it.
    page.reset();
    PagesTest::TearDown();
  }
  std::unique_ptr<TfrmAdminLab> page;
};

TEST_F(AdminLabTest, ColumnsTitlesAndTheTypeList)
{
  Exec("insert into Labs(LabType,Name) values(9,'危险品库')");
  page = std::make_unique<TfrmAdminLab>();
  page->OpenData(false);
  EXPECT_EQ(page->objectName(), "frmAdminLab");
  RecordTableModel* model = page->Model();
  ASSERT_EQ(model->columnCount(), 5);
  QStringList titles;
  for (int c = 0; c < 5; ++c)
    titles << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, QStringList({"ID", "类型", "名称", "地址", "备注"}));
  MapListDelegate* types = page->MapList("selLabType");
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->Items().size(), 9);
  // An entry is caption, tab, number: the number goes into LabType and the caption is what the
  // grid shows.
  EXPECT_EQ(types->Items().first(), "实验室\t1");
  EXPECT_EQ(types->Items().last(), "危险药品室\t9");
  EXPECT_EQ(page->DBGrid->itemDelegateForColumn(1), types);
  // The row is named 危险品库, so 危险药品室 can only come from mapping its type 9 through the list.
  EXPECT_EQ(types->displayText(model->index(0, 1).data(RecordTableModel::ValueRole), QLocale()), "危险药品室");
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(AdminLabTest, OrderedByTypeThenByNameInChineseOrder)
{
  // Neither insertion order nor code points give the expected result: by code point 物 comes before
  // 生, by pinyin hua, sheng, wu puts 生 first.
  for (const auto& [type, name] : std::vector<std::pair<int, QString>>{
           {5, "准备室"}, {1, "物理实验室"}, {1, "化学实验室"}, {1, "生物实验室"}, {2, "培养室"}})
    Exec("insert into Labs(LabType,Name) values(?,?)", {type, name});
  page = std::make_unique<TfrmAdminLab>();
  page->OpenData(false);
  QStringList names;
  for (int r = 0; r < page->DataSet().RecordCount(); ++r)
    names << page->DataSet().RowValue(r, page->DataSet().FieldNo("Name")).toString();
  EXPECT_EQ(names, QStringList({"化学实验室", "生物实验室", "物理实验室", "培养室", "准备室"}));
  // A search runs its own load and must come back in the same order.
  page->btnSearchClick();
  QStringList searched;
  for (int r = 0; r < page->DataSet().RecordCount(); ++r)
    searched << page->DataSet().RowValue(r, page->DataSet().FieldNo("Name")).toString();
  EXPECT_EQ(searched, names);
}

TEST_F(AdminLabTest, RefreshedAfterSubmitDeleteAndRefreshButNotCancel)
{
  page = std::make_unique<TfrmAdminLab>();
  page->OpenData(false);
  QSignalSpy refreshed(page.get(), &TfrmDBAdmin::Refreshed);
  page->acDBadminInsert->trigger();
  page->DataSet().SetValue("LabType", 1);
  page->DataSet().SetValue("Name", "新实验室");
  // The answer has to be queued before the action that asks for it.
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  EXPECT_EQ(refreshed.count(), 0);
  page->acDBadminInsert->trigger();
  page->DataSet().SetValue("LabType", 1);
  page->DataSet().SetValue("Name", "新实验室");
  page->acDBadminPost->trigger();
  // The spy is not cleared between steps, so the counts add up: 1 after the post, 2 after the
  // refresh, 3 after the deletion.
  EXPECT_EQ(refreshed.count(), 1);
  page->acDBadminRefresh->trigger();
  EXPECT_EQ(refreshed.count(), 2);
  dialogs.answers.push_back(TModalResult::mrYes);
  page->acDBadminDelete->trigger();
  EXPECT_EQ(refreshed.count(), 3);
}

TEST_F(AdminLabTest, WithoutTheMainDatabaseThePageOpensNothing)
{
  DataModule::MainDB = nullptr;
  page = std::make_unique<TfrmAdminLab>();
  page->OpenData(false);
  EXPECT_FALSE(page->DataSet().Active());
  EXPECT_EQ(page->Model()->columnCount(), 0);
}
