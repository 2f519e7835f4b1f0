// The record pages in the main window: the laboratory page opened by its
// action with the shared popup bound, the staff and class pages opened by
// theirs, the close guard while it holds an insert, a new laboratory in the
// calendar's list without a restart, an open cell editor written before the
// window shows another page (and the close refused while it holds typed text),
// and what the page looks like on screen
// (also under a real X server: QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "test_startup_fixture.h"

#include "RecordTableModel.h"
#include "TDBVeltrano.h"
#include "TEmbeddedFormPanel.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmAdminInstrumentInOut.h"
#include "TfrmAdminLab.h"
#include "TfrmHome.h"
#include "TfrmSelectCategory.h"
#include "TfrmSelectInstrument.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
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
  }
  void TearDown() override
  {
    // The page may hold an unsaved row: let the window go without its guard.
    if (lab && lab->DataSet().Active()) {
      dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
      lab->acDBadminCancel->trigger();
    }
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

  // The lab page is made when it is first shown: its action shows it.
  void ShowLab()
  {
    window->acAdminLab->trigger();
    lab = window->findChild<TfrmAdminLab*>("frmAdminLab");
    ASSERT_NE(lab, nullptr);
  }
  TfrmAdminLab* lab = nullptr;
};

TEST_F(RecordPagesTest, TheLabActionOpensThePageAndBindsTheSharedMenu)
{
  ASSERT_TRUE(window->acAdminLab->isEnabled());
  EXPECT_EQ(window->findChild<TfrmAdminLab*>("frmAdminLab"), nullptr) << "made before it was shown";
  ShowLab();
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
    EXPECT_EQ(window->findChild<TfrmDBAdmin*>(name), nullptr) << "made before it was shown";
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    auto* page = window->findChild<TfrmDBAdmin*>(name);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->DataSet().Active());
    EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), page);
    EXPECT_EQ(window->windowTitle(), QString("澜栖实验室管理系统 v1.0 [化] - ") + caption);
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
}

TEST_F(RecordPagesTest, ANewLabShowsInTheCalendarsListWithoutARestart)
{
  ShowLab();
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
  ShowLab();
  NewLab("甲");
  window->acHome->trigger();
  ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());
  // Coming back does not drop the row: the reopen is refused.
  ShowLab();
  EXPECT_EQ(dialogs.LastText(), "请先点击【提交】或【取消】按钮完成当前的数据更新。");
  EXPECT_EQ(lab->DataSet().State(), dsInsert);
  window->acHome->trigger();
  EXPECT_FALSE(window->ShowUnsavedPage());
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
  EXPECT_TRUE(lab->NavButton(TfrmDBAdmin::nbPost)->isEnabled());
  EXPECT_TRUE(window->close() == false);
  EXPECT_EQ(dialogs.LastText(), "请点击【提交】或【取消】按钮以完成数据更新。");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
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
  ShowLab();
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

// The catalogue pages over the built-in catalogue as the first run copies it
// (biology, senior secondary school): the four actions open their pages, the
// stock page's category picker shows the subject's tree, and the experiment
// page's item picker keeps a built-in extra text with blanks through a change.
class CataloguePagesTest : public StartupTest {
protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    UseStandardTemplate();
    answer.schoolTypeIndex = 2; // 高中
    answer.subjectIndex = 2;    // 生物
    ASSERT_TRUE(Start());
    window->CreatePages();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
};

TEST_F(CataloguePagesTest, TheFourActionsOpenTheirPagesOverTheCopiedCatalogue)
{
  for (const auto& [action, name] :
       std::vector<std::pair<QAction*, const char*>>{{window->acAdminInstrumentInOut, "frmAdminInstrumentInOut"},
                                                     {window->acAdminExperimentEx, "frmAdminExperimentEx"},
                                                     {window->acAdminTopicEx, "frmAdminTopicEx"},
                                                     {window->acAdminBookEx, "frmAdminBookEx"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    auto* page = window->findChild<TfrmDBAdmin*>(QLatin1String(name));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), page);
    EXPECT_TRUE(page->DataSet().Active());
    EXPECT_GT(page->DataSet().RecordCount(), 0);
  }
}

TEST_F(CataloguePagesTest, TheStockPagesCategoryPickerShowsTheSubjectsTreeAndWritesATopNode)
{
  window->acAdminInstrumentInOut->trigger();
  auto* stock = window->findChild<TfrmAdminInstrumentInOut*>("frmAdminInstrumentInOut");
  ASSERT_NE(stock, nullptr);
  QStringList tops;
  int chosen = 0;
  Modal::SetHook([&](QDialog& dialog) {
    auto* picker = qobject_cast<TfrmSelectCategory*>(&dialog);
    if (!picker) {
      ADD_FAILURE() << dialog.objectName().toStdString();
      return 0;
    }
    picker->FormShow();
    for (int i = 0; i < picker->lstCategory->topLevelItemCount(); ++i)
      tops << picker->lstCategory->topLevelItem(i)->text(0);
    // The row's own category is the current node.
    EXPECT_NE(picker->lstCategory->currentItem(), nullptr);
    picker->lstCategory->setCurrentItem(picker->lstCategory->topLevelItem(0));
    chosen = picker->lstCategory->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    picker->lstCategoryDblClick();
    return int(QDialog::Accepted);
  });
  stock->DBGrid->setCurrentIndex(stock->Model()->index(0, 4));
  stock->DBGridDblClick();
  ASSERT_FALSE(tops.isEmpty());
  static const QRegularExpression form(QStringLiteral("^\\d+\\..+ \\[\\d+\\]$"));
  for (const QString& top : tops)
    EXPECT_TRUE(form.match(top).hasMatch()) << top.toStdString();
  EXPECT_EQ(stock->DataSet().State(), dsEdit);
  EXPECT_EQ(stock->DataSet().AsInteger("CategoryID"), chosen);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  stock->acDBadminCancel->trigger();
}

TEST_F(CataloguePagesTest, ABuiltInExtraTextWithBlanksSurvivesAChangeInTheItemPicker)
{
  window->acAdminExperimentEx->trigger();
  auto* page = window->findChild<TfrmAdminExperimentEx*>("frmAdminExperimentEx");
  ASSERT_NE(page, nullptr);
  page->DataSet().FetchAll();
  // The built-in senior biology experiment whose item list holds "597 1 台 LED 亮度可调".
  const int field = page->DataSet().FieldNo("Instrument");
  int row = 0;
  while (row < page->DataSet().RecordCount() &&
         !page->DataSet().RowValue(row, field).toString().contains("LED 亮度可调"))
    ++row;
  ASSERT_TRUE(page->DataSet().SetRecNo(row));
  const QString before = page->DataSet().AsString("Instrument");
  ASSERT_TRUE(before.contains("597 1 台 LED 亮度可调")) << before.toStdString();
  const int items = int(before.split('`', Qt::SkipEmptyParts).size());
  ASSERT_GT(items, 1);
  Modal::SetHook([&](QDialog& dialog) {
    auto* picker = qobject_cast<TfrmSelectInstrument*>(&dialog);
    if (!picker) {
      ADD_FAILURE() << dialog.objectName().toStdString();
      return 0;
    }
    picker->FormShow();
    EXPECT_EQ(picker->lstResult->topLevelItemCount(), items);
    // Remove one row that is not the one with the blanks, then save.
    for (int i = 0; i < picker->lstResult->topLevelItemCount(); ++i)
      if (!picker->lstResult->topLevelItem(i)->text(4).contains(' ')) {
        picker->lstResult->setCurrentItem(picker->lstResult->topLevelItem(i));
        break;
      }
    dialogs.answers = {TModalResult::mrYes};
    picker->lstResultDblClick();
    picker->btnOKClick();
    return int(QDialog::Accepted);
  });
  page->DBGrid->setCurrentIndex(page->Model()->index(page->DataSet().RecNo(), 8));
  page->DBGridDblClick();
  const QString after = page->DataSet().AsString("Instrument");
  EXPECT_TRUE(after.split('`').contains("597 1 台 LED 亮度可调")) << after.toStdString();
  EXPECT_EQ(after.split('`').size(), items - 1);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}

// The cell of the first row in a column of the lab page, with its editor open.
static QWidget* OpenLabEditor(TfrmAdminLab* lab, const QString& field)
{
  const QModelIndex cell = lab->Model()->index(0, lab->Model()->ColumnOf(field));
  lab->DBGrid->setCurrentIndex(cell);
  lab->DBGrid->edit(cell);
  return lab->DBGrid->OpenEditor();
}

TEST_F(RecordPagesTest, WhatAnOpenEditorHoldsIsWrittenBeforeThePageChanges)
{
  struct Switch {
    const char* name;
    QAction* action;
  };
  for (const Switch& to : {Switch{"calendar", window->acHome}, Switch{"staff page", window->acAdminStaff}}) {
    SCOPED_TRACE(to.name);
    ShowLab();
    ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
    NewLab("甲");
    auto* address = qobject_cast<QLineEdit*>(OpenLabEditor(lab, "Address"));
    ASSERT_NE(address, nullptr);
    address->setText("B101");
    to.action->trigger();
    EXPECT_NE(window->EmbeddedFormPanel->FormLink(), lab);
    EXPECT_EQ(lab->DBGrid->OpenEditor(), nullptr);
    EXPECT_EQ(lab->DataSet().AsString("Address"), "B101");
    ShowLab(); // refused while the row waits, so the row stays
    window->ShowUnsavedPage();
    ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
    dialogs.messages.clear();
    lab->NavButton(TfrmDBAdmin::nbPost)->click();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    EXPECT_EQ(DataModule::MainDB->GetString("select Address from Labs where Name='甲'"), "B101");
    DataModule::MainDB->ExecSQL("delete from Labs");
    window->acHome->trigger();
  }
}

TEST_F(RecordPagesTest, CloseIsRefusedWhileAnOpenEditorHoldsTypedText)
{
  ShowLab();
  NewLab("甲");
  lab->NavButton(TfrmDBAdmin::nbPost)->click();
  ASSERT_EQ(lab->DataSet().RecordCount(), 1);
  auto* misc = qobject_cast<QLineEdit*>(OpenLabEditor(lab, "Misc"));
  ASSERT_NE(misc, nullptr);
  misc->setText("unsaved");
  dialogs.messages.clear();
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialogs.LastText(), "请点击【提交】或【取消】按钮以完成数据更新。");
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), lab);
  ASSERT_EQ(lab->DBGrid->OpenEditor(), misc);
  EXPECT_EQ(misc->text(), "unsaved");
  lab->NavButton(TfrmDBAdmin::nbPost)->click();
  EXPECT_EQ(lab->DataSet().AsString("Misc"), "unsaved");
}

TEST_F(RecordPagesTest, ALetterInANumberKeepsThePageOnShow)
{
  window->acAdminClass->trigger();
  auto* classes = window->findChild<TfrmDBAdmin*>("frmAdminClass");
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(window->EmbeddedFormPanel->FormLink(), classes);
  classes->acDBadminInsert->trigger();
  const QModelIndex cell = classes->Model()->index(0, classes->Model()->ColumnOf("StudentNumber"));
  classes->DBGrid->setCurrentIndex(cell);
  classes->DBGrid->edit(cell);
  auto* number = qobject_cast<QLineEdit*>(classes->DBGrid->OpenEditor());
  ASSERT_NE(number, nullptr);
  number->setText("4O");
  dialogs.messages.clear();
  for (QAction* action : {window->acHome, window->acAdminLab, window->acPending}) {
    SCOPED_TRACE(action->objectName().toStdString());
    action->trigger();
    EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), classes);
    EXPECT_EQ(dialogs.LastText(), "“人数”只能填写整数，“4O”不是整数。");
    ASSERT_EQ(classes->DBGrid->OpenEditor(), number);
    EXPECT_EQ(number->text(), "4O");
  }
  number->setText("40");
  window->acHome->trigger();
  EXPECT_EQ(window->EmbeddedFormPanel->FormLink(), window->frmHome());
  EXPECT_EQ(classes->DataSet().AsInteger("StudentNumber"), 40);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  classes->acDBadminCancel->trigger();
}
