// The search row every search box shares: its widgets at their widths, a
// typed change that asks for a search only while searching on type is on, the
// button that always asks, the page's refusal that stops either, and a
// double-click that empties the box (asking again while searching on type).
#include "CaseName.h"
#include "SharedState.h"
#include "TSearchBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <optional>

TEST(SearchBarTest, TheRowHoldsItsNamedWidgetsAtTheirWidths)
{
  QToolBar bar;
  const auto* row = new TSearchBar(&bar);
  // The toolbar owns the row as its parent, so the bare new needs no delete.
  EXPECT_EQ(row->parent(), &bar);
  const auto* label = bar.findChild<QLabel*>("lblSearch");
  const auto* edit = bar.findChild<QLineEdit*>("txtSearch");
  const auto* button = bar.findChild<QPushButton*>("btnSearch");
  ASSERT_TRUE(label && edit && button);
  EXPECT_EQ(label->text(), "关键词");
  EXPECT_EQ(button->text(), "开始查询");
  EXPECT_EQ(label->width(), 50);
  EXPECT_EQ(edit->width(), 120);
  EXPECT_EQ(button->width(), 80);
  EXPECT_FALSE(button->autoDefault());
  // QToolBar keeps one action for each widget added to it, so 3 means the label, the box and the
  // button and nothing more.
  EXPECT_EQ(bar.actions().size(), 3);
}

namespace {

enum class Act { Type, Click, DoubleClick };

// One act on a box that starts with "物理", with the number of Search signals and the text expected
// afterwards.
struct SearchBarCase {
  const char* name;
  bool searchOnType;
  std::optional<bool> allowed; // what the page's check answers; unset: no check
  Act act;
  int searches;
  const char* textAfter;
};
using CasePrinter::PrintTo;

class SearchBarCaseTest : public ::testing::TestWithParam<SearchBarCase> {};

TEST_P(SearchBarCaseTest, AsksForASearchWhenItShould)
{
  const SearchBarCase& c = GetParam();
  const bool kept = DataModule::SearchOnType;
  // SearchOnType is shared by the whole program, so the guard puts the old value back however the
  // test ends; otherwise one case would change the next.
  const auto restore = qScopeGuard([kept] { DataModule::SearchOnType = kept; });
  QToolBar bar;
  bar.show();
  auto* row = new TSearchBar(&bar);
  // Set before the check and the signal spy are in place, so this first text is counted by
  // neither.
  row->Edit->setText(QStringLiteral("物理"));
  int checks = 0;
  // Without a value BeforeSearch stays unset, which must count as permission. The callback
  // captures a copy of the answer and counts how often it is asked.
  if (c.allowed)
    row->BeforeSearch = [&checks, allowed = *c.allowed] {
      ++checks;
      return allowed;
    };
  DataModule::SearchOnType = c.searchOnType;
  QSignalSpy searches(row, &TSearchBar::Search);
  switch (c.act) {
  case Act::Type:
    // Setting the text from code emits the same textChanged signal as typing, so it stands in for
    // a keystroke.
    row->Edit->setText(QStringLiteral("化学"));
    break;
  case Act::Click:
    QTest::mouseClick(row->Button, Qt::LeftButton);
    break;
  case Act::DoubleClick:
    QTest::mouseDClick(row->Edit, Qt::LeftButton);
    break;
  }
  EXPECT_EQ(searches.count(), c.searches);
  EXPECT_EQ(row->Edit->text(), QString::fromUtf8(c.textAfter));
  if (c.allowed) {
    // A request arises from any act while searching on type, or from a click in either mode. A
    // refused click therefore still counts one check although it emits no Search.
    EXPECT_EQ(checks, c.searchOnType || c.act == Act::Click ? 1 : 0) << "the page's check is asked once per request";
  }
}

// A refusal stops the search but does not undo the edit: "TypedButRefused" ends with "化学" and no
// signal. Emptying by double-click counts as one change of text, so it searches once with
// searching on type and not at all without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchBarCaseTest,
    ::testing::Values(SearchBarCase{"TypedWithSearchOnType", true, std::nullopt, Act::Type, 1, "化学"},
                      SearchBarCase{"TypedWithoutSearchOnType", false, std::nullopt, Act::Type, 0, "化学"},
                      SearchBarCase{"TypedAndAllowed", true, true, Act::Type, 1, "化学"},
                      SearchBarCase{"TypedButRefused", true, false, Act::Type, 0, "化学"},
                      SearchBarCase{"ClickedWithoutSearchOnType", false, std::nullopt, Act::Click, 1, "物理"},
                      SearchBarCase{"ClickedButRefused", false, false, Act::Click, 0, "物理"},
                      SearchBarCase{"DoubleClickEmptiesAndSearches", true, std::nullopt, Act::DoubleClick, 1, ""},
                      SearchBarCase{"DoubleClickEmptiesOnly", false, std::nullopt, Act::DoubleClick, 0, ""}),
    CaseName());

} // namespace
