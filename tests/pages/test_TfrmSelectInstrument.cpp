// The instrument and chemical picker over the school's stock: its caption,
// the items of a category and of a search within the grade, the detail lines,
// adding through the quantity input (and what it refuses), the duplicate
// warning, removing, saving and cancelling, and the list it starts from.
#include "PagesFixture.h"

#include "KeyCases.h"
#include "TfrmSelectInstrument.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

// Drives the instrument and chemical picker mostly through its handlers, with scripted answers for
// its input boxes and questions. SetUp puts the category tree in the standard database and five
// items in the school's stock, then sets the dialog's kind, subject and grade; a starting list or
// title must also be set before FormShow. From there a category click or a search fills lstItem, a
// double-click takes an item through the quantity input into lstResult, and OK turns that list
// into the text in FResult, with FModified telling whether there is a change to store.
class SelectInstrumentTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    DataModule::SearchOnType = false;
    MakeStandard("Chemistry");
    Exec(*standard, "insert into Instrument_Category_Chemistry(CategoryID,ParentID,NO,Name) values"
                    "(1,0,'1','玻璃仪器'),(2,1,'11','烧器'),(3,0,'2','药品')");
    // Item 3 alone has grade 3, and it shares category 2 with items 1 and 2, so a missing grade
    // condition would show. The minimum and maximum pairs cover both zero, equal values, a true
    // range and a maximum without a minimum.
    const std::vector<QVariantList> rows = {
        {1, 2, "001", "烧杯", 2, "个", "100mL", 1, 1, "GB 1", "C1", "耐热"},
        {2, 2, "002", "锥形瓶", 2, "个", "250mL", 2, 2, "", "", ""},
        {3, 3, "003", "烧瓶", 2, "个", "500mL", 1, 5, "", "", "高中用"},
        {4, 2, "004", "硫酸铜", 3, "克", "", 0, 0, "", "", ""},
        {5, 2, "005", "滤纸", 3, "张", "", 0, 3, "", "", "耐热"},
    };
    for (const QVariantList& r : rows)
      Exec("insert into InstrumentInOut(InstrumentInOutID,GradeID,NO,Name,CategoryID,Unit,Spec,QuantityMin,"
           "QuantityMax,ExecutionStandardCode,ClassificationCode,Remark,KeyWord) values(?,?,?,?,?,?,?,?,?,?,?,?,'')",
           r);
    dialog.FKind = "Instrument";
    dialog.FSubject = "Chemistry";
    dialog.FSubjectCaption = "化学";
    dialog.FGradeID = "2";
  }
  QStringList ItemLines() const
  {
    QStringList lines;
    for (int i = 0; i < dialog.lstItem->count(); ++i)
      lines << dialog.lstItem->item(i)->text();
    return lines;
  }
  // Joins the five columns of each chosen row with bars: number, name and key together, then
  // quantity, unit, spec and extra text.
  QStringList Rows() const
  {
    QStringList rows;
    for (int i = 0; i < dialog.lstResult->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* r = dialog.lstResult->topLevelItem(i);
      rows << QStringList{r->text(0), r->text(1), r->text(2), r->text(3), r->text(4)}.join('|');
    }
    return rows;
  }
  void ClickCategory(int top, int child = -1)
  {
    QTreeWidgetItem* node = dialog.lstCategory->topLevelItem(top);
    if (child >= 0)
      node = node->child(child);
    dialog.lstCategory->setCurrentItem(node);
    dialog.lstCategoryClick();
  }
  // Double-clicks the item line of a key after listing its category.
  void Add(int key)
  {
    // UserRole holds the item's key. A key that is not listed leaves the current row as it was,
    // and the double-click would then act on that row, so the right category has to be listed
    // first.
    for (int i = 0; i < dialog.lstItem->count(); ++i)
      if (dialog.lstItem->item(i)->data(Qt::UserRole).toInt() == key)
        dialog.lstItem->setCurrentRow(i);
    dialog.lstItemListBoxDblClick();
  }
  TfrmSelectInstrument dialog;
};

struct CaptionCase {
  const char* Name;
  const char* Kind;
  const char* Grade;
  const char* Title;
  const char* Caption;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.Name; }

class SelectInstrumentCaptionTest : public SelectInstrumentTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(SelectInstrumentCaptionTest, CaptionNamesGradeSubjectTitleAndKind)
{
  // Grade 2 reads as 初中 and grade 3 as 高中; an empty title drops its 【】 brackets too. These values
  // replace the ones from SetUp and have to be in place before FormShow.
  dialog.FKind = GetParam().Kind;
  dialog.FGradeID = GetParam().Grade;
  dialog.FTitle = GetParam().Title;
  dialog.FormShow();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(GetParam().Caption));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelectInstrumentCaptionTest,
                         ::testing::Values(CaptionCase{"JuniorInstrument", "Instrument", "2", "水的沸腾",
                                                       "初中化学实验【水的沸腾】仪器用品选择"},
                                           CaptionCase{"SeniorChemical", "Chemical", "3", "",
                                                       "高中化学实验药品材料选择"}),
                         CaseName());

TEST_F(SelectInstrumentTest, ALeafCategoryListsItsItemsOfTheGradeAndAParentKeepsTheList)
{
  dialog.FormShow();
  EXPECT_EQ(dialog.lstCategory->topLevelItem(0)->text(0), "1.玻璃仪器 [1]");
  ClickCategory(0, 0);
  // A line holds number and name, category key, item key and unit. 烧瓶 is in this category too, but
  // of grade 3.
  EXPECT_EQ(ItemLines(), QStringList({" 001.烧杯 [2] [1] [个]", " 002.锥形瓶 [2] [2] [个]"}));
  // Category 1 has a child, so clicking it leaves the two lines of category 2 in place.
  ClickCategory(0);
  EXPECT_EQ(ItemLines().size(), 2);
}

TEST_F(SelectInstrumentTest, SearchFindsAnyOfTheSevenColumnsWithinTheGradeAndAnEmptyTextEmptiesTheList)
{
  dialog.FormShow();
  dialog.txtSearch->setText("耐热"); // Remark: 烧杯 and 滤纸, not the senior 烧瓶
  dialog.btnSearchClick();
  EXPECT_EQ(ItemLines(), QStringList({" 001.烧杯 [2] [1] [个]", " 005.滤纸 [3] [5] [张]"}));
  dialog.txtSearch->setText("C1"); // ClassificationCode
  dialog.btnSearchClick();
  EXPECT_EQ(ItemLines(), QStringList({" 001.烧杯 [2] [1] [个]"}));
  // Taken literally: as a LIKE wildcard it would match every item of the grade.
  dialog.txtSearch->setText("%");
  dialog.btnSearchClick();
  EXPECT_TRUE(ItemLines().isEmpty());
  dialog.txtSearch->setText("  ");
  dialog.btnSearchClick();
  EXPECT_TRUE(ItemLines().isEmpty());
}

// With searching on type the box searches as it is typed in, and a
// double-click empties it and with it the list.
TEST_F(SelectInstrumentTest, TypingSearchesWithSearchOnTypeAndADoubleClickEmptiesTheBox)
{
  dialog.FormShow();
  // Puts the static flag back however the test ends, so that later tests do not search on each
  // setText.
  const auto off = qScopeGuard([] { DataModule::SearchOnType = false; });
  dialog.txtSearch->setText("C1");
  EXPECT_TRUE(ItemLines().isEmpty()) << "typing alone searches nothing";
  DataModule::SearchOnType = true;
  // Differs from the text already in the box, because QLineEdit signals no change when the same
  // text is set again.
  dialog.txtSearch->setText("耐热");
  EXPECT_EQ(ItemLines(), QStringList({" 001.烧杯 [2] [1] [个]", " 005.滤纸 [3] [5] [张]"}));
  QTest::mouseDClick(dialog.findChild<QLineEdit*>("txtSearch"), Qt::LeftButton);
  EXPECT_TRUE(dialog.txtSearch->text().isEmpty());
  EXPECT_TRUE(ItemLines().isEmpty());
}

struct DetailCase {
  const char* Name;
  int Key;
  const char* Quantity; // the 【数量单位】 line, "" for none
};
void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.Name; }

class SelectInstrumentDetailTest : public SelectInstrumentTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(SelectInstrumentDetailTest, TheQuantityLineFollowsTheMinimumAndMaximum)
{
  // Works by key alone: FormShow is not called, and key 3 is shown although its grade is not the
  // dialog's.
  dialog.ShowItemDetail(GetParam().Key);
  const QStringList lines = dialog.memDetail->toPlainText().split("\n", Qt::SkipEmptyParts);
  const QStringList quantity = lines.filter("【数量单位】");
  if (QString::fromUtf8(GetParam().Quantity).isEmpty())
    EXPECT_TRUE(quantity.isEmpty()) << lines.join("|").toStdString();
  else
    EXPECT_EQ(quantity, QStringList{"【数量单位】" + QString::fromUtf8(GetParam().Quantity)});
}

// Minimum and maximum both 0 give 适量; equal values give one number; 1 and 5 give 1~5; a minimum of
// 0 with a maximum of 3 gives no line at all.
INSTANTIATE_TEST_SUITE_P(Quantities, SelectInstrumentDetailTest,
                         ::testing::Values(DetailCase{"Adequate", 4, "适量 克"}, DetailCase{"Fixed", 2, "2 个"},
                                           DetailCase{"Range", 3, "1~5 个"}, DetailCase{"NoMinimum", 5, ""}),
                         CaseName());

TEST_F(SelectInstrumentTest, DetailsShowTheCaptionAndTheNonEmptyLines)
{
  dialog.ShowItemDetail(1);
  EXPECT_EQ(dialog.gbBottom->title(), "001.烧杯 [1]");
  EXPECT_EQ(
      dialog.memDetail->toPlainText().split("\n", Qt::SkipEmptyParts),
      QStringList({"【规格功能】100mL", "【数量单位】1 个", "【分类代码】C1", "【执行标准】GB 1", "【备注事项】耐热"}));
  dialog.ShowItemDetail(99); // not there: nothing changes
  EXPECT_EQ(dialog.gbBottom->title(), "001.烧杯 [1]");
}

TEST_F(SelectInstrumentTest, AddingTakesQuantityUnitAndExtraTextFromTheInput)
{
  dialog.FormShow();
  ClickCategory(0, 0);
  // A scripted input is a flag for accepted or cancelled and the text typed, in the form
  // quantity,unit,extra.
  dialogs.inputs = {{true, "2,个,备用"}};
  Add(1);
  EXPECT_EQ(dialogs.inputPrompts.value(0), "001.烧杯");
  // Empty parts are accepted: the quantity becomes 0, and the unit and extra text stay empty.
  dialogs.inputs = {{true, ","}};
  Add(2);
  EXPECT_TRUE(dialog.FModified);
  EXPECT_EQ(Rows(), QStringList({"001.烧杯 [1]|2|个|100mL|备用", "002.锥形瓶 [2]|0||250mL|"}));
  dialog.btnOKClick();
  // Entries are joined by backquotes, and within one the key, quantity, unit and extra text are
  // separated by single blanks. An empty unit keeps its place, so the entry of 锥形瓶 ends in two
  // blanks.
  EXPECT_EQ(dialog.FResult, "1 2 个 备用`2 0  ");
}

TEST_F(SelectInstrumentTest, TheInputAsksAgainForAQuantityThatIsNoWholeNumberAndRefusesBackquotesAndBlankUnits)
{
  dialog.FormShow();
  ClickCategory(0, 0);
  // One Add asks four times: each refused text brings a warning and a new input. A backquote would
  // split the entry in FResult, and a blank in the unit would run into the extra text. The extra
  // text comes last, so 备 用 may hold a blank.
  dialogs.inputs = {{true, "1.5,个"}, {true, "1,个`2"}, {true, "1,个 子"}, {true, "3,个,备 用"}};
  Add(1);
  EXPECT_EQ(dialogs.inputPrompts.size(), 4);
  QStringList warnings;
  for (const ScriptedMessage& m : dialogs.messages)
    warnings << m.text;
  EXPECT_EQ(warnings, QStringList({"数量必须是整数。", "单位和附加说明不能包含字符“`”。", "单位不能包含空格。"}));
  EXPECT_EQ(Rows(), QStringList({"001.烧杯 [1]|3|个|100mL|备 用"}));
  // Cancelling the input adds nothing.
  dialogs.inputs = {{false, QString()}};
  Add(2);
  EXPECT_EQ(Rows().size(), 1);
}

TEST_F(SelectInstrumentTest, ADuplicateIsRefusedWithItsQuantityAndRemovingAsksFirst)
{
  dialog.FItems = "1 3 个 ";
  dialog.FormShow();
  ClickCategory(0, 0);
  Add(1);
  EXPECT_EQ(dialogs.LastText(), "【001.烧杯】已经配置为 3 个，可以删除后重设。");
  // The duplicate is caught before any quantity is asked for.
  EXPECT_TRUE(dialogs.inputPrompts.isEmpty());
  EXPECT_FALSE(dialog.FModified);
  dialog.lstResult->setCurrentItem(dialog.lstResult->topLevelItem(0));
  dialogs.answers = {TModalResult::mrNo};
  dialog.lstResultDblClick();
  EXPECT_EQ(dialogs.LastText(), "是否移除【001.烧杯 [1]】？");
  EXPECT_EQ(Rows().size(), 1);
  dialogs.answers = {TModalResult::mrYes};
  dialog.lstResultDblClick();
  EXPECT_TRUE(Rows().isEmpty());
  dialog.btnOKClick();
  // An emptied list gives an empty FResult, as cancelling does, so FModified is what tells the two
  // apart.
  EXPECT_TRUE(dialog.FModified);
  EXPECT_EQ(dialog.FResult, "");
}

TEST_F(SelectInstrumentTest, TheStartingListKeepsExtraTextsWithBlanksAndDropsUnknownKeys)
{
  dialog.FItems = "2 1 个 36V 25W`999 1 个`1 0 个 ";
  dialog.FormShow();
  // The first three blanks separate the parts of an entry, so 36V 25W stays one extra text. Key
  // 999 is not in the stock and is dropped, and 001 comes before 002 though FItems has them the
  // other way round.
  EXPECT_EQ(Rows(), QStringList({"001.烧杯 [1]|0|个|100mL|", "002.锥形瓶 [2]|1|个|250mL|36V 25W"}));
  // Saved without a change: nothing to store.
  dialog.btnOKClick();
  // Neither the dropped key nor the new order counts as a change.
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(dialog.ResultText(), "1 0 个 `2 1 个 36V 25W");
}

TEST_F(SelectInstrumentTest, CancelDropsTheChanges)
{
  dialog.FormShow();
  ClickCategory(0, 0);
  dialogs.inputs = {{true, "1,个"}};
  Add(1);
  EXPECT_TRUE(dialog.FModified);
  dialog.btnCancelClick();
  EXPECT_FALSE(dialog.FModified);
  EXPECT_EQ(dialog.FResult, "");
}

TEST_F(SelectInstrumentTest, TheStandardCatalogueIsReadWhenAskedFor)
{
  Exec(*standard, "drop table Instrument_Chemistry");
  Exec(*standard, "create table Instrument_Chemistry (InstrumentID INTEGER PRIMARY KEY, KeyWord TEXT, GradeID INTEGER, "
                  "NO TEXT, Name TEXT, CategoryID INTEGER, Spec TEXT, Unit TEXT, QuantityMin INTEGER, QuantityMax "
                  "INTEGER, ExecutionStandardCode TEXT, Remark TEXT, ClassificationCode TEXT)");
  Exec(*standard, "insert into Instrument_Chemistry values(1,'sg',2,'A01','试管',2,'',  '支',1,1,'','','')");
  dialog.FUseStandard = true;
  dialog.FItems = "1 4 支";
  dialog.FormShow();
  // Key 1 is 烧杯 in the school's stock, so 试管 shows that the standard table was read. An entry that
  // stops after its unit, with no trailing blank, is accepted too.
  EXPECT_EQ(Rows(), QStringList({"A01.试管 [1]|4|支||"}));
}

TEST_F(SelectInstrumentTest, AnItemThatWouldNotFitTheListsFieldIsRefusedWithTheFieldsSize)
{
  // "1 3 个 " is 7 GBK bytes; a backquote and "2 1 个 " make the list 15.
  dialog.FItems = "1 3 个 ";
  dialog.maxBytes_ = 14;
  dialog.FormShow();
  ClickCategory(0, 0);
  dialogs.inputs = {{true, "1,个"}};
  Add(2);
  // The size is that of the whole list as it would be saved, and it includes the quantity and unit
  // just typed, so it can only be known after the input.
  EXPECT_EQ(dialogs.LastText(),
            "【002.锥形瓶】加不进去：“仪器用品”最多可存14个字节（一个汉字占两个字节），加入后为15个字节。");
  EXPECT_EQ(Rows(), QStringList({"001.烧杯 [1]|3|个|100mL|"}));
  EXPECT_FALSE(dialog.FModified);
  // A list that fits exactly takes the item.
  dialog.maxBytes_ = 15;
  // The earlier refusal is still recorded and has to go, so that the check for no messages speaks
  // of this Add alone.
  dialogs.messages.clear();
  dialogs.inputs = {{true, "1,个"}};
  Add(2);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  dialog.btnOKClick();
  EXPECT_EQ(dialog.FResult, "1 3 个 `2 1 个 ");
}

class SelectInstrumentKeyTest : public SelectInstrumentTest, public ::testing::WithParamInterface<ChooseKeyCase> {};

// On the item list the key adds the item, on the chosen list it removes one,
// as a double-click there does; the dialog's default button takes nothing.
TEST_P(SelectInstrumentKeyTest, TheKeyOnARowDoesWhatADoubleClickDoes)
{
  dialog.FormShow();
  ClickCategory(0, 0);
  dialog.lstItem->setCurrentRow(1);
  dialogs.inputs = {{true, "2,个"}};
  QTest::keyClick(dialog.lstItem, GetParam().Key, GetParam().Modifiers);
  EXPECT_EQ(dialogs.inputPrompts.value(0), "002.锥形瓶");
  EXPECT_EQ(Rows(), QStringList({"002.锥形瓶 [2]|2|个|250mL|"}));
  // Cancelling sets FModified back to false, so a true value here shows that the key stopped at
  // the list.
  EXPECT_TRUE(dialog.FModified) << "the default button (取消) took the key too";

  dialog.lstResult->setCurrentItem(dialog.lstResult->topLevelItem(0));
  dialogs.answers = {TModalResult::mrYes};
  QTest::keyClick(dialog.lstResult, GetParam().Key, GetParam().Modifiers);
  EXPECT_EQ(dialogs.LastText(), "是否移除【002.锥形瓶 [2]】？");
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_TRUE(dialog.FModified);
}

INSTANTIATE_TEST_SUITE_P(Keys, SelectInstrumentKeyTest, ::testing::ValuesIn(ChooseKeys), CaseName());
