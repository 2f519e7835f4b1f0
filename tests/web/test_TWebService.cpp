// The page generator: titles and bars, the home page's week, the catalogue in
// both modes, the static file lookup and the page wrapper.
#include "CaseName.h"
#include "VeltranoClass.h"
#include "WebFixture.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// Runs the page generator against a temporary program folder with seeded databases and compares
// the HTML, or the file path, it answers. The fixture loads the page templates before each test,
// and its helpers cut a built page into weekday blocks and table rows so that a test can compare
// whole rows. Tests steer the generator through shared state, namely the subject, the school type,
// the main database pointer and the fixed clock, which they set before the call that reads it. The
// fixtures derived from this one lay out files, links and folder times under Web/ and then ask for
// documents by name.
class PagesTest : public WebTest {
protected:
  void SetUp() override
  {
    // The base comes first, then the templates. A test that changes the subject or the template
    // rows afterwards calls LoadPages again before it looks at the pages.
    WebTest::SetUp();
    LoadPages();
  }
  // The content div of a weekday (Sunday 0).
  QString DayDiv(const QString& page, int n) const
  {
    // The text stops after the closing quote of the id, because a class or a style attribute
    // follows it, depending on whether the day is today.
    const QString open = QStringLiteral("<div id=\"con_one_%1\"").arg(n);
    const qsizetype from = page.indexOf(open);
    // The 6 is the length of the closing tag, so the piece includes it. The cut ends at the first
    // closing div, which holds only while a day's content has no div of its own. A missing day
    // gives an empty string.
    return from < 0 ? QString() : page.mid(from, page.indexOf(QStringLiteral("</div>"), from) - from + 6);
  }
  // The rows of a day's table, each as its cells' texts joined by "|".
  static QStringList Rows(const QString& html)
  {
    QStringList rows;
    // The dot does not match a line break, so a row is found only when it stands on one line from
    // its opening to its closing tag. The lazy match keeps two neighbouring rows from being taken
    // as one.
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
    for (auto r = row.globalMatch(html); r.hasNext();) {
      QStringList cells;
      const QString inside = r.next().captured(1);
      // Empty cells stay as empty texts, so the number of bars in a joined row shows its number of
      // columns. Markup and entities inside a cell are kept as they are, which is why the expected
      // rows contain img tags and escaped characters.
      for (auto c = cell.globalMatch(inside); c.hasNext();)
        cells << c.next().captured(1);
      rows << cells.join('|');
    }
    return rows;
  }
};

TEST_F(PagesTest, TitlesBarsAndVersionFollowTheSubjectOfTheStart)
{
  EXPECT_TRUE(pages->HomePage().contains(QStringLiteral("<title>澜栖物理实验室管理系统 - 首页</title>")));
  EXPECT_TRUE(pages->LoginPage().contains(QStringLiteral("澜栖物理实验室管理系统 - 用户登录")));
  EXPECT_TRUE(pages->InstrumentPage().contains(QStringLiteral("澜栖物理实验室管理系统 - 教学仪器配备管理")));
  EXPECT_TRUE(pages->ApplyPage().contains(QStringLiteral("澜栖物理实验室管理系统 - 实验申请")));
  EXPECT_TRUE(pages->AboutPage().contains(QStringLiteral("澜栖物理实验室管理系统 - 澜栖软件")));
  EXPECT_TRUE(pages->AboutPage().contains(QStringLiteral("【澜栖实验室管理系统】 v1.0")));
  // Together with the line before, this shows that the version took the place of its placeholder.
  EXPECT_FALSE(pages->AboutPage().contains(QStringLiteral("#版本#")));
  EXPECT_EQ(pages->TemplateDir(), folder.File("Web/Template/Default/"));

  // Going from subject 1 to 2 must turn 物理 into 化学 in the title; the templates are loaded again
  // before the home page is read.
  DataModule::SubjectID = 2;
  LoadPages();
  EXPECT_TRUE(pages->HomePage().contains(QStringLiteral("<title>澜栖化学实验室管理系统 - 首页</title>")));
}

// An anonymous browser gets every page in its bar, a logged-in one only the
// home and about pages.
TEST_F(PagesTest, UserBlockForLoggedInAndAnonymousBrowsers)
{
  const QString fullNavBar = "<a href=\"/\"><img src=\"Home.gif\" border=\"0\"></a>"
                             "<a href=\"InstrumentInOut.htm\"><img src=\"InstrumentInOut.gif\" border=\"0\"></a>"
                             "<a href=\"ApplyExperiment.htm\"><img src=\"ApplyExperiment.gif\" border=\"0\"></a>"
                             "<a href=\"Login.htm\"><img src=\"Login.gif\" border=\"0\"></a>"
                             "<a href=\"About.htm\"><img src=\"About.gif\" border=\"0\"></a>";
  const QString shortNavBar = "<a href=\"/\"><img src=\"Home.gif\" border=\"0\"></a>"
                              "<a href=\"About.htm\"><img src=\"About-Share.gif\" border=\"0\"></a>";
  // The brackets mark where each placeholder stood, so the exact comparison also catches text
  // added before or after the filled parts.
  const QString html = QStringLiteral("[#顶部导航#][#用户信息#]");
  // The date comes from the fixed clock and has no leading zeros in month or day. An anonymous
  // browser gets no name between picture and date.
  EXPECT_EQ(pages->FillUserInfo(html, false, QString()),
            "[" + fullNavBar + "][<img src=\"offline.gif\" align=\"absmiddle\" border=\"0\"> 2026年9月2日]");
  // The name is escaped on its way into the page: 王<老师> must arrive with its angle brackets as
  // entities.
  EXPECT_EQ(pages->FillUserInfo(html, true, QStringLiteral("王<老师>")),
            "[" + shortNavBar +
                "][<img src=\"online.gif\" align=\"absmiddle\" border=\"0\"> 王&lt;老师&gt; 2026年9月2日]");
}

TEST_F(PagesTest, HomePageShowsTodaysWeekWithTodaysTabSelected)
{
  web_seed::WeekRows(*main);
  const QString page = pages->BuildHomePage();
  EXPECT_FALSE(page.contains(QStringLiteral("#本周实验列表#")));
  // The fixed today is Wednesday 2 September, so the week begins three days earlier, on 30 August.
  // Tab 0 is that Sunday and tab 3 is today.
  EXPECT_TRUE(page.contains(QStringLiteral("<li id=\"one0\" onclick=\"setTab('one',0,7)\">星期日<br>8月30日</li>")));
  EXPECT_TRUE(page.contains(
      QStringLiteral("<li id=\"one3\" onclick=\"setTab('one',3,7)\" class=\"hover\"><b>星期三<br>9月2日</b></li>")));
  EXPECT_EQ(page.count(QStringLiteral("class=\"hover\"")), 2) << "today's tab and today's content";
  EXPECT_TRUE(DayDiv(page, 3).startsWith(QStringLiteral("<div id=\"con_one_3\" class=\"hover\">")));
  EXPECT_TRUE(DayDiv(page, 2).startsWith(QStringLiteral("<div id=\"con_one_2\" style=\"display:none\">")));

  const QStringList wednesday = Rows(DayDiv(page, 3));
  ASSERT_EQ(wednesday.size(), 3) << "header and two rows; the application is not shown";
  EXPECT_EQ(wednesday[0], "ID|实验进度|实验类型|实验名称|节次|实验地点|班级|科任教师");
  EXPECT_EQ(wednesday[1], "10|<img src=\"status1.gif\" align=\"absmiddle\">&nbsp;已申请|演示实验|测量物体的长度|1|教室|"
                          "初一(1)班|王老师");
  // The seeded names contain an ampersand, quotes and angle brackets, so this row checks the
  // escaping of database text as well as the columns.
  EXPECT_EQ(wednesday[2], "11|<img src=\"status3.gif\" align=\"absmiddle\">&nbsp;已准备|分组实验|"
                          "用天平测质量 &amp; &quot;密度&quot;|2|物理实验室一|初一(2)班|李&lt;b&gt;老师");
  // The row's colours are chosen by its status. Row 11 has status 3, the same number that picks
  // its status3.gif.
  EXPECT_TRUE(DayDiv(page, 3).contains(
      QStringLiteral("<tr style=\"background-color:%1;color:%2\">").arg(StatusBackColor(3), StatusTextColor(3))));
  EXPECT_TRUE(DayDiv(page, 3).contains(QStringLiteral("onclick=\"GetApplyExperimentDetail(11)\"")));
  EXPECT_TRUE(DayDiv(page, 3).contains(QStringLiteral("onclick=\"GetStaffDetail(2)\"")));

  const QStringList monday = Rows(DayDiv(page, 1));
  ASSERT_EQ(monday.size(), 2);
  // The row keeps all eight columns: the name, class and teacher cells are empty, while the period
  // and the place still stand in their own positions.
  EXPECT_EQ(monday[1], "20|<img src=\"status2.gif\" align=\"absmiddle\">&nbsp;准备中|演示实验||1|教室||")
      << "missing experiment, class and teacher rows give empty cells";

  // A day with nothing to show gets a bare div, without even the header row of a table.
  EXPECT_EQ(DayDiv(page, 6), "<div id=\"con_one_6\" style=\"display:none\"></div>") << "only an application";
  EXPECT_FALSE(page.contains(QStringLiteral("GetApplyExperimentDetail(40)")));
  EXPECT_FALSE(page.contains(QStringLiteral("GetApplyExperimentDetail(41)")));
  const QString wednesdayDiv = DayDiv(page, 3);
  // DayArrangementsHtml gives just the inside of a day's div. The comparison therefore drops
  // everything up to the end of the opening tag and the six characters of the closing one.
  EXPECT_EQ(DayArrangementsHtml(web_seed::Day(web_seed::Today)),
            wednesdayDiv.mid(wednesdayDiv.indexOf('>') + 1).chopped(6));
  EXPECT_EQ(DayArrangementsHtml(web_seed::Day(web_seed::Sunday.addDays(6))), QString());
}

TEST_F(PagesTest, HomePageWeekStartsOnSundayWhateverToday)
{
  web_seed::WeekRows(*main);
  // The first minute of Sunday and the last of Saturday are the two edges of one week. Both must
  // show Wednesday's row 10; a week counted from Monday would put this Sunday in the week before.
  Clock::SetFixed(QDateTime(web_seed::Sunday, QTime(0, 0)));
  QString page = pages->BuildHomePage();
  EXPECT_TRUE(page.contains(QStringLiteral("class=\"hover\"><b>星期日<br>8月30日</b>")));
  EXPECT_TRUE(DayDiv(page, 3).contains(QStringLiteral("GetApplyExperimentDetail(10)")));
  Clock::SetFixed(QDateTime(web_seed::Sunday.addDays(6), QTime(23, 59)));
  page = pages->BuildHomePage();
  EXPECT_TRUE(page.contains(QStringLiteral("class=\"hover\"><b>星期六<br>9月5日</b>")));
  EXPECT_TRUE(DayDiv(page, 3).contains(QStringLiteral("GetApplyExperimentDetail(10)")));
}

TEST_F(PagesTest, CatalogueBrowseModeListsTheTreeWithItsIndex)
{
  web_seed::Catalogue(*standard, *main);
  // An empty keyword selects browsing; any text in it selects the search.
  const QString list = pages->BuildInstrumentList(0, QString());
  EXPECT_TRUE(list.startsWith(QStringLiteral("<a name=\"top\"></a>\r\n")));
  EXPECT_TRUE(list.contains(QStringLiteral("<b>【初中物理教学仪器配备】</b><input")));
  EXPECT_FALSE(list.contains(QStringLiteral("selGrade")));
  // The index puts a category in bold, then its subcategories, and a line break before the next
  // category. Its links lead to the named anchors in the table rows checked below.
  EXPECT_TRUE(
      list.contains(QStringLiteral("<a href=\"#01\"><b style=\"color:#006666\">01.力学</b></a> &nbsp;<a "
                                   "href=\"#0101\" style=\"color:#008888\">0101.测量</a><br><a href=\"#02\">")));
  const QStringList rows = Rows(list);
  // Nine rows: one above the column header, the header itself, two categories, two subcategories
  // and three items.
  ASSERT_EQ(rows.size(), 9);
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("编号|名称|")));
  EXPECT_TRUE(rows[2].startsWith(QStringLiteral("<b><a name=\"01\">01</a></b>|力学|")));
  EXPECT_TRUE(rows[3].startsWith(QStringLiteral("<b><a name=\"0101\">0101</a></b>|测量|")));
  // The amount is shown as text, since it may be a word as here, a number such as 5 or a range
  // such as 2~4.
  EXPECT_EQ(rows[4], QStringLiteral("10001|刻度尺|1 m|把|适量|||"));
  EXPECT_EQ(rows[5], QStringLiteral("10002|游标卡尺&lt;i&gt;|0-150 mm|把|5|||"));
  EXPECT_TRUE(rows[6].startsWith(QStringLiteral("<b><a name=\"02\">02</a></b>|电学|")));
  EXPECT_TRUE(rows[7].startsWith(QStringLiteral("<b><a name=\"0201\">0201</a></b>|电表|")));
  EXPECT_EQ(rows[8], QStringLiteral("20001|电流表|J0407|只|2~4|||"));
  EXPECT_TRUE(list.endsWith(QStringLiteral("</table>")));
}

TEST_F(PagesTest, CatalogueSearchModeGroupsItemsUnderCategoryHeaders)
{
  web_seed::Catalogue(*standard, *main);
  DataModule::SubjectID = 1;
  // The keyword 0 occurs in the codes of all four items. With the column header and two category
  // headers that makes seven rows. Item 00001, which has no category, is found here although
  // browsing lists it under none.
  const QStringList rows = Rows(pages->BuildInstrumentList(0, QStringLiteral("0")));
  ASSERT_EQ(rows.size(), 7);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("编号|")));
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("00001|未分类|"))) << "no header before uncategorised items";
  // A header is a single cell joining category and subcategory. It appears when the category
  // differs from that of the item before, so 10002 follows 10001 without a second one.
  EXPECT_EQ(rows[2], QStringLiteral("<img src=\"arrow.gif\"> 力学┄测量"));
  EXPECT_TRUE(rows[3].startsWith(QStringLiteral("10001|")));
  EXPECT_TRUE(rows[4].startsWith(QStringLiteral("10002|"))) << "one header for two items of one category";
  EXPECT_EQ(rows[5], QStringLiteral("<img src=\"arrow.gif\"> 电学┄电表"));
  EXPECT_TRUE(rows[6].startsWith(QStringLiteral("20001|")));

  const QString one = pages->BuildInstrumentList(0, QStringLiteral("卡尺"));
  EXPECT_TRUE(one.contains(QStringLiteral("value=\"卡尺\"")));
  // Only 游标卡尺 contains the keyword, which leaves the column header, one category header and one
  // item; 刻度尺 does not match.
  EXPECT_EQ(Rows(one).size(), 3);
}

TEST_F(PagesTest, CombinedSchoolPicksTheStageByGrade)
{
  web_seed::Catalogue(*standard, *main);
  // With this school type the grade decides which part of the catalogue is listed. Grade 0,
  // meaning none chosen, falls to the senior stage, and the selection box shows it as selected.
  DataModule::SchoolTypeID = CombinedSchoolTypeID;
  const QString senior = pages->BuildInstrumentList(0, QString());
  EXPECT_TRUE(senior.contains(QStringLiteral("【高中物理教学仪器配备】")));
  EXPECT_TRUE(
      senior.contains(QStringLiteral("<option value=\"2\">初中</option><option value=\"3\" selected>高中</option>")));
  EXPECT_TRUE(senior.contains(QStringLiteral("电流表")));
  EXPECT_FALSE(senior.contains(QStringLiteral("刻度尺")));

  const QString junior = pages->BuildInstrumentList(2, QString());
  EXPECT_TRUE(
      junior.contains(QStringLiteral("<option value=\"2\" selected>初中</option><option value=\"3\">高中</option>")));
  EXPECT_TRUE(junior.contains(QStringLiteral("刻度尺")));
  EXPECT_FALSE(junior.contains(QStringLiteral("电流表")));
  // A search keeps to the chosen stage too: 电 matches 电流表 by name, but that item belongs to the
  // senior stage and must not appear for grade 2.
  EXPECT_TRUE(pages->BuildInstrumentList(2, QStringLiteral("电")).contains(QStringLiteral("【初中物理教学仪器配备】")));
  EXPECT_FALSE(pages->BuildInstrumentList(2, QStringLiteral("电")).contains(QStringLiteral("电流表")));

  // A grade that is no known stage still gives a page, with a title that names no stage.
  for (const int outside : {9, -1, 100}) {
    const QString list = pages->BuildInstrumentList(outside, QString());
    EXPECT_TRUE(list.contains(QStringLiteral("<b>【物理教学仪器配备】</b>"))) << outside;
  }
}

TEST_F(PagesTest, UnsafeKeywordsGive204)
{
  // The whole answer is the text 204 instead of a list. The refused keywords include capitals, a
  // dash and a quote, and motor, an ordinary word that contains the letters or.
  for (const QString& keyword :
       {QStringLiteral("motor"), QStringLiteral("a-b"), QStringLiteral("x'"), QStringLiteral("SELECT")})
    EXPECT_EQ(pages->BuildInstrumentList(0, keyword), "204") << keyword.toStdString();
  // An ordinary keyword must pass, or a generator that refused everything would satisfy the loop
  // above.
  EXPECT_NE(pages->BuildInstrumentList(0, QStringLiteral("尺")), "204");
}

TEST_F(PagesTest, MissingTemplatesAndDatabasesGiveEmptyPages)
{
  // The templates are rows of the WebPage table. The deletion is followed by LoadPages, and only
  // the page whose row is gone turns empty.
  ASSERT_TRUE(misc->ExecSQL("delete from WebPage where Filename='Login.htm'"));
  LoadPages();
  EXPECT_EQ(pages->LoginPage(), QString());
  EXPECT_FALSE(pages->HomePage().isEmpty());
  // The templates are already loaded, so without a main database the page is still built, and
  // today's div is simply empty.
  DataModule::MainDB = nullptr;
  EXPECT_TRUE(pages->BuildHomePage().contains(QStringLiteral("<div id=\"con_one_3\" class=\"hover\"></div>")));
}

struct FindCase {
  std::string name;
  QString document;
  QString found; // relative to the program folder; empty: not found
};
// Lets a failure message show the case by its name instead of the raw bytes of the structure.
std::ostream& operator<<(std::ostream& os, const FindCase& c) { return os << c.name; }

class FindFileTest : public PagesTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindFileTest, FindsInsideTheWebFolderOnly)
{
  // Two files of the same name in the template folder and the web folder show by the returned path
  // which folder is searched first.
  WriteFile("Web/Template/Default/style.css", "t");
  WriteFile("Web/style.css", "w");
  WriteFile("Web/Only.GIF", "o");
  WriteFile("Web/Sub/Deep/File.txt", "d");
  WriteFile("Config.ini", "c");
  WriteFile("Outside/a.txt", "a");
  // One link leads out of the web folder and one stays inside it. Both targets exist, so a refusal
  // can only come from where the link leads.
  QFile::link(folder.File("Outside"), folder.File("Web/out"));
  QFile::link(folder.File("Web/Only.GIF"), folder.File("Web/inside-link.gif"));
  const FindCase& c = GetParam();
  // The canonical path has its links resolved and the case used on disk. It is empty for a file
  // that does not exist, so a misspelt path in a case would quietly turn into an expectation of
  // not found.
  const QString expected = c.found.isEmpty() ? QString() : QFileInfo(folder.File(c.found)).canonicalFilePath();
  EXPECT_EQ(pages->FindFile(c.document), expected);
}

// Names match piece by piece without regard to case: sub/DEEP/file.TXT leads to Sub, then Deep,
// then File.txt. A link inside gives its target, not its own name. Dot and DoubleSlash would reach
// existing files if the path were merely joined, yet they are refused, and so is Nul, whose text
// before the null character names a real file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindFileTest,
    ::testing::Values(FindCase{"TemplateFolderFirst", "style.css", "Web/Template/Default/style.css"},
                      FindCase{"CaseOfEachPiece", "STYLE.CSS", "Web/Template/Default/style.css"},
                      FindCase{"WebFolderSecond", "only.gif", "Web/Only.GIF"},
                      FindCase{"NestedPieces", "sub/DEEP/file.TXT", "Web/Sub/Deep/File.txt"},
                      FindCase{"Backslashes", "Sub\\Deep\\File.txt", "Web/Sub/Deep/File.txt"},
                      FindCase{"TemplatePath", "Template/Default/style.css", "Web/Template/Default/style.css"},
                      FindCase{"LinkInside", "inside-link.gif", "Web/Only.GIF"},
                      FindCase{"Parent", "../Config.ini", ""}, FindCase{"DeepParent", "Template/../../Config.ini", ""},
                      FindCase{"Dot", "./style.css", ""}, FindCase{"Absolute", "/etc/passwd", ""},
                      FindCase{"DoubleSlash", "Sub//Deep/File.txt", ""}, FindCase{"Drive", "C:/x.txt", ""},
                      FindCase{"LinkOutside", "out/a.txt", ""}, FindCase{"Folder", "Sub", ""},
                      FindCase{"Missing", "nothing.htm", ""}, FindCase{"Empty", "", ""},
                      FindCase{"Nul", QString("style.css") + QChar(0), ""}),
    CaseName());

// The search's answers are kept while the folders they rest on are unchanged:
// after each change the answer is the one a first search gives. The folders
// are made to look long settled first, so the first answer is kept.
// An empty file made in the program folder.
void MakeEmptyFile(const TempProgramFolder& f, const QString& relative)
{
  // Opening for writing creates the file but not its folders, so these must exist already. The
  // assertion leaves only this helper; the calling test goes on with the failure recorded.
  QFile file(f.File(relative));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
}

// One case is a layout, a document to ask for, a change to the disk, and the answers due before
// and after that change.
struct FoundAfterChangeCase {
  std::string name;
  QString document;
  // An entry of the form "name -> target" makes a link instead of a file; its name is relative to
  // Web/ but its target is relative to the program folder.
  QStringList files; // made before the first search (relative to Web/)
  QString before;    // the first answer, relative to the program folder
  std::function<void(const TempProgramFolder&)> change;
  QString after; // the answer after the change
};
std::ostream& operator<<(std::ostream& os, const FoundAfterChangeCase& c) { return os << c.name; }

// Checks that a remembered answer is dropped as soon as something it depends on changes, whether
// that is a file, a folder on the way, a link or a link's target.
class FoundAfterChangeTest : public PagesTest, public ::testing::WithParamInterface<FoundAfterChangeCase> {
protected:
  // Every folder of the web folder as it was a while ago.
  void SettleFolders()
  {
    // The iterator yields only what lies below its start, so the web folder itself is put in
    // first.
    QStringList folders{folder.File("Web")};
    QDirIterator it(folder.File("Web"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      folders << it.next();
    // Access and modification time are both set to one fixed moment in the past. Adding, removing
    // or renaming an entry later gives the folder a new modification time, which then clearly
    // differs.
    const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
    // An assertion that fails here leaves only this method, which is why the test wraps the call
    // in ASSERT_NO_FATAL_FAILURE.
    for (const QString& f : folders)
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), old, AT_SYMLINK_NOFOLLOW), 0)
          << f.toStdString();
  }
  QString Expected(const QString& relative) const
  {
    // The path is resolved at the moment of the call, so the expected answer after a change is
    // worked out from the changed disk.
    return relative.isEmpty() ? QString() : QFileInfo(folder.File(relative)).canonicalFilePath();
  }
};

TEST_P(FoundAfterChangeTest, AnswersAsAFirstSearchWould)
{
  const FoundAfterChangeCase& c = GetParam();
  // This file lies outside the web folder at the same inner path, Deep/File.txt, that one of the
  // cases uses below Web/Sub.
  WriteFile("Outside/Deep/File.txt", "o");
  // For "pic.gif -> Web/real.gif" the part before the arrow gives the link Web/pic.gif and the
  // part after it the target. A plain entry becomes a file holding its own name.
  for (const QString& f : c.files)
    if (f.contains(QLatin1String(" -> ")))
      ASSERT_TRUE(QFile::link(folder.File(f.section(" -> ", 1)), folder.File("Web/" + f.section(" -> ", 0, 0))));
    else
      WriteFile("Web/" + f, f.toUtf8());
  // This has to follow the making of the files, because each new entry gives its folder a fresh
  // modification time.
  ASSERT_NO_FATAL_FAILURE(SettleFolders());
  ASSERT_EQ(pages->FindFile(c.document), Expected(c.before));
  // The second call may be answered from what the first one kept, and both must agree before the
  // change is made.
  ASSERT_EQ(pages->FindFile(c.document), Expected(c.before)) << "asked again";
  c.change(folder);
  EXPECT_EQ(pages->FindFile(c.document), Expected(c.after));
}

// The cases differ in which folder the change touches. A template file added later must win over a
// kept answer from Web/. In LinkTargetGone the folder holding the link stays as it was and only
// Web/Deep, where the target lay, changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoundAfterChangeTest,
    ::testing::Values(
        FoundAfterChangeCase{"TemplateFileAddedWins",
                             "style.css",
                             {"style.css"},
                             "Web/style.css",
                             [](const TempProgramFolder& f) { MakeEmptyFile(f, "Web/Template/Default/style.css"); },
                             "Web/Template/Default/style.css"},
        FoundAfterChangeCase{
            "TemplateFileRemoved",
            "style.css",
            {"style.css", "Template/Default/style.css"},
            "Web/Template/Default/style.css",
            [](const TempProgramFolder& f) { ASSERT_TRUE(QFile::remove(f.File("Web/Template/Default/style.css"))); },
            "Web/style.css"},
        FoundAfterChangeCase{"RemovedEverywhere",
                             "a.txt",
                             {"a.txt"},
                             "Web/a.txt",
                             [](const TempProgramFolder& f) { ASSERT_TRUE(QFile::remove(f.File("Web/a.txt"))); },
                             ""},
        FoundAfterChangeCase{"MissingFileAppears",
                             "nothing.htm",
                             {"a.txt"},
                             "",
                             [](const TempProgramFolder& f) { MakeEmptyFile(f, "Web/Nothing.htm"); },
                             "Web/Nothing.htm"},
        FoundAfterChangeCase{"MissingFolderAppears",
                             "sub/deep/x.txt",
                             {"a.txt"},
                             "",
                             [](const TempProgramFolder& f) {
                               // Two folder levels are new here, so the earlier answer of not
                               // found rested on Web/ having no entry Sub.
                               ASSERT_TRUE(QDir().mkpath(f.File("Web/Sub/Deep")));
                               MakeEmptyFile(f, "Web/Sub/Deep/X.txt");
                             },
                             "Web/Sub/Deep/X.txt"},
        FoundAfterChangeCase{"DeepFileRenamed",
                             "sub/deep/file.txt",
                             {"Sub/Deep/File.txt"},
                             "Web/Sub/Deep/File.txt",
                             [](const TempProgramFolder& f) {
                               // Only the innermost folder sees this change; Web and Web/Sub keep
                               // their old times.
                               ASSERT_TRUE(
                                   QFile::rename(f.File("Web/Sub/Deep/File.txt"), f.File("Web/Sub/Deep/f.txt")));
                             },
                             ""},
        FoundAfterChangeCase{"LinkRepointedOutside",
                             "pic.gif",
                             {"real.gif", "pic.gif -> Web/real.gif"},
                             "Web/real.gif",
                             [](const TempProgramFolder& f) {
                               // The old link goes first, because QFile::link does not replace an
                               // existing name.
                               ASSERT_TRUE(QFile::remove(f.File("Web/pic.gif")));
                               ASSERT_TRUE(QFile::link(f.File("Outside/Deep/File.txt"), f.File("Web/pic.gif")));
                             },
                             ""},
        FoundAfterChangeCase{
            "LinkTargetGone",
            "pic.gif",
            {"Deep/real.gif", "pic.gif -> Web/Deep/real.gif"},
            "Web/Deep/real.gif",
            [](const TempProgramFolder& f) { ASSERT_TRUE(QFile::remove(f.File("Web/Deep/real.gif"))); },
            ""},
        FoundAfterChangeCase{"FolderReplacedByALinkOutside",
                             "sub/deep/file.txt",
                             {"Sub/Deep/File.txt"},
                             "Web/Sub/Deep/File.txt",
                             [](const TempProgramFolder& f) {
                               // After the swap Sub/Deep/File.txt still leads to an existing file,
                               // but through a link to Outside. The same document must now be
                               // refused, although every name on the way still matches.
                               ASSERT_TRUE(QDir().rename(f.File("Web/Sub"), f.File("Web/Old")));
                               ASSERT_TRUE(QFile::link(f.File("Outside"), f.File("Web/Sub")));
                             },
                             ""},
        FoundAfterChangeCase{"Unchanged",
                             "style.css",
                             {"style.css"},
                             "Web/style.css",
                             [](const TempProgramFolder&) {},
                             "Web/style.css"}),
    CaseName());

TEST(WrapHtmlPageTest, WrapsTheBodyInTheSitesPage)
{
  const QString page = WrapHtmlPage(QStringLiteral("标题<"), QStringLiteral("<p>内容</p>"));
  // Lines are joined by a carriage return and line feed with none after the last, so the split
  // ends in the closing html tag and not in an empty text.
  const QStringList lines = page.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.first(), "<html>");
  EXPECT_EQ(lines.last(), "</html>");
  EXPECT_TRUE(lines.contains(QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"zh-cn\">")));
  EXPECT_TRUE(
      lines.contains(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">")));
  // The title is escaped, while the body goes in unchanged, as the paragraph tags below show; a
  // caller has to escape what it puts into the body.
  EXPECT_TRUE(lines.contains(QStringLiteral("<title>标题&lt;</title>")));
  EXPECT_TRUE(lines.contains(QStringLiteral("body {font-family: 宋体;font-size: 9pt;LINE-HEIGHT:22px;}")));
  EXPECT_TRUE(lines.contains(QStringLiteral("table.myTable{border:1px solid #cad9ea;}")));
  const qsizetype body = lines.indexOf(QStringLiteral("<body topmargin=5>"));
  // Stops the test when the body line is missing; the index would be -1 and the next lines would
  // look up the wrong entries.
  ASSERT_GT(body, 0);
  EXPECT_EQ(lines[body + 1], "<p>内容</p>");
  EXPECT_EQ(lines[body + 2], "</body>");
  // The apostrophe becomes a numeric entity, and the ampersands of the new entities are not
  // escaped a second time.
  EXPECT_EQ(HtmlEscape(QStringLiteral("<a href='x'>&\"</a>")), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

} // namespace
