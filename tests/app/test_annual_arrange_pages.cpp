// The school-year and arrangement pages in the main window: a stored year
// shows in every year list at once and the window refreshes once; the
// arrangement page opens the window's arrangement and status-by-group dialogs,
// and every action of its tool bar stays reachable on a small screen.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "ScreenShot.h"
#include "TfrmAdminAnnual.h"
#include "TfrmAdminArrangeExperiment.h"
#include "TfrmArrangeExperiment.h"
#include "TfrmHome.h"
#include "TfrmPending.h"
#include "TfrmSetStatus.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace startup_test;

// Starts the program with the school-year and arrangement pages available, and leaves no record
// half edited at the end.
class AnnualArrangePagesTest : public StartupTest {
protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    UseStandardTemplate();
    answer.subjectIndex = 1; // 化学
    // A failure here ends SetUp and skips the test body, but TearDown still runs, with both page
    // pointers null.
    ASSERT_TRUE(Start());
    window->CreatePages();
  }
  // The pages are made when they are first shown: their actions show them.
  void FindPages()
  {
    // The lookup goes by object name and gives null for a page not made yet, so call this after
    // triggering the actions.
    annual = window->findChild<TfrmAdminAnnual*>("frmAdminAnnual");
    arrangements = window->findChild<TfrmAdminArrangeExperiment*>("frmAdminArrangeExperiment");
  }
  // The hook goes first, because it may refer to local variables of a test body that has ended.
  void TearDown() override
  {
    Modal::SetHook({});
    for (TfrmDBAdmin* page : std::initializer_list<TfrmDBAdmin*>{annual, arrangements})
      if (page && page->DataSet().Active()) {
        // The answer is queued before the cancel is triggered, as the question is asked while the
        // trigger runs.
        dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
        page->acDBadminCancel->trigger();
      }
    StartupTest::TearDown();
  }
  // A missing box gives an empty list, so a failed findChild shows as a failed check and not as a
  // crash.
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
  // Every page with a year list has been shown once.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The lists must exist before the year is stored. A page first shown afterwards would load the
  // new year anyway and prove nothing about the refresh.
  window->acPending->trigger();
  window->acAdminArrangeExperiment->trigger();
  ASSERT_TRUE(window->acAdminAnnual->isEnabled());
  window->acAdminAnnual->trigger();
  FindPages();
  ASSERT_NE(annual, nullptr);
  ASSERT_NE(arrangements, nullptr);
  ASSERT_TRUE(annual->DataSet().Active());
  // The spy starts after the pages were opened, so it counts only what the new year causes.
  QSignalSpy refreshAll(annual, &TfrmAdminAnnual::RefreshAllRequested);
  // Kept for a comparison of addresses only. The grid it points to may be gone after the refresh.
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
  // Lets anything that the post queued run before the results are checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(refreshAll.count(), 1);
  EXPECT_NE(window->frmPending()->PendingGrid(), pendingBefore) << "the progress page was rebuilt";
  EXPECT_TRUE(Items(window->frmHome()->findChild<QComboBox*>("selSchoolYear")).contains("2031"));
  EXPECT_TRUE(Items(window->frmPending()->findChild<QComboBox*>("selSchoolYear")).contains("2031"));
  // The new year is the second entry here. value() gives an empty string when the list is shorter,
  // where an index would fail.
  EXPECT_EQ(Items(arrangements->selSchoolYear).value(1), "2031");
}

TEST_F(AnnualArrangePagesTest, TheArrangementPageOpensTheWindowsDialogs)
{
  ASSERT_TRUE(window->acAdminArrangeExperiment->isEnabled());
  window->acAdminArrangeExperiment->trigger();
  FindPages();
  ASSERT_NE(arrangements, nullptr);
  ASSERT_TRUE(arrangements->DataSet().Active());
  QStringList opened;
  int lessons = 0;
  // The hook takes the place of the dialog's own run: it notes which dialog came up and answers
  // Rejected, so nothing is saved. The lessons are counted here while the dialog still exists.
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

struct SmallScreenCase {
  const char* Name;
  bool NavigationShut; // the navigation column dragged shut
};
// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const SmallScreenCase& c, std::ostream* os) { *os << c.Name; }

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second test base.
class ArrangeToolBarTest : public AnnualArrangePagesTest, public ::testing::WithParamInterface<SmallScreenCase> {};

// On a 1024 x 768 screen each action of the arrangement page's tool bar is on
// the bar or behind its », whose menu opens with it. Also runs under a real X
// server (QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" <this
// test>, VELTRANO_SHOT_DIR for the pictures).
TEST_P(ArrangeToolBarTest, EveryToolBarActionIsReachableAt1024x768)
{
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // A maximized window would not keep the size set next.
  window->setWindowState(Qt::WindowNoState);
  window->resize(1024, 768);
  window->acAdminArrangeExperiment->trigger();
  FindPages();
  ASSERT_NE(arrangements, nullptr);
  if (GetParam().NavigationShut)
    window->nsCenter->setSizes({0, 1024});
  // The button geometry means nothing until the page is really on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrangements->isVisible(); }));
  QCoreApplication::sendPostedEvents(); // the bar lays itself out for its new width
  QCoreApplication::processEvents();

  QToolBar* bar = arrangements->tbTop;
  // Qt's own name for the extension button of a tool bar. The button can exist while hidden, hence
  // the visibility test below.
  auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
  // Stays null when the whole bar fits. The checks below then treat the menu as empty.
  QMenu* menu = nullptr;
  if (more && more->isVisible()) {
    // The menu is looked up only after the click that opens it.
    QTest::mouseClick(more, Qt::LeftButton);
    menu = bar->findChild<QMenu*>("mnuOverflow");
    ASSERT_NE(menu, nullptr) << "the » opens a menu";
    EXPECT_TRUE(menu->isVisible());
  }
  // Finds an entry by its text, for a button without an action here. The button's text is trimmed
  // because captions can carry a leading space.
  const auto inMenu = [&](const QString& text) {
    for (const QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (a->text() == text.trimmed())
        return true;
    return false;
  };
  struct Reach {
    QAbstractButton* Button;
    QAction* Action; // the menu's entry when the button is hidden; null: an entry of the button's text
  };
  const std::vector<Reach> reaches = {{arrangements->btnAdds, arrangements->acAdds},
                                      {arrangements->btnDels, arrangements->acDels},
                                      {arrangements->btnSetStatus, arrangements->acSetStatus},
                                      {arrangements->btnSearch, nullptr}};
  for (const Reach& r : reaches) {
    SCOPED_TRACE(r.Button->objectName().toStdString());
    // A button cut by the bar's edge does not count as on the bar: its whole rectangle must lie
    // inside. geometry() is in the parent's coordinates, so this suits buttons placed directly on
    // the bar.
    const bool onBar = r.Button->isVisible() && bar->rect().contains(r.Button->geometry());
    // With an action the menu must hold that very object, so an entry with the same text would not
    // do. Only the search button is matched by text.
    const bool behindMore = menu && (r.Action ? menu->actions().contains(r.Action) : inMenu(r.Button->text()));
    // Together the two checks demand exactly one place: a button in neither fails the first, one
    // in both fails the second.
    EXPECT_TRUE(onBar || behindMore);
    EXPECT_FALSE(onBar && behindMore) << "in one place only";
  }
  // Taken while the menu is still open, so the next picture can show it.
  GrabShot(window.get(), GetParam().NavigationShut ? "arrange_page_1024_navigation_shut" : "arrange_page_1024");
  if (menu)
    GrabShot(menu, GetParam().NavigationShut ? "arrange_overflow_navigation_shut" : "arrange_overflow");
  if (menu)
    menu->close();
}

// With the navigation column shut the page gets more width, so the two cases test the bar at two
// different widths.
INSTANTIATE_TEST_SUITE_P(Screens, ArrangeToolBarTest,
                         ::testing::Values(SmallScreenCase{"NavigationOpen", false},
                                           SmallScreenCase{"NavigationShut", true}),
                         CaseName());
