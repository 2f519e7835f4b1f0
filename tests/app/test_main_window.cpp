// The main window after a start-up: its components, actions and bars, page
// switching with captions and tool bar, the server controls, the tool bar's
// number boxes, the list popup, the close guard, the file copy with progress and the
// restore on a second start's request.
#include "test_startup_fixture.h"

#include "CaseName.h"
#include "Clock.h"
#include "SQLite3Utils.h"
#include "TAnnualGrid.h"
#include "TDBVeltrano.h"
#include "TEmbeddedFormPanel.h"
#include "THttpServerLabs.h"
#include "TNumericEdit.h"
#include "TTrayIcon.h"
#include "TXPBar.h"
#include "TfrmDBAdmin.h"
#include "TfrmHome.h"
#include "TfrmPending.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <thread>

using namespace startup_test;

using CasePrinter::PrintTo; // gtest prints a case as its name

// Fixture for a fully started program whose window is still hidden. Tests read and change the
// window's public members directly, and anything that needs the calendar or another page has to
// show the window first.
class MainWindowTest : public StartupTest {
protected:
  void SetUp() override
  {
    // The base fixture comes first, and the template and the answer to the subject question are in
    // place before Start(), which is the call that uses them.
    StartupTest::SetUp();
    UseStandardTemplate();
    // The index counts from zero, so 1 leads to SubjectID 2. The captions expected below depend on
    // it, because their bracket then holds 化.
    answer.subjectIndex = 1; // 化学
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a window
    // that did not start.
    ASSERT_TRUE(Start());
    // In spite of its name this builds no page. It makes the page actions usable, and
    // EachPageIsMadeWhenItIsFirstShown checks that the panel is still empty after it.
    window->CreatePages();
  }

  // The pages are made as they are first shown, so a test reaches one the way
  // a user does: the window shows (with the calendar), then the page's action.
  void ShowWindow()
  {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  template <class T>
  T* Find(const char* name) const
  {
    // The search is recursive and matches both name and type, so a widget with the right name but
    // another class also gives null. Callers check the result before using it unless the name was
    // already proved to exist.
    return window->findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(MainWindowTest, ComponentsCarryTheirNames)
{
  // The last entry of the table, frmHome, exists only once the window has been shown.
  ShowWindow();
  const std::vector<std::pair<const char*, const char*>> widgets = {{"WinXPBar", "QFrame"},
                                                                    {"Bar1", "TXPBar"},
                                                                    {"Bar2", "TXPBar"},
                                                                    {"nsCenter", "QSplitter"},
                                                                    {"pnlMain", "QWidget"},
                                                                    {"ToolBar", "QToolBar"},
                                                                    {"EmbeddedFormPanel", "TEmbeddedFormPanel"},
                                                                    {"StatusBar", "QStatusBar"},
                                                                    {"lblPort", "QLabel"},
                                                                    {"edtPort", "TNumericEdit"},
                                                                    {"lblTimeout", "QLabel"},
                                                                    {"edtSessionTimeout", "TNumericEdit"},
                                                                    {"lblTemplate", "QLabel"},
                                                                    {"selTemplate", "QComboBox"},
                                                                    {"btnService", "QToolButton"},
                                                                    {"btnQuick", "QToolButton"},
                                                                    {"imgActive", "QLabel"},
                                                                    {"gauConnetcions", "QProgressBar"},
                                                                    {"frmHome", "TfrmHome"}};
  for (const auto& [name, kind] : widgets) {
    SCOPED_TRACE(name);
    // Looked up as a plain QObject so that a missing name and a wrong class fail at different
    // lines. inherits() goes by class name and also accepts a subclass of the one listed.
    QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->inherits(kind));
  }
  EXPECT_EQ(Find<QLabel>("lblPort")->text(), "端口");
  EXPECT_EQ(Find<QLabel>("lblTimeout")->text(), "超时");
  EXPECT_EQ(Find<QLabel>("lblTemplate")->text(), "模板");
  EXPECT_EQ(window->selTemplate->count(), 1);
  EXPECT_EQ(window->selTemplate->itemText(0), "Default");
  // These limits are the ones the refusal messages in ToolBarBoxTest quote: 1 to 65535 for the
  // port and 0 to 2880 for the timeout.
  EXPECT_EQ(window->edtPort->MinValue(), 1);
  EXPECT_EQ(window->edtPort->MaxValue(), 65535);
  EXPECT_EQ(window->edtSessionTimeout->MinValue(), 0);
  EXPECT_EQ(window->edtSessionTimeout->MaxValue(), 2880);
  EXPECT_EQ(window->gauConnetcions->maximum(), 20);
  EXPECT_EQ(window->gauConnetcions->text(), "0");
  EXPECT_EQ(window->OpenDialogInitialDir, Path("Database/"));
  // The pictures are addressed by position, as with 2, 3, 5 and 6 of ilMain in the server test, so
  // inserting one in the middle shifts the later ones even if these counts are updated.
  EXPECT_EQ(window->ilMain.Count(), 14);
  EXPECT_EQ(window->ilStatus.Count(), 8);
  EXPECT_EQ(window->ilTray.Count(), 4);
}

// One expected action: its object name, its caption in UTF-8 and whether it can be chosen right
// after the start-up.
struct ActionCase {
  const char* name;
  const char* caption;
  bool enabled;
};

TEST_F(MainWindowTest, EveryActionHasItsCaptionAndIconAndIsEnabled)
{
  // The window is not shown in this test, so the page actions have to be enabled while their pages
  // do not exist yet.
  const std::vector<ActionCase> actions = {{"acHome", "实验室年历表", true},
                                           {"acPending", "实验进度跟踪", true},
                                           {"acWebsite", "实验室网站", true},
                                           {"acService", "开始服务", true},
                                           {"acZipData", "压缩数据", true},
                                           {"acClearData", "清除数据", true},
                                           {"acBackupData", "备份数据", true},
                                           {"acRestoreData", "还原数据", true},
                                           {"acAdminArrangeExperiment", "实验安排", true},
                                           {"acAdminInstrumentInOut", "仪器药品管理", true},
                                           {"acAdminAnnual", "学年管理", true},
                                           {"acAdminLab", "实验室管理", true},
                                           {"acAdminStaff", "教职工管理", true},
                                           {"acAdminClass", "班级管理", true},
                                           {"acAdminBookEx", "教材管理", true},
                                           {"acAdminTopicEx", "课题管理", true},
                                           {"acAdminExperimentEx", "实验管理", true}};
  for (const ActionCase& c : actions) {
    SCOPED_TRACE(c.name);
    auto* action = Find<QAction>(c.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(action->isEnabled(), c.enabled);
    // A non-null icon only says that one was assigned. Whether it draws anything is checked in
    // EveryActionPictureDraws.
    EXPECT_FALSE(action->icon().isNull());
  }
  const std::vector<std::pair<const char*, const char*>> quick = {{"mnuZipdata", "压缩数据库"},
                                                                  {"mnuCleardata", "清空数据库"},
                                                                  {"mnuBackup", "备份数据库"},
                                                                  {"mnuRetore", "还原数据库"}};
  // Fatal, because the loop below indexes both lists up to 3. Comparing by index also fixes the
  // order of the menu items.
  ASSERT_EQ(window->mnuQuick->actions().size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(window->mnuQuick->actions()[i]->objectName(), quick[i].first);
    EXPECT_EQ(window->mnuQuick->actions()[i]->text(), QString::fromUtf8(quick[i].second));
    EXPECT_TRUE(window->mnuQuick->actions()[i]->isEnabled());
  }
  // The button has to open this very menu object, so that the items checked above, and their
  // disabling while the server runs, apply to what the user sees.
  EXPECT_EQ(window->btnQuick->menu(), window->mnuQuick);
  QStringList dbAdmin;
  for (QAction* a : window->mnuDBAdmin->actions())
    dbAdmin << a->objectName();
  for (QAction* a : window->mnuDBAdmin->actions())
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
  EXPECT_EQ(dm->ilNav.Count(), 27);
  EXPECT_EQ(dm->ilNav.Size(), QSize(24, 24));
  // Comparing the whole list fixes the order of the popup's items as well as their names.
  EXPECT_EQ(dbAdmin, QStringList({"mnuDBadminPriorPage", "mnuDBadminNextPage", "mnuDBadminInsert", "mnuDBadminDelete",
                                  "mnuDBadminEdit", "mnuDBadminPost", "mnuDBadminCancel", "mnuDBadminRefresh"}));
}

TEST_F(MainWindowTest, BarsListTheirActionsAndAreGrouped)
{
  EXPECT_EQ(window->Bar1->Caption(), "系统功能");
  EXPECT_EQ(window->Bar2->Caption(), "管理后台");
  // The lists hold action pointers, so this checks identity and order: the bars show the window's
  // own actions and no copies of them.
  EXPECT_EQ(window->Bar1->Items(), QList<QAction*>({window->acHome, window->acPending, window->acWebsite}));
  EXPECT_EQ(window->Bar2->Items(),
            QList<QAction*>({window->acAdminArrangeExperiment, window->acAdminInstrumentInOut, window->acAdminAnnual,
                             window->acAdminLab, window->acAdminStaff, window->acAdminClass, window->acAdminBookEx,
                             window->acAdminTopicEx, window->acAdminExperimentEx}));
  // Both bars stay closed until the first showing, which opens the first one.
  EXPECT_TRUE(window->Bar1->Collapsed());
  EXPECT_TRUE(window->Bar2->Collapsed());

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The first showing opens the first bar and the calendar.
  EXPECT_FALSE(window->Bar1->Collapsed());
  EXPECT_TRUE(window->Bar2->Collapsed());
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());
  // Opening either bar closes the other. It is tried in both directions, as a link made from one
  // bar only would pass half of this.
  window->Bar2->SetCollapsed(false);
  EXPECT_TRUE(window->Bar1->Collapsed());
  window->Bar1->SetCollapsed(false);
  EXPECT_TRUE(window->Bar2->Collapsed());
}

// The pages made so far, by class, in the order they were made.
static QStringList MadePages(const TfrmMain& window)
{
  QStringList made;
  for (const QObject* child : window.EmbeddedFormPanel->findChildren<QWidget*>())
    if (qobject_cast<const TfrmHome*>(child) || qobject_cast<const TfrmPending*>(child) ||
        qobject_cast<const TfrmDBAdmin*>(child))
      made << QString::fromLatin1(child->metaObject()->className());
  return made;
}

// The window comes up without waiting for the calendar: the calendar is made
// once the window is on the screen, yet before the window's first paint, so
// the first paint shows it.
TEST_F(MainWindowTest, TheCalendarIsMadeOnceTheWindowIsUpAndBeforeItsFirstPaint)
{
  // Installed on the application, this filter sees each event before its receiver does. Its flags
  // are only ever set, so after show() they tell in which order things happened.
  struct TWatch : QObject {
    const TfrmMain* Window = nullptr;
    bool Up = false;
    bool Made = false;
    // A snapshot of Up at the moment the page appears. Up itself ends true in either order and
    // could not prove that the window came first.
    bool UpWhenMade = false;
    bool PaintedBeforeMade = false;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
      // The native window's show event comes just before the window system
      // is asked to show it, and after the widget's own show event.
      if (event->type() == QEvent::Show && receiver == Window->windowHandle())
        Up = true;
      // The receiver is not compared, so a paint of a child widget before the calendar exists
      // counts too.
      if (event->type() == QEvent::Paint && !Made)
        PaintedBeforeMade = true;
      // Qt sends ChildAdded to the parent as soon as a child gets it, which marks the moment the
      // page is created. Only the first child counts; later ones must not overwrite the snapshot.
      if (event->type() == QEvent::ChildAdded && receiver == Window->EmbeddedFormPanel && !Made) {
        Made = true;
        UpWhenMade = Up;
      }
      // Returning false passes the event on; true would swallow it and the window would not come
      // up.
      return false;
    }
  } watch;
  // Set before the filter is installed, because the filter follows this pointer on Show and
  // ChildAdded events.
  watch.Window = window.get();
  qApp->installEventFilter(&watch);
  // There is no wait for exposure here: the calendar has to be made inside show() itself, not in
  // some later turn of the event loop.
  window->show();
  // Removed as soon as show() returns, so the flags describe that call alone and later events
  // cannot change them.
  qApp->removeEventFilter(&watch);
  EXPECT_TRUE(watch.Made);
  EXPECT_TRUE(watch.UpWhenMade);
  EXPECT_FALSE(watch.PaintedBeforeMade);
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());
}

// Each page is made when it is first shown: none before the window shows, the
// calendar with it, any other on its action, and no page twice.
TEST_F(MainWindowTest, EachPageIsMadeWhenItIsFirstShown)
{
  // SetUp has already called CreatePages, so the empty list proves that the call made no page.
  EXPECT_EQ(MadePages(*window), QStringList());
  for (QAction* action : window->Bar2->Items())
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_TRUE(window->acPending->isEnabled());
  ShowWindow();
  EXPECT_EQ(MadePages(*window), QStringList{"TfrmHome"});

  const std::vector<std::pair<QAction*, const char*>> pages = {
      {window->acPending, "TfrmPending"},
      {window->acAdminArrangeExperiment, "TfrmAdminArrangeExperiment"},
      {window->acAdminInstrumentInOut, "TfrmAdminInstrumentInOut"},
      {window->acAdminAnnual, "TfrmAdminAnnual"},
      {window->acAdminLab, "TfrmAdminLab"},
      {window->acAdminStaff, "TfrmAdminStaff"},
      {window->acAdminClass, "TfrmAdminClass"},
      {window->acAdminBookEx, "TfrmAdminBookEx"},
      {window->acAdminTopicEx, "TfrmAdminTopicEx"},
      {window->acAdminExperimentEx, "TfrmAdminExperimentEx"},
  };
  // Grows by one name for each pass: two after TfrmPending, eleven after the last action.
  QStringList expected = {"TfrmHome"};
  for (const auto& [action, page] : pages) {
    SCOPED_TRACE(page);
    action->trigger();
    expected << page;
    // Both lists are sorted, so the comparison does not depend on child order in the panel. A page
    // made twice still shows up, as an extra entry.
    QStringList made = MadePages(*window);
    made.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(made, sorted);
    // Fatal, as the next check reads the class name through this pointer.
    ASSERT_NE(window->EmbeddedFormPanel->FormLink(), nullptr);
    EXPECT_STREQ(window->EmbeddedFormPanel->FormLink()->metaObject()->className(), page);
    // Shown again after another page, it is the same page.
    QWidget* shown = window->EmbeddedFormPanel->FormLink();
    // Going to the calendar first makes the second trigger a real page change instead of a repeat
    // of the page already shown.
    window->acHome->trigger();
    action->trigger();
    EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), shown);
    // The count must not grow, neither for this page nor for the calendar that was shown in
    // between.
    EXPECT_EQ(MadePages(*window).size(), expected.size());
  }
}

// The action pictures are drawn on first use; each one the style gives has a picture.
TEST_F(MainWindowTest, EveryActionPictureDraws)
{
  for (int i = 0; i < window->ilMain.Count(); ++i) {
    SCOPED_TRACE(i);
    const QImage picture = window->ilMain.Pixmap(i).toImage();
    // A null image has no pixels, so stopping here tells a missing picture from one that is there
    // but fully transparent.
    ASSERT_FALSE(picture.isNull());
    bool drawn = false;
    // Both loops stop at the first pixel that is not fully transparent. A picture with none leaves
    // drawn false.
    for (int y = 0; y < picture.height() && !drawn; ++y)
      for (int x = 0; x < picture.width() && !drawn; ++x)
        drawn = qAlpha(picture.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
  }
}

// The status, tray and navigator pictures are drawn when first asked for,
// long after their lists are made: each has its list's size and shows
// something, and each greyed navigator picture differs from its coloured one.
TEST_F(MainWindowTest, EveryPictureOfTheOtherListsDrawsWhenFirstAsked)
{
  // Counts the pixels that are not fully transparent; each comparison adds 0 or 1.
  const auto drawnPixels = [](const QImage& picture) {
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        drawn += qAlpha(picture.pixel(x, y)) > 0;
    return drawn;
  };
  // Pointers, because the lists belong to the window and to the data module, and the pictures must
  // come from those very lists to be drawn on demand.
  const std::vector<std::pair<const char*, const TImageList*>> lists = {
      {"ilStatus", &window->ilStatus}, {"ilTray", &window->ilTray}, {"ilNav", &dm->ilNav}};
  for (const auto& [name, list] : lists)
    for (int i = 0; i < list->Count(); ++i) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(i));
      const QImage picture = list->Pixmap(i).toImage();
      ASSERT_EQ(picture.size(), list->Size());
      // A few stray pixels do not count as a picture: a navigator picture of 24 by 24 has 576
      // pixels, and at least 9 of them must show.
      EXPECT_GT(drawnPixels(picture), 8);
    }
  // The first 24 navigator pictures are stored in pairs, an even index followed by its odd
  // partner: 0 with 1, up to 22 with 23. The three after them, 24 to 26, have no partner to
  // compare.
  for (int i = 0; i + 1 < 24; i += 2) {
    SCOPED_TRACE(i);
    EXPECT_NE(dm->ilNav.Pixmap(i).toImage(), dm->ilNav.Pixmap(i + 1).toImage());
  }
  // The record pages' popup shows its navigator pictures when it opens.
  window->mnuDBAdmin->popup(QPoint(0, 0));
  // popup() returns at once, unlike exec(), so the test has to wait until the menu is on the
  // screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->mnuDBAdmin));
  // A menu draws its icons at the style's small size, not at the list's 24 by 24, so the pictures
  // are asked for at the size the user sees.
  const int size = window->mnuDBAdmin->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, window->mnuDBAdmin);
  for (QAction* item : window->mnuDBAdmin->actions()) {
    SCOPED_TRACE(item->objectName().toStdString());
    EXPECT_GT(drawnPixels(item->icon().pixmap(size, size).toImage()), 8);
  }
  // An open popup takes the mouse and keyboard input of the program, so it is closed before the
  // fixture is taken down.
  window->mnuDBAdmin->hide();
}

TEST_F(MainWindowTest, FirstShowingShowsTheCalendarOnceWithCaptionAndToolBar)
{
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [化] - 实验室年历表");
  EXPECT_TRUE(window->ToolBar->isVisible());
  // The pointer serves as a mark: a rebuild puts another grid object in place, so an equal pointer
  // later means that none took place.
  const TAnnualGrid* built = window->frmHome()->AnnualGrid();
  ASSERT_NE(built, nullptr);

  // Choosing the calendar again while it is shown does not rebuild it.
  window->acHome->trigger();
  EXPECT_EQ(window->frmHome()->AnnualGrid(), built);

  // Hiding and showing the window again is no new showing of the page.
  window->showMinimized();
  window->showNormal();
  // Window state changes arrive as events. They are handled here, so that a rebuild they might
  // cause would have happened before the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->frmHome()->AnnualGrid(), built);
}

TEST_F(MainWindowTest, PageSwitchingCaptionsAndToolBar)
{
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QWidget page;
  int opened = 0;
  // Starts as the opposite of the expected value, so false can only have come from the callback.
  bool openedReadOnly = true;
  // Replaces what the staff action shows. The first callback runs when the page is opened and gets
  // the read-only flag; the second answers whether the window may close, with false meaning that
  // edits are pending.
  window->SetRecordPage(TRecordPageKind::Staff, {&page,
                                                 [&](bool readOnly) {
                                                   ++opened;
                                                   openedReadOnly = readOnly;
                                                 },
                                                 [] { return true; },
                                                 {}});
  EXPECT_TRUE(window->acAdminStaff->isEnabled());
  window->acAdminStaff->trigger();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(openedReadOnly);
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), &page);
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [化] - 教职工管理");
  EXPECT_FALSE(window->ToolBar->isVisible());

  // Back on the calendar it rebuilds itself.
  const TAnnualGrid* before = window->frmHome()->AnnualGrid();
  // Coming back from another page rebuilds the grid, whereas choosing the calendar while it is
  // already shown keeps it, as the test before this one checks.
  window->acHome->trigger();
  EXPECT_NE(window->frmHome()->AnnualGrid(), before);
  EXPECT_TRUE(window->ToolBar->isVisible());
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());

  // Before the subject is set, its bracket stays empty.
  DataModule::SubjectID = 0;
  window->ShowPage(" 某页 ", &page, false);
  // The page's caption goes in untrimmed: the separator ends in a space and the caption begins
  // with one, hence the two spaces after the dash.
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [] -  某页 ");
  for (int subject : {1, 2, 3}) {
    // The title reads the subject each time a page is shown, so the same window follows the
    // change: 1 gives 物, 2 gives 化 and 3 gives 生, picked from the string at subject - 1.
    DataModule::SubjectID = subject;
    window->ShowPage("P", &page, true);
    EXPECT_EQ(window->windowTitle(), QString("澜栖实验室管理系统 v1.0 [%1] - P").arg(QString("物化生")[subject - 1]));
  }
  window->EmbeddedFormPanel->SetFormLink(nullptr);
  // An entry without a widget disables its action, so the menu cannot lead to a page that is gone.
  window->SetRecordPage(TRecordPageKind::Staff, {});
  EXPECT_FALSE(window->acAdminStaff->isEnabled());
}

TEST_F(MainWindowTest, CloseIsRefusedWhileARecordPageHoldsEdits)
{
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Both widgets are locals that the window only borrows; the shown one is detached at the end of
  // the test.
  QWidget topics, classes;
  bool topicsEditing = true;
  int classesAsked = 0;
  // The guard captures topicsEditing by reference, so changing the variable later is enough to let
  // this page agree to the close.
  window->SetRecordPage(TRecordPageKind::TopicEx, {&topics, {}, [&] { return !topicsEditing; }, {}});
  // This guard also refuses, and counts how often it is asked. It shows whether the window goes on
  // asking after the first refusal.
  window->SetRecordPage(TRecordPageKind::Class, {&classes,
                                                 {},
                                                 [&] {
                                                   ++classesAsked;
                                                   return false;
                                                 },
                                                 {}});
  // A changed setting makes the saving visible: Config.ini must be absent after the refused close
  // and hold 8088 after the accepted one.
  window->edtPort->setText("8088");

  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "请点击【提交】或【取消】按钮以完成数据更新。");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  // The refusal also brings up the page that holds the edits, so the user can finish them there.
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), &topics);
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [化] - 课题管理");
  EXPECT_FALSE(window->ToolBar->isVisible());
  // The guard stops at the first page in the program's order.
  EXPECT_EQ(classesAsked, 0);
  // Saving the settings and closing the database belong to an accepted close. After a refusal
  // neither may have happened, since the program goes on running.
  EXPECT_FALSE(QFile::exists(Path("Config.ini")));
  EXPECT_NE(DataModule::MainDB, nullptr);

  topicsEditing = false;
  // The first guard for this page answers false each time, so it has to be replaced as well;
  // otherwise the second close would be refused here.
  window->SetRecordPage(TRecordPageKind::Class, {&classes, {}, [] { return true; }, {}});
  EXPECT_TRUE(window->close());
  EXPECT_EQ(DataModule::MainDB, nullptr);
  // A separate QSettings object reads the file itself, not the values held by the window.
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Global/Port").toInt(), 8088);
  // The window outlives topics and classes, so it must not keep showing a local widget.
  window->EmbeddedFormPanel->SetFormLink(nullptr);
}

// One box with the inputs tried on it and the results expected. Name becomes the name of the test
// case, and Box is the object name passed to Find.
struct ToolBarBoxCase {
  const char* Name;
  const char* Box;
  const char* Typed;   // typed into the emptied box, a value within the range
  const char* Past;    // a value outside the range, typed into the emptied box
  const char* Message; // the refusal, naming the range
  const char* Default; // what an emptied box takes when editing ends
  const char* Key;     // its key in Config.ini
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// struct.
void PrintTo(const ToolBarBoxCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one MainWindowTest already has.
class ToolBarBoxTest : public MainWindowTest, public ::testing::WithParamInterface<ToolBarBoxCase> {};

// Every digit typed goes in; a value outside the range is refused with a
// warning naming the range when editing ends, and the box goes back to its
// last good value. An emptied box takes its default only when editing ends,
// never while the user types into it. Config.ini never gets a refused value.
TEST_P(ToolBarBoxTest, ValueOutsideTheRangeIsRefusedWhenEditingEnds)
{
  const ToolBarBoxCase& c = GetParam();
  window->show();
  // Waits for an active window, not just an exposed one: a widget gets keyboard focus, and loses
  // it again, only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* box = Find<TNumericEdit>(c.Box);
  ASSERT_NE(box, nullptr);
  // Types through key events, so the text passes the same checks as a user's input, which
  // setText() could bypass. An empty text leaves the box emptied.
  auto retype = [box](const char* text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
  };
  box->setFocus();
  retype("");
  EXPECT_EQ(box->text(), "") << "nothing put back while typing";
  retype(c.Typed);
  // Return ends the editing and makes the typed number the last good value, the one later refusals
  // go back to.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), c.Typed);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();

  retype(c.Past);
  EXPECT_EQ(box->text(), c.Past) << "no digit dropped";
  QTest::keyClick(box, Qt::Key_Return);
  // Exactly one warning for one refusal. The count is fatal, because the next lines read the first
  // message.
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, c.Message);
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(box->text(), c.Typed) << "the last good value";
  // The same when the focus leaves it.
  box->setFocus();
  retype(c.Past);
  // Moving the focus to another control ends the editing without a key. The count of two below
  // also shows that leaving the box warns once, not twice.
  window->selTemplate->setFocus();
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1].text, c.Message);
  EXPECT_EQ(box->text(), c.Typed);

  // Emptied, it takes its default on Return, and again when the focus leaves it.
  box->setFocus();
  retype("");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), c.Default);
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  window->selTemplate->setFocus();
  EXPECT_EQ(box->text(), c.Default);
  // Still two: taking the default is silent and not a refusal.
  EXPECT_EQ(dialogs.messages.size(), 2);

  // A value outside the range still in the box at exit is not written.
  box->setFocus();
  // The box holds its default by now, so a good value is entered and confirmed first. Without this
  // the file would hold the default, such as 80, and not c.Typed.
  retype(c.Typed);
  QTest::keyClick(box, Qt::Key_Return);
  // No Return follows, so the window closes while the refused text is still in the box.
  retype(c.Past);
  EXPECT_TRUE(window->close());
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value(QString("Global/") + c.Key).toString(), c.Typed);
}

// The limits are tried from both sides where it matters: 65536 is one past the port's maximum and
// 0 one below its minimum; 2880 is the timeout's maximum and accepted, 2881 is one past it. 99999
// has more digits than the maximum and must still go in whole.
INSTANTIATE_TEST_SUITE_P(Boxes, ToolBarBoxTest,
                         ::testing::Values(ToolBarBoxCase{"PortPastTheMaximum", "edtPort", "8080", "65536",
                                                          "端口必须是1到65535之间的整数。", "80", "Port"},
                                           ToolBarBoxCase{"PortZero", "edtPort", "2880", "0",
                                                          "端口必须是1到65535之间的整数。", "80", "Port"},
                                           ToolBarBoxCase{"TimeoutPastTheMaximum", "edtSessionTimeout", "2880", "2881",
                                                          "超时必须是0到2880之间的分钟数。", "0", "SessionTimeout"},
                                           ToolBarBoxCase{"TimeoutFarPastTheMaximum", "edtSessionTimeout", "15",
                                                          "99999", "超时必须是0到2880之间的分钟数。", "0",
                                                          "SessionTimeout"}),
                         CaseName());

TEST_F(MainWindowTest, ServerStateDrivesControlsHintAndTray)
{
  // Compares pixels, since separate pixmaps may hold the same picture. The null check matters
  // because two null images compare equal, which would let a missing picture pass.
  auto sameImage = [](const QPixmap& a, const QPixmap& b) { return !a.isNull() && a.toImage() == b.toImage(); };
  // After the start-up: stopped.
  EXPECT_TRUE(window->btnQuick->isEnabled());
  EXPECT_EQ(window->imgActive->toolTip(), "已断开");
  EXPECT_TRUE(sameImage(window->imgActive->pixmap(), window->ilMain.Pixmap(3)));
  EXPECT_TRUE(sameImage(window->acService->icon().pixmap(16, 16), window->ilMain.Icon(5).pixmap(16, 16)));
  EXPECT_EQ(window->acService->text(), "开始服务");
  EXPECT_FALSE(window->TrayIcon->Active());

  // The first argument is true for stopped, so false means running. The list holds the bound
  // addresses, which the hint shows joined by " ; ".
  window->SetServerState(false, {"0.0.0.0:8080", "[::]:8080"});
  // The settings and the database menu are locked while the server runs, and the stopped state
  // below releases them.
  for (QWidget* w : std::initializer_list<QWidget*>{window->edtPort, window->edtSessionTimeout, window->selTemplate,
                                                    window->btnQuick})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (QAction* a : window->mnuQuick->actions())
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_EQ(window->imgActive->toolTip(), "0.0.0.0:8080 ; [::]:8080");
  EXPECT_TRUE(sameImage(window->imgActive->pixmap(), window->ilMain.Pixmap(2)));
  EXPECT_TRUE(sameImage(window->acService->icon().pixmap(16, 16), window->ilMain.Icon(6).pixmap(16, 16)));
  EXPECT_EQ(window->acService->text(), "停止服务");
  EXPECT_EQ(window->btnService->text(), "停止服务");
  EXPECT_TRUE(window->TrayIcon->Active());
  EXPECT_TRUE(window->TrayIcon->Animating());
  EXPECT_EQ(window->TrayIcon->Interval(), 300);

  // Called without addresses, this must undo what the running state changed, so a server can be
  // stopped and started again in one session.
  window->SetServerState(true);
  EXPECT_TRUE(window->edtPort->isEnabled());
  EXPECT_TRUE(window->btnQuick->isEnabled());
  for (QAction* a : window->mnuQuick->actions())
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_EQ(window->btnService->text(), "开始服务");
  EXPECT_FALSE(window->TrayIcon->Active());
  EXPECT_FALSE(window->TrayIcon->Animating());
}

// Counts arrive on the server's connection threads; one that comes after the
// window is gone (the data module stops the server after the window) is dropped.
TEST_F(MainWindowTest, ConnectionCountsReachTheGaugeAndAreDroppedOnceTheWindowIsGone)
{
  THttpServerLabs server(true);
  // Connects the server's count callback to the window. The server is a local declared in this
  // test and outlives the window, which is destroyed below.
  window->AttachServer(&server);
  // The call comes from another thread, and join() ensures it is over before the events are
  // processed. The gauge is a widget and may only be touched on the main thread, which is where
  // the count is then delivered.
  std::thread([&] { server.OnConnectionCount(3); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->gauConnetcions->value(), 3);
  EXPECT_EQ(window->gauConnetcions->text(), "3");

  // Destroys the window while the server still holds its callback, the same order as at the
  // program's exit.
  window.reset();
  std::thread([&] { server.OnConnectionCount(1); }).join();
  // No expectation follows: the test passes by getting here without the late count touching the
  // destroyed window.
  QCoreApplication::processEvents();
}

TEST_F(MainWindowTest, DetailPopupFollowsTheCalendarsActions)
{
  // frmHome() and its actions exist only after the calendar has been made.
  ShowWindow();
  const QList<QAction*> items = window->mnuDetail->actions();
  const QList<QAction*> actions = window->frmHome()->ListActions().Actions();
  // Both sizes are fatal checks, because the loop pairs the items and actions by index up to 6.
  ASSERT_EQ(items.size(), 7);
  ASSERT_EQ(actions.size(), 7);
  const QStringList names = {"mnuApply", "mnuPreparing", "mnuPrepared", "mnuFinish", "mnuAdd", "mnuEdit", "mnuDelete"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(items[i]->objectName(), names[i]);
    EXPECT_EQ(items[i]->text(), actions[i]->text());
  }
  // Without a selected row only the item for a new arrangement shows.
  ASSERT_FALSE(window->frmHome()->ListActions().HasSelection());
  // Emitting the signal by hand runs the visibility update without opening the popup.
  emit window->mnuDetail->aboutToShow();
  for (QAction* item : items)
    EXPECT_EQ(item->isVisible(), item->objectName() == "mnuAdd") << item->objectName().toStdString();
}

TEST_F(MainWindowTest, ProgressPageIsShownReloadedWithTheCalendarAndItsPopupFollowsItsActions)
{
  ShowWindow();
  // The progress page has to be made before its actions can be read. Going back to the calendar
  // leaves it made but not shown.
  window->acPending->trigger();
  window->acHome->trigger();
  const QList<QAction*> items = window->mnuPending->actions();
  const QList<QAction*> actions = window->frmPending()->ListActions().Actions();
  ASSERT_EQ(items.size(), 7);
  ASSERT_EQ(actions.size(), 7);
  const QStringList names = {"mnuApplyP", "mnuPreparingP", "mnuPreparedP", "mnuFinishP",
                             "mnuAddP",   "mnuEditP",      "mnuDeleteP"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(items[i]->objectName(), names[i]);
    EXPECT_EQ(items[i]->text(), actions[i]->text());
    EXPECT_TRUE(items[i]->isEnabled());
  }
  emit window->mnuPending->aboutToShow();
  for (QAction* item : items)
    EXPECT_EQ(item->isVisible(), item->objectName() == "mnuAddP") << item->objectName().toStdString();

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  TDBVeltrano& db = *DataModule::MainDB;
  // All dates are relative to the program's clock, so the first term, from 10 days before today to
  // 60 days after, contains today on whatever day the test runs.
  const QDate today = Clock::Today();
  ASSERT_TRUE(db.ExecSQL("insert into Annual (SchoolYear,Term1StartDate,Term1EndDate,Term2StartDate,Term2EndDate,"
                         "Term1AM,Term1PM,Term2AM,Term2PM) values (?,?,?,?,?,'8:00 9:00','14:00','8:00','14:00')",
                         {today.year(), QDateToJulianDay(today.addDays(-10)), QDateToJulianDay(today.addDays(60)),
                          QDateToJulianDay(today.addDays(90)), QDateToJulianDay(today.addDays(150))}));
  // Adds one arrangement for today with status 1, the status counted on tab 1. gtest's ASSERT
  // needs a function returning void, which this lambda is.
  auto arrange = [&] {
    ASSERT_TRUE(db.ExecSQL("insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,Session,"
                           "StatusID,ArrangeDate) values(1,3,7,?,1,1,?)",
                           {QDateToJulianDay(today), QDateToJulianDay(today)}));
  };
  arrange();
  // The year came after the page was made: the data's wholesale reload finds it.
  window->RefreshAll();
  window->acPending->trigger();
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmPending());
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [化] - 实验进度跟踪");
  EXPECT_TRUE(window->ToolBar->isVisible());
  auto* tabs = window->frmPending()->findChild<QTabBar*>("tcStatus");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1), "已申请[1]");

  // A change on the calendar reloads the progress page.
  arrange();
  // The signal is emitted directly, as the calendar does after a change. The progress page is the
  // one shown, and it must reload in place.
  emit window->frmHome()->ArrangementsChanged();
  EXPECT_EQ(tabs->tabText(1), "已申请[2]");

  // Tab 1 lists the two arrangements just counted, which gives the popup a row to act on.
  tabs->setCurrentIndex(1);
  auto* list = window->frmPending()->findChild<QTableView*>("lvPending");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 2);
  list->selectRow(0);
  // With a row selected, the items that change an arrangement appear beside the one that adds a
  // new one.
  emit window->mnuPending->aboutToShow();
  for (QAction* item : items)
    EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
}

TEST_F(MainWindowTest, PeerRequestRestoresAMinimisedWindowAndNeverCloses)
{
  // Before the first showing the request shows nothing early.
  window->RestoreFromPeer();
  EXPECT_FALSE(window->isVisible());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->showMinimized();
  // Minimising is reported through events, so they are processed before the state is read.
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
  window->RestoreFromPeer();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
  // A request to a window already on screen must leave it there and not toggle it as a tray click
  // does.
  window->RestoreFromPeer();
  EXPECT_TRUE(window->isVisible());
  // An accepted close sets MainDB to null, so this shows that no request closed the program.
  EXPECT_NE(DataModule::MainDB, nullptr);
}

TEST_F(MainWindowTest, TrayClickMinimisesAShownWindowAndRestoresAMinimisedOne)
{
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The signal is emitted directly, so the tray icon need not be active. It is not, because the
  // server is stopped after the start-up.
  emit window->TrayIcon->Click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isMinimized());
  emit window->TrayIcon->Click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, RefreshAllFinishesPastArrangementsAndRebuildsTheCalendar)
{
  ShowWindow();
  // Makes the progress page as well, then returns to the calendar, so the reload is checked on a
  // shown page and on a hidden one.
  window->acPending->trigger();
  window->acHome->trigger();
  TDBVeltrano& db = *DataModule::MainDB;
  // One day before the program's today is enough for the arrangement to count as past.
  const double yesterday = QDateToJulianDay(Clock::Today().addDays(-1));
  ASSERT_TRUE(
      db.ExecSQL("insert into ArrangeExperiment(ExperimentID,GradeID,TermID,ExperimentDate,StatusID,ArrangeDate) "
                 "values(1,3,7,?,2,?)",
                 {yesterday, yesterday}));
  const TAnnualGrid* before = window->frmHome()->AnnualGrid();
  const TPendingGrid* pendingBefore = window->frmPending()->PendingGrid();
  window->RefreshAll();
  // The query has no condition, so it relies on the inserted row being the only one. Its status
  // must go from 2 to 4.
  EXPECT_EQ(db.GetInt64("select StatusID from ArrangeExperiment"), 4);
  // The calendar is rebuilt although it is already shown, unlike when its action is chosen again;
  // the hidden progress page is rebuilt too.
  EXPECT_NE(window->frmHome()->AnnualGrid(), before);
  EXPECT_NE(window->frmPending()->PendingGrid(), pendingBefore);
}

// The left column as it looked with style sheets: its own colour, the bars'
// area and the open bar's items on the window's colour, each bar's caption
// strip on the bar colour. Set VELTRANO_SHOT_DIR to keep the picture for a look.
TEST_F(MainWindowTest, TheColumnKeepsItsColours)
{
  ShowWindow();
  EXPECT_EQ(window->WinXPBar->palette().color(QPalette::Window).name().toStdString(), "#d6dff7");
  // A child widget does not paint its palette's background unless this is set, so the palette
  // colour alone would prove nothing about the screen.
  EXPECT_TRUE(window->WinXPBar->autoFillBackground());
  QWidget* column = window->WinXPBar;
  // Draws the column with all its children into one picture, so the positions sampled below have
  // to be in the column's coordinates.
  const QImage shot = column->grab().toImage();
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (!dir.isEmpty())
    shot.save(dir + "/main_column.png");
  // Colours are compared as names, so a failure prints readable text such as #d6dff7.
  const std::string windowColour = QApplication::palette().color(QPalette::Window).name().toStdString();
  // A point near the bottom right corner of a widget, clear of its text.
  const auto corner = [&](const QWidget* w) {
    // A widget of 100 by 20 is sampled at its own point (97, 17), then mapped into the column
    // before the pixel is read.
    return shot.pixelColor(w->mapTo(column, QPoint(w->width() - 3, w->height() - 3))).name().toStdString();
  };
  auto* body = window->Bar1->findChild<QWidget*>("Body");
  ASSERT_NE(body, nullptr);
  // A closed bar's items are not drawn, and the sample would then hit whatever lies in that place.
  ASSERT_TRUE(body->isVisible());
  // The first entry samples the column's own corner and expects the window colour, not the
  // column's #d6dff7, because the bars' area covers that spot.
  const std::vector<std::pair<const char*, const QWidget*>> areas = {
      {"below the bars", column}, {"open bar's items", body}, {"first item", window->Bar1->ItemButton(0)}};
  for (const auto& [name, widget] : areas)
    EXPECT_EQ(corner(widget), windowColour) << name;
  // Bar2 is closed at this point, so the caption strip is checked on an open bar and on a closed
  // one.
  for (const TXPBar* bar : {window->Bar1, window->Bar2})
    EXPECT_EQ(corner(bar->findChild<QToolButton*>("Header")), QColor(TXPBarHeader::Background).name().toStdString())
        << bar->objectName().toStdString();
}
