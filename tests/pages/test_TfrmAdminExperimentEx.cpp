// The experiment page: its checks and keyword, the grade, term and type
// filters of each school type with the term editor and the book list, the
// term filter put back after a type change, the topic and item pickers
// with their guards, and values over their field's size.
#include "PagesFixture.h"

#include "GbkCodec.h"
#include "LookupDelegate.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "ScreenShot.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmSelectInstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

// Drives the experiment page with a combined school (type 100) as the default; tests of other
// school types change DataModule before Open. Filters are set through the combo boxes themselves,
// and the effect is read from three places: the listed titles, the term lists and the book lookup.
// Tests of the pickers put a lambda into DialogFactory that keeps the request and returns a fixed
// answer, so both what the page asks and what it does with the reply can be checked. The last
// tests cover field sizes and the drawn page.
class AdminExperimentTest : public PageTest<TfrmAdminExperimentEx> {
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 100;
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(1,2,2,'九年级化学','人教',0),"
         "(2,3,2,'高中化学','人教',0),(3,2,2,'旧教材','人教',1)");
    Exec("insert into Topic(TopicID,BookID,Name,Abandon) values(1,1,'走进化学',0)");
    // Terms 5 and 6 belong to the junior stage and 8 to the senior one, so a grade choice splits
    // the rows two to one. The fourth row is abandoned and must stay out of the lists. The row
    // 水的沸腾 is the one found later as ExperimentID 1.
    Exec("insert into Experiment(ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Abandon) values"
         "(1,1,5,1,1,'水的沸腾',0),(2,2,6,1,1,'胆矾',0),(1,1,8,2,0,'乙醇',0),(3,1,5,1,1,'弃用',1)");
  }
  QStringList Titles() { return Values("Title"); }
  static QStringList Items(const QComboBox* box)
  {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
      items << box->itemText(i);
    return items;
  }
  // Reads the rows behind the book column's lookup, not a widget, so it shows what the cell editor
  // can offer.
  QStringList Books()
  {
    QStringList names;
    TCachedDataSet& books = page->Books.DataSet();
    for (int r = 0; r < books.RecordCount(); ++r)
      names << books.RowValue(r, books.FieldNo("Name")).toString();
    return names;
  }
};

TEST_F(AdminExperimentTest, ChecksRunInOrderAndTheKeywordComesFromTheTitleCutTo50)
{
  Open();
  page->acDBadminInsert->trigger();
  EXPECT_EQ(page->DataSet().AsInteger("ExperimentIndex"), 0);
  // A new row starts with 0 here, so the field is emptied to bring out its own check.
  page->DataSet().Clear("ExperimentIndex");
  // The loop posts before it fills, so each pass lacks the field of its own pair and has the ones
  // before it. The title of 60 characters is longer than the keyword may become.
  const std::vector<std::pair<const char*, QVariant>> steps = {
      {"ExperimentIndex", 4}, {"TypeID", 1}, {"TermID", 5}, {"Title", QString(60, QChar(u'书'))}};
  const QStringList messages = {"序号不能为空。", "实验类型不能为空。", "学期不能为空。", "实验名称不能为空。"};
  for (size_t i = 0; i < steps.size(); ++i) {
    dialogs.messages.clear();
    page->acDBadminPost->trigger();
    EXPECT_EQ(dialogs.LastText(), messages[int(i)]);
    page->DataSet().SetValue(steps[i].first, steps[i].second);
  }
  dialogs.messages.clear();
  page->acDBadminPost->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  const QString keyword = db->GetString("select KeyWord from Experiment where ExperimentIndex=4");
  // Each 书 (shu) gives one s, so 60 characters would make 60 letters, and 50 are kept.
  EXPECT_EQ(keyword, QString(50, 's'));
  EXPECT_EQ(db->GetString("select Protected||','||Abandon from Experiment where ExperimentIndex=4"), "0,0");
}

TEST_F(AdminExperimentTest, ACombinedSchoolOffersEveryTermUntilAGradeIsChosen)
{
  Open();
  EXPECT_EQ(Items(page->selGrade), QStringList({"不限", "初中", "高中"}));
  // Twelve terms and the entry 不限. The in-cell list has no such entry, hence 12 on the next line.
  EXPECT_EQ(page->sesTerm->count(), 13);
  EXPECT_EQ(page->MapList("selTerm")->Items().size(), 12);
  EXPECT_EQ(Titles(), QStringList({"水的沸腾", "胆矾", "乙醇"}));
  EXPECT_EQ(Books(), QStringList({"九年级化学", "高中化学"}));
  // Choosing a grade takes effect at once: the terms, the titles and the books are all checked
  // without pressing search.
  page->selGrade->setCurrentIndex(1);
  EXPECT_EQ(Items(page->sesTerm).mid(0, 2), QStringList({"不限", "初一第一学期"}));
  EXPECT_EQ(page->sesTerm->count(), 7);
  // Each entry is the shown text, a tab and the TermID that is stored.
  EXPECT_EQ(page->MapList("selTerm")->Items(), QStringList({"初一第一学期\t1", "初一第二学期\t2", "初二第一学期\t3",
                                                            "初二第二学期\t4", "初三第一学期\t5", "初三第二学期\t6"}));
  EXPECT_EQ(Titles(), QStringList({"水的沸腾", "胆矾"}));
  EXPECT_EQ(Books(), QStringList({"九年级化学"}));
  // With 不限 at index 0, index 6 is term 6, which only 胆矾 has among the listed rows.
  page->sesTerm->setCurrentIndex(6);
  EXPECT_EQ(Titles(), QStringList({"胆矾"}));
  // A change of type puts the term back on its first item.
  page->sesType->setCurrentIndex(1);
  // Had term 6 been kept, the list would be empty, as the one experiment of that term has type 2.
  EXPECT_EQ(page->sesTerm->currentIndex(), 0);
  EXPECT_EQ(Titles(), QStringList({"水的沸腾"}));
  page->selGrade->setCurrentIndex(2);
  page->sesType->setCurrentIndex(0);
  EXPECT_EQ(Titles(), QStringList({"乙醇"}));
  EXPECT_EQ(Books(), QStringList({"高中化学"}));
}

// TermItems counts the filter's entries with 不限 included, so 7 means six terms. A value of 1 means
// the school type has no terms and shows the single entry 未定义.
struct SchoolCase {
  const char* Name;
  int SchoolType;
  QStringList Grades;
  int TermItems; // of the term filter
  QStringList Titles;
};
// GoogleTest finds this by the argument's type and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const SchoolCase& c, std::ostream* os) { *os << c.Name; }

class AdminExperimentSchoolTest : public AdminExperimentTest, public ::testing::WithParamInterface<SchoolCase> {};

TEST_P(AdminExperimentSchoolTest, TheGradeFilterHasTheSchoolTypeAndTheTermsLimitTheList)
{
  // Overrides the 100 from the fixture and must come before Open, as the filters are read right
  // after it.
  DataModule::SchoolTypeID = GetParam().SchoolType;
  Open();
  EXPECT_EQ(Items(page->selGrade), GetParam().Grades);
  EXPECT_EQ(page->sesTerm->count(), GetParam().TermItems);
  EXPECT_EQ(Titles(), GetParam().Titles);
  if (GetParam().TermItems == 1) {
    EXPECT_EQ(page->sesTerm->itemText(0), "未定义");
    EXPECT_EQ(page->MapList("selTerm")->Items(), QStringList({"未定义\t0"}));
  }
}

// A school with one stage has that stage as its only grade entry. Junior keeps terms 5 and 6,
// Senior term 8. Primary has no terms to limit by, so all three experiments are listed.
INSTANTIATE_TEST_SUITE_P(SchoolTypes, AdminExperimentSchoolTest,
                         ::testing::Values(SchoolCase{"Junior", 2, {"初中"}, 7, {"水的沸腾", "胆矾"}},
                                           SchoolCase{"Senior", 3, {"高中"}, 7, {"乙醇"}},
                                           SchoolCase{"Primary", 1, {"小学"}, 1, {"水的沸腾", "胆矾", "乙醇"}}),
                         CaseName());

TEST_F(AdminExperimentTest, TheTopicPickerNeedsATextbookAndOffersItsTopics)
{
  Open();
  TSelectRequest asked;
  // The lambda writes to a local by reference, so it may be called only while this test runs. An
  // empty Kind afterwards proves that the picker was not opened.
  DialogFactory().Select = [&](const TSelectRequest& request) {
    asked = request;
    return TSelectResult{1, "走进化学", {}};
  };
  page->acDBadminInsert->trigger();
  // The new row is not stored yet and has no ID, so it is found by its position.
  page->DBGrid->setCurrentIndex(page->Model()->index(page->DataSet().RecNo(), 5));
  page->DBGridDblClick();
  EXPECT_EQ(dialogs.LastText(), "请先选择教材。");
  EXPECT_TRUE(asked.Kind.isEmpty());
  page->DataSet().SetValue("BookID", 1);
  page->DBGridDblClick();
  EXPECT_EQ(asked.Kind, "Topic");
  // The chosen book's ID goes along with the request, so that the picker can limit itself to that
  // book's topics.
  EXPECT_EQ(asked.Values, QStringList{"1"});
  EXPECT_EQ(page->DataSet().AsInteger("TopicID"), 1);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
}

TEST_F(AdminExperimentTest, TheItemPickerNeedsATermInACombinedSchoolAndOpensForTheTermsGrade)
{
  Open();
  TInstrumentRequest asked;
  DialogFactory().SelectInstrument = [&](const TInstrumentRequest& request) {
    asked = request;
    return TInstrumentResult{true, "1 2 个 "};
  };
  page->acDBadminInsert->trigger();
  page->DBGrid->setCurrentIndex(page->Model()->index(page->DataSet().RecNo(), 8));
  page->DBGridDblClick();
  EXPECT_EQ(dialogs.LastText(), "请先选择学期。");
  EXPECT_TRUE(asked.Kind.isEmpty());
  // Term 8 is a senior term, so the request must carry grade 3. In a combined school the school
  // type alone does not settle the stage.
  page->DataSet().SetValue("TermID", 8);
  page->DataSet().SetValue("Title", "乙醇的性质");
  page->DBGridDblClick();
  EXPECT_EQ(asked.Kind, "Instrument");
  EXPECT_EQ(asked.GradeID, "3");
  EXPECT_EQ(asked.Subject, "Chemistry");
  EXPECT_FALSE(asked.UseStandard);
  EXPECT_EQ(asked.Title, "乙醇的性质");
  // The picker's text goes into the cell as it is, trailing space included.
  EXPECT_EQ(page->DataSet().AsString("Instrument"), "1 2 个 ");
  // Column 9 uses the same dialog with another Kind; the term set above still serves.
  page->DBGrid->setCurrentIndex(page->Model()->index(page->DataSet().RecNo(), 9));
  page->DBGridDblClick();
  EXPECT_EQ(asked.Kind, "Chemical");
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();

  // The picker made for that request names the senior stage.
  TfrmSelectInstrument picker;
  // Filled by hand from the last request, the one for chemicals, and FormShow is called directly.
  // The title then joins the stage of grade 3, the subject's caption and the kind.
  picker.FKind = asked.Kind;
  picker.FSubject = asked.Subject;
  picker.FSubjectCaption = asked.SubjectCaption;
  picker.FGradeID = asked.GradeID;
  picker.FormShow();
  EXPECT_EQ(picker.windowTitle(), "高中化学实验药品材料选择");
}

TEST_F(AdminExperimentTest, TheDetailBoxShowsTheBookAndTitleAndTheBookCellItsName)
{
  Open();
  page->DataSet().First();
  EXPECT_EQ(page->gbBottom->title(), "【九年级化学】 水的沸腾");
  auto* books = qobject_cast<LookupDelegate*>(page->DBGrid->itemDelegateForColumn(4));
  ASSERT_NE(books, nullptr);
  // The cell's value is the BookID; the delegate turns it into the name. Calling displayText tests
  // that step without drawing the grid.
  EXPECT_EQ(books->displayText(page->Model()->index(0, 4).data(RecordTableModel::ValueRole), QLocale()), "九年级化学");
}

// Two books of one series differ only at the end of their names: the book
// column is wide enough to show each listed name whole, and follows the list.
TEST_F(AdminExperimentTest, TheBookColumnShowsEachListedNameWhole)
{
  Exec("update Book set Name='九年级化学上册' where BookID=1");
  Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(4,2,2,'九年级化学下册','人教',0)");
  Open();
  page->resize(1280, 900);
  page->show();
  // Waits until the window is really exposed, so that the widths are read after the layout.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  const int column = 4;
  ASSERT_EQ(page->Model()->headerData(column, Qt::Horizontal).toString(), "教材");
  // Measured with the grid's own font, so the limits hold for whatever font the machine provides.
  const QFontMetrics metrics = page->DBGrid->fontMetrics();
  for (const char* name : {"九年级化学上册", "九年级化学下册", "高中化学"})
    EXPECT_GE(page->DBGrid->columnWidth(column), metrics.horizontalAdvance(QString::fromUtf8(name)) + 8) << name;
  Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) "
       "values(5,2,2,'九年级化学实验活动手册','人教',0)");
  // Called directly, with no other page involved. The column must grow here, as the new name is
  // longer than the three before it.
  page->BooksChanged();
  EXPECT_GE(page->DBGrid->columnWidth(column), metrics.horizontalAdvance(QStringLiteral("九年级化学实验活动手册")) + 8)
      << "a longer name added";
}

namespace {

// An item list of so many items that it passes the field's 1,000 GBK bytes.
QString LongItemList(int items)
{
  // Each item takes 14 GBK bytes besides its number. For 80 items that is 1120, plus 151 digits
  // and 79 separators: 1350 bytes, well over 1000.
  QStringList list;
  for (int i = 1; i <= items; ++i)
    list << QString::number(i) + QStringLiteral(" 2 个 附加说明");
  return list.join('`');
}

} // namespace

// One value too long for its field. Column and Field name the same cell for the grid and for the
// data set; Message keeps a %1 for the value's length in bytes.
struct OverSizeCase {
  const char* Name;
  int Column;
  const char* Field;
  bool Picked; // through the item picker, else typed into the cell
  const char* Message;
};
void PrintTo(const OverSizeCase& c, std::ostream* os) { *os << c.Name; }

class AdminExperimentOverSizeTest : public AdminExperimentTest, public ::testing::WithParamInterface<OverSizeCase> {};

TEST_P(AdminExperimentOverSizeTest, AValueOverItsFieldIsRefusedWholeWithTheFieldAndItsSizeAndNothingIsStored)
{
  const OverSizeCase& c = GetParam();
  // The typed title has 101 characters of two bytes each, 202 against a limit of 200, so it is
  // over by a single character.
  const QString value = c.Picked ? LongItemList(80) : QString(101, QChar(u'书'));
  Open();
  TInstrumentRequest asked;
  DialogFactory().SelectInstrument = [&](const TInstrumentRequest& request) {
    asked = request;
    return TInstrumentResult{true, value};
  };
  const int row = RowOf(*page, 1);
  // Stops here if the row is not listed; the steps below need a valid row.
  ASSERT_GE(row, 0);
  Select(*page, row, c.Column);
  if (c.Picked)
    page->DBGridDblClick();
  else
    ASSERT_TRUE(page->Model()->setData(page->Model()->index(row, c.Column), value));
  if (c.Picked) {
    EXPECT_EQ(asked.MaxBytes, 1000);
  }
  // The message must name the real length: 202 for the title, 1350 for the item list.
  const QString message = QString::fromUtf8(c.Message).arg(Gbk::Length(value));

  page->acDBadminPost->trigger();
  EXPECT_EQ(dialogs.LastText(), message);
  EXPECT_EQ(page->DataSet().State(), dsEdit) << "the row stays in edit";
  EXPECT_EQ(page->DataSet().AsString(c.Field), value) << "nothing is cut";
  // 提交 posts first: refused the same way, and nothing reaches the file.
  dialogs.messages.clear();
  page->acDBadminRefresh->trigger();
  EXPECT_EQ(dialogs.LastText(), message);
  // The row failed its check before it became a change in the cache, so there is nothing to write
  // to the file.
  EXPECT_EQ(page->DataSet().ChangeCount(), 0);
  // ifnull makes an untouched null visible as text, so it cannot be confused with an empty string.
  const QString sql = QStringLiteral("select ifnull(%1,'<null>') from Experiment where ExperimentID=1").arg(c.Field);
  EXPECT_EQ(db->GetString(sql), c.Picked ? "<null>" : "水的沸腾");
  page->acDBadminCancel->trigger();
  EXPECT_EQ(db->GetString(sql), c.Picked ? "<null>" : "水的沸腾");
}

INSTANTIATE_TEST_SUITE_P(
    Values, AdminExperimentOverSizeTest,
    ::testing::Values(OverSizeCase{"TypedTitle", 6, "Title", false,
                                   "“名称”最多可存200个字节（一个汉字占两个字节），现为%1个字节，请删减后再保存。"},
                      OverSizeCase{
                          "PickedInstruments", 8, "Instrument", true,
                          "“仪器用品”最多可存1000个字节（一个汉字占两个字节），现为%1个字节，请删减后再保存。"}),
    CaseName());

TEST_F(AdminExperimentTest, AStoredListLongerThanItsFieldIsReadWholeAndKeptWhenAnotherCellChanges)
{
  const QString list = LongItemList(80);
  // Makes sure the list really is over the limit; otherwise the test would pass without proving
  // anything.
  ASSERT_GT(Gbk::Length(list), 1000);
  // Written straight to the table, since the page itself refuses a value of this length.
  Exec("update Experiment set Instrument=? where ExperimentID=1", {list});
  Open();
  const int row = RowOf(*page, 1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(page->DataSet().RowValue(row, page->DataSet().FieldNo("Instrument")).toString(), list)
      << "read as it is stored";
  Select(*page, row, 6);
  // Only the title is changed. The post must then go through although the row still holds 1350
  // bytes in Instrument.
  ASSERT_TRUE(page->Model()->setData(page->Model()->index(row, 6), QStringLiteral("水的沸点")));
  page->acDBadminRefresh->trigger();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(db->GetString("select Title from Experiment where ExperimentID=1"), "水的沸点");
  EXPECT_EQ(db->GetString("select Instrument from Experiment where ExperimentID=1"), list);
}

// What the experiment page looks like at 1280 x 900: the book column tells the
// two books of a series apart, the titles are drawn whole.
TEST_F(AdminExperimentTest, ThePageAt1280By900IsDrawn)
{
  Exec("update Book set Name='九年级化学上册' where BookID=1");
  Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(4,2,2,'九年级化学下册','人教',0)");
  // Puts the second book of the series on the second row, so that the first two rows show the two
  // similar names.
  Exec("update Experiment set BookID=4 where Title='胆矾'");
  Open();
  ASSERT_TRUE(ShowAt1280By900());
  const QImage shot = GrabShot(page.get(), "experiment_page");
  ASSERT_FALSE(shot.isNull());
  // Counts dark pixels in the header's area. The threshold is a lower bound that tells drawn text
  // from an empty strip; it does not check the wording.
  EXPECT_GT(DarkPixels(shot, AreaOf(page->DBGrid->horizontalHeader(), page.get())), 300) << "the column titles";
  // The book column over the first two rows. The column's position is relative to the viewport and
  // is mapped to the page, because the picture is of the whole page.
  const QRect books(page->DBGrid->viewport()->mapTo(page.get(), QPoint(page->DBGrid->columnViewportPosition(4), 0)),
                    QSize(page->DBGrid->columnWidth(4), page->DBGrid->rowHeight(0) * 2));
  EXPECT_GT(DarkPixels(shot, books), 60) << "the book names";
}
