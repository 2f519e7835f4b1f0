// The status-by-group dialog: its set-up, an absent group and group 0 kept
// open with their message, a group changed with today as its status date,
// Enter closing without a change, and a refused update.
#include "CaseName.h"
#include "TNumericEdit.h"
#include "TextChecks.h"
#include "TfrmSetStatus.h"
#include "test_home_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {


// Each test gets the dialog already on screen over the base fixture's arrangements, with group 2
// holding A1 and A2 and group 3 holding A3. SetUp must group the rows and fix the date before a
// test presses the button, since the expected results rest on both.
class SetStatusTest : public HomeDbTest {
protected:
  void SetUp() override
  {
    HomeDbTest::SetUp();
    // A fixed date makes the status date predictable: every arrangement the dialog changes must
    // carry 4 September 2026.
    SetToday({2026, 9, 4});
    Exec("update ArrangeExperiment set GroupID=2 where ArrangeExperimentID in (?,?)", {A1, A2});
    Exec("update ArrangeExperiment set GroupID=3 where ArrangeExperimentID=?", {A3});
    dialog = std::make_unique<TfrmSetStatus>();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  void TearDown() override
  {
    // The dialog goes first, while the database the base fixture set up is still there.
    dialog.reset();
    HomeDbTest::TearDown();
  }

  // Chooses a status and a group, then presses " 设置".
  void Set(int status, const QString& group)
  {
    // The status is looked up by its item data, not by its row. The first test shows that the two
    // agree here, 0 to 4.
    dialog->selStatus->setCurrentIndex(dialog->selStatus->findData(status));
    dialog->edtGroupID->setText(group);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
  }

  // Status and status date of every arrangement, by key.
  std::vector<std::pair<int, QDate>> All()
  {
    // The order of the keys counts: entries 0 and 1 are A1 and A2, the members of group 2, and
    // MovesTheWholeGroupWithTodayAndCloses changes its expectation by these positions.
    std::vector<std::pair<int, QDate>> rows;
    for (int id : {A1, A2, A3, A4, A5, A6, A7, A8, A9})
      rows.emplace_back(StatusOf(id), ArrangeDateOf(id));
    return rows;
  }

  std::unique_ptr<TfrmSetStatus> dialog;
};

TEST_F(SetStatusTest, OpensWithTheFiveStatusesAndGroupOne)
{
  EXPECT_EQ(Str(dialog->windowTitle()), "设置实验进度");
  QStringList statuses;
  for (int i = 0; i < dialog->selStatus->count(); ++i) {
    statuses << dialog->selStatus->itemText(i);
    EXPECT_EQ(dialog->selStatus->itemData(i).toInt(), i);
  }
  EXPECT_THAT(statuses, ElementsAre("申请中", "已申请", "准备中", "已准备", "已结束"));
  EXPECT_EQ(Str(dialog->selStatus->currentText()), "已申请");
  EXPECT_EQ(Str(dialog->edtGroupID->text()), "1");
  EXPECT_EQ(Str(dialog->btnOK->text()), " 设置");
  EXPECT_EQ(Str(dialog->btnCancel->text()), " 取消");
  // Cancel being the default button is what makes Enter in the group box close without a change.
  EXPECT_TRUE(dialog->btnCancel->isDefault());
  EXPECT_EQ(dialog->size(), QSize(304, 182));
  EXPECT_FALSE(dialog->FSaved);
}

struct AbsentCase {
  const char* name;
  const char* group;
};
inline void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.name; }

class SetStatusAbsentTest : public SetStatusTest, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(SetStatusAbsentTest, IsAnsweredAndTheDialogStaysOpen)
{
  const auto before = All();
  Set(4, QString::fromUtf8(GetParam().group));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(Str(dialogs.LastText()), "组号不存在。");
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->FSaved);
}

// Group 0 is carried by every arrangement nobody grouped: it never moves them all.
INSTANTIATE_TEST_SUITE_P(Groups, SetStatusAbsentTest,
                         ::testing::Values(AbsentCase{"NoArrangementCarriesIt", "5"},
                                           AbsentCase{"GroupZeroIsNoGroup", "0"}, AbsentCase{"Empty", ""}),
                         CaseName());

TEST_F(SetStatusTest, MovesTheWholeGroupWithTodayAndCloses)
{
  auto expected = All();
  Set(4, "2");
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // Only the two members of group 2 get a new expectation. The other seven entries keep their
  // earlier values, so a change that spills over to them fails the comparison.
  expected[0] = {4, QDate(2026, 9, 4)};
  expected[1] = {4, QDate(2026, 9, 4)};
  EXPECT_EQ(All(), expected) << "only the group changed";
}

TEST_F(SetStatusTest, StatusZeroMovesAGroupBackToApplied)
{
  Set(0, "3");
  EXPECT_TRUE(dialog->FSaved);
  EXPECT_EQ(StatusOf(A3), 0);
  EXPECT_EQ(ArrangeDateOf(A3), QDate(2026, 9, 4));
}

TEST_F(SetStatusTest, EnterClosesWithoutAChange)
{
  const auto before = All();
  // Group 2 exists and status 4 would change it, so an Enter that saved would show up in the rows.
  dialog->edtGroupID->setText("2");
  dialog->selStatus->setCurrentIndex(4);
  dialog->edtGroupID->setFocus();
  QTest::keyClick(dialog->edtGroupID, Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->FSaved);
  EXPECT_EQ(All(), before);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SetStatusTest, RefusedUpdateIsWarnedAndCloses)
{
  // The trigger makes SQLite abort every update of the table with the text "refused", so the group
  // is found but writing it fails.
  Exec("create trigger NoUpdate before update on ArrangeExperiment begin select raise(abort,'refused'); end");
  const auto before = All();
  Set(4, "2");
  EXPECT_EQ(Str(dialogs.LastText()), "实验进度更新失败。");
  EXPECT_FALSE(dialog->FSaved);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(All(), before);
  // The database's own error text goes to the log, while the user sees only the general message.
  EXPECT_FALSE(LogLines().filter("refused").isEmpty());
}

} // namespace
