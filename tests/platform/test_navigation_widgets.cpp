// The main window's stand-in widgets: grouped navigation bars, the page area
// and when a page hears that it is shown, the tray icon's animation, the
// numeric edit, menu items bound to actions, the combo box filler and the
// modal hook.
#include "ActionItem.h"
#include "CaseName.h"
#include "ScriptedDialogService.h"
#include "ShowModal.h"
#include "TComboBoxFiller.h"
#include "TEmbeddedFormPanel.h"
#include "TNumericEdit.h"
#include "TTrayIcon.h"
#include "TXPBar.h"
#include "TXPContainer.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(NavigationBars, GroupedBarsAreExclusiveAndOthersStay)
{
  TXPContainer container;
  auto* a = new TXPBar("系统功能");
  auto* b = new TXPBar("管理后台");
  auto* loose = new TXPBar("其它");
  a->SetGrouped(true);
  b->SetGrouped(true);
  container.AddBar(a);
  container.AddBar(b);
  container.AddBar(loose);
  QAction first("实验室年历表"), second("实验进度跟踪");
  a->AddAction(&first);
  a->AddAction(&second);
  EXPECT_EQ(a->Items(), QList<QAction*>({&first, &second}));
  EXPECT_EQ(a->ItemButton(1)->defaultAction(), &second);
  EXPECT_EQ(container.Bars(), QList<TXPBar*>({a, b, loose}));
  EXPECT_TRUE(a->Collapsed());

  loose->SetCollapsed(false);
  a->SetCollapsed(false);
  EXPECT_FALSE(a->Collapsed());
  EXPECT_FALSE(loose->Collapsed());
  b->SetCollapsed(false);
  EXPECT_TRUE(a->Collapsed());
  EXPECT_FALSE(b->Collapsed());
  EXPECT_FALSE(loose->Collapsed());

  // The caption button folds and unfolds its bar.
  QToolButton* header = a->findChild<QToolButton*>("Header");
  ASSERT_NE(header, nullptr);
  header->click();
  EXPECT_FALSE(a->Collapsed());
  EXPECT_TRUE(b->Collapsed());
  header->click();
  EXPECT_TRUE(a->Collapsed());
}

struct HeaderCase {
  const char* name;
  bool collapsed;
  Qt::ArrowType arrow;
  bool clicked; // reached by a click on the header rather than by SetCollapsed
};
using CasePrinter::PrintTo;

class BarHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// The light pixels of the picture within the rectangle, as their bounding box.
static QRect LightPixels(const QImage& picture, const QRect& within)
{
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (qGray(picture.pixel(x, y)) > 150)
        box |= QRect(x, y, 1, 1);
  return box;
}

// The caption strip paints the bar colour, the white caption and the arrow it
// reports: pointing right (taller than wide) while the bar is collapsed,
// down (wider than tall) while it is open, after a click as after a call.
TEST_P(BarHeaderTest, PaintsTheArrowOfItsState)
{
  const HeaderCase& c = GetParam();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new TXPBar("系统功能");
  layout->addWidget(bar);
  window.resize(150, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* header = bar->findChild<QToolButton*>("Header");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->font().bold());
  if (c.clicked) {
    header->click();
    if (c.collapsed)
      header->click();
  } else {
    bar->SetCollapsed(!c.collapsed);
    bar->SetCollapsed(c.collapsed);
  }
  EXPECT_EQ(bar->Collapsed(), c.collapsed);
  EXPECT_EQ(header->arrowType(), c.arrow);

  const QImage shot = header->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() - 4).name().toStdString(),
            QColor(TXPBarHeader::Background).name().toStdString());
  // The arrow stands before the caption, within the padding and a small
  // icon's width; the rounded corners show what is behind the strip.
  const QRect strip = shot.rect().adjusted(3, 3, -3, -3);
  const QRect arrow = LightPixels(shot, strip & QRect(0, 0, 24, shot.height()));
  ASSERT_FALSE(arrow.isEmpty()) << "no arrow";
  if (c.arrow == Qt::RightArrow)
    EXPECT_GT(arrow.height(), arrow.width());
  else
    EXPECT_GT(arrow.width(), arrow.height());
  const QRect caption = LightPixels(shot, strip & QRect(24, 0, shot.width(), shot.height()));
  ASSERT_FALSE(caption.isEmpty()) << "no caption";
  EXPECT_TRUE(strip.adjusted(0, 1, 0, -1).contains(caption)) << "the caption is cut off";
  EXPECT_GE(header->width(), header->fontMetrics().horizontalAdvance(bar->Caption()) + 24);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarHeaderTest,
                         ::testing::Values(HeaderCase{"Collapsed", true, Qt::RightArrow, false},
                                           HeaderCase{"Expanded", false, Qt::DownArrow, false},
                                           HeaderCase{"OpenedByAClick", false, Qt::DownArrow, true},
                                           HeaderCase{"ClosedByASecondClick", true, Qt::RightArrow, true}),
                         CaseName());

namespace {

// Counts the show events a page gets that are not from the window system.
class Page : public QWidget {
public:
  int shows = 0;

protected:
  void showEvent(QShowEvent* event) override
  {
    if (!event->spontaneous())
      ++shows;
  }
};

} // namespace

TEST(PageArea, APageHearsOnceEachTimeItBecomesTheShownPage)
{
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* panel = new TEmbeddedFormPanel(&window);
  layout->addWidget(panel);
  auto* one = new Page;
  auto* two = new Page;
  panel->addWidget(one); // kept in the area, not shown
  QSignalSpy shown(panel, &TEmbeddedFormPanel::PageShown);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(one->shows, 0);

  panel->SetFormLink(one);
  EXPECT_EQ(one->shows, 1);
  panel->SetFormLink(one); // already shown: nothing
  EXPECT_EQ(one->shows, 1);
  EXPECT_EQ(shown.count(), 1);

  panel->SetFormLink(two);
  EXPECT_EQ(panel->FormLink(), two);
  EXPECT_EQ(two->shows, 1);
  EXPECT_FALSE(one->isVisible());
  panel->SetFormLink(one);
  EXPECT_EQ(one->shows, 2);

  // Minimising and restoring the window is no new showing.
  window.showMinimized();
  window.showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(one->shows, 2);

  panel->SetFormLink(nullptr);
  EXPECT_EQ(panel->FormLink(), nullptr);
  EXPECT_FALSE(one->isVisible());
  EXPECT_EQ(shown.count(), 3);
}

TEST(TrayIcon, AnimatesEvery300msOnlyWhileActive)
{
  TTrayIcon tray;
  QList<QIcon> frames;
  for (int i = 0; i < 4; ++i) {
    QPixmap p(16, 16);
    p.fill(QColor(i * 60, 0, 0));
    frames << QIcon(p);
  }
  tray.SetFrames(frames);
  EXPECT_FALSE(tray.Active());
  EXPECT_FALSE(tray.Animating());
  EXPECT_EQ(tray.Interval(), 300);
  tray.SetActive(true);
  EXPECT_TRUE(tray.Active());
  EXPECT_TRUE(tray.Animating());
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray.Frame() != 0; }, 3000));
  tray.SetActive(false);
  EXPECT_FALSE(tray.Active());
  EXPECT_FALSE(tray.Animating());
  EXPECT_FALSE(tray.Shown());
  EXPECT_EQ(tray.Frame(), 0);

  // One frame has nothing to step through.
  tray.SetFrames({frames.first()});
  tray.SetActive(true);
  EXPECT_TRUE(tray.Active());
  EXPECT_FALSE(tray.Animating());
}

struct NumericKeysCase {
  const char* Name;
  int Min;
  int Max;
  const char* Typed;
  const char* Shown;
  bool InRange;
};
void PrintTo(const NumericKeysCase& c, std::ostream* os) { *os << c.Name; }

class NumericEditKeysTest : public ::testing::TestWithParam<NumericKeysCase> {};

// Digits go in, every one of them, typed into an empty box: a number outside
// the range shows as typed (the box refuses it when editing ends).
TEST_P(NumericEditKeysTest, TakesEveryDigitAndNothingElse)
{
  const NumericKeysCase& c = GetParam();
  TNumericEdit edit(c.Min, c.Max);
  edit.show();
  QTest::keyClicks(&edit, c.Typed);
  EXPECT_EQ(edit.text(), c.Shown);
  EXPECT_EQ(edit.InRange(), c.InRange);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumericEditKeysTest,
                         ::testing::Values(NumericKeysCase{"DigitsOnly", 1, 65535, "8a0-8.0x", "8080", true},
                                           NumericKeysCase{"FiveDigitsPastTheMaximum", 1, 65535, "80808", "80808",
                                                           false},
                                           NumericKeysCase{"TheMaximum", 1, 65535, "65535", "65535", true},
                                           NumericKeysCase{"OnePastTheMaximum", 1, 65535, "65536", "65536", false},
                                           NumericKeysCase{"ZeroBelowAMinimumOfOne", 1, 65535, "0", "0", false},
                                           NumericKeysCase{"ZeroWithinTheRange", 0, 2880, "0", "0", true},
                                           NumericKeysCase{"LeadingZero", 0, 2880, "028", "028", true},
                                           NumericKeysCase{"TimeOutPastItsMaximum", 0, 2880, "2881", "2881", false},
                                           NumericKeysCase{"BelowTheMinimumWhileTyped", 10, 99, "2", "2", false}),
                         CaseName());

struct NumericEndCase {
  const char* Name;
  int Min;
  int Max;
  const char* Typed; // into the emptied box holding 80
  Qt::Key End;       // Return, or Tab to leave it
  const char* Shown; // when editing has ended
  bool Refused;
};
void PrintTo(const NumericEndCase& c, std::ostream* os) { *os << c.Name; }

class NumericEditEndTest : public ::testing::TestWithParam<NumericEndCase> {};

// When editing ends a number outside the range is refused with the box's
// warning and the box goes back to its last value within the range; a number
// within it stays, written as a number; an emptied box is left to its owner.
TEST_P(NumericEditEndTest, RefusesANumberOutsideTheRangeAndGoesBack)
{
  const NumericEndCase& c = GetParam();
  ScriptedDialogService dialogs;
  QWidget window;
  auto* edit = new TNumericEdit(c.Min, c.Max, &window);
  auto* next = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(edit);
  layout->addWidget(next);
  edit->SetRangeMessage("端口必须是1到65535之间的整数。");
  edit->SetValue(80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  QSignalSpy ended(edit, &TNumericEdit::EditingEnded);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, c.Typed);
  QTest::keyClick(edit, c.End);
  EXPECT_EQ(edit->text(), c.Shown);
  EXPECT_EQ(ended.count(), 1);
  if (!c.Refused) {
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    return;
  }
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "端口必须是1到65535之间的整数。");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumericEditEndTest,
    ::testing::Values(NumericEndCase{"PastTheMaximumByReturn", 1, 65535, "65536", Qt::Key_Return, "80", true},
                      NumericEndCase{"PastTheMaximumByTab", 1, 65535, "65536", Qt::Key_Tab, "80", true},
                      NumericEndCase{"ZeroBelowTheMinimum", 1, 65535, "0", Qt::Key_Return, "80", true},
                      NumericEndCase{"ManyDigits", 1, 65535, "123456789012", Qt::Key_Return, "80", true},
                      NumericEndCase{"WithinTheRange", 1, 65535, "8080", Qt::Key_Tab, "8080", false},
                      NumericEndCase{"LeadingZeroReadAsTheNumber", 0, 2880, "030", Qt::Key_Return, "30", false},
                      NumericEndCase{"EmptiedLeftToTheOwner", 1, 65535, "", Qt::Key_Return, "", false}),
    CaseName());

TEST(NumericEdit, ReadsAndWritesItsNumberAndTellsWhenEditingEnds)
{
  TNumericEdit edit(1, 65535);
  edit.show();
  edit.SetValue(443);
  EXPECT_EQ(edit.text(), "443");
  EXPECT_EQ(edit.Value(), 443);
  edit.clear();
  EXPECT_EQ(edit.Value(), 0);
  EXPECT_FALSE(edit.InRange()) << "an empty box holds no value";
  QSignalSpy ended(&edit, &TNumericEdit::EditingEnded);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(ended.count(), 1) << "Return ends editing, empty or not";
  QTest::keyClicks(&edit, "8");
  EXPECT_EQ(ended.count(), 1) << "typing does not";
}

TEST(ActionItem, FollowsAndRunsTheAction)
{
  QAction action(QIcon(), "已申请");
  QAction item(nullptr);
  int runs = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  LinkToAction(&item, &action);
  EXPECT_EQ(item.text(), "已申请");
  action.setText("准备中");
  action.setEnabled(false);
  EXPECT_EQ(item.text(), "准备中");
  EXPECT_FALSE(item.isEnabled());
  action.setEnabled(true);
  item.trigger();
  EXPECT_EQ(runs, 1);
  // Its own visibility stays the menu's.
  action.setVisible(false);
  EXPECT_TRUE(item.isVisible());
  LinkToAction(&item, nullptr);
  EXPECT_FALSE(item.isEnabled());
  item.trigger();
  EXPECT_EQ(runs, 1);
}

TEST(ComboBoxFiller, KeepsValuesInTheItems)
{
  QComboBox box;
  TComboBoxFiller filler(box);
  filler.Add("不限", -1);
  filler.Add("教室", 0);
  filler.Add("化学实验室", 7);
  EXPECT_EQ(filler.Count(), 3);
  EXPECT_EQ(box.itemData(2).toInt(), 7);
  filler.SetItemIndex(2);
  EXPECT_EQ(filler.ItemIndex(), 2);
  filler.SetItemIndex(9);
  EXPECT_EQ(filler.ItemIndex(), -1);
  filler.RemoveFrom(1);
  EXPECT_EQ(filler.Count(), 1);
  EXPECT_EQ(box.itemText(0), "不限");
  filler.Clear();
  EXPECT_EQ(filler.Count(), 0);
}

TEST(ModalHook, StandsInForTheUserAndIsRemovable)
{
  QDialog dialog;
  int seen = 0;
  Modal::SetHook([&](QDialog& d) {
    ++seen;
    d.accept();
    return d.result();
  });
  EXPECT_EQ(Modal::Show(dialog), QDialog::Accepted);
  EXPECT_EQ(seen, 1);
  Modal::SetHook({});
  QTimer::singleShot(0, &dialog, &QDialog::reject);
  EXPECT_EQ(Modal::Show(dialog), QDialog::Rejected);
  EXPECT_EQ(seen, 1);
}
