// The stock page: its checks in order, the keyword from the name, the grade
// filter of a combined and of a single-stage school, the category picker and
// the category cell's hint, and the detail lines.
#include "PagesFixture.h"

#include "CaseName.h"
#include "Global.h"
#include "LikePattern.h"
#include "MapListDelegate.h"
#include "RecordTableModel.h"
#include "ScreenShot.h"
#include "TSQLiteTable.h"
#include "TfrmAdminInstrumentInOut.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

class AdminStockTest : public PageTest<TfrmAdminInstrumentInOut> {
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 100;
    MakeStandard("Chemistry");
    Exec(*standard, "insert into Instrument_Category_Chemistry(CategoryID,ParentID,NO,Name) values(7,0,'1','测量')");
    Exec("insert into InstrumentInOut(GradeID,NO,Name,CategoryID,Unit,KeyWord,Location,QuantityMin,QuantityMax) "
         "values(2,'001','烧杯',7,'个','sb','柜1',1,2),(3,'002','烧瓶',7,'个','sp','',0,0)");
  }
  QStringList Names() { return Values("Name"); }
  // The same page without the search table's condition: LIKE alone decides
  // and the page's order sorts, what a search through the table must match.
  static std::unique_ptr<TfrmDBAdmin> LikeOnlyPage()
  {
    TPageDescriptor likeOnly = TfrmAdminInstrumentInOut::MakeDescriptor();
    likeOnly.SearchIndexCondition = nullptr;
    likeOnly.ShowDetail = nullptr;
    auto plain = std::make_unique<TfrmDBAdmin>(likeOnly);
    plain->OpenData(false);
    return plain;
  }
  QComboBox* Grade() { return page->findChild<QComboBox*>("sesGrade"); }
  void Post()
  {
    dialogs.messages.clear();
    page->acDBadminPost->trigger();
  }
};

TEST_F(AdminStockTest, ChecksRunInOrderAndTheKeywordComesFromTheNameCutTo20)
{
  Open();
  page->acDBadminInsert->trigger();
  const std::vector<std::pair<const char*, QVariant>> steps = {
      {"GradeID", 2}, {"Name", "书写投影器书写投影器书写投影器书写投影器书写投影器"}, {"NO", "003"}, {"CategoryID", 7}};
  const QStringList messages = {"年级不能为空。", "名称不能为空。", "编号不能为空。", "类别不能为空。"};
  for (size_t i = 0; i < steps.size(); ++i) {
    Post();
    EXPECT_EQ(dialogs.LastText(), messages[int(i)]);
    EXPECT_EQ(page->DataSet().State(), dsInsert);
    page->DataSet().SetValue(steps[i].first, steps[i].second);
  }
  Post();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(db->GetString("select KeyWord from InstrumentInOut where NO='003'"), "sxtyqsxtyqsxtyqsxtyq");
  EXPECT_EQ(db->GetString("select Protected||','||Abandon from InstrumentInOut where NO='003'"), "0,0");
  // A typed keyword stays as typed.
  page->DataSet().Locate("NO", "001");
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("KeyWord", "  ");
  Post();
  EXPECT_EQ(db->GetString("select KeyWord from InstrumentInOut where NO='001'"), "sb");
  page->DataSet().Locate("NO", "001");
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue("KeyWord", "mine");
  Post();
  EXPECT_EQ(db->GetString("select KeyWord from InstrumentInOut where NO='001'"), "mine");
}

// A new row's keyword reads a word as the catalogue's keywords do (长颈漏斗 is
// chang jing lou dou, not zhang ...), so the catalogue's search finds it too.
TEST_F(AdminStockTest, ANewRowsKeywordReadsWordsAsTheCataloguesDo)
{
  Open();
  page->acDBadminInsert->trigger();
  for (const auto& [field, value] : std::vector<std::pair<const char*, QVariant>>{
           {"GradeID", 2}, {"Name", "长颈漏斗测试"}, {"NO", "004"}, {"CategoryID", 7}})
    page->DataSet().SetValue(field, value);
  Post();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(db->GetString("select KeyWord from InstrumentInOut where NO='004'"), "cjldcs");
  page->txtSearch->setText("cjld");
  page->btnSearchClick();
  EXPECT_EQ(Names(), QStringList({"长颈漏斗测试"}));
}

TEST_F(AdminStockTest, ACombinedSchoolFiltersByGradeAndOffersBothGrades)
{
  Open();
  ASSERT_NE(Grade(), nullptr);
  EXPECT_EQ(Grade()->count(), 3);
  EXPECT_EQ(Grade()->itemText(0), "不限");
  EXPECT_EQ(page->MapList("selGrade")->Items(), QStringList({"初中\t2", "高中\t3"}));
  EXPECT_EQ(Names(), QStringList({"烧杯", "烧瓶"}));
  Grade()->setCurrentIndex(1);
  EXPECT_EQ(Names(), QStringList({"烧杯"}));
  Grade()->setCurrentIndex(2);
  EXPECT_EQ(Names(), QStringList({"烧瓶"}));
  Grade()->setCurrentIndex(0);
  EXPECT_EQ(Names(), QStringList({"烧杯", "烧瓶"}));
}

TEST_F(AdminStockTest, ASingleStageSchoolShowsItsOneGradeAndListsEveryItem)
{
  DataModule::SchoolTypeID = 2;
  Open();
  EXPECT_EQ(Grade()->count(), 1);
  EXPECT_EQ(Grade()->itemText(0), "初中");
  EXPECT_EQ(page->MapList("selGrade")->Items(), QStringList({"初中\t2"}));
  page->btnSearchClick();
  EXPECT_EQ(Names(), QStringList({"烧杯", "烧瓶"}));
  page->txtSearch->setText("柜1");
  page->btnSearchClick();
  EXPECT_EQ(Names(), QStringList({"烧杯"}));
}

TEST_F(AdminStockTest, TheCategoryPickerGetsThePresetAndWritesTheChoiceLeavingTheRowInEdit)
{
  Open();
  TCategoryRequest asked;
  TCategoryResult answer{false, 0};
  DialogFactory().SelectCategory = [&](const TCategoryRequest& request) {
    asked = request;
    return answer;
  };
  page->DBGrid->setCurrentIndex(page->Model()->index(0, 4));
  page->DBGridDblClick();
  EXPECT_EQ(asked.Subject, "Chemistry");
  EXPECT_EQ(asked.CategoryID, 7);
  EXPECT_EQ(page->DataSet().State(), dsBrowse);
  answer = {true, 9};
  page->DBGridDblClick();
  EXPECT_EQ(page->DataSet().State(), dsEdit);
  EXPECT_EQ(page->DataSet().AsInteger("CategoryID"), 9);
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  page->acDBadminCancel->trigger();
  // Other columns open nothing.
  asked = {};
  page->DBGrid->setCurrentIndex(page->Model()->index(0, 3));
  page->DBGridDblClick();
  EXPECT_TRUE(asked.Subject.isEmpty());
}

TEST_F(AdminStockTest, TheCategoryCellHintNamesTheCategory)
{
  Open();
  page->DBGrid->setCurrentIndex(page->Model()->index(0, 4));
  page->DBGridMouseDown(page->Model()->index(0, 4));
  EXPECT_EQ(page->DBGrid->toolTip(), "测量");
  page->DBGridMouseDown(page->Model()->index(0, 3));
  EXPECT_EQ(page->DBGrid->toolTip(), "");
  Exec("update InstrumentInOut set CategoryID=99");
  page->acDBadminRefresh->trigger();
  page->DBGrid->setCurrentIndex(page->Model()->index(0, 4));
  page->DBGridMouseDown(page->Model()->index(0, 4));
  EXPECT_EQ(page->DBGrid->toolTip(), "");
}

TEST_F(AdminStockTest, TheDetailBoxShowsTheCurrentItem)
{
  Open();
  EXPECT_TRUE(page->gbBottom->isVisibleTo(page.get()));
  EXPECT_EQ(page->gbBottom->maximumHeight(), 160);
  page->DataSet().First();
  EXPECT_EQ(page->gbBottom->title(), "【001】烧杯");
  const QString memo = page->memDetail->toPlainText();
  EXPECT_TRUE(memo.contains("烧杯")) << memo.toStdString();
  page->DataSet().Next();
  EXPECT_EQ(page->gbBottom->title(), "【002】烧瓶");
}

// A search fills the detail box for its first row without emptying it
// first: the caption coming and going changes the room the caption takes, so
// the memo would be laid out (and painted) twice on every keystroke.
TEST_F(AdminStockTest, ASearchFillsTheDetailBoxWithoutLayingItOutAgain)
{
  Open();
  page->resize(1000, 700);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  QApplication::processEvents();
  struct Resizes : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
      count += event->type() == QEvent::Resize;
      return false;
    }
  } resizes;
  page->memDetail->installEventFilter(&resizes);
  for (const char* text : {"烧", "sb", "002", ""}) {
    page->txtSearch->setText(QString::fromUtf8(text));
    page->btnSearchClick();
    QApplication::processEvents();
  }
  EXPECT_EQ(resizes.count, 0);
  EXPECT_EQ(page->gbBottom->title(), "【001】烧杯");
  page->txtSearch->setText("002");
  page->btnSearchClick();
  EXPECT_EQ(page->gbBottom->title(), "【002】烧瓶");
  page->txtSearch->setText("nothing");
  page->btnSearchClick();
  EXPECT_EQ(page->DataSet().RecordCount(), 0);
}

// Another row's detail repaints the memo's text and the caption's line: not
// the memo's frame and scroll bar, which show the same, nor the rest of the
// box. What the screen shows is what a full repaint draws.
TEST_F(AdminStockTest, AnotherRowsDetailPaintsOnlyTheCaptionLineAndTheText)
{
  // As many lines as the first row's: the memo's scroll bar stays as it is.
  Exec("update InstrumentInOut set Location='柜2' where NO='002'");
  Open();
  page->resize(1000, 700);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  page->DataSet().First();
  QApplication::processEvents();
  struct Paints : QObject {
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
      if (event->type() == QEvent::Paint) {
        ++count;
        region += static_cast<QPaintEvent*>(event)->region();
      }
      return false;
    }
  };
  Paints bar(page->memDetail->verticalScrollBar()), frame(page->memDetail), text(page->memDetail->viewport()),
      box(page->gbBottom);
  const auto shownAsDrawn = [this] {
    const QImage shown = page->screen()->grabWindow(page->winId()).toImage();
    const QImage drawn = page->grab().toImage();
    return shown.convertToFormat(QImage::Format_RGB32) == drawn.convertToFormat(QImage::Format_RGB32);
  };
  for (const char* step : {"next", "first", "same row again"}) {
    SCOPED_TRACE(step);
    bar.count = frame.count = text.count = box.count = 0;
    box.region = {};
    const QString before = page->memDetail->toPlainText();
    if (QByteArray(step) == "next")
      page->DataSet().Next();
    else if (QByteArray(step) == "first")
      page->DataSet().First();
    else
      page->SetDetail(page->gbBottom->title(), page->memDetail->toPlainText().split('\n'));
    QApplication::processEvents();
    EXPECT_EQ(bar.count, 0);
    EXPECT_EQ(frame.count, 0);
    EXPECT_EQ(text.count > 0, page->memDetail->toPlainText() != before);
    EXPECT_TRUE(box.region.boundingRect().bottom() < page->gbBottom->contentsRect().top())
        << box.region.boundingRect().bottom();
    EXPECT_FALSE(page->memDetail->textCursor().hasSelection());
    EXPECT_EQ(page->memDetail->textCursor().position(), 0);
    EXPECT_TRUE(shownAsDrawn());
  }
  EXPECT_EQ(page->gbBottom->title(), "【001】烧杯");
}

// The search reads its rows in the page's order from the stock's search index
// and stops at the first packet; it must find exactly what it found without
// the index, where every match was sorted.
TEST_F(AdminStockTest, TheSearchIndexKeepsWhatASearchFindsAndItsOrder)
{
  // 450 rows over both grades, numbers out of key order, shared keywords and
  // empty columns: more matches than a packet, ties broken by KeyWord.
  QStringList rows;
  for (int i = 0; i < 450; ++i)
    rows << QStringLiteral("(%1,'%2','名称%3',7,'%4',%5,%6)")
                .arg(2 + i % 2)
                .arg((i * 37) % 400, 3, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 3 == 0 ? QStringLiteral("Sb") : QStringLiteral("ms"))
                .arg(i % 5 == 0 ? QStringLiteral("'备_注'") : QStringLiteral("null"))
                .arg(i % 7 == 0 ? QStringLiteral("'柜%'") : QStringLiteral("null"));
  Exec(QStringLiteral("insert into InstrumentInOut(GradeID,NO,Name,CategoryID,KeyWord,Remark,Location) values ") +
       rows.join(QLatin1Char(',')));
  Open();
  EXPECT_EQ(db->GetInt64("select count(*) from sqlite_master where name='IX_InstrumentInOut_Search'"), 1);
  const QStringList texts = {"s", "SB", "MS", "0", "01", "名称1", "_", "备_", "%", "柜%", "qq"};
  const auto found = [&] {
    std::vector<std::string> all;
    for (const QString& text : texts) {
      page->txtSearch->setText(text);
      page->btnSearchClick();
      page->DataSet().FetchAll();
      all.push_back((text + QLatin1Char('=') + Values("InstrumentInOutID").join(',')).toStdString());
    }
    return all;
  };
  // Fewer rows than the full-text limit hold "s", so the page reads them
  // through its search table; a page that walks its order (as it does for
  // a text most rows hold) walks the ordered index.
  QString plan;
  {
    const auto likeOnly = LikeOnlyPage();
    likeOnly->txtSearch->setText("s");
    likeOnly->btnSearchClick();
    const auto steps = db->GetTable(QStringLiteral("explain query plan ") + likeOnly->Query().SelectSQL());
    for (bool row = steps && steps->MoveFirst(); row && !steps->Eof(); steps->Next())
      plan += steps->FieldAsString(QStringLiteral("detail")) + QLatin1Char('\n');
  }
  const std::vector<std::string> withIndex = found();
  EXPECT_TRUE(plan.contains("IX_InstrumentInOut_Search")) << plan.toStdString();
  EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
  Exec("drop index IX_InstrumentInOut_Search");
  EXPECT_EQ(found(), withIndex);
  EXPECT_GT(std::count(withIndex[0].begin(), withIndex[0].end(), ','), 200) << "more matches than a packet";
  EXPECT_EQ(withIndex.back(), "qq=");
}

// A text that most rows hold is found sooner by walking the page's order to
// the first packet than by reading every candidate of the search table and
// sorting them; a rare one the other way. Either way the rows found and their
// order are those LIKE alone finds.
TEST_F(AdminStockTest, ATextMostRowsHoldWalksThePageOrderARareOneReadsTheSearchTable)
{
  QStringList rows;
  for (int i = 0; i < TDBVeltrano::StockSearchNarrowLimit + 50; ++i)
    rows << QStringLiteral("(%1,'%2','名称%3',7,'%4')")
                .arg(2 + i % 2)
                .arg((i * 37) % 900, 4, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 100 == 0 ? QStringLiteral("rarecom") : QStringLiteral("common"));
  Exec(QStringLiteral("insert into InstrumentInOut(GradeID,NO,Name,CategoryID,KeyWord) values ") +
       rows.join(QLatin1Char(',')));
  Open();
  const auto likeOnly = LikeOnlyPage();
  TfrmDBAdmin& plain = *likeOnly;
  const auto found = [](TfrmDBAdmin& on, const QString& text) {
    on.txtSearch->setText(text);
    on.btnSearchClick();
    const QStringList firstPacket = ColumnValues(on, QStringLiteral("InstrumentInOutID"));
    on.DataSet().FetchAll();
    return std::pair(firstPacket, ColumnValues(on, QStringLiteral("InstrumentInOutID")));
  };
  struct Case {
    const char* text;
    bool throughTheTable;
  };
  for (const Case c : {Case{"com", false}, Case{"common", false}, Case{"rare", true}, Case{"recom", true},
                       Case{"c", false}, Case{"Co", false}, Case{"R", true}, Case{"ra", true}}) {
    SCOPED_TRACE(c.text);
    const auto withIndex = found(*page, QString::fromUtf8(c.text));
    const QString sql = page->Query().SelectSQL();
    EXPECT_EQ(sql.contains(PageStatements::StockSearchListed(QStringLiteral("SearchKeys")).Select), c.throughTheTable)
        << sql.toStdString();
    QString plan;
    const auto steps = db->GetTable(QStringLiteral("explain query plan ") + sql);
    for (bool row = steps && steps->MoveFirst(); row && !steps->Eof(); steps->Next())
      plan += steps->FieldAsString(QStringLiteral("detail")) + QLatin1Char('\n');
    // Either way the rows come in the page's order as read: the ordered
    // index walked, or the candidates' keys as listed.
    EXPECT_EQ(plan.contains("IX_InstrumentInOut_Search"), !c.throughTheTable) << plan.toStdString();
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
    EXPECT_EQ(withIndex, found(plain, QString::fromUtf8(c.text)));
    EXPECT_FALSE(withIndex.second.isEmpty());
  }
}

// A search read through the search table's listed keys and read again after
// a row of it was written (the refresh that follows a post) shows the rows
// LIKE alone shows, in the page's order as the rows now stand: a write that
// moves a row moves it on the page too.
namespace {

struct StockRewriteCase {
  const char* name;
  const char* field;
  const char* value;
};

void PrintTo(const StockRewriteCase& c, std::ostream* os) { *os << c.name; }

// 240 stock rows whose numbers repeat out of key order over both grades, a
// third of them with the keyword "rare" and the rest "common", so that rows
// tie on everything the page orders by but their keys.
QString TiedStockRows()
{
  QStringList rows;
  for (int i = 0; i < 240; ++i)
    rows << QStringLiteral("(%1,'%2','名称%3',7,'%4')")
                .arg(2 + i % 2)
                .arg((i * 37) % 60, 3, 10, QLatin1Char('0'))
                .arg(i)
                .arg(i % 3 == 0 ? QStringLiteral("rare") : QStringLiteral("common"));
  return QStringLiteral("insert into InstrumentInOut(GradeID,NO,Name,CategoryID,KeyWord) values ") +
         rows.join(QLatin1Char(','));
}

const StockRewriteCase StockRewrites[] = {
    {"ANumberMovesTheRowToTheEnd", "NO", "999"},
    {"AGradeMovesTheRowToTheOtherGrade", "GradeID", "3"},
    {"AKeywordMovesTheRowAmongItsTies", "KeyWord", "rarezz"},
    {"AKeywordThatNoLongerHoldsTheText", "KeyWord", "zz"},
};

} // namespace

class AdminStockRewriteTest : public AdminStockTest, public ::testing::WithParamInterface<StockRewriteCase> {};

TEST_P(AdminStockRewriteTest, TheRefreshShowsTheRowsLikeAloneShowsInTheirOrderNow)
{
  Exec(TiedStockRows());
  Open();
  const auto likeOnly = LikeOnlyPage();
  const auto found = [](TfrmDBAdmin& on) {
    on.DataSet().FetchAll();
    return ColumnValues(on, QStringLiteral("InstrumentInOutID"));
  };
  for (TfrmDBAdmin* on : {static_cast<TfrmDBAdmin*>(page.get()), likeOnly.get()}) {
    on->txtSearch->setText("rare");
    on->btnSearchClick();
  }
  ASSERT_TRUE(page->Query().SelectSQL().contains(PageStatements::StockSearchListed("SearchKeys").Select));
  ASSERT_EQ(found(*page), found(*likeOnly));
  page->DataSet().First();
  page->acDBadminEdit->trigger();
  page->DataSet().SetValue(GetParam().field, QString::fromUtf8(GetParam().value));
  Post();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(page->DataSet().ChangeCount(), 0);
  likeOnly->btnSearchClick();
  const QStringList shown = found(*page);
  EXPECT_EQ(shown, found(*likeOnly));
  EXPECT_EQ(shown.size(), std::string(GetParam().name) == "AKeywordThatNoLongerHoldsTheText" ? 79 : 80);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminStockRewriteTest, ::testing::ValuesIn(StockRewrites), CaseName());

// A search typed on reads by the statement the query already holds, given
// the keys of the new text: a row written between two keystrokes is shown as
// it stands, as a page that searches afresh shows it.
namespace {

struct StockKeptCase {
  const char* name;
  const char* write;
};

void PrintTo(const StockKeptCase& c, std::ostream* os) { *os << c.name; }

const StockKeptCase StockKeptWrites[] = {
    {"ARowInsertedThatHoldsTheText",
     "insert into InstrumentInOut(GradeID,NO,Name,CategoryID,KeyWord) values(2,'000','新名称',7,'rarenew')"},
    {"ARowUpdatedToHoldTheText", "update InstrumentInOut set KeyWord='rareto' where InstrumentInOutID=2"},
    {"ARowUpdatedNoLongerHoldingTheText", "update InstrumentInOut set KeyWord='zz' where InstrumentInOutID=6"},
    {"ARowMovedByItsNumber", "update InstrumentInOut set NO='999' where InstrumentInOutID=9"},
    {"ARowDeleted", "delete from InstrumentInOut where InstrumentInOutID=12"},
};

} // namespace

class AdminStockKeptTest : public AdminStockTest, public ::testing::WithParamInterface<StockKeptCase> {};

TEST_P(AdminStockKeptTest, TheNextKeystrokeShowsARowWrittenSinceAsAFreshSearchDoes)
{
  Exec(TiedStockRows());
  Open();
  const auto search = [](TfrmDBAdmin& on, const char* text) {
    on.txtSearch->setText(QString::fromUtf8(text));
    on.btnSearchClick();
    on.DataSet().FetchAll();
    return ColumnValues(on, QStringLiteral("InstrumentInOutID"));
  };
  search(*page, "rar");
  const QString statement = page->Query().SelectSQL();
  ASSERT_TRUE(statement.contains(PageStatements::StockSearchListed("SearchKeys").Select));
  const QStringList before = search(*LikeOnlyPage(), "rare");
  Exec(GetParam().write);
  const QStringList shown = search(*page, "rare");
  EXPECT_EQ(page->Query().SelectSQL(), statement) << "the same statement, kept";
  EXPECT_EQ(shown, search(*LikeOnlyPage(), "rare"));
  EXPECT_NE(shown, before) << "the write changes what the text finds";
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminStockKeptTest, ::testing::ValuesIn(StockKeptWrites), CaseName());

// Stock the catalogue's instruments of the three subjects, as a first run
// copies them, and random rows whose texts mix cases, Chinese, letters that
// fold beyond ASCII and the characters LIKE and the full-text syntax treat
// specially. Every search of one to six characters must find the same rows in
// the same order through the full-text index as through LIKE alone, with
// and without the grade filter.
TEST_F(AdminStockTest, TheFullTextIndexFindsWhatLikeFindsInTheSameOrder)
{
  TDBStandard catalogue(folder.File("Database/Catalogue.db"), folder.Key(), "MutexCatalogue", 1000);
  ASSERT_TRUE(catalogue.CreateTables()) << LogLines().join('\n').toStdString();
  const char* const copied = "KeyWord,GradeID,NO,Name,CategoryID,Spec,Unit,ExecutionStandardCode,Remark,"
                             "ClassificationCode";
  QStringList texts; // the stock's searched texts, to cut keywords from
  TSQLite3DB& connection = *db->Connection();
  connection.BeginTransaction();
  for (const char* subject : {"Physics", "Chemistry", "Biology"}) {
    auto rows = catalogue.GetTable(QStringLiteral("select %1 from Instrument_%2").arg(copied, subject));
    ASSERT_TRUE(rows && rows->RowCount() > 100) << subject;
    for (rows->MoveFirst(); !rows->Eof(); rows->Next()) {
      QVariantList values;
      for (int c = 0; c < 10; ++c)
        values << rows->FieldAsString(c);
      texts << values[0].toString() << values[3].toString() << values[5].toString();
      connection.ExecSQL(QStringLiteral("insert into InstrumentInOut(%1) values(?,?,?,?,?,?,?,?,?,?)").arg(copied),
                         values);
    }
  }
  QRandomGenerator random(31);
  const QString alphabet = QStringLiteral("aAbBcCxX01 %_\\\"'*^:()-ÉéÄä烧杯试管量筒甲");
  const auto randomText = [&](int length) {
    QString text;
    for (int i = 0; i < length; ++i)
      text += alphabet[int(random.bounded(alphabet.size()))];
    return text;
  };
  const char* const searched[] = {
      "KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode", "Location"};
  for (int i = 0; i < 400; ++i) {
    QVariantList values{2 + int(random.bounded(2)), QStringLiteral("R%1").arg(int(random.bounded(50)))};
    for (int c = 1; c < 8; ++c)
      values << (c != 2 && random.bounded(4) == 0 ? QVariant::fromValue(nullptr) // Name is required
                                                  : QVariant(randomText(int(random.bounded(1, 9)))));
    texts << values[2].toString() << values[3].toString();
    connection.ExecSQL(QStringLiteral("insert into InstrumentInOut(GradeID,%1,CategoryID) "
                                      "values(?,?,?,?,?,?,?,?,?,7)")
                           .arg(QStringList{searched[1], searched[0], searched[2], searched[3], searched[4],
                                            searched[5], searched[6], searched[7]}
                                    .join(',')),
                       values);
  }
  connection.Commit();

  QStringList keywords = {"%", "_", "\\", "\"", "a%b", "a_", "\"\"\"", "É", "é", "ÉÉÉ", "ééé", "abc", "ABC", "aBc",
                          "sb", "1", "12", "123", "001", "烧杯", "烧杯甲", "NEAR", "a OR b", "a*", "(x)", "x:y",
                          // Short ones, rare and common, in every case, quotes, CJK and a
                          // replacement character (what an invalid byte reads as).
                          "a", "A", "x", "aB", "Ab", "ÉÉ", "éÉ", "烧", "杯", "甲", "杯甲", "试", "\"\"", "'", "\"a",
                          "�", "a�", "qq", "Qq", "OR", "*", "^", "-", ":", "("};
  for (int i = 0; i < 120; ++i) {
    const QString text = texts[int(random.bounded(texts.size()))];
    const int length = int(random.bounded(1, 7));
    if (text.size() >= length)
      keywords << text.mid(int(random.bounded(text.size() - length + 1)), length);
    keywords << randomText(length);
  }

  Open();
  const auto likeOnly = LikeOnlyPage();
  TfrmDBAdmin& plain = *likeOnly;
  const auto found = [&](TfrmDBAdmin& on, const QString& text, int grade) {
    on.findChild<QComboBox*>("sesGrade")->setCurrentIndex(grade);
    on.txtSearch->setText(text);
    on.btnSearchClick();
    on.DataSet().FetchAll();
    return ColumnValues(on, QStringLiteral("InstrumentInOutID"));
  };
  int indexed = 0, matched = 0, shortIndexed = 0, shortWalked = 0;
  for (const QString& keyword : keywords)
    for (int grade : {0, 1}) {
      SCOPED_TRACE((QStringLiteral("keyword [%1] grade filter %2").arg(keyword).arg(grade)).toStdString());
      const QStringList withIndex = found(*page, keyword, grade);
      const QString sql = page->Query().SelectSQL();
      const bool used = sql.contains(PageStatements::StockSearchListed(QStringLiteral("SearchKeys")).Select);
      EXPECT_EQ(used, !db->StockSearchKeys(TrimBlanks(keyword)).isNull());
      const bool shortText = TrimBlanks(keyword).toUcs4().size() < 3;
      EXPECT_FALSE(sql.contains(QStringLiteral(" match "))) << "the search table is matched once, for its keys";
      indexed += used;
      shortIndexed += used && shortText;
      shortWalked += !used && shortText;
      matched += !withIndex.isEmpty();
      const QStringList withLike = found(plain, keyword, grade);
      EXPECT_FALSE(plain.Query().SelectSQL().contains(QStringLiteral("json_each")));
      ASSERT_EQ(withIndex.join(',').toStdString(), withLike.join(',').toStdString());
    }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_GT(indexed, 100) << "most keywords go through the index";
  EXPECT_GT(shortIndexed, 20) << "rare short keywords go through the table of pairs";
  EXPECT_GT(shortWalked, 10) << "common short keywords walk the page's order";
  EXPECT_GT(matched, 100) << "most keywords find rows";
}

// What the stock page looks like at 1280 x 900 with more than ten rows: the
// five quantity titles and row numbers from 10 up drawn whole. Runs offscreen
// in the suite and also under a real X server with a window manager.
TEST_F(AdminStockTest, ThePageAt1280By900IsDrawnWithWholeTitles)
{
  for (int n = 3; n <= 14; ++n)
    Exec("insert into InstrumentInOut(GradeID,NO,Name,CategoryID,Unit,Spec,QuantityMin,QuantityMax,QuantityCurrent,"
         "Quantity,QuantityAlarm,Location) values(2,?,?,7,'个','250mL',1,5,3,4,1,'柜2')",
         {QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("锥形瓶%1").arg(n)});
  Open();
  page->resize(1280, 900);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  QApplication::processEvents();
  const QImage shot = GrabShot(page.get(), "stock_page");
  ASSERT_FALSE(shot.isNull());
  QHeaderView* header = page->DBGrid->horizontalHeader();
  for (const char* title : {"最小数量", "最大数量", "当前数量", "库存数量", "警戒数量"}) {
    int column = -1;
    for (int c = 0; c < page->Model()->columnCount(); ++c)
      if (page->Model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title))
        column = c;
    ASSERT_GE(column, 0) << title;
    EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(QString::fromUtf8(title))) << title;
  }
  EXPECT_EQ(page->DataSet().RecordCount(), 14);
  QHeaderView* rows = page->DBGrid->verticalHeader();
  EXPECT_GE(rows->width(), rows->fontMetrics().horizontalAdvance(QStringLiteral("14")) + 8);
  EXPECT_GT(DarkPixels(shot, AreaOf(header, page.get())), 300) << "the column titles";
}
