// The common record page, driven through the laboratory page: navigator and
// menu states, temporary keys, the ordered checks, a change the database
// rejects, deletion, the browse check, the refused reopen, read-only mode and
// the search on typing with texts that must match literally; what an open cell
// editor of each kind holds written by every action first, a letter in a number
// refused with the editor kept, 取消's question, and the grid following the
// cursor to the last of 50,000 rows.
#include "PagesFixture.h"

#include "LookupDelegate.h"
#include "RecordTableModel.h"
#include "TBookList.h"
#include "TDateEdit.h"
#include "TfrmAdminAnnual.h"
#include "TfrmAdminArrangeExperiment.h"
#include "TfrmAdminBookEx.h"
#include "TfrmAdminClass.h"
#include "TfrmAdminExperimentEx.h"
#include "TfrmAdminInstrumentInOut.h"
#include "TfrmAdminLab.h"
#include "TfrmAdminStaff.h"
#include "TfrmAdminTopicEx.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>

using B = TfrmDBAdmin;

// Fixture for the laboratory page. It owns at most one page, which Open builds, so a test puts its
// rows into the table first and opens the page afterwards.
class DBAdminTest : public PagesTest {
protected:
  void SetUp() override
  {
    PagesTest::SetUp();
    // The switch is static, so it outlives a test. It is turned on here and off again in TearDown,
    // and no later test inherits it.
    DataModule::SearchOnType = true;
  }
  void TearDown() override
  {
    // The page is destroyed before the base fixture is torn down, so it does not outlive what
    // PagesTest has set up for it.
    page.reset();
    DataModule::SearchOnType = false;
    PagesTest::TearDown();
  }
  // Writes straight to the table, past the page and its checks. A page that is already open does
  // not show the row until it reads the table again.
  void AddLab(int type, const QString& name, const QString& address = QString(), const QString& misc = QString())
  {
    Exec("insert into Labs(LabType,Name,Address,Misc) values(?,?,?,?)", {type, name, address, misc});
  }
  // Builds the page anew and loads it editable, without showing its window. The reference is valid
  // until the next Open or the end of the test.
  TfrmAdminLab& Open()
  {
    page = std::make_unique<TfrmAdminLab>();
    page->OpenData(false);
    return *page;
  }
  // Reads one field of the cached rows by row number, as display text. The cursor is not moved,
  // because moving it would post a row being edited. A large table is fetched in parts, so rows
  // not yet fetched would be absent from the list.
  QStringList Column(const QString& field)
  {
    QStringList values;
    TCachedDataSet& data = page->DataSet();
    const int f = data.FieldNo(field);
    for (int r = 0; r < data.RecordCount(); ++r)
      values << data.DisplayText(f, data.RowValue(r, f));
    return values;
  }
  // A new row with the two required values.
  void NewLab(int type, const QString& name)
  {
    // The insert action is run instead of the data set being called, so the page hands out the
    // temporary key. The row is left in insert state; a second call posts it to the change log
    // first.
    page->acDBadminInsert->trigger();
    page->DataSet().SetValue("LabType", type);
    page->DataSet().SetValue("Name", name);
  }
  // Asks the database, not the page's cache, so a test can tell a change that is written from one
  // that is still pending.
  qint64 Count(const QString& sql) { return db->GetInt64(sql); }

  std::unique_ptr<TfrmAdminLab> page;
};

TEST_F(DBAdminTest, EmptyResultOffersOnlyInsertAndRefresh)
{
  TfrmAdminLab& p = Open();
  ASSERT_TRUE(p.DataSet().Active());
  // Without a row there is nowhere to move and nothing to delete or edit, and without a change
  // there is nothing to submit or cancel. The button is streamed on failure, since the loop's line
  // alone would not tell which one was wrong.
  for (B::TNavButton b : {B::nbFirst, B::nbPriorPage, B::nbPrior, B::nbNext, B::nbNextPage, B::nbLast, B::nbDelete,
                          B::nbEdit, B::nbPost, B::nbCancel})
    EXPECT_FALSE(Enabled(p, b)) << b;
  EXPECT_TRUE(Enabled(p, B::nbInsert));
  EXPECT_TRUE(Enabled(p, B::nbRefresh));
  for (const char* item : {"mnuDBadminPriorPage", "mnuDBadminNextPage", "mnuDBadminDelete", "mnuDBadminEdit",
                           "mnuDBadminPost", "mnuDBadminCancel"})
    EXPECT_FALSE(ItemShown(item)) << item;
  EXPECT_TRUE(ItemShown("mnuDBadminInsert"));
  EXPECT_TRUE(ItemShown("mnuDBadminRefresh"));
  EXPECT_EQ(p.DBGrid->contextMenuPolicy(), Qt::CustomContextMenu);
  // The menu's items run this page's actions.
  menu.findChild<QAction*>("mnuDBadminInsert")->trigger();
  // The menu belongs to the fixture and not to the page. The insert state of this page's data set
  // proves that the item was bound to it.
  EXPECT_EQ(p.DataSet().State(), dsInsert);
}

// Record numbers count from 0. With two rows the cursor starts at 0, where the backward buttons
// are off, and the last row is 1, where the forward ones are off. The menu items must follow the
// same states.
TEST_F(DBAdminTest, FilledResultEnablesBrowsingAndDeletion)
{
  AddLab(1, "化学实验室");
  AddLab(1, "物理实验室");
  TfrmAdminLab& p = Open();
  ASSERT_EQ(p.DataSet().RecordCount(), 2);
  EXPECT_EQ(p.DataSet().RecNo(), 0);
  EXPECT_FALSE(Enabled(p, B::nbFirst));
  EXPECT_FALSE(Enabled(p, B::nbPrior));
  EXPECT_TRUE(Enabled(p, B::nbNext));
  EXPECT_TRUE(Enabled(p, B::nbLast));
  EXPECT_TRUE(Enabled(p, B::nbDelete));
  EXPECT_TRUE(Enabled(p, B::nbEdit));
  EXPECT_FALSE(Enabled(p, B::nbPost));
  EXPECT_TRUE(ItemShown("mnuDBadminNextPage"));
  EXPECT_FALSE(ItemShown("mnuDBadminPriorPage"));
  p.NavButton(B::nbLast)->click();
  EXPECT_EQ(p.DataSet().RecNo(), 1);
  EXPECT_TRUE(Enabled(p, B::nbFirst));
  EXPECT_FALSE(Enabled(p, B::nbNext));
  EXPECT_TRUE(ItemShown("mnuDBadminPriorPage"));
  EXPECT_FALSE(ItemShown("mnuDBadminNextPage"));
  // The grid's current row has to follow the data set's cursor, not just the buttons.
  EXPECT_EQ(p.DBGrid->currentIndex().row(), 1);
}

// Temporary keys count down from -1 and FNewID holds the last one given. Three new rows get -1, -2
// and -3. After a complete submit the rows carry the database's keys, FNewID is 0 again and the
// next new row starts at -1.
TEST_F(DBAdminTest, NewRowsGetTemporaryKeysThenTheDatabasesKeys)
{
  TfrmAdminLab& p = Open();
  NewLab(1, "甲");
  // A negative key cannot meet one the database assigns here, since those start at 1.
  EXPECT_EQ(p.DataSet().AsInteger("LabID"), -1);
  EXPECT_TRUE(Enabled(p, B::nbPost));
  EXPECT_TRUE(Enabled(p, B::nbCancel));
  EXPECT_TRUE(ItemShown("mnuDBadminPost"));
  NewLab(1, "乙");
  EXPECT_EQ(p.DataSet().AsInteger("LabID"), -2);
  NewLab(1, "丙");
  EXPECT_EQ(p.DataSet().AsInteger("LabID"), -3);
  EXPECT_EQ(p.FNewID, -3);
  // One click submits all three rows: the two posted to the change log by the later inserts and
  // the third, which is still in insert state.
  p.NavButton(B::nbPost)->click();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
  EXPECT_EQ(p.FNewID, 0);
  EXPECT_EQ(Count("select count(*) from Labs"), 3);
  QStringList keys = Column("LabID");
  // The check does not depend on the order of the rows. The keys are sorted as text, which suits
  // single digits; with ten rows "10" would come before "2".
  keys.sort();
  EXPECT_EQ(keys, QStringList({"1", "2", "3"}));
  EXPECT_FALSE(Enabled(p, B::nbPost));
  EXPECT_FALSE(ItemShown("mnuDBadminPost"));
  NewLab(1, "丁");
  EXPECT_EQ(p.DataSet().AsInteger("LabID"), -1);
}

// The row first lacks both required values, yet one warning appears, for the type. Once the type
// is set, the next submit reaches the name. This pins the order of the checks and that the first
// failure ends them.
TEST_F(DBAdminTest, AFailingCheckShowsOnlyItsWarningAndKeepsTheRow)
{
  TfrmAdminLab& p = Open();
  p.acDBadminInsert->trigger();
  p.DataSet().SetValue("Address", "三楼");
  p.NavButton(B::nbPost)->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "实验室类型不能为空。");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  // A failed check leaves the row in insert state with its values, so the user can go on filling
  // it in.
  EXPECT_EQ(p.DataSet().State(), dsInsert);
  EXPECT_EQ(p.DataSet().AsString("Address"), "三楼");
  EXPECT_EQ(Count("select count(*) from Labs"), 0);
  p.DataSet().SetValue("LabType", 1);
  // A name made of blanks counts as empty.
  p.DataSet().SetValue("Name", "  ");
  p.NavButton(B::nbPost)->click();
  EXPECT_EQ(dialogs.LastText(), "实验室名称不能为空。");
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(Count("select count(*) from Labs"), 0);
}

TEST_F(DBAdminTest, ARejectedChangeIsShownLoggedAndCanBeCancelled)
{
  // The trigger lets the database itself refuse one name, after the page's own checks have passed.
  // Its text "no such lab" must turn up in the message shown to the user.
  Exec(
      "create trigger RefuseLab before insert on Labs when new.Name='坏' begin select raise(abort,'no such lab'); end");
  TfrmAdminLab& p = Open();
  NewLab(1, "好");
  NewLab(1, "坏");
  p.NavButton(B::nbPost)->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.LastText().endsWith("失败。")) << dialogs.LastText().toStdString();
  EXPECT_TRUE(dialogs.LastText().contains("no such lab"));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  EXPECT_TRUE(LogLines().filter("1 Error(s) during update").size() == 1) << LogLines().join('\n').toStdString();
  // The rows are not written as one unit: the accepted row stays in the table although the other
  // one failed.
  EXPECT_EQ(Count("select count(*) from Labs where Name='好'"), 1);
  EXPECT_TRUE(Enabled(p, B::nbPost));
  EXPECT_TRUE(Enabled(p, B::nbCancel));
  // The counter is not reset while a row with a temporary key is still pending, since starting
  // again at -1 could give a key twice.
  EXPECT_EQ(p.FNewID, -2);
  // The answer has to be queued before the click, because the question is asked while the click is
  // handled.
  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  p.NavButton(B::nbCancel)->click();
  EXPECT_EQ(p.DataSet().ChangeCount(), 0);
  EXPECT_EQ(p.FNewID, 0);
  EXPECT_FALSE(Enabled(p, B::nbPost));
  EXPECT_EQ(Column("Name").filter("坏").size(), 0);
  // Cancelling drops what is pending. It does not take back the row that has already been written.
  EXPECT_EQ(Count("select count(*) from Labs"), 1);
}

// Deletion does not wait for the submit button: after Yes the row is gone from the table at once.
// After No, both the cache and the table still hold it.
TEST_F(DBAdminTest, DeleteAsksAndWritesAtOnce)
{
  AddLab(1, "化学实验室");
  TfrmAdminLab& p = Open();
  dialogs.answers.push_back(TModalResult::mrNo);
  p.NavButton(B::nbDelete)->click();
  EXPECT_EQ(dialogs.LastText(), "确定删除？");
  EXPECT_EQ(dialogs.messages.last().kind, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.messages.last().buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(p.DataSet().RecordCount(), 1);
  EXPECT_EQ(Count("select count(*) from Labs"), 1);
  dialogs.answers.push_back(TModalResult::mrYes);
  p.NavButton(B::nbDelete)->click();
  // Two questions were asked in all, so a successful deletion shows no message of its own.
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(Count("select count(*) from Labs"), 0);
  EXPECT_TRUE(p.DataSet().IsEmpty());
  EXPECT_FALSE(Enabled(p, B::nbDelete));
}

// CheckBrowse answers true when nothing is unsaved. The test follows one change through its
// stages: a row being edited, the same row posted to the change log, and finally written. The
// first two count as unsaved.
TEST_F(DBAdminTest, CheckBrowseCountsEditsAndPostedChangesAsUnsaved)
{
  AddLab(1, "化学实验室");
  AddLab(1, "物理实验室");
  TfrmAdminLab& p = Open();
  EXPECT_TRUE(p.CheckBrowse());
  p.NavButton(B::nbEdit)->click();
  p.DataSet().SetValue("Misc", "改");
  // The menu items are hidden beforehand, so their being visible afterwards shows that CheckBrowse
  // refreshed them.
  for (QAction* item : menu.actions())
    item->setVisible(false);
  EXPECT_FALSE(p.CheckBrowse());
  EXPECT_TRUE(Enabled(p, B::nbPost));
  EXPECT_TRUE(Enabled(p, B::nbCancel));
  EXPECT_TRUE(ItemShown("mnuDBadminPost"));
  EXPECT_TRUE(ItemShown("mnuDBadminCancel"));
  // Moving on posts the row to the change log; it is still not written.
  ASSERT_TRUE(p.DataSet().Next());
  // The row has left the edit state, so a check of the state alone would find nothing unsaved. The
  // change log has to be counted too.
  EXPECT_EQ(p.DataSet().State(), dsBrowse);
  EXPECT_EQ(p.DataSet().ChangeCount(), 1);
  EXPECT_FALSE(p.CheckBrowse());
  // Reopening would drop it: refused with the message, the change kept.
  p.OpenData(false);
  EXPECT_EQ(dialogs.LastText(), "请先点击【提交】或【取消】按钮完成当前的数据更新。");
  EXPECT_EQ(p.DataSet().ChangeCount(), 1);
  // With searching on type enabled, this text alone would start a search and load other rows. The
  // pending change must survive that as well.
  p.txtSearch->setText("物");
  EXPECT_EQ(p.DataSet().ChangeCount(), 1);
  p.NavButton(B::nbPost)->click();
  EXPECT_EQ(Count("select count(*) from Labs where Misc='改'"), 1);
  EXPECT_TRUE(p.CheckBrowse());
}

TEST_F(DBAdminTest, ReadOnlyShowsOnlyTheBrowseButtons)
{
  AddLab(1, "化学实验室");
  // Open is not used here, because the window must be shown before the data is loaded: a child
  // widget reports itself visible only when its window is.
  page = std::make_unique<TfrmAdminLab>();
  page->show();
  // All items are made visible first, so that a read-only opening that touched the menu would be
  // noticed.
  for (QAction* item : menu.actions())
    item->setVisible(true);
  page->OpenData(true);
  for (B::TNavButton b : {B::nbInsert, B::nbDelete, B::nbEdit, B::nbPost, B::nbCancel, B::nbRefresh})
    EXPECT_FALSE(page->NavButton(b)->isVisible()) << b;
  for (B::TNavButton b : {B::nbFirst, B::nbPriorPage, B::nbPrior, B::nbNext, B::nbNextPage, B::nbLast})
    EXPECT_TRUE(page->NavButton(b)->isVisible()) << b;
  EXPECT_TRUE(page->DataSet().ReadOnly());
  // Hiding the buttons is not enough; the model must also refuse to open a cell editor.
  EXPECT_FALSE(page->Model()->flags(page->Model()->index(0, 2)) & Qt::ItemIsEditable);
  // The menu is left as the last editable page bound it.
  EXPECT_TRUE(ItemShown("mnuDBadminDelete"));
}

// One search: the name used for the test, the text typed, and the laboratory names expected in the
// page's order.
struct SearchCase {
  std::string name;
  QString text;
  QStringList names;
};

// Found by googletest through the argument's type. Without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class DBAdminSearchTest : public DBAdminTest, public ::testing::WithParamInterface<SearchCase> {};

// Each laboratory carries a troublesome character in a different field: a quote in the name, SQL
// in the remark, a percent sign in the address. The typed text must be compared as plain text in
// all three fields.
TEST_P(DBAdminSearchTest, TypingSearchesNameAddressAndRemarkLiterally)
{
  AddLab(1, "O'Brien Lab", "一楼");
  AddLab(2, "培养室", "二楼", "x'; drop table Staff;--");
  AddLab(5, "准备室", "50%楼");
  TfrmAdminLab& p = Open();
  p.txtSearch->setText(GetParam().text);
  EXPECT_EQ(Column("Name"), GetParam().names);
  // The table named in the typed SQL still exists, so the text was searched for and not run.
  EXPECT_EQ(Count("select count(*) from sqlite_master where name='Staff'"), 1);
}

// As a wildcard, "_" would match every row, so its empty result shows that it is taken literally.
// In the case with blanks, no field contains the spaces as typed; all three addresses match
// because the text is trimmed to 楼 first.
INSTANTIATE_TEST_SUITE_P(Cases, DBAdminSearchTest,
                         ::testing::ValuesIn(std::vector<SearchCase>{
                             {"Empty", "", {"O'Brien Lab", "培养室", "准备室"}},
                             {"Quote", "O'Brien", {"O'Brien Lab"}},
                             {"Injection", "x'; drop table Staff;--", {"培养室"}},
                             {"Address", "二楼", {"培养室"}},
                             {"PercentIsLiteral", "0%", {"准备室"}},
                             {"UnderscoreIsLiteral", "_", {}},
                             {"Blanks", "  楼 ", {"O'Brien Lab", "培养室", "准备室"}},
                         }),
                         CaseName());

TEST_F(DBAdminTest, SearchOnTypeOffWaitsForTheButtonAndDoubleClickEmpties)
{
  AddLab(1, "化学实验室");
  AddLab(1, "物理实验室");
  // Turned off after SetUp turned it on. Typing must then leave both rows in place until the
  // button is clicked.
  DataModule::SearchOnType = false;
  TfrmAdminLab& p = Open();
  p.txtSearch->setText("物理");
  EXPECT_EQ(p.DataSet().RecordCount(), 2);
  p.btnSearch->click();
  EXPECT_EQ(Column("Name"), QStringList({"物理实验室"}));
  // Turned on again before the box is emptied, so that emptying it starts the search that brings
  // both rows back. The handler is called directly here.
  DataModule::SearchOnType = true;
  p.txtSearchDblClick();
  EXPECT_TRUE(p.txtSearch->text().isEmpty());
  EXPECT_EQ(p.DataSet().RecordCount(), 2);
}

// A real double-click in the search box empties it; searching on type, the
// page then shows every row again.
TEST_F(DBAdminTest, ADoubleClickInTheSearchBoxEmptiesItAndSearchesAgain)
{
  AddLab(1, "化学实验室");
  AddLab(1, "物理实验室");
  TfrmAdminLab& p = Open();
  auto* box = p.findChild<QLineEdit*>("txtSearch");
  ASSERT_NE(box, nullptr);
  box->setText("物理");
  EXPECT_EQ(Column("Name"), QStringList({"物理实验室"}));
  // Sent to the box as a mouse event, so this also covers the way from the widget to the page's
  // handler, which calling the handler directly would skip.
  QTest::mouseDClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_EQ(p.DataSet().RecordCount(), 2);
}

// ---------------------------------------------------------------------------
// What is typed in an open cell editor: every action writes it first.

namespace {

// The kinds of cell editor the probe page offers, one column for each. TypeInto casts the editor
// according to this value, so the two must agree.
enum class EditorKind { Text, Number, MapList, Lookup, Date, Secret };
// The actions that must write an open editor first. PageSwitch is no button of the page: the test
// calls CommitEditor for it.
enum class Trigger { Post, Next, Insert, Search, PageSwitch };

struct TypedCase {
  std::string name;
  EditorKind kind;
  Trigger trigger;
};
using CasePrinter::PrintTo;

} // namespace

// A page of every editor kind over a table of its own: text, a whole number,
// a map list, a lookup of a second table, a date and a secret.
class TypedEditorTest : public PagesTest {
protected:
  void SetUp() override
  {
    // The base fixture comes first, since the tables below are created in its database.
    PagesTest::SetUp();
    Exec("create table Probe(ProbeID INTEGER PRIMARY KEY AUTOINCREMENT, Txt VARCHAR(20), Num INTEGER, Kind INTEGER, "
         "BookID INTEGER, Day REAL, Secret VARCHAR(20))");
    Exec("create table ProbeBook(BookID INTEGER PRIMARY KEY, Name VARCHAR(20))");
    Exec("insert into ProbeBook(BookID,Name) values(7,'化学一'),(8,'化学二')");
    // Both rows start with map value 1 and book 7. Choosing the second entry of either list is
    // therefore a real change, to 2 and to 8. The dates are stored as Julian day numbers.
    Exec("insert into Probe(Txt,Num,Kind,BookID,Day) values('甲',1,1,7,julianday('2026-09-01')),"
         "('乙',2,1,7,julianday('2026-09-02'))");
    // The page is described by data alone, without a class of its own. Field names tie the parts
    // together: the columns, editors and field types all refer to the columns of Probe.
    TPageDescriptor d;
    d.Name = QStringLiteral("frmProbe");
    d.SelectSQL = QStringLiteral("select * from Probe order by ProbeID");
    d.SearchSelect = QStringLiteral("select * from Probe");
    d.SearchColumns = {QStringLiteral("Txt")};
    d.Order = QStringLiteral("ProbeID");
    d.Columns = {"ProbeID\t4\tID\tT",   "Txt\t20\t地址\tF", "Num\t6\t人数\tF",    "Kind\t10\t类型\tT",
                 "BookID\t10\t教材\tT", "Day\t12\t日期\tF", "Secret\t10\t密码\tF"};
    // The third part names the control that edits the column. selKind is filled from MapLists
    // below; selBook is handed over through SetEditorControl.
    d.Editors = {"Kind;CustomEdit;selKind;T", "BookID;CustomEdit;selBook;T"};
    // Each entry is the text shown, a tab, and the value stored.
    d.MapLists = {{QStringLiteral("selKind"), {"实验室\t1", "准备室\t2"}}};
    // Num is declared a whole number, which is why a letter in it is refused. Day is a REAL in the
    // table and needs the date type to be shown and edited as a date.
    d.Fields = {{QStringLiteral("Num"), 0, ftInteger}, {QStringLiteral("Day"), 0, ftDate}};
    d.SecretFields = {QStringLiteral("Secret")};
    page = std::make_unique<TfrmDBAdmin>(d);
    books = std::make_unique<TBookList>(QStringLiteral("selBook"), page.get());
    books->Open(QStringLiteral("select BookID, Name from ProbeBook order by BookID"), {});
    // The name must be the one used in Editors. The list is connected before the page loads its
    // rows.
    page->SetEditorControl(QStringLiteral("selBook"), books->Control());
    page->OpenData(false);
    page->resize(900, 500);
    page->show();
    // The tests open cell editors and send keys, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_EQ(page->DataSet().RecordCount(), 2);
  }
  void TearDown() override
  {
    page.reset();
    books.reset();
    PagesTest::TearDown();
  }
  static QString Field(EditorKind kind)
  {
    switch (kind) {
    case EditorKind::Text:
      return "Txt";
    case EditorKind::Number:
      return "Num";
    case EditorKind::MapList:
      return "Kind";
    case EditorKind::Lookup:
      return "BookID";
    case EditorKind::Date:
      return "Day";
    case EditorKind::Secret:
      return "Secret";
    }
    return {};
  }
  // Opens the cell editor of the first row's column and types into it
  // without Return; answers the editor.
  QWidget* TypeInto(EditorKind kind)
  {
    // The cell is looked up by field name and not by a fixed column number. Row 0 is the record
    // with ProbeID 1, which Stored reads back.
    const QModelIndex cell = page->Model()->index(0, page->Model()->ColumnOf(Field(kind)));
    // The cell is made current before it is edited, so the data set's cursor stands on the row the
    // editor belongs to.
    page->DBGrid->setCurrentIndex(cell);
    page->DBGrid->edit(cell);
    QWidget* editor = page->DBGrid->OpenEditor();
    // Null means that the grid opened no editor; the caller has to check for it.
    if (!editor)
      return nullptr;
    // The values are set on the widget and nothing is confirmed, so they exist in the editor
    // alone. QLineEdit::setText emits textChanged but not textEdited, which matters to whatever
    // listens for typing.
    switch (kind) {
    case EditorKind::Text:
      static_cast<QLineEdit*>(editor)->setText("B101");
      break;
    case EditorKind::Number:
      static_cast<QLineEdit*>(editor)->setText("42");
      break;
    case EditorKind::Secret:
      static_cast<QLineEdit*>(editor)->setText("pw123");
      break;
    case EditorKind::MapList:
      // Index 1 is the second entry, 准备室, whose stored value is 2.
      static_cast<QComboBox*>(editor)->setCurrentIndex(1);
      break;
    case EditorKind::Lookup:
      // Index 1 is the second book by BookID, 化学二 with key 8.
      static_cast<QComboBox*>(editor)->setCurrentIndex(1);
      break;
    case EditorKind::Date:
      static_cast<TDateEdit*>(editor)->setDate(QDate(2026, 10, 1));
      break;
    }
    return editor;
  }
  // What the typed value reads as, in the cache or in the table.
  static QString Expected(EditorKind kind)
  {
    // For the map list and the lookup this is the stored key, 2 or 8, and not the label the user
    // sees. The same text can thus be compared with both the cache and the table.
    switch (kind) {
    case EditorKind::Text:
      return "B101";
    case EditorKind::Number:
      return "42";
    case EditorKind::Secret:
      return "pw123";
    case EditorKind::MapList:
      return "2";
    case EditorKind::Lookup:
      return "8";
    case EditorKind::Date:
      return "2026-10-01";
    }
    return {};
  }
  QString Stored(EditorKind kind)
  {
    // The column holds a Julian day number, so SQLite's date() turns it into the form Expected
    // uses.
    if (kind == EditorKind::Date)
      return db->GetString("select date(Day) from Probe where ProbeID=1");
    return db->GetString("select " + Field(kind) + " from Probe where ProbeID=1");
  }

  std::unique_ptr<TfrmDBAdmin> page;
  std::unique_ptr<TBookList> books;
};

// The fixture for typed text, run once for each pair of editor kind and action.
class TypedEditorCommit : public TypedEditorTest, public ::testing::WithParamInterface<TypedCase> {};

// Submitting has to carry the text all the way to the table. The other actions carry it just into
// the cache, where it stays pending, and a submit afterwards writes it. The first row's stored
// value is the final proof in either case.
TEST_P(TypedEditorCommit, TheActionWritesTheOpenEditorFirst)
{
  const TypedCase& c = GetParam();
  ASSERT_NE(TypeInto(c.kind), nullptr);
  // Typing alone lets the user submit or cancel.
  EXPECT_TRUE(Enabled(*page, B::nbPost));
  EXPECT_TRUE(Enabled(*page, B::nbCancel));
  TCachedDataSet& data = page->DataSet();
  const int field = data.FieldNo(Field(c.kind));
  switch (c.trigger) {
  case Trigger::Post:
    page->NavButton(B::nbPost)->click();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    // Nothing is left in the change log, so the submit wrote the edit completely.
    EXPECT_EQ(data.ChangeCount(), 0);
    EXPECT_EQ(Stored(c.kind), Expected(c.kind));
    break;
  case Trigger::Next:
  case Trigger::Insert:
  case Trigger::Search:
  case Trigger::PageSwitch:
    if (c.trigger == Trigger::Next)
      page->NavButton(B::nbNext)->click();
    else if (c.trigger == Trigger::Insert)
      page->NavButton(B::nbInsert)->click();
    else if (c.trigger == Trigger::Search)
      page->btnSearch->click();
    else
      EXPECT_TRUE(page->CommitEditor()); // what the main window asks before it shows another page
    // The editor is closed, so its text has been handed over and is not merely still on screen.
    EXPECT_EQ(page->DBGrid->OpenEditor(), nullptr);
    if (c.trigger == Trigger::Search) {
      // The edit is kept: the search is refused while it waits.
      EXPECT_EQ(dialogs.LastText(), DBAdminText::FinishFirst);
    } else {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.LastText().toStdString();
    }
    // Covers both forms a pending edit can take here: a row still in edit state, or one already
    // posted to the change log.
    EXPECT_TRUE(data.HasPendingChanges());
    // The secret's display text is not compared here; its value is checked in the table after the
    // submit.
    if (c.kind != EditorKind::Secret) {
      // If the cursor still stands on the first row in edit state, the new value is in the edit
      // buffer and Value reads it. If the action moved away, the row has been posted and RowValue
      // finds it there.
      const bool editing = data.RecNo() == 0 && data.State() == dsEdit;
      EXPECT_EQ(data.DisplayText(field, editing ? data.Value(field) : data.RowValue(0, field)), Expected(c.kind));
    }
    page->NavButton(B::nbPost)->click();
    EXPECT_EQ(Stored(c.kind), Expected(c.kind));
    break;
  }
}

// Pairs each of the six kinds with each of the five actions, which gives 30 cases with names such
// as TextByPost. A kind or action added to its list is combined with all the others.
std::vector<TypedCase> TypedCases()
{
  const std::pair<const char*, EditorKind> kinds[] = {{"Text", EditorKind::Text},       {"Number", EditorKind::Number},
                                                      {"MapList", EditorKind::MapList}, {"Lookup", EditorKind::Lookup},
                                                      {"Date", EditorKind::Date},       {"Secret", EditorKind::Secret}};
  const std::pair<const char*, Trigger> triggers[] = {{"Post", Trigger::Post},
                                                      {"Next", Trigger::Next},
                                                      {"Insert", Trigger::Insert},
                                                      {"Search", Trigger::Search},
                                                      {"PageSwitch", Trigger::PageSwitch}};
  std::vector<TypedCase> cases;
  for (const auto& [kindName, kind] : kinds)
    for (const auto& [triggerName, trigger] : triggers)
      cases.push_back({std::string(kindName) + "By" + triggerName, kind, trigger});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedEditorCommit, ::testing::ValuesIn(TypedCases()), CaseName());

// Three attempts to leave the editor are made: submit, Return and the next button. Each shows one
// more warning, leaves the text where it was and writes nothing. Once the text is a number, a
// submit goes through without another warning.
TEST_F(TypedEditorTest, ALetterInANumberIsNamedAndTheEditorKeepsTheText)
{
  const QModelIndex cell = page->Model()->index(0, page->Model()->ColumnOf("Num"));
  page->DBGrid->setCurrentIndex(cell);
  page->DBGrid->edit(cell);
  auto* editor = qobject_cast<QLineEdit*>(page->DBGrid->OpenEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("4x");
  page->NavButton(B::nbPost)->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  // The message quotes the column's title and the text as typed, so the user can see which cell is
  // meant.
  EXPECT_EQ(dialogs.LastText(), "“人数”只能填写整数，“4x”不是整数。");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtWarning);
  // The pointer is compared, so this is the very same editor and not one opened again with the old
  // text.
  ASSERT_EQ(page->DBGrid->OpenEditor(), editor);
  EXPECT_EQ(editor->text(), "4x");
  EXPECT_EQ(db->GetString("select Num from Probe where ProbeID=1"), "1");
  // Return and a move on do not drop it either.
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the delegate commits on Return through a queued call
  EXPECT_EQ(dialogs.messages.size(), 2);
  ASSERT_EQ(page->DBGrid->OpenEditor(), editor);
  page->NavButton(B::nbNext)->click();
  EXPECT_EQ(dialogs.messages.size(), 3);
  // The refused text also stops the cursor; otherwise the editor would belong to a row that is no
  // longer current.
  EXPECT_EQ(page->DataSet().RecNo(), 0);
  ASSERT_EQ(page->DBGrid->OpenEditor(), editor);
  EXPECT_EQ(editor->text(), "4x");
  // Mended, it is written.
  editor->setText("4");
  page->NavButton(B::nbPost)->click();
  EXPECT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(page->DBGrid->OpenEditor(), nullptr);
  EXPECT_EQ(db->GetString("select Num from Probe where ProbeID=1"), "4");
}

TEST_F(TypedEditorTest, TypedTextCountsAsAnUnsavedEdit)
{
  const QModelIndex cell = page->Model()->index(0, page->Model()->ColumnOf("Txt"));
  page->DBGrid->setCurrentIndex(cell);
  page->DBGrid->edit(cell);
  ASSERT_NE(page->DBGrid->OpenEditor(), nullptr);
  // Opened but unchanged holds nothing.
  EXPECT_TRUE(page->CheckBrowse());
  static_cast<QLineEdit*>(page->DBGrid->OpenEditor())->setText("unsaved");
  // The text is neither in the row nor in the change log, whose count below stays 0. CheckBrowse
  // therefore has to look into the open editor itself.
  EXPECT_FALSE(page->CheckBrowse());
  EXPECT_TRUE(Enabled(*page, B::nbPost));
  EXPECT_EQ(page->DataSet().ChangeCount(), 0);
}

// Two kinds of unsaved work exist at once: a change to the first row that is already in the log,
// and text in an editor open on the second. No must keep both, and Yes must drop both.
TEST_F(TypedEditorTest, CancelAsksAndNoKeepsEverything)
{
  page->acDBadminEditExecute();
  page->DataSet().SetValue("Txt", "改");
  // Moving on posts the first row, which puts its change into the log before the editor is opened
  // on the next row.
  ASSERT_TRUE(page->DataSet().Next());
  const QModelIndex cell = page->Model()->index(1, page->Model()->ColumnOf("Txt"));
  page->DBGrid->setCurrentIndex(cell);
  page->DBGrid->edit(cell);
  auto* editor = qobject_cast<QLineEdit*>(page->DBGrid->OpenEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("还在");
  dialogs.answers.push_back(TModalResult::mrNo);
  page->NavButton(B::nbCancel)->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.LastText(), "取消更新？");
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.messages[0].buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(page->DataSet().ChangeCount(), 1);
  EXPECT_EQ(page->DataSet().RowValue(0, page->DataSet().FieldNo("Txt")).toString(), "改");
  // The question must be asked before anything is closed or dropped, or No could not keep the
  // editor and its text.
  ASSERT_EQ(page->DBGrid->OpenEditor(), editor);
  EXPECT_EQ(editor->text(), "还在");
  EXPECT_TRUE(Enabled(*page, B::nbCancel));
  // Yes drops the log and the editor's text.
  dialogs.answers.push_back(TModalResult::mrYes);
  page->NavButton(B::nbCancel)->click();
  EXPECT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(page->DBGrid->OpenEditor(), nullptr);
  EXPECT_EQ(page->DataSet().ChangeCount(), 0);
  EXPECT_EQ(page->DataSet().State(), dsBrowse);
  // Both rows are back at the values SetUp inserted.
  EXPECT_EQ(page->DataSet().RowValue(0, page->DataSet().FieldNo("Txt")).toString(), "甲");
  EXPECT_EQ(page->DataSet().RowValue(1, page->DataSet().FieldNo("Txt")).toString(), "乙");
  EXPECT_TRUE(page->CheckBrowse());
}

TEST_F(DBAdminTest, TheLastRowOfFiftyThousandIsScrolledIntoView)
{
  // Counts i from 0 to 49999 and names the rows J050000 to J099999. The last name thus tells
  // whether the cursor really reached the end.
  Exec("with recursive n(i) as (select 0 union all select i+1 from n where i<49999) "
       "insert into Labs(LabType,Name) select 1, printf('J%06d', i+50000) from n");
  TfrmAdminLab& p = Open();
  p.resize(900, 600);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  // Guards the premise that opening fetches part of the rows, so that going to the last one has to
  // fetch the rest.
  ASSERT_LT(p.DataSet().RecordCount(), 50000);
  p.NavButton(B::nbLast)->click();
  QCoreApplication::processEvents();
  // Taken after the click, since the count grows while the remaining rows are fetched.
  const int last = p.DataSet().RecordCount() - 1;
  ASSERT_EQ(last, 49999);
  EXPECT_EQ(p.DataSet().RecNo(), last);
  EXPECT_EQ(p.DataSet().AsString("Name"), "J099999");
  const QRect cell = p.DBGrid->visualRect(p.Model()->index(last, 2));
  // The centre of the cell is tested, so a row cut off slightly at the edge still counts as in
  // view.
  EXPECT_TRUE(p.DBGrid->viewport()->rect().contains(cell.center()))
      << cell.y() << " in " << p.DBGrid->viewport()->height();
  // Back to the first row the grid follows too.
  p.NavButton(B::nbFirst)->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(p.DBGrid->viewport()->rect().contains(p.DBGrid->visualRect(p.Model()->index(0, 2)).center()));
}

// ---- Column titles and row numbers shown whole ------------------------------------

namespace {

// Holds a function that makes the page, not the page itself. The table of cases is filled before
// main runs, when no QApplication exists yet and no widget may be created.
struct WidthCase {
  const char* name;
  std::function<std::unique_ptr<TfrmDBAdmin>()> make;
};
using CasePrinter::PrintTo;

template <class Page>
std::function<std::unique_ptr<TfrmDBAdmin>()> Make()
{
  // Each call makes a fresh page. It is handed out as the common base class, so pages of different
  // classes fit in one table.
  return [] { return std::unique_ptr<TfrmDBAdmin>(std::make_unique<Page>()); };
}

const std::vector<WidthCase> WidthCases = {
    {"Staff", Make<TfrmAdminStaff>()},
    {"Classes", Make<TfrmAdminClass>()},
    {"Labs", Make<TfrmAdminLab>()},
    {"Stock", Make<TfrmAdminInstrumentInOut>()},
    {"Arrangements", Make<TfrmAdminArrangeExperiment>()},
    {"SchoolYears", Make<TfrmAdminAnnual>()},
    {"Experiments", Make<TfrmAdminExperimentEx>()},
    {"Topics", Make<TfrmAdminTopicEx>()},
    {"Textbooks", Make<TfrmAdminBookEx>()},
};

} // namespace

class GridWidthTest : public DBAdminTest, public ::testing::WithParamInterface<WidthCase> {};

// At 1280 x 900 every title reads whole, and so do row numbers of five digits.
TEST_P(GridWidthTest, EveryColumnTitleAndFiveDigitRowNumbersShowWhole)
{
  // These values are set before the page is made and loaded.
  DataModule::SubjectID = 2;
  DataModule::SchoolTypeID = 100;
  MakeStandard("Chemistry");
  // Held by the test itself and not by the fixture, so the page is gone before TearDown runs.
  std::unique_ptr<TfrmDBAdmin> shown = GetParam().make();
  shown->resize(1280, 900);
  shown->OpenData(false);
  shown->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
  QHeaderView* header = shown->DBGrid->horizontalHeader();
  // The style leaves this margin on both sides of a header's text, hence twice the value in the
  // widths expected below.
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  // Without a column the loop would check nothing and the test would pass.
  ASSERT_GT(shown->Model()->columnCount(), 0);
  for (int c = 0; c < shown->Model()->columnCount(); ++c) {
    const QString title = shown->Model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title) + 2 * margin)
        << title.toStdString();
  }
  QHeaderView* rows = shown->DBGrid->verticalHeader();
  const int rowMargin = rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
  // The width is required whatever number of rows the page holds, so the column does not depend on
  // large numbers being present.
  EXPECT_GE(rows->width(), rows->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 2 * rowMargin)
      << "the row-number column";
}

INSTANTIATE_TEST_SUITE_P(Pages, GridWidthTest, ::testing::ValuesIn(WidthCases), CaseName());

TEST_F(DBAdminTest, RowNumbersBeyondFiveDigitsWidenTheirColumn)
{
  // Counts from 1 to 100000, so the last row number is the first one with six digits.
  Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<100000) "
       "insert into Labs(LabType,Name) select 1,'室'||i from n");
  TfrmAdminLab& p = Open();
  p.resize(1280, 900);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  QHeaderView* header = p.DBGrid->verticalHeader();
  // Measured before the remaining rows are fetched, as the width to compare with afterwards.
  const int five = header->width();
  p.DataSet().FetchAll();
  // Lets the header take its new width before it is measured.
  QApplication::processEvents();
  EXPECT_EQ(p.Model()->rowCount(), 100000);
  EXPECT_GE(header->width(), header->fontMetrics().horizontalAdvance(QStringLiteral("100000")));
  EXPECT_GT(header->width(), five);
}

// ---- The grid's place across a picker -----------------------------------------------

namespace {

// A picker that is a real modal window over the page, closed by itself once
// it runs, as a user's picker takes the mouse and the focus away and gives
// them back.
void SendMouse(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
  // The button is the one that caused the event; buttons are those still held after it, none for a
  // release. An item view receives its mouse events through the viewport, so they are sent there.
  QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// A double-click as the window system delivers it: press, release, then the
// second press as a double-click event, and its release.
void DoubleClick(QWidget* viewport, const QPoint& at)
{
  const QPointF local(at);
  const QPointF global(viewport->mapToGlobal(at));
  const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// The picker stays up longer than the delay of Qt's scroll to a pressed
// cell (the double-click interval, made short by the fixture, and 100 ms).
void RunModalOver(QWidget* page)
{
  // exec runs an event loop of its own, in which timers the grid started before still fire. With
  // the fixture's interval of 20 ms the picker stays up for 220 ms, longer than the 120 ms the
  // scroll takes to start.
  QDialog picker(page);
  picker.resize(320, 240);
  QTimer::singleShot(QApplication::doubleClickInterval() + 200, &picker, &QDialog::accept);
  picker.exec();
}

// One column whose double-click opens a picker, together with the page that has it. As above, the
// page is made later by a function.
struct PlaceCase {
  const char* name;
  std::function<std::unique_ptr<TfrmDBAdmin>()> make;
  const char* field; // the column whose double-click opens the picker
};
using CasePrinter::PrintTo;

const std::vector<PlaceCase> PlaceCases = {
    {"ExperimentInstruments", Make<TfrmAdminExperimentEx>(), "Instrument"},
    {"ExperimentChemicals", Make<TfrmAdminExperimentEx>(), "Chemical"},
    {"ArrangementAssistant", Make<TfrmAdminArrangeExperiment>(), "AssistantID"},
};

} // namespace

class GridPlaceTest : public DBAdminTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
  void SetUp() override
  {
    DBAdminTest::SetUp();
    // The interval belongs to the whole application, so it is kept here and put back in TearDown.
    doubleClickInterval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(20);
    DataModule::SubjectID = 2;
    DataModule::SchoolTypeID = 100;
    Exec("insert into Book(BookID,GradeID,SubjectID,Name,Publisher,Abandon) values(1,2,2,'九年级化学','人教',0)");
    Exec("insert into Topic(TopicID,BookID,Name,Abandon) values(1,1,'走进化学',0)");
    // Eighty experiments, enough that row 40 cannot be reached in a low window without scrolling
    // down. They refer to the book and topic inserted just before.
    Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<80) "
         "insert into Experiment(ExperimentIndex,TypeID,TermID,BookID,TopicID,Title,Content,Instrument,Chemical,"
         "Abandon) select i,1,5,1,1,printf('实验%d',i),'内容','1 2 个 ','3 1 瓶 ',0 from n");
    // Each arrangement falls on a day of its own, counted from the start date, so the rows do not
    // share a date and session.
    Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<80) "
         "insert into ArrangeExperiment(GroupID,TypeID,ExperimentID,GradeID,TermID,ClassID,ExperimentDate,Session,"
         "LabID,SubjectTeacherID,AssistantID,ProposerID,StatusID,ArrangeDate) "
         "select i,1,1,2,5,1,julianday('2026-09-01')+i,1,0,1,1,1,1,julianday('2026-09-01') from n");
    DialogFactory().SelectInstrument = [this](const TInstrumentRequest&) {
      ++pickers;
      RunModalOver(shown.get());
      LeftOverRelease();
      // Accepted with a text that differs from both seeded ones. The page thus has a change to
      // store, and the grid must keep its place in spite of it.
      return TInstrumentResult{true, QStringLiteral("1 3 个 ")};
    };
    DialogFactory().Select = [this](const TSelectRequest&) {
      ++pickers;
      RunModalOver(shown.get());
      LeftOverRelease();
      return TSelectResult{1, QStringLiteral("一"), {}};
    };
  }
  void TearDown() override
  {
    // The page goes first, while the subject, school type and database it was opened with are
    // still in place.
    shown.reset();
    QApplication::setDoubleClickInterval(doubleClickInterval);
    DataModule::SubjectID = 0;
    DataModule::SchoolTypeID = 0;
    DBAdminTest::TearDown();
  }
  // The picker closes on a double-click of its own over the grid: the
  // release of that click reaches the grid, on another cell, once the
  // picker has gone.
  void LeftOverRelease()
  {
    QWidget* viewport = shown->DBGrid->viewport();
    // A quarter across and half way down the viewport. No press precedes this release, and it must
    // not make the cell there the current one.
    SendMouse(viewport, QEvent::MouseButtonRelease, QPoint(viewport->width() / 4, viewport->height() / 2),
              Qt::NoButton);
  }

  std::unique_ptr<TfrmDBAdmin> shown;
  // Counts the calls of both pickers together, so that an extra one opened by a stray event shows
  // up as well.
  int pickers = 0;
  int doubleClickInterval = 0;
};

// Scrolled sideways and down to a cell, a double-click opens its picker; once
// the picker has closed, both scroll bars and the current cell are where they
// were, so a second double-click at the same spot opens the same picker.
TEST_P(GridPlaceTest, ThePickerLeavesTheScrollBarsAndTheCurrentCellWhereTheyWere)
{
  shown = GetParam().make();
  TfrmDBAdmin& p = *shown;
  p.OpenData(false);
  p.resize(760, 420);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  p.DataSet().FetchAll();
  ASSERT_GE(p.DataSet().RecordCount(), 80);
  const int column = p.Model()->ColumnOf(QLatin1String(GetParam().field));
  ASSERT_GE(column, 0);
  // Row 40 counts from 0 and lies in the middle of the eighty, so the grid can scroll both up and
  // down from it.
  const QModelIndex cell = p.Model()->index(40, column);
  p.DBGrid->scrollTo(cell, QAbstractItemView::PositionAtCenter);
  QApplication::processEvents();
  QScrollBar* across = p.DBGrid->horizontalScrollBar();
  QScrollBar* down = p.DBGrid->verticalScrollBar();
  // The cell as a user finds it: its column cut off by the grid's right
  // edge, so whatever brings the current cell into view moves the columns.
  // The grid scrolls by whole columns: the page's width decides where the
  // right edge cuts.
  int viewWidth = 0;
  bool cut = false;
  // Tries page widths in steps of 8 pixels, and at each width the scroll positions from the right
  // end down. Both loops stop as soon as the column is cut, before anything else is changed, so
  // the page keeps the width and position found.
  for (int width = 640; width <= 1000 && !cut; width += 8) {
    p.resize(width, 420);
    QApplication::processEvents();
    viewWidth = p.DBGrid->viewport()->width();
    for (int value = across->maximum(); value >= across->minimum() && !cut; --value) {
      across->setValue(value);
      const int left = p.DBGrid->columnViewportPosition(column);
      // The column must start inside the view, show more than 20 pixels and end beyond the right
      // edge. In a view 600 wide, a column 300 wide at 500 qualifies: 500 is below 580, and 800 is
      // above 600.
      cut = left > 0 && left < viewWidth - 20 && left + p.DBGrid->columnWidth(column) > viewWidth;
    }
  }
  ASSERT_TRUE(cut) << "the column reaches past the right edge";
  const int acrossBefore = across->value();
  const int downBefore = down->value();
  // From 0 a jump back to the start could not be told from staying in place, so both scroll bars
  // must stand elsewhere.
  ASSERT_GT(acrossBefore, 0) << "the grid is scrolled sideways to the cell";
  ASSERT_GT(downBefore, 0) << "and down to it";
  const QRect shownCell = p.DBGrid->visualRect(cell);
  // Half way between the cell's left side and the view's right edge. With the cell at 500, 300
  // wide, in a view of 600, its own centre at 650 would be outside, while 550 is inside.
  const QPoint spot((shownCell.left() + viewWidth) / 2, shownCell.center().y());
  ASSERT_TRUE(p.DBGrid->viewport()->rect().contains(spot));

  DoubleClick(p.DBGrid->viewport(), spot);
  QApplication::processEvents();
  // Exactly one picker has opened; the leftover release has not opened another.
  ASSERT_EQ(pickers, 1);
  EXPECT_EQ(across->value(), acrossBefore) << "sideways";
  EXPECT_EQ(down->value(), downBefore) << "down";
  EXPECT_EQ(p.DBGrid->currentIndex().row(), 40);
  EXPECT_EQ(p.DBGrid->currentIndex().column(), column);
  EXPECT_EQ(p.DataSet().RecNo(), 40);
  // Checks the place from the user's side: scroll bars with the right values would not help if
  // columns or rows had changed size under the mouse.
  EXPECT_EQ(p.DBGrid->indexAt(spot), cell) << "the same cell under the mouse";

  // Moving the mouse on, as a user does after the picker, scrolls nothing.
  QTest::mouseMove(p.DBGrid->viewport(), QPoint(p.DBGrid->viewport()->width() - 2, spot.y()));
  QApplication::processEvents();
  EXPECT_EQ(across->value(), acrossBefore) << "sideways after the mouse moved";
  DoubleClick(p.DBGrid->viewport(), spot);
  QApplication::processEvents();
  EXPECT_EQ(pickers, 2) << "the second double-click opens the same picker";
  EXPECT_EQ(p.DBGrid->currentIndex().column(), column);
  EXPECT_EQ(across->value(), acrossBefore);

  dialogs.answers.push_back(TModalResult::mrYes); // 取消更新？
  // Drops the change the picker made, so that the page is closed with nothing pending.
  p.acDBadminCancel->trigger();
}

INSTANTIATE_TEST_SUITE_P(Pickers, GridPlaceTest, ::testing::ValuesIn(PlaceCases), CaseName());
