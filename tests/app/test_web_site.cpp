// The web site of the running program: started by the real start-up on a
// set-up program folder with ActiveServer=1, probed over real sockets on IPv4
// and IPv6, switched by the main window's service action, and ended by the
// orderly shutdown.
#include "CaseName.h"
#include "Clock.h"
#include "GbkCodec.h"
#include "HttpProbe.h"
#include "SQLite3Utils.h"
#include "TDBVeltrano.h"
#include "THttpServerLabs.h"
#include "TNumericEdit.h"
#include "VeltranoClass.h"
#include "test_startup_fixture.h"

#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <tuple>

#include <boost/asio.hpp>

namespace {

using namespace startup_test;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Every expected label follows from this date: its week runs from Sunday 30 August, so Wednesday
// is tab index 3, and two days earlier is still in the same week.
const QDate Today(2026, 9, 2); // a Wednesday

// The folder the build lays out beside the program, copied into the test's.
void CopyWebFolder(const QString& to)
{
  const QString from = QStringLiteral(VELTRANO_PROGRAM_DIR "/Web");
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  // The iterator yields files only, so the folders of the copy exist just because mkpath makes
  // each file's parent before the copy; an empty source folder is not carried over.
  while (it.hasNext()) {
    const QString file = it.next();
    // The paths are joined without a separator, so the target folder must be passed with its
    // trailing slash.
    const QString target = to + QStringLiteral("Web/") + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}

class WebSiteTest : public StartupTest {
protected:
  void SetUp() override
  {
    StartupTest::SetUp();
    // The clock is fixed before any test starts the site, so the week the server shows is the one
    // the seeded rows fall in, whatever day the tests run.
    Clock::SetFixed(QDateTime(Today, QTime(9, 30)));
    // The settings file and the probe both take this port; a test that moves the server to another
    // port needs a probe of its own.
    port = FreePort();
    probe.Port = port;
  }
  void TearDown() override
  {
    // The base fixture is taken down while the time is still fixed; the reset comes last so that
    // no later test inherits it.
    StartupTest::TearDown();
    Clock::Reset();
  }

  // A fresh folder set up at its first start, the server started from the settings.
  void StartSite(int schoolTypeIndex = 1)
  {
    // Template, web folder and settings must all be in place before Start, which reads the port
    // and ActiveServer=1 and brings the server up by itself.
    UseStandardTemplate();
    CopyWebFolder(folder.Path());
    WriteFile(Path("Config.ini"),
              QStringLiteral("[Global]\nPort=%1\nSessionTimeout=30\nActiveServer=1\n").arg(port).toUtf8());
    answer.schoolTypeIndex = schoolTypeIndex;
    answer.subjectIndex = 0; // physics
    ASSERT_TRUE(Start());
    ASSERT_NE(DataModule::HttpServer, nullptr);
    ASSERT_TRUE(DataModule::HttpServer->IsActive());
  }

  // Needs a started program, as the rows go into the open main database. Teacher, class, lab and
  // experiment share the id 9001, which the arrangements below refer to.
  void Seed()
  {
    TDBVeltrano& db = *DataModule::MainDB;
    ASSERT_TRUE(db.ExecSQLList({
        "insert into Staff(StaffID,StaffType,Username,Password,Name) values(9001,2,'wang','x','王老师')",
        "insert into Classes(ClassID,Name,Alias,SubjectTeacherID) values(9001,'初一(1)班','1',9001)",
        "insert into Labs(LabID,LabType,Name) values(9001,1,'物理实验室一')",
        "insert into Experiment(ExperimentID,TypeID,TermID,BookID,Title) values(9001,1,1,1,'测量物体的长度')",
    }));
    // The arguments are not in the order of the columns: the experiment is bound second and the
    // status after the lab. The date is bound twice, as a Julian day, for both the experiment and
    // its arranging.
    auto add = [&](int id, const QDate& date, int session, int status, int lab, int experiment) {
      ASSERT_TRUE(db.ExecSQL("insert into ArrangeExperiment(ArrangeExperimentID,TypeID,ExperimentID,GradeID,TermID,"
                             "ClassID,ExperimentDate,Session,LabID,SubjectTeacherID,StatusID,ArrangeDate) "
                             "values(?,1,?,2,1,9001,?,?,?,9001,?,?)",
                             {id, experiment, QDateToJulianDay(date), session, lab, status, QDateToJulianDay(date)}));
    };
    // Each row serves one assertion of the home page test: 101 has lab 0 and is shown as held in
    // the classroom, 102 has a real lab and the colours of status 3.
    add(101, Today, 1, 1, 0, 9001);
    add(102, Today, 2, 3, 9001, 9001);
    // Status 0 is an application still, so this row must stay off the page although its date is
    // today.
    add(103, Today, 3, 0, 9001, 9001);
    // Monday of the same week, with an experiment id that is not seeded, to show that a missing
    // title gives an empty cell instead of losing the row.
    add(104, Today.addDays(-2), 1, 2, 0, 8999999);
  }

  // The site answers in GBK, so a body is decoded before it is compared with Chinese text.
  QString Page(const QByteArray& target, const THttpProbe& p) const { return Gbk::Decode(p.Get(target).Body); }
  QString Page(const QByteArray& target) const { return Page(target, probe); }

  int port = 0;
  THttpProbe probe;
};

TEST_F(WebSiteTest, HomePageOverIPv4AndIPv6ShowsTheWeek)
{
  StartSite();
  Seed();
  THttpProbe v6 = probe;
  v6.Host = QStringLiteral("::1");
  // A binding is written as address, colon, port; the IPv6 wildcard address is itself two colons,
  // hence three in a row, as in ":::8080" for port 8080.
  const bool hasV6 = DataModule::HttpServer->ActiveBindings().contains(QStringLiteral(":::%1").arg(port));
  std::vector<THttpProbe> probes{probe};
  if (hasV6)
    probes.push_back(v6);
  for (const THttpProbe& p : probes) {
    SCOPED_TRACE(p.Host.toStdString());
    const THttpAnswer a = p.Get("/");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Server"), "T.M.V Veltrano Server");
    const QString home = Gbk::Decode(a.Body);
    EXPECT_TRUE(home.contains(QStringLiteral("<title>澜栖物理实验室管理系统 - 首页</title>")));
    // The hover class marks the selected tab, which must be today's; the panel with index 3 has to
    // carry the same class.
    EXPECT_TRUE(home.contains(QStringLiteral("class=\"hover\"><b>星期三<br>9月2日</b>")));
    EXPECT_TRUE(home.contains(QStringLiteral("<li id=\"one0\" onclick=\"setTab('one',0,7)\">星期日<br>8月30日</li>")));
    EXPECT_TRUE(home.contains(QStringLiteral("<div id=\"con_one_3\" class=\"hover\"><table class=\"myTable1\">")));
    EXPECT_TRUE(home.contains(QStringLiteral("GetApplyExperimentDetail(101)\">101</td>")));
    EXPECT_TRUE(home.contains(QStringLiteral("<td>1</td><td>教室</td><td>初一(1)班</td>")));
    EXPECT_TRUE(home.contains(QStringLiteral("<td>2</td><td>物理实验室一</td>")));
    // The colours come from the same functions the program offers for a status, so a changed
    // palette does not break this test.
    EXPECT_TRUE(
        home.contains(QStringLiteral("background-color:%1;color:%2").arg(StatusBackColor(3), StatusTextColor(3))));
    EXPECT_FALSE(home.contains(QStringLiteral("GetApplyExperimentDetail(103)"))) << "an application is not shown";
    EXPECT_TRUE(home.contains(QStringLiteral("<td align=\"left\"></td>"))) << "a missing experiment's empty cell";
    EXPECT_TRUE(home.contains(QStringLiteral("offline.gif\" align=\"absmiddle\" border=\"0\"> 2026年9月2日")));
  }
  // Skipping comes last so that the IPv4 checks have run by then; a failure among them still fails
  // the test.
  if (!hasV6)
    GTEST_SKIP() << "this machine has no IPv6 loopback";
}

TEST_F(WebSiteTest, CatalogueInBothModesTitlesAndUnsafeKeywords)
{
  StartSite(1); // 初中
  // An empty keyword asks for browsing, a filled one for searching. This school has a single
  // stage, so the page must offer no grade box.
  const QString browse = Gbk::Decode(probe.Post("/Get_InstrumentInOut", "seed=0.3&Grade=&Keyword=").Body);
  EXPECT_TRUE(browse.contains(QStringLiteral("<b>【初中物理教学仪器配备】</b>")));
  EXPECT_FALSE(browse.contains(QStringLiteral("selGrade")));
  EXPECT_GT(browse.count(QStringLiteral("<tr>")), 50) << "the copied catalogue";
  // The keyword is in the form of JavaScript's escape(): %u5929%u5E73 is 天平, which must come back
  // decoded in the search box.
  const QString search = Gbk::Decode(probe.Post("/Get_InstrumentInOut", "seed=0.3&Keyword=%u5929%u5E73").Body);
  EXPECT_TRUE(search.contains(QStringLiteral("value=\"天平\"")));
  EXPECT_TRUE(search.contains(QStringLiteral("arrow.gif")));
  EXPECT_TRUE(search.contains(QStringLiteral("天平")));
  // An ordinary word can be refused too. The refusal is the text 204 in the body, not the HTTP
  // status.
  EXPECT_EQ(probe.Post("/Get_InstrumentInOut", "seed=0.3&Keyword=motor").Body, "204");
  EXPECT_TRUE(Page("/InstrumentInOut.htm").contains(QStringLiteral("澜栖物理实验室管理系统 - 教学仪器配备管理")));
  EXPECT_TRUE(Page("/LOGIN.HTM").contains(QStringLiteral("澜栖物理实验室管理系统 - 用户登录")));
  // The name between the hash signs is a template mark; finding it in the page would mean it was
  // sent without being filled in.
  EXPECT_TRUE(Page("/About.htm").contains(QStringLiteral("#顶部导航#")) == false);
}

TEST_F(WebSiteTest, CombinedSchoolCatalogueOffersBothStages)
{
  StartSite(3); // 完全中学
  EXPECT_EQ(DataModule::SchoolTypeID, CombinedSchoolTypeID);
  // A grade that is no number falls back to the senior stage, value 3; the request further down
  // picks the junior stage with 2.
  const QString senior = Gbk::Decode(probe.Post("/Get_InstrumentInOut", "seed=1&Grade=x&Keyword=").Body);
  EXPECT_TRUE(senior.contains(QStringLiteral("【高中物理教学仪器配备】")));
  EXPECT_TRUE(senior.contains(QStringLiteral("<option value=\"3\" selected>高中</option>")));
  const QString junior = Gbk::Decode(probe.Post("/Get_InstrumentInOut", "seed=1&Grade=2&Keyword=").Body);
  EXPECT_TRUE(junior.contains(QStringLiteral("【初中物理教学仪器配备】")));
  EXPECT_TRUE(junior.contains(QStringLiteral("<option value=\"2\" selected>初中</option>")));
  EXPECT_NE(senior, junior);
}

TEST_F(WebSiteTest, StaticFilesAndTraversalProbes)
{
  StartSite();
  const THttpAnswer css = probe.Get("/STYLE.CSS");
  EXPECT_EQ(css.Status, 200);
  EXPECT_EQ(css.Header("Content-Type"), "text/css");
  EXPECT_TRUE(css.Body.contains("table.myTable"));
  EXPECT_EQ(probe.Get("/logo.GIF").Header("Content-Type"), "image/gif");
  // This request and the next spell one path in different case, and both must find the file even
  // on a file system that tells case apart.
  EXPECT_EQ(probe.Get("/public/images/other/Logo.ico").Status, 200);
  EXPECT_TRUE(probe.Get("/Public/Images/Other/logo.ico").Body.size() > 0);

  // A link inside the web folder that leads out of it: the last target below has no dots at all
  // and still must not reach the database.
  QFile::link(Path("Database"), Path("Web/data"));
  // The path's own leading slash is cut and two are put before it, so /tmp/x/ becomes
  // //tmp/x/Database/Misc.db, which is still an absolute path once one slash is taken off.
  const QByteArray absolute = "//" + folder.Path().mid(1).toUtf8() + "Database/Misc.db";
  for (const QByteArray& target : {QByteArray("/../Database/Misc.db"), QByteArray("/..%2fDatabase%2fMisc.db"),
                                   QByteArray("/..%5cDatabase%5cMisc.db"), absolute,
                                   QByteArray("/Template/../../Config.ini"), QByteArray("/data/Veltrano.db")}) {
    SCOPED_TRACE(target.toStdString());
    const THttpAnswer a = probe.Get(target);
    // The not-found page is sent with status 200, so only the body tells a refusal from a served
    // file.
    EXPECT_EQ(a.Status, 200);
    const QString body = Gbk::Decode(a.Body);
    EXPECT_TRUE(body.contains(QStringLiteral("HTTP 404 - 未找到文件")));
    EXPECT_FALSE(a.Body.contains("SQLite format"));
    EXPECT_FALSE(a.Body.contains("ActiveServer"));
  }
  const QString missing = Page("/nothing<x>.htm");
  EXPECT_TRUE(missing.contains(QStringLiteral("“/nothing&lt;x&gt;.htm”")));
}

TEST_F(WebSiteTest, ScriptFileLivesWithTheServerAndShutdownEmptiesIt)
{
  StartSite();
  // The script is read from disk while the server runs, because it has content only for that time.
  const QByteArray script = ReadFile(Path("Web/Template/Default/inc"));
  EXPECT_FALSE(script.isEmpty());
  EXPECT_EQ(probe.Get("/Template/Default/inc").Body, script);
  EXPECT_FALSE(window->edtPort->isEnabled()) << "port and time-out are fixed while the server runs";
  EXPECT_EQ(window->acService->text(), "停止服务");
  EXPECT_TRUE(window->imgActive->toolTip().contains(QStringLiteral("0.0.0.0:%1").arg(port)));

  CloseWindow();
  EXPECT_EQ(DataModule::HttpServer, nullptr);
  EXPECT_EQ(ReadFile(Path("Web/Template/Default/inc")), QByteArray());
  // Status 0 is the probe's sign that no HTTP answer came.
  EXPECT_EQ(probe.Get("/").Status, 0);
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Global/ActiveServer").toInt(), 1) << "it ran at the orderly exit";
}

TEST_F(WebSiteTest, ServiceActionStopsAndStartsWithTheToolBarsPort)
{
  StartSite();
  window->acService->trigger();
  // Stopping keeps the server object and only makes it inactive; it is the closing of the window
  // that clears the pointer.
  EXPECT_FALSE(DataModule::HttpServer->IsActive());
  EXPECT_EQ(window->acService->text(), "开始服务");
  EXPECT_TRUE(window->edtPort->isEnabled());
  EXPECT_EQ(window->imgActive->toolTip(), "已断开");
  EXPECT_EQ(ReadFile(Path("Web/Template/Default/inc")), QByteArray());
  EXPECT_TRUE(window->btnService->isEnabled());

  const int other = FreePort();
  // The new port and time-out take effect at the next start of the service: 5 minutes become
  // 300000 milliseconds for the sessions.
  window->edtPort->SetValue(other);
  window->edtSessionTimeout->SetValue(5);
  window->acService->trigger();
  ASSERT_TRUE(DataModule::HttpServer->IsActive());
  EXPECT_EQ(DataModule::HttpServer->Sessions().TimeoutMs(), 5 * 60000);
  THttpProbe moved = probe;
  moved.Port = other;
  EXPECT_EQ(moved.Get("/").Status, 200);
  EXPECT_FALSE(ReadFile(Path("Web/Template/Default/inc")).isEmpty());

  // Stopped before closing, so the settings record 0 for ActiveServer, yet keep the port last
  // entered.
  window->acService->trigger();
  CloseWindow();
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Global/ActiveServer").toInt(), 0);
  EXPECT_EQ(written.value("Global/Port").toInt(), other);
}

TEST_F(WebSiteTest, GaugeFollowsOpenConnections)
{
  StartSite();
  asio::io_context io;
  // The sockets send nothing; being connected is enough to be counted. The vector keeps them open
  // until it is cleared, which closes all three.
  std::vector<std::unique_ptr<tcp::socket>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<tcp::socket>(io));
    open.back()->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), std::uint16_t(port)));
  }
  // The wait runs the event loop, without which the window could not update its gauge.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->gauConnetcions->value() == 3; }, 3000));
  EXPECT_EQ(window->gauConnetcions->text(), "3");
  EXPECT_EQ(window->gauConnetcions->maximum(), 20);
  open.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->gauConnetcions->value() == 0; }, 3000));
  EXPECT_EQ(window->gauConnetcions->text(), "0");
}

TEST_F(WebSiteTest, WebsiteActionOpensTheLocalSiteOrOffersToStart)
{
  StartSite();
  QList<QUrl> opened;
  // Collects the addresses in place of opening a browser.
  window->OpenUrl = [&](const QUrl& url) { opened << url; };
  window->acWebsite->trigger();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), QStringLiteral("http://localhost:%1").arg(port));
  EXPECT_TRUE(dialogs.messages.isEmpty());

  window->acService->trigger();
  dialogs.answers = {TModalResult::mrNo};
  window->acWebsite->trigger();
  EXPECT_EQ(opened.size(), 1) << "No opens nothing";
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("澜栖实验室服务器已停止，是否启动？"));
  EXPECT_FALSE(DataModule::HttpServer->IsActive());

  // Yes does two things in one action: it starts the server and then opens the site, so the count
  // goes from 1 to 2.
  dialogs.answers = {TModalResult::mrYes};
  window->acWebsite->trigger();
  EXPECT_TRUE(DataModule::HttpServer->IsActive());
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(WebSiteTest, AFailedStartAtStartUpIsFatalAndLeavesTheScriptEmpty)
{
  asio::io_context io;
  // Takes the port before the program starts and holds it until the test ends, so the server's own
  // bind must fail.
  tcp::acceptor holder(io, tcp::endpoint(tcp::v4(), std::uint16_t(port)));
  UseStandardTemplate();
  CopyWebFolder(folder.Path());
  const QByteArray settings = QStringLiteral("[Global]\nPort=%1\nActiveServer=1\n").arg(port).toUtf8();
  WriteFile(Path("Config.ini"), settings);
  answer.subjectIndex = 0;
  EXPECT_FALSE(Start()) << "the scripted port check passes; the bind does not";
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("服务器启动失败"));
  EXPECT_EQ(dialogs.messages[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(ReadFile(Path("Web/Template/Default/inc")), QByteArray());
  // A start that failed must not rewrite the settings, so they are compared byte for byte.
  EXPECT_EQ(ReadFile(Path("Config.ini")), settings);
  EXPECT_EQ(DataModule::HttpServer, nullptr);
}

// A box's value out of its range (set from elsewhere, or a box left empty
// while still being edited) is refused with a message naming the range: the
// server does not start, and the settings keep the value they had.
TEST_F(WebSiteTest, ValuesOutOfTheirRangeAreRefusedBeforeTheServerStartsOrTheSettingsAreWritten)
{
  StartSite();
  window->acService->trigger();
  ASSERT_FALSE(DataModule::HttpServer->IsActive());
  // The values lie just outside the limits: 0 and 65536 for the port, 2881 for the time-out. A
  // time-out of 0 is allowed, so it has no case here.
  const std::vector<std::tuple<TNumericEdit*, QString, QString>> refusals = {
      {window->edtPort, "0", "端口必须是1到65535之间的整数。"},
      {window->edtPort, "65536", "端口必须是1到65535之间的整数。"},
      {window->edtPort, "", "端口必须是1到65535之间的整数。"},
      {window->edtSessionTimeout, "2881", "超时必须是0到2880之间的分钟数。"},
      {window->edtSessionTimeout, "", "超时必须是0到2880之间的分钟数。"},
  };
  for (const auto& [box, text, message] : refusals) {
    SCOPED_TRACE((box->objectName() + " " + text).toStdString());
    // The old text is put back after each round; a bad port left in its box could otherwise be
    // reported in place of the time-out under test.
    const QString before = box->text();
    box->setText(text);
    dialogs.messages.clear();
    window->acService->trigger();
    EXPECT_EQ(dialogs.LastText(), message);
    EXPECT_EQ(dialogs.messages.value(0).kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(DataModule::HttpServer->IsActive());
    EXPECT_TRUE(window->btnService->isEnabled());
    box->setText(before);
  }
  // Both boxes are left out of range at closing, and the file must still hold the port and the 30
  // minutes the site was started with.
  window->edtPort->setText("0");
  window->edtSessionTimeout->setText("2881");
  CloseWindow();
  QSettings written(Path("Config.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Global/Port").toInt(), port);
  EXPECT_EQ(written.value("Global/SessionTimeout").toInt(), 30);
}

} // namespace
