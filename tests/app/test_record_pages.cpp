// The record pages in the main window: the laboratory page opened by its
// action with the shared popup bound, the staff and class pages opened by
// theirs, the close guard while it holds an insert, a new laboratory in the
// calendar's list without a restart, and what the page looks like on screen
// (also under a real X server: QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "test_startup_fixture.h"

#include "TDBVeltrano.h"
#include "TEmbeddedFormPanel.h"
#include "TfrmAdminLab.h"
#include "TfrmHome.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <tuple>

using namespace startup_test;

class RecordPagesTest : public StartupTest {
protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    UseStandardTemplate();
    answer.subjectIndex = 1; // 化学
    ASSERT_TRUE(Start());
    window->CreatePages();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    lab = window->findChild<TfrmAdminLab*>("frmAdminLab");
    ASSERT_NE(lab, nullptr);
  }
  void TearDown() override
  {
    // The page may hold an unsaved row: let the window go without its guard.
    if (lab && lab->DataSet().Active())
      lab->acDBadminCancel->trigger();
    StartupTest::TearDown();
  }
  QStringList LabList() const
  {
    auto* box = window->frmHome()->findChild<QComboBox*>("selLabs");
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i)
      items << box->itemText(i);
    return items;
  }
  void NewLab(const QString& name)
  {
    lab->acDBadminInsert->trigger();
    lab->DataSet().SetValue("LabType", 1);
    lab->DataSet().SetValue("Name", name);
  }

  TfrmAdminLab* lab = nullptr;
};

TEST_F(RecordPagesTest, TheLabActionOpensThePageAndBindsTheSharedMenu)
{
  ASSERT_TRUE(window->acAdminLab->isEnabled());
  EXPECT_FALSE(lab->DataSet().Active());
  window->acAdminLab->trigger();
  EXPECT_TRUE(lab->DataSet().Active());
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
  EXPECT_EQ(window->windowTitle(), "澜栖实验室管理系统 v1.0 [化] - 实验室管理");
  EXPECT_FALSE(window->ToolBar->isVisible());
  auto* insert = window->mnuDBAdmin->findChild<QAction*>("mnuDBadminInsert");
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->text(), "新增");
  EXPECT_FALSE(insert->icon().isNull());
  insert->trigger();
  EXPECT_EQ(lab->DataSet().State(), dsInsert);
  EXPECT_TRUE(window->mnuDBAdmin->findChild<QAction*>("mnuDBadminPost")->isVisible());
}

TEST_F(RecordPagesTest, TheStaffAndClassActionsOpenTheirPages)
{
  const std::vector<std::tuple<QAction*, const char*, const char*>> pages = {
      {window->acAdminStaff, "frmAdminStaff", "教职工管理"},
      {window->acAdminClass, "frmAdminClass", "班级管理"},
  };
  for (const auto& [action, name, caption] : pages) {
    SCOPED_TRACE(name);
    auto* page = window->findChild<TfrmDBAdmin*>(name);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_TRUE(page->DataSet().Active());
    EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), page);
    EXPECT_EQ(window->windowTitle(), QString("澜栖实验室管理系统 v1.0 [化] - ") + caption);
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
}

TEST_F(RecordPagesTest, ANewLabShowsInTheCalendarsListWithoutARestart)
{
  window->acAdminLab->trigger();
  EXPECT_FALSE(LabList().contains("新化学实验室"));
  NewLab("新化学实验室");
  lab->NavButton(TfrmDBAdmin::nbPost)->click();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_TRUE(LabList().contains("新化学实验室")) << LabList().join(',').toStdString();
  window->acHome->trigger();
  EXPECT_TRUE(LabList().contains("新化学实验室"));
}

TEST_F(RecordPagesTest, CloseIsRefusedWhileTheLabPageHoldsAnInsert)
{
  window->acAdminLab->trigger();
  NewLab("甲");
  window->acHome->trigger();
  ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());
  // Coming back does not drop the row: the reopen is refused.
  window->acAdminLab->trigger();
  EXPECT_EQ(dialogs.LastText(), "请先点击【提交】或【取消】按钮完成当前的数据更新。");
  EXPECT_EQ(lab->DataSet().State(), dsInsert);
  window->acHome->trigger();
  EXPECT_FALSE(window->ShowUnsavedPage());
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
  EXPECT_TRUE(lab->NavButton(TfrmDBAdmin::nbPost)->isEnabled());
  EXPECT_TRUE(window->close() == false);
  EXPECT_EQ(dialogs.LastText(), "请点击【提交】或【取消】按钮以完成数据更新。");
  lab->acDBadminCancel->trigger();
  EXPECT_TRUE(window->ShowUnsavedPage());
}

// Draws one character in the font; a character the fonts lack draws the same
// replacement box as any other missing one.
QImage Glyph(const QFont& font, QChar c)
{
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
  return image;
}

bool HasInk(const QImage& image)
{
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128)
        return true;
  return false;
}

TEST_F(RecordPagesTest, TheLabPageRendersWithChineseCaptions)
{
  window->acAdminLab->trigger();
  QCoreApplication::processEvents();
  const QImage shot = lab->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  ASSERT_GT(shot.width(), 400);
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (!dir.isEmpty())
    shot.save(dir + "/lab_page.png");
  // Every caption character draws a glyph of its own, not a missing-glyph box.
  const QFont font = lab->NavButton(TfrmDBAdmin::nbInsert)->font();
  const QString captions = "首页上一页条下末新增删除编辑提交取消更新关键词开始查询类型名称地址备注";
  const QImage first = Glyph(font, captions[0]);
  EXPECT_TRUE(HasInk(first));
  for (QChar c : captions.mid(1))
    EXPECT_NE(Glyph(font, c), first) << QString(c).toStdString();
  // The navigator and the grid's title row carry ink where their captions are.
  const QToolButton* insert = lab->NavButton(TfrmDBAdmin::nbInsert);
  const QRect button(insert->mapTo(lab, QPoint(0, 0)), insert->size());
  EXPECT_TRUE(HasInk(shot.copy(button)));
  QHeaderView* header = lab->DBGrid->horizontalHeader();
  const QRect title(header->mapTo(lab, QPoint(header->sectionViewportPosition(2), 0)),
                    QSize(header->sectionSize(2), header->height()));
  EXPECT_TRUE(HasInk(shot.copy(title)));
  EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal).toString(), "名称");
}
