// The picker protocol of the common page, on a small class page made from a
// descriptor: a teacher picked into a column stays pending; a seat plan opens
// only for a stored row without pending changes and its name is written at
// once; the detail box follows the current row.
#include "PagesFixture.h"

#include "AttachmentFiles.h"
#include "RecordTableModel.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTableView>

class PagePickersTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    // ClassTeacherID is left unset in both rows, so a pick in that column starts without a current
    // teacher. Class 12 has a seat plan name and class 13 has none.
    Exec("insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID,Seat) values(12,'701','一班','甲',2,'12.xls')");
    Exec("insert into Classes(ClassID,NO,Name,Alias,SubjectTeacherID) values(13,'702','二班','乙',2)");
    TPageDescriptor d;
    d.Name = "frmTestClass";
    d.SelectSQL = "select * from Classes order by ClassID";
    d.Columns = {"ClassID\t4\tID\tT", "Name\t20\t名称\tF", "ClassTeacherID\t10\t班主任\tT", "Seat\t10\t座位表\tT"};
    d.Fields = {{"ClassTeacherID", 0, ftInteger}, {"Seat", 255}};
    // Pickers are keyed by the column's position in Columns, counted from 0: 2 is ClassTeacherID
    // and 3 is Seat. Moving a column means changing these keys and the columns the tests
    // double-click.
    d.Pickers[2] = [](TfrmDBAdmin& page) { page.PickRecord(2, "ClassTeacher"); };
    d.Pickers[3] = [](TfrmDBAdmin& page) { page.PickFile(TRecordFile::Seat, "请在班级创建完成后再更新座位表。"); };
    d.DetailHeight = 100;
    d.ShowDetail = [](TfrmDBAdmin& page, int key) {
      page.SetDetail(page.DataSet().AsString("Name"),
                     {"【编号】" + page.DataSet().AsString("NO"), QString::number(key)});
    };
    // Replaces the factory's pickers with recorders, so a double-click opens no real dialog and
    // returns at once with the answer the test has set.
    RecordDialogs();
    page = std::make_unique<TfrmDBAdmin>(d);
    page->OpenData(false);
  }
  void TearDown() override
  {
    // The page goes first, while the database and the shared menu it works with still exist; the
    // base class then takes those down.
    page.reset();
    PagesTest::TearDown();
  }
  // Makes the cell current and calls the page's handler directly, so no mouse event or visible
  // window is needed. The current cell tells the page which row and picker are meant.
  void DoubleClick(int row, int column)
  {
    page->DBGrid->setCurrentIndex(page->Model()->index(row, column));
    page->DBGridDblClick();
  }

  std::unique_ptr<TfrmDBAdmin> page;
};

TEST_F(PagePickersTest, APickedKeyIsWrittenAndLeftPending)
{
  picked = {4, "班主任丁", {}};
  DoubleClick(0, 2);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].Kind, "ClassTeacher");
  // The row's ClassTeacherID is null, and the request carries that as 0.
  EXPECT_EQ(requests[0].CurrentID, 0);
  EXPECT_EQ(page->DataSet().State(), dsEdit);
  EXPECT_EQ(page->DataSet().AsInteger("ClassTeacherID"), 4);
  EXPECT_TRUE(Enabled(*page, TfrmDBAdmin::nbPost));
  EXPECT_TRUE(ItemShown("mnuDBadminPost"));
  // The key is so far only in the page's cached row; the table changes when Post is triggered
  // below.
  EXPECT_EQ(db->GetInt64("select count(*) from Classes where ClassTeacherID=4"), 0);
  page->acDBadminPost->trigger();
  EXPECT_EQ(db->GetInt64("select ClassTeacherID from Classes where ClassID=12"), 4);
}

TEST_F(PagePickersTest, NoChoiceLeavesTheRowAsItWas)
{
  picked = {};
  DoubleClick(1, 2);
  EXPECT_EQ(requests.size(), 1);
  // An empty answer must not even put the row into edit state, or the user would have a pending
  // change to post or cancel.
  EXPECT_EQ(page->DataSet().State(), dsBrowse);
  DoubleClick(1, 1); // no picker on the name column
  EXPECT_EQ(requests.size(), 1);
}

TEST_F(PagePickersTest, TheSeatPlanNameIsWrittenAtOnce)
{
  // The recorded attachment dialog answers with this new name; the request must still carry the
  // old one, "12.xls".
  fileAnswer = {true, "12.doc"};
  DoubleClick(0, 3);
  ASSERT_EQ(fileRequests.size(), 1);
  EXPECT_EQ(fileRequests[0].ID, 12);
  EXPECT_EQ(fileRequests[0].Kind, "Seat");
  EXPECT_EQ(fileRequests[0].Folder, SeatFolder());
  EXPECT_EQ(fileRequests[0].FileName, "12.xls");
  // The name is in the table without a Post, the cached row agrees with it, and the page is back
  // in browse state, so nothing is left to cancel.
  EXPECT_EQ(db->GetString("select Seat from Classes where ClassID=12"), "12.doc");
  EXPECT_EQ(page->DataSet().AsString("Seat"), "12.doc");
  EXPECT_EQ(page->DataSet().State(), dsBrowse);
}

TEST_F(PagePickersTest, TheSeatPlanWaitsForAStoredRowWithoutPendingChanges)
{
  fileAnswer = {true, "x.doc"};
  page->acDBadminInsert->trigger();
  // The two stored classes take rows 0 and 1, so the inserted one is row 2. It has no stored key
  // yet, and the page shows the text given to PickFile instead of opening the dialog.
  DoubleClick(2, 3);
  EXPECT_EQ(dialogs.LastText(), "请在班级创建完成后再更新座位表。");
  // Queued before the trigger because Cancel asks its question during that call.
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  page->acDBadminEdit->trigger();
  // Now the row is stored but has an unsaved change, which is the second reason to refuse and has
  // its own message.
  page->DataSet().SetValue("Name", "改名");
  DoubleClick(0, 3);
  EXPECT_EQ(dialogs.LastText(), "请先点击【提交】或【取消】按钮完成当前的数据更新。");
  // Neither attempt reached the dialog, so the prepared "x.doc" was never used and the stored name
  // is unchanged.
  EXPECT_TRUE(fileRequests.isEmpty());
  EXPECT_EQ(db->GetString("select Seat from Classes where ClassID=12"), "12.xls");
}

TEST_F(PagePickersTest, TheDetailBoxFollowsStoredRows)
{
  EXPECT_TRUE(page->gbBottom->isVisibleTo(page.get()));
  EXPECT_EQ(page->gbBottom->height(), 100);
  EXPECT_EQ(page->gbBottom->title(), "一班");
  // SetDetail puts each entry of its list on a line of its own: the number from the row, then the
  // key that ShowDetail was given.
  EXPECT_EQ(page->memDetail->toPlainText(), "【编号】701\n12");
  page->acDBadminNext->trigger();
  EXPECT_EQ(page->gbBottom->title(), "二班");
  // A new row has no stored key: the box keeps the class shown before.
  page->acDBadminInsert->trigger();
  EXPECT_EQ(page->gbBottom->title(), "二班");
}
