// The school-year and arrangement pages in the main window: a stored year
// shows in every year list at once and the window refreshes once; the
// arrangement page opens the window's arrangement and status-by-group dialogs.
#include "test_startup_fixture.h"

#include "TfrmAdminAnnual.h"
#include "TfrmAdminArrangeExperiment.h"
#include "TfrmArrangeExperiment.h"
#include "TfrmHome.h"
#include "TfrmPending.h"
#include "TfrmSetStatus.h"

#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using namespace startup_test;

class AnnualArrangePagesTest : public StartupTest {
protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    UseStandardTemplate();
    answer.subjectIndex = 1; // 化学
    ASSERT_TRUE(Start());
    window->CreatePages();
    annual = window->findChild<TfrmAdminAnnual*>("frmAdminAnnual");
    arrangements = window->findChild<TfrmAdminArrangeExperiment*>("frmAdminArrangeExperiment");
    ASSERT_NE(annual, nullptr);
    ASSERT_NE(arrangements, nullptr);
  }
  void TearDown() override
  {
    Modal::SetHook({});
    for (TfrmDBAdmin* page : std::initializer_list<TfrmDBAdmin*>{annual, arrangements})
      if (page && page->DataSet().Active()) {
        dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
        page->acDBadminCancel->trigger();
      }
    StartupTest::TearDown();
  }
  static QStringList Items(const QComboBox* box)
  {
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i)
      items << box->itemText(i);
    return items;
  }

  TfrmAdminAnnual* annual = nullptr;
  TfrmAdminArrangeExperiment* arrangements = nullptr;
};

TEST_F(AnnualArrangePagesTest, AStoredYearShowsInEveryYearListAndTheWindowRefreshesOnce)
{
  ASSERT_TRUE(window->acAdminAnnual->isEnabled());
  window->acAdminAnnual->trigger();
  ASSERT_TRUE(annual->DataSet().Active());
  QSignalSpy refreshAll(annual, &TfrmAdminAnnual::RefreshAllRequested);
  const TPendingGrid* pendingBefore = window->frmPending()->PendingGrid();
  annual->acDBadminInsert->trigger();
  for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{{"SchoolYear", "2031"},
                                                                                     {"Term1StartDate", "2031-09-01"},
                                                                                     {"Term1EndDate", "2032-01-20"},
                                                                                     {"Term2StartDate", "2032-02-20"},
                                                                                     {"Term2EndDate", "2032-07-10"},
                                                                                     {"Term1AM", "08:00-08:45"},
                                                                                     {"Term1PM", "14:00-14:45"},
                                                                                     {"Term2AM", "08:00-08:45"},
                                                                                     {"Term2PM", "14:00-14:45"}})
    annual->DataSet().SetValue(QLatin1String(field), QString::fromUtf8(value));
  annual->acDBadminPost->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(refreshAll.count(), 1);
  EXPECT_NE(window->frmPending()->PendingGrid(), pendingBefore) << "the progress page was rebuilt";
  EXPECT_TRUE(Items(window->frmHome()->findChild<QComboBox*>("selSchoolYear")).contains("2031"));
  EXPECT_TRUE(Items(window->frmPending()->findChild<QComboBox*>("selSchoolYear")).contains("2031"));
  EXPECT_EQ(Items(arrangements->selSchoolYear).value(1), "2031");
}

TEST_F(AnnualArrangePagesTest, TheArrangementPageOpensTheWindowsDialogs)
{
  ASSERT_TRUE(window->acAdminArrangeExperiment->isEnabled());
  window->acAdminArrangeExperiment->trigger();
  ASSERT_TRUE(arrangements->DataSet().Active());
  QStringList opened;
  int lessons = 0;
  Modal::SetHook([&](QDialog& dialog) {
    opened << dialog.objectName();
    if (auto* arrange = qobject_cast<TfrmArrangeExperiment*>(&dialog))
      lessons = arrange->selSession->count();
    return int(QDialog::Rejected);
  });
  arrangements->acAdds->trigger();
  arrangements->acSetStatus->trigger();
  EXPECT_EQ(opened, QStringList({"frmArrangeExperiment", "frmSetStatus"}));
  EXPECT_EQ(lessons, 8);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
}
