// What the arrangement dialog looks like over the calendar: centred on it, its
// choices and the preview's lines drawn. Runs offscreen in the test suite and
// also under a real X server (QT_QPA_PLATFORM=xcb xvfb-run -a <this test>).
#include "ScreenShot.h"
#include "TfrmArrangeExperiment.h"
#include "test_home_fixture.h"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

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

} // namespace
