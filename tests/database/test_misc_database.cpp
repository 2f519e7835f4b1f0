// The web-template database: its schema as written, the version row, the five
// templates in their order and read back unchanged, the elements and
// placeholders the page generator and the browser script rely on.
#include "Clock.h"
#include "SharedState.h"
#include "TDBMisc.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "TextChecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Tests the web-template database in two ways. MiscDatabaseTest creates a real file in a temporary
// folder under a fixed clock and reads back its schema, version row and pages, then looks at
// failed creations. TemplateContentTest needs no file: it takes the built-in page texts directly
// and checks marks, ids and nesting for each page listed at the end. The two meet in the page
// test, which requires the stored text to equal the built-in one, so what holds for the built-in
// text holds for the rows as well.
class MiscDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Must come before CreateTables, which stamps the version row with this clock.
    Clock::SetFixed(QDateTime(QDate(2026, 5, 3), QTime(14, 30, 0)));
    db = std::make_unique<TDBMisc>(folder.File("Database/Misc.db"), folder.Key(), "MutexMisc", 1000);
    // A failure here keeps the test body from running, so no test works on a half-made database.
    // The log lines are added to the message because they tell which statement failed.
    ASSERT_TRUE(db->CreateTables()) << folder.LogLines().join("\n").toStdString();
  }
  // The database goes first, while the folder that holds its file still exists; the members are
  // destroyed only after this. The clock is shared by the whole process, so without the reset
  // later tests would go on seeing the fixed moment.
  void TearDown() override
  {
    db.reset();
    Clock::Reset();
  }

  // Declared first because the log is built from it and the database file lies in it. Members are
  // destroyed in reverse order, so the folder outlives both.
  TempProgramFolder folder;
  TestLog log{folder};
  std::unique_ptr<TDBMisc> db;
};

// Compares the stored text letter by letter. The two tables spell their key differently, "PRIMARY
// KEY AUTOINCREMENT NOT NULL" in DBVersion and "NOT NULL PRIMARY KEY AUTOINCREMENT" in WebPage,
// and bringing them into line would fail here.
TEST_F(MiscDatabaseTest, SchemaIsStoredAsWritten)
{
  auto t = db->GetTable("select name, sql from sqlite_master where type='table' and name<>'sqlite_sequence' "
                        "order by name");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 2);
  EXPECT_EQ(t->FieldAsString(0), "DBVersion");
  EXPECT_EQ(t->FieldAsString(1), "CREATE TABLE [DBVersion] ([DBVersionID] INTEGER PRIMARY KEY AUTOINCREMENT NOT "
                                 "NULL,[Name] VARCHAR(20) NOT NULL,[MainVersion] INTEGER NOT NULL,[SubVersion] "
                                 "INTEGER NOT NULL,[UpdateDate] REAL NOT NULL)");
  t->Next();
  EXPECT_EQ(t->FieldAsString(0), "WebPage");
  EXPECT_EQ(t->FieldAsString(1), "CREATE TABLE [WebPage] ([WebPageID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
                                 "[TemplateName] NVARCHAR(20) NOT NULL,[Filename] NVARCHAR(50) NOT NULL,[Content] "
                                 "TEXT NULL,[CreateDate] REAL NOT NULL)");
  EXPECT_TRUE(folder.LogLines().isEmpty());
}

// SetUp fixed the clock at 14:30, and 14.5/24 is 0.604167 of a day after the midnight that Julian
// day 2461163.5 stands for. The tolerance of 1e-6 day is under a tenth of a second, so a stamp
// taken from the machine's clock would not pass.
TEST_F(MiscDatabaseTest, OneVersionRowStampedWithTheProgramClock)
{
  auto t = db->GetTable("select DBVersionID,Name,MainVersion,SubVersion,UpdateDate from DBVersion");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->FieldAsInteger(0), 1);
  EXPECT_EQ(t->FieldAsString(1), "Misc");
  EXPECT_EQ(t->FieldAsInteger(2), 1);
  EXPECT_EQ(t->FieldAsInteger(3), 0);
  // 2026-05-03 14:30 local time.
  EXPECT_NEAR(t->FieldAsDouble(4), 2461163.5 + 14.5 / 24, 1e-6);
}

TEST_F(MiscDatabaseTest, FivePagesInOrderReadBackCharacterForCharacter)
{
  const QStringList names = {"Default.htm", "Login.htm", "InstrumentInOut.htm", "ApplyExperiment.htm", "About.htm"};
  // Checked before the rows because the loop below uses this list by position: page i must be the
  // row with key i+1.
  ASSERT_EQ(TDBMisc::PageFileNames(), names);
  auto t = db->GetTable("select WebPageID,TemplateName,Filename,Content,CreateDate from WebPage order by WebPageID");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 5);
  for (int i = 0; i < 5; ++i, t->Next()) {
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_EQ(t->FieldAsInteger(0), i + 1);
    EXPECT_EQ(t->FieldAsString(1), "Default");
    EXPECT_EQ(t->FieldAsString(2), names[i]);
    const QString content = t->FieldAsString(3);
    EXPECT_EQ(content, TDBMisc::BuiltInTemplate(names[i]));
    // Two empty texts would also be equal, so the length makes sure that the comparison above had
    // a real page to compare.
    EXPECT_GT(content.size(), 1000);
    // A constant date, not the fixed clock of SetUp: the pages keep it whenever the file is made,
    // unlike the version row.
    EXPECT_DOUBLE_EQ(t->FieldAsDouble(4), 2457456.5); // 2016-03-09
    // Lines end in CR LF only, double quotes survive, and the web answer can carry it.
    EXPECT_EQ(content.count("\n"), content.count("\r\n"));
    // Serves two checks: the double quotes came through the SQL text unharmed, and the page
    // announces a Chinese character set. The next line makes sure that each character of the page
    // can be written in GBK.
    EXPECT_TRUE(content.contains("\"text/html; charset=gb2312\""));
    EXPECT_TRUE(EncodesInGbk(content));
    // The reading query asks for FileName; the column is declared Filename.
    EXPECT_EQ(db->LoadTemplate(names[i]), content);
  }
}

// The second name, pasted between single quotes, would read as Filename='x' or '1'='1' and match
// every row; the third does the same with double quotes. An empty answer shows that the whole text
// was taken as a name, and the empty log that no statement broke on it.
TEST_F(MiscDatabaseTest, ReadingAnUnknownOrForgedPageGivesNothing)
{
  EXPECT_EQ(db->LoadTemplate("Missing.htm"), "");
  EXPECT_EQ(db->LoadTemplate("x' or '1'='1"), "");
  EXPECT_EQ(db->LoadTemplate("x\" or \"1\"=\"1"), "");
  EXPECT_TRUE(folder.LogLines().isEmpty());
}

// SetUp has already created the tables once, so this is the second time. Rows added to the old
// ones would give 10 pages, and a kept key counter would make 6 the lowest key.
TEST_F(MiscDatabaseTest, CreatingAgainReplacesTheRows)
{
  ASSERT_TRUE(db->CreateTables());
  EXPECT_EQ(db->GetInt64("select count(*) from WebPage"), 5);
  EXPECT_EQ(db->GetInt64("select min(WebPageID) from WebPage"), 1);
  EXPECT_EQ(db->GetInt64("select count(*) from DBVersion"), 1);
}

TEST_F(MiscDatabaseTest, DataListHoldsSingleQuotedLiteralsOnly)
{
  QStringList list, problems;
  ASSERT_TRUE(TDBMisc::BuildDataList(list, problems)) << problems.join(", ").toStdString();
  EXPECT_TRUE(problems.isEmpty());
  ASSERT_EQ(list.size(), 6);
  // Goes over data and schema statements alike, since both lists are run by CreateTables.
  for (const QString& sql : list + TDBMisc::SchemaList()) {
    SCOPED_TRACE(sql.left(80).toStdString());
    // SQLite reads double-quoted text as a name first, so values have to be in single quotes.
    // Double quotes inside such a value are fine: '<a href="x">' passes, while a value written as
    // "x" would not.
    EXPECT_FALSE(OutsideLiterals(sql).contains(u'"'));
  }
}

// Either list failing fails the creation, so that start-up removes the half-made
// file and the next start makes it anew.
TEST_F(MiscDatabaseTest, AFailingDataListFailsTheCreationAndLeavesNoRow)
{
  QStringList list, problems;
  ASSERT_TRUE(TDBMisc::BuildDataList(list, problems));
  // Put in the middle on purpose: three good statements run before it, so the test sees whether
  // work already done is undone, not only whether later statements are skipped.
  list.insert(3, "insert into WebPage(NoSuchColumn) values(1);");
  EXPECT_FALSE(db->CreateTables(list));
  // Neither the rows from SetUp's creation nor any from the statements before the broken one
  // remain.
  EXPECT_EQ(db->GetInt64("select count(*) from WebPage"), 0);
  EXPECT_EQ(db->GetInt64("select count(*) from DBVersion"), 0);
  EXPECT_FALSE(folder.LogLines().isEmpty());
}

TEST_F(MiscDatabaseTest, AFailingSchemaListFailsTheCreation)
{
  // A file of its own in the same folder. CreateTables has not run on it, so the view below can
  // take the name WebPage before a table does.
  auto other = std::make_unique<TDBMisc>(folder.File("Database/Other.db"), folder.Key(), "MutexOther", 1000);
  // "drop table" refuses a view of the same name, so the schema list breaks off.
  ASSERT_TRUE(other->ExecSQL("create view WebPage as select 1 as WebPageID;"));
  EXPECT_FALSE(other->CreateTables());
  // The creation leaves no DBVersion table behind, so a file broken off in the schema doesn't pass
  // for a finished one.
  EXPECT_EQ(other->GetInt64("select count(*) from sqlite_master where type='table' and name='DBVersion'"), 0);
  EXPECT_FALSE(folder.LogLines().isEmpty());
}

// What the page generator fills in and what the browser script finds by id.
struct PageCase {
  // The page's file name, used to fetch the text and, without its extension, to name the test.
  const char* Name;
  std::vector<const char*> Present;
  // Marks that belong to other pages. They catch a template put under the wrong name, which could
  // still hold everything it shares with the right one.
  std::vector<const char*> Absent;
};

// GoogleTest finds this by the argument's type and prints the page name in its messages; without
// it a failed case would be shown as raw bytes.
inline void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Name; }

class TemplateContentTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(TemplateContentTest, HoldsItsPlaceholdersAndElements)
{
  const PageCase& c = GetParam();
  const QString page = TDBMisc::BuiltInTemplate(c.Name);
  // Ends the test early, because an empty text would pass every check for something absent.
  ASSERT_FALSE(page.isEmpty());
  const std::vector<const char*> common = {"<title>#标题#</title>",
                                           "#顶部导航#",
                                           "href=\"style.css\"",
                                           "src=\"/Template/Default/inc\"",
                                           "href=\"/Public/Images/Other/logo.ico\"",
                                           "background=\"top-bg.gif\"",
                                           "background=\"top.png\""};
  for (const char* s : common)
    EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s;
  // One spelling of the icon on every page: the web folder's file system tells
  // the letter cases apart.
  EXPECT_FALSE(page.contains("Logo.ico"));
  // The marks are read as UTF-8 since many are Chinese; taken as Latin-1 they would turn into
  // other characters and never be found.
  for (const char* s : c.Present)
    EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s;
  for (const char* s : c.Absent)
    EXPECT_FALSE(page.contains(QString::fromUtf8(s))) << s;
}

// The browser script finds its elements by id: an id used twice would leave the
// second element unreachable.
TEST_P(TemplateContentTest, EveryIdIsUnique)
{
  const QString page = TDBMisc::BuiltInTemplate(GetParam().Name);
  // Captures what stands between the quotes, so id="btnLab" gives btnLab. The word boundary keeps
  // a longer attribute name that merely ends in "id" from matching.
  static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
  QStringList seen;
  for (auto it = id.globalMatch(page); it.hasNext();) {
    const QString name = it.next().captured(1);
    EXPECT_FALSE(seen.contains(name)) << name.toStdString();
    seen << name;
  }
  // No id at all would mean that the pattern missed them, and the loop above would have passed
  // without checking anything.
  EXPECT_FALSE(seen.isEmpty());
}

// Every element that needs an end tag has one, properly nested (script and
// style bodies are not markup).
TEST_P(TemplateContentTest, ElementsAreNested)
{
  QString page = TDBMisc::BuiltInTemplate(GetParam().Name);
  // The end tag must repeat the name of the start tag, and the shortest match stops at the first
  // such end, so two scripts are not taken as one. The option lets a body run over several lines.
  static const QRegularExpression body(QStringLiteral("(<(script|style)\\b[^>]*>).*?(</\\2>)"),
                                       QRegularExpression::DotMatchesEverythingOption);
  // Keeps both tags and drops what is between, so script and style still take part in the nesting
  // while a "<" in their code can't be mistaken for markup.
  page.replace(body, QStringLiteral("\\1\\3"));
  // The first group is "/" for an end tag and empty for a start tag, the second is the name.
  // Comments and the document type begin with "<!" and don't match.
  static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)\\b[^>]*>"));
  static const QStringList empty = {"meta", "link", "img", "input", "br", "hr"};
  static const QStringList optionalEnd = {"option", "p"};
  // The elements still open, innermost last. For select, option, option, /select: the second
  // option replaces the first, /select drops the option left open, then closes the select and
  // leaves the list empty.
  QStringList open;
  for (auto it = tag.globalMatch(page); it.hasNext();) {
    const auto m = it.next();
    const QString name = m.captured(2).toLower();
    if (empty.contains(name))
      continue;
    if (m.captured(1).isEmpty()) {
      // A new option or p directly after one of its own kind ends the earlier one, as HTML allows,
      // instead of nesting inside it.
      if (optionalEnd.contains(name) && !open.isEmpty() && open.last() == name)
        open.removeLast();
      open << name;
      continue;
    }
    // An end tag also closes the elements inside it that may go without an end of their own. Any
    // other element stays on the list and fails the comparison below.
    while (!open.isEmpty() && open.last() != name && optionalEnd.contains(open.last()))
      open.removeLast();
    // Comes before the name is compared, since there is no last element to look at in an empty
    // list.
    ASSERT_FALSE(open.isEmpty()) << "</" << name.toStdString() << "> without a start";
    ASSERT_EQ(open.last(), name) << "</" << name.toStdString() << "> closes <" << open.last().toStdString() << ">";
    open.removeLast();
  }
  // Whatever is left was never closed. That includes an option or p still open at the end of the
  // page, as only a following tag can drop it.
  EXPECT_TRUE(open.isEmpty()) << open.join(",").toStdString();
}

const std::vector<const char*> Overlays = {"id=\"divBG\"", "id=\"divDetail\"", "id=\"txtDetail\""};
const std::vector<const char*> Message = {"id=\"divLoading\"", "src=\"loading.gif\"", "id=\"tblMessage\"",
                                          "id=\"divResult\"", "src=\"message.gif\""};

// The first list is taken by value and extended, so the shared lists stay unchanged and calls can
// be nested, as Join(Join(own, Overlays), Message) below.
std::vector<const char*> Join(std::vector<const char*> a, const std::vector<const char*>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Five pages through three tests make fifteen cases. Default and ApplyExperiment carry both the
// overlay and the message elements, Login and InstrumentInOut only the message ones, About
// neither. About is also the one page that must hold #版本# and must not hold #用户信息#.
INSTANTIATE_TEST_SUITE_P(
    Pages, TemplateContentTest,
    ::testing::Values(
        PageCase{"Default.htm",
                 Join(Join({"#用户信息#", "#本周实验列表#", "src=\"Logo.gif\"", "function setTab(name, index, count)",
                            "\"con_\" + name + \"_\" + i", "wbg1.gif", "wbg2.gif", ".Menubox", ".Contentbox"},
                           Overlays),
                      Message),
                 {"#版本#"}},
        PageCase{"Login.htm",
                 Join({"#用户信息#", "src=\"Login-Title.gif\"", "id=\"Username\" name=\"Username\" size=\"30\"",
                       "type=\"password\" id=\"Password\" name=\"Password\" size=\"30\"", "id=\"btnLogin\"",
                       "in-over.gif", "Login();return false;", "user.gif", "line.gif", "User1.gif", "Password.gif"},
                      Message),
                 {"#版本#", "id=\"divBG\""}},
        PageCase{"InstrumentInOut.htm",
                 Join({"#用户信息#", "src=\"InstrumentInOut-Title.gif\"", "onload=\"SearchInstrumentInOut()\"",
                       "id=\"divList\""},
                      Message),
                 {"#版本#", "id=\"divBG\""}},
        PageCase{"ApplyExperiment.htm",
                 Join(Join({"#用户信息#",
                            "src=\"ApplyExperiment-Title.gif\"",
                            "onload=\"InitApplyExperimentPage()\"",
                            "id=\"menubar\" style=\"display:none\"",
                            "id=\"menu1\"",
                            "id=\"menu2\"",
                            "'selPage'",
                            "SetTabs(1,2)",
                            "SetTabs(2,2)",
                            "id=\"content1\"",
                            "id=\"content2\" style=\"display:none\"",
                            "id=\"divApplyExperimentList\"",
                            "id=\"divResultExperiment\"",
                            "id=\"txtExperimentEx\"",
                            "id=\"txtExperiment\"",
                            "SearchExperimentEx()",
                            "SearchExperiment()",
                            "id=\"divSelectExperiment\" style=\"display:none\"",
                            "id=\"txtExperimentDate\"",
                            "id=\"divResultExperimentDate\"",
                            "id=\"selSession\"",
                            "<option value=\"1\" selected>1</option>",
                            "<option value=\"8\">8</option>",
                            "objExperiment.Session=this.value",
                            "id=\"btnLabClass\"",
                            "value=\"教 室\"",
                            "objExperiment.LabID=0",
                            "id=\"btnLab\"",
                            "SearchLab()",
                            "id=\"divResultLab\"",
                            "id=\"divSelectLab\" style=\"display:none\"",
                            "id=\"txtClass\"",
                            "SearchClass()",
                            "id=\"divResultClass\"",
                            "id=\"divSelectClass\" style=\"display:none\"",
                            "type=\"image\" id=\"btnApplyExperiment\"",
                            "save-over.gif",
                            "ApplyExperiment();",
                            "id=\"btnClearExperiment\"",
                            "clear-over.gif",
                            "ClearApplyExperimentInput(true)",
                            "实验选择",
                            "实验日期",
                            "实验节次",
                            "实验地点",
                            "实验班级",
                            "tbg.gif"},
                           Overlays),
                      Message),
                 {"#版本#"}},
        PageCase{"About.htm",
                 {"<b>#版本#</b>", "src=\"About-Title.gif\"", "SetTabs(1,3)", "id=\"menubar\"", "id=\"content1\""},
                 {"#用户信息#", "id=\"divBG\"", "id=\"tblMessage\""}}),
    [](const ::testing::TestParamInfo<PageCase>& info) {
      // Test names may hold only letters, digits and underscores, so the dot has to go:
      // "Default.htm" becomes "Default". The names must also differ from each other, which the
      // file names do.
      QString name = QString::fromLatin1(info.param.Name);
      return name.remove(".htm").toStdString();
    });
