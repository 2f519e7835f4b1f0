// What the arrangement dialog looks like over the calendar: centred on it, its
// choices and the preview's lines drawn. Runs offscreen in the test suite and
// also under a real X server (QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "ScreenShot.h"
#include "TProgramFont.h"
#include "TfrmArrangeExperiment.h"
#include "test_home_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <gmock/gmock.h>

namespace {

class ArrangeScreenshotTest : public HomePageDbTest {
protected:
  void TearDown() override
  {
    dialog.reset();
    TfrmArrangeExperiment::SetDefaultPicker({});
    DataModule::AdminStaffID = 0;
    HomePageDbTest::TearDown();
  }

  // The dialog over the calendar, shown, with an experiment of that title
  // and a class picked and their layout requests done.
  void ShowWithPicks(const QString& title)
  {
    TfrmArrangeExperiment::SetDefaultPicker([title](const QString& kind, int) {
      if (kind == "Experiment")
        return TPickResult{Fx::Oxygen, title, {"3", "2", "化学九年级上册", "课题2 氧气", "P38", "0", "", ""}};
      if (kind == "Class")
        return TPickResult{Fx::Junior1, "初一(1)班", {"张老师"}};
      return TPickResult();
    });
    dialog = std::make_unique<TfrmArrangeExperiment>(page.get());
    dialog->Setup(false, 0, 2, 6, QDate(2026, 9, 3));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->btnExperimentClick();
    dialog->btnClassClick();
    // The picks' layout requests are posted: the shot and the size are taken after them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TfrmArrangeExperiment> dialog;
};

TEST_F(ArrangeScreenshotTest, DialogOverTheCalendarShowsItsChoicesAndPreview)
{
  DataModule::AdminStaffID = 0;
  ASSERT_NO_FATAL_FAILURE(Open());
  TfrmArrangeExperiment::SetDefaultPicker([](const QString& kind, int) {
    if (kind == "Experiment")
      return TPickResult{Fx::Oxygen, "氧气的制取", {"3", "2", "化学九年级上册", "课题2 氧气", "P38", "0", "", ""}};
    if (kind == "Class")
      return TPickResult{Fx::Junior1, "初一(1)班", {"张老师"}};
    return TPickResult();
  });
  dialog = std::make_unique<TfrmArrangeExperiment>(page.get());
  dialog->Setup(false, 0, 2, 6, QDate(2026, 9, 3));
  dialog->btnExperimentClick();
  dialog->btnClassClick();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

  const QImage calendar = GrabShot(page.get(), "arrange_calendar");
  const QImage shot = GrabShot(dialog.get(), "arrange_dialog");
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 569);
  EXPECT_GE(shot.height(), 407);
  EXPECT_TRUE(page->frameGeometry().contains(dialog->frameGeometry().center())) << "opened over the calendar";

  // The preview's lines and the chosen texts are drawn, not just laid out.
  const QRect memo(dialog->memDetail->mapTo(dialog.get(), QPoint(0, 0)), dialog->memDetail->size());
  EXPECT_GT(DarkPixels(shot, memo), 400) << "the eleven lines";
  EXPECT_EQ(dialog->memDetail->toPlainText().count('\n'), 10);
  const QRect title(dialog->gbBottom->mapTo(dialog.get(), QPoint(0, 0)), QSize(dialog->gbBottom->width(), 14));
  EXPECT_GT(DarkPixels(shot, title), 20) << "the preview's caption line";
  const QRect classBox(dialog->txtClass->mapTo(dialog.get(), QPoint(0, 0)), dialog->txtClass->size());
  EXPECT_GT(DarkPixels(shot, classBox), 20) << "the chosen class";
  EXPECT_FALSE(calendar.isNull());
}

// The dialog with a title of 280 characters: its designed size, the caption
// cut, 保存 and the notice button on screen. Under a real X server the whole
// screen is kept too, window manager frames included.
TEST_F(ArrangeScreenshotTest, DialogWithA280CharacterTitleKeepsItsSize)
{
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString title = QStringLiteral("酸&碱") + QString(277, QChar(u'燃'));
  ASSERT_NO_FATAL_FAILURE(ShowWithPicks(title));
  const QImage shot = GrabShot(dialog.get(), "arrange_dialog_long_title");
  if (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariable("VELTRANO_SHOT_DIR").isEmpty())
    dialog->screen()->grabWindow(0).save(qEnvironmentVariable("VELTRANO_SHOT_DIR") +
                                         "/arrange_dialog_long_title_screen.png");
  EXPECT_EQ(dialog->size(), QSize(569, 407));
  EXPECT_TRUE(dialog->rect().contains(AreaOf(dialog->btnOK, dialog.get())));
  EXPECT_TRUE(dialog->rect().contains(AreaOf(dialog->btnOuput, dialog.get())));
  EXPECT_GT(DarkPixels(shot, AreaOf(dialog->btnOK, dialog.get())), 10) << "保存 drawn";
  const QRect caption(AreaOf(dialog->gbBottom, dialog.get()).topLeft(), QSize(dialog->gbBottom->width(), 14));
  EXPECT_GT(DarkPixels(shot, caption), 20) << "the caption line";
}

// With its picks made, the dialog shows 保存 and 取消 whole inside it, the
// preview's caption ("【申请中】…") on a line as high as its font with the
// preview's lines below it, and the notice button clear of the lines and of
// their scroll bar; at its designed size and at the least its layout allows.
TEST_F(ArrangeScreenshotTest, TheButtonRowAndThePreviewCaptionShowWhole)
{
  // In the program's own font, as the program shows the dialog.
  const QFont before = QApplication::font();
  QFont program = before;
  TProgramFont::Apply(program, TProgramFont::HintingOff(TProgramFont::SchoolFamilies()));
  QApplication::setFont(program);
  const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ShowWithPicks(QStringLiteral("氧气的制取")));
  const QImage shot = GrabShot(dialog.get(), "arrange_dialog_rows");
  GrabScreen("arrange_dialog");
  ASSERT_THAT(dialog->gbBottom->title().toStdString(), ::testing::StartsWith("【"));

  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (QPushButton* button : {dialog->btnOK, dialog->btnCancel})
      EXPECT_EQ(NotWhole(button, dialog.get()), "");
    QGroupBox* box = dialog->gbBottom;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    EXPECT_GE(label.height(), box->fontMetrics().height()) << "the caption's line holds its font";
    // The caption's glyphs, fallback fonts' included, drawn on the line's
    // baseline, stay inside the line: the style cuts what reaches beyond it.
    const QFontMetrics metrics = box->fontMetrics();
    const QRect glyphs = metrics.boundingRect(box->title());
    const int baseline = label.top() + (label.height() - metrics.height()) / 2 + metrics.ascent();
    EXPECT_GE(baseline + glyphs.top(), label.top()) << "the caption's head";
    EXPECT_LE(baseline + glyphs.bottom(), label.bottom()) << "the caption's foot";
    const QRect memo = AreaOf(dialog->memDetail, box);
    EXPECT_GT(memo.top(), label.bottom()) << "the lines start below the caption";
    EXPECT_TRUE(box->rect().contains(label));
    const QRect button = AreaOf(dialog->btnOuput, box);
    EXPECT_FALSE(button.intersects(memo)) << "W over the preview's lines";
    EXPECT_FALSE(button.intersects(AreaOf(dialog->memDetail->verticalScrollBar(), box))) << "W over the scroll bar";
  };
  check("designed size");
  EXPECT_GT(DarkPixels(shot, AreaOf(dialog->btnOK, dialog.get())), 10) << "保存 drawn";
  EXPECT_GT(DarkPixels(shot, AreaOf(dialog->btnCancel, dialog.get())), 10) << "取消 drawn";
  dialog->resize(dialog->minimumSizeHint());
  QCoreApplication::processEvents();
  check("least size");
}

} // namespace
