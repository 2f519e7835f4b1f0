// The kept pages: what the server sends from memory is, byte for byte, the
// page built afresh, after each kind of write to the main database and across
// midnight, for anonymous and logged-in browsers; and a kept page is not
// built again while nothing changes.
#include "CaseName.h"
#include "ChildProcess.h"
#include "TCachedDataSet.h"
#include "TDataSetProvider.h"
#include "TSQLite3Query.h"
#include "WebFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <atomic>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <thread>

// Another program writing the file with the key: one statement in a process
// of its own, which has ended before the next request.
TEST_CHILD(KeptPagesWriteElsewhere)
{
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  auto other = TSQLite3DB::CreateForFile(env.value("KEPT_PAGES_FILE"), env.value("KEPT_PAGES_KEY"), 1000);
  other->Open();
  other->ExecSQL(env.value("KEPT_PAGES_SQL"));
  other->Close();
  return 0;
}

namespace {

const QString StaffName = QStringLiteral("王<老师>");

class KeptPagesTest : public WebTest {
public:
  void SetUp() override
  {
    WebTest::SetUp();
    web_seed::WeekRows(*main);
    web_seed::Catalogue(*standard, *main);
    StartServer();
    LogIn();
  }

  // A logged-in session made now, so that a clock set forward has not let it
  // lapse.
  void LogIn()
  {
    session = server->Sessions().Create();
    session->Locked([](QMap<QString, QString>& values) {
      values.insert(QStringLiteral("Status"), QStringLiteral("Online"));
      values.insert(QStringLiteral("StaffName"), StaffName);
    });
  }

  QByteArray Served(const QByteArray& target, bool loggedIn = false) const
  {
    if (!loggedIn)
      return probe.Get(target).Body;
    return probe.Get(target, {{"Cookie", "IDHTTPSESSIONID=" + session->ID().toLatin1()}}).Body;
  }
  // The home page as the generator builds it now, filled for the browser.
  QByteArray FreshHome(bool loggedIn = false) const
  {
    return Gbk::Encode(pages->FillUserInfo(pages->BuildHomePage(), loggedIn, loggedIn ? StaffName : QString()));
  }
  QByteArray FreshCatalogue() const { return Gbk::Encode(pages->BuildInstrumentList(0, QString())); }

  // Every kept page against its fresh build.
  void ExpectFresh() const
  {
    EXPECT_EQ(Served("/"), FreshHome());
    EXPECT_EQ(Served("/", true), FreshHome(true));
    EXPECT_EQ(Served("/Get_InstrumentInOut?Grade=0"), FreshCatalogue());
  }

  std::shared_ptr<TSession> session;
};

struct WriteCase {
  const char* name;
  std::function<void(KeptPagesTest&, TDBVeltrano&)> write;
  // What a browser sees changes: the page sent after the write differs from
  // the one before.
  bool homeChanges = true;
  bool catalogueChanges = false;
};
void PrintTo(const WriteCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

// A record page's save: the cached dataset over the shared connection applies
// its edit in a transaction of its own.
void DesktopEdit(TDBVeltrano& db)
{
  TSQLite3Query query;
  TDataSetProvider provider;
  TCachedDataSet data;
  query.SetDatabase(db.Connection());
  query.SetSelectSQL(QStringLiteral("select * from Experiment order by ExperimentID"));
  provider.SetDataSet(&query);
  data.SetProvider(&provider);
  data.Open();
  ASSERT_TRUE(data.Locate(QStringLiteral("ExperimentID"), 1));
  data.Edit();
  data.SetValue(QStringLiteral("Title"), QStringLiteral("测量物体的长度（改）"));
  data.Post();
  ASSERT_EQ(data.ApplyUpdates(), 0);
}

// A restore: the connection closed, another file put under its name and
// opened, as the maintenance's file swap does. The connection is opened afresh
// first, so the kept page and the restored file both start from no changes.
// The backup holds the rows as they were before, so the page goes back to
// what it was.
void Restore(KeptPagesTest& test, TDBVeltrano& db)
{
  const QString live = db.FileName();
  const QString backup = live + QStringLiteral(".bak");
  ASSERT_TRUE(db.Backup(backup));
  ASSERT_TRUE(db.ExecSQL("update ArrangeExperiment set StatusID=2 where ArrangeExperimentID=10"));
  db.Connection()->Close();
  db.Connection()->Open();
  test.ExpectFresh();
  const QByteArray edited = test.Served("/");
  db.Connection()->Close();
  ASSERT_TRUE(QFile::remove(live));
  ASSERT_TRUE(QFile::rename(backup, live));
  db.Connection()->Open();
  db.Upgrade();
  EXPECT_NE(test.Served("/"), edited);
}

void WriteElsewhere(TDBVeltrano& db, const QString& sql)
{
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KEPT_PAGES_FILE", db.FileName());
  env.insert("KEPT_PAGES_KEY", db.Connection()->Password());
  env.insert("KEPT_PAGES_SQL", sql);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), ChildArguments("KeptPagesWriteElsewhere"));
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

const std::vector<WriteCase> Writes = {
    {"DesktopEdit", [](KeptPagesTest&, TDBVeltrano& db) { DesktopEdit(db); }},
    {"WebApplication",
     [](KeptPagesTest&, TDBVeltrano& db) {
       // An application waits under status 0 and is not shown, but the page is
       // built again all the same: nothing tells which rows a write touched.
       TArrangementRow row;
       row.ExperimentID = 1;
       row.ClassID = 1;
       row.ExperimentDate = web_seed::Today;
       row.Session = 5;
       row.GradeID = 2;
       row.TermID = 1;
       row.ProposerID = 1;
       row.StatusID = 0;
       row.ArrangeDate = web_seed::Today;
       ASSERT_EQ(db.InsertCheckedArrangement(row), TArrangementWrite::awDone);
     },
     false},
    {"StatusChange",
     [](KeptPagesTest&, TDBVeltrano& db) {
       ASSERT_EQ(db.SetArrangementStatus(10, 3, web_seed::Today), TArrangementWrite::awDone);
     }},
    {"DailyFinishing", [](KeptPagesTest&, TDBVeltrano& db) { db.FinishPastArrangements(Clock::Today()); }},
    {"StockEdit",
     [](KeptPagesTest&, TDBVeltrano& db) {
       ASSERT_TRUE(db.ExecSQL("update InstrumentInOut set Name='钢直尺' where InstrumentInOutID=1"));
     },
     false, true},
    {"Restore", Restore, false},
    {"AnotherConnection",
     [](KeptPagesTest&, TDBVeltrano& db) {
       auto other = TSQLite3DB::CreateForFile(db.FileName(), db.Connection()->Password(), 1000);
       other->Open();
       other->ExecSQL("update ArrangeExperiment set StatusID=2 where ArrangeExperimentID=10");
     }},
    {"AnotherProcess",
     [](KeptPagesTest&, TDBVeltrano& db) {
       WriteElsewhere(db, "update ArrangeExperiment set StatusID=2 where ArrangeExperimentID=10");
     }},
    {"AnotherProcessInLogMode",
     [](KeptPagesTest& test, TDBVeltrano& db) {
       db.Connection()->SetWalMode(true);
       test.ExpectFresh();
       WriteElsewhere(db, "update ArrangeExperiment set StatusID=2 where ArrangeExperimentID=10");
     }},
    {"Clear", [](KeptPagesTest&, TDBVeltrano& db) { ASSERT_TRUE(db.ClearData()); }, true, true},
};

class KeptPagesWriteTest : public KeptPagesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KeptPagesWriteTest, TheNextPageShowsTheWrite)
{
  ExpectFresh();
  const QByteArray home = Served("/");
  const QByteArray catalogue = Served("/Get_InstrumentInOut?Grade=0");
  const TDatabaseGeneration before = main->Generation();

  GetParam().write(*this, *main);

  EXPECT_NE(main->Generation(), before);
  ExpectFresh();
  EXPECT_EQ(Served("/") != home, GetParam().homeChanges);
  EXPECT_EQ(Served("/Get_InstrumentInOut?Grade=0") != catalogue, GetParam().catalogueChanges);
}

INSTANTIATE_TEST_SUITE_P(Writes, KeptPagesWriteTest, ::testing::ValuesIn(Writes), CaseName());

// Saturday night to Sunday: the kept week gives way to the next one.
TEST_F(KeptPagesTest, MidnightBringsTheNextWeek)
{
  Clock::SetFixed(QDateTime(web_seed::Sunday.addDays(6), QTime(23, 59, 59)));
  LogIn();
  ExpectFresh();
  const QByteArray saturday = Served("/");
  EXPECT_TRUE(Text(saturday).contains(QStringLiteral("class=\"hover\"><b>星期六<br>9月5日</b>")));

  Clock::SetFixed(QDateTime(web_seed::Sunday.addDays(7), QTime(0, 0, 0)));
  ExpectFresh();
  const QString sunday = Text(Served("/"));
  EXPECT_TRUE(sunday.contains(QStringLiteral("class=\"hover\"><b>星期日<br>9月6日</b>")));
  EXPECT_TRUE(sunday.contains(QStringLiteral("GetApplyExperimentDetail(41)"))) << "the next week's row";
  EXPECT_FALSE(sunday.contains(QStringLiteral("GetApplyExperimentDetail(10)")));
  EXPECT_TRUE(Text(Served("/Login.htm")).contains(QStringLiteral("2026年9月6日")));
}

// The prepared pages go out as they were filled before they were kept, each
// for its browser.
TEST_F(KeptPagesTest, PreparedPagesAreThoseFilledForTheBrowser)
{
  struct Prepared {
    const char* target;
    QString html;
  };
  for (const Prepared& p : {Prepared{"/Login.htm", pages->LoginPage()}, Prepared{"/About.htm", pages->AboutPage()},
                            Prepared{"/InstrumentInOut.htm", pages->InstrumentPage()}}) {
    SCOPED_TRACE(p.target);
    for (bool loggedIn : {false, true}) {
      const QByteArray fresh = Gbk::Encode(pages->FillUserInfo(p.html, loggedIn, loggedIn ? StaffName : QString()));
      EXPECT_EQ(Served(p.target, loggedIn), fresh);
      EXPECT_EQ(Served(p.target, loggedIn), fresh) << "kept";
    }
  }
  const QByteArray apply = Gbk::Encode(pages->FillUserInfo(pages->ApplyPage(), true, StaffName));
  EXPECT_EQ(Served("/ApplyExperiment.htm", true), apply);
  EXPECT_EQ(Served("/ApplyExperiment.htm", true), apply) << "kept";
}

// A kept page joined for one member is kept for that member: every other
// member gets their own user block, and the first one the same answer again.
TEST_F(KeptPagesTest, AKeptPageNamesEachMemberItIsJoinedFor)
{
  TKeptPage page;
  page.Key.Day = web_seed::Today;
  page.Anonymous = "anonymous";
  page.UserParts = {"<p>", "</p><i>", "</i>"};
  const auto block = [&](const QString& name) {
    return Gbk::Encode(pages->FillUserInfo(QStringLiteral("#用户信息#"), true, name, web_seed::Today));
  };
  for (const QString& name : {QStringLiteral("王老师"), QStringLiteral("李老师"), QStringLiteral("王老师"),
                              QStringLiteral("<b>"), QString()}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(TWebService::Answer(page, true, name), "<p>" + block(name) + "</p><i>" + block(name) + "</i>");
  }
  EXPECT_EQ(TWebService::Answer(page, false, QStringLiteral("王老师")), "anonymous");
}

// A stored text that holds a placeholder is filled as the page always was:
// the navigation bar first, then every user block; a staff name that holds a
// placeholder is not filled again.
TEST_F(KeptPagesTest, PlaceholdersInStoredTextsAreFilledAsBefore)
{
  ASSERT_TRUE(main->ExecSQL("update Experiment set Title='#用户信息#与#顶部导航#' where ExperimentID=1"));
  session->Locked(
      [](QMap<QString, QString>& values) { values.insert(QStringLiteral("StaffName"), QStringLiteral("#用户信息#")); });
  const QByteArray fresh = Gbk::Encode(pages->FillUserInfo(pages->BuildHomePage(), true, QStringLiteral("#用户信息#")));
  EXPECT_EQ(Served("/", true), fresh);
  EXPECT_EQ(Text(fresh).count(QStringLiteral("online.gif")), 2) << "the page's block and the title's";
  EXPECT_EQ(Served("/"), FreshHome());
}

// The statements that read the arrangements, run on the shared connection
// while `run` runs (the server's threads included).
int ArrangementReads(TDBVeltrano& db, const std::function<void()>& run)
{
  std::atomic<int> reads{0};
  const auto count = [](unsigned, void* context, void*, void* sql) {
    if (std::strstr(static_cast<const char*>(sql), "ArrangeExperiment"))
      ++*static_cast<std::atomic<int>*>(context);
    return 0;
  };
  sqlite3_trace_v2(db.Connection()->Handle(), SQLITE_TRACE_STMT, count, &reads);
  run();
  sqlite3_trace_v2(db.Connection()->Handle(), 0, nullptr, nullptr);
  return reads;
}

// While nothing is written the home page is built once: its week is not read
// again for the next requests. A commit on the file is a write, through the
// shared connection or another one.
TEST_F(KeptPagesTest, AnUnchangedDatabaseIsNotReadAgain)
{
  QByteArray first;
  EXPECT_GT(ArrangementReads(*main, [&] { first = Served("/"); }), 0) << "built";
  EXPECT_EQ(ArrangementReads(*main, [&] { EXPECT_EQ(Served("/"), first); }), 0) << "kept";

  auto other = TSQLite3DB::CreateForFile(main->FileName(), folder.Key(), 1000);
  other->Open();
  other->ExecSQL("update ArrangeExperiment set StatusID=2 where ArrangeExperimentID=10");
  other->Close();
  EXPECT_NE(FreshHome(), first);
  EXPECT_EQ(Served("/"), FreshHome()) << "another connection's commit";

  ASSERT_TRUE(main->ExecSQL("update Labs set Address='' where LabID=1"));
  EXPECT_EQ(Served("/"), FreshHome());
  const QByteArray kept = Served("/");
  EXPECT_EQ(ArrangementReads(*main, [&] { EXPECT_EQ(Served("/"), kept); }), 0) << "kept again";
}

} // namespace

namespace {

TPageKey KeyOf(int day, qint64 changes)
{
  TPageKey key;
  key.Day = QDate(2026, 9, 1).addDays(day);
  key.Generation.Changes = changes;
  return key;
}

// Twenty requests that find the page gone at once make it once; another key
// makes it again, and each slot keeps its own page.
TEST(PageCacheTest, TwentyRequestsBuildAMissingPageOnce)
{
  PageCache cache;
  std::atomic<int> builds{0};
  const auto build = [&] {
    ++builds;
    QThread::msleep(100); // a slow build, so that the other requests come while it runs
    TKeptPage page;
    page.Anonymous = QByteArray::number(builds.load());
    return page;
  };
  std::vector<std::thread> threads;
  std::vector<QByteArray> answers(20);
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = cache.Get(1, KeyOf(0, 5), build)->Anonymous; });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(builds.load(), 1);
  for (const QByteArray& answer : answers)
    EXPECT_EQ(answer, "1");

  EXPECT_EQ(cache.Get(1, KeyOf(0, 5), build)->Key, KeyOf(0, 5));
  EXPECT_EQ(builds.load(), 1);
  EXPECT_EQ(cache.Get(1, KeyOf(0, 6), build)->Anonymous, "2") << "a write";
  EXPECT_EQ(cache.Get(1, KeyOf(1, 6), build)->Anonymous, "3") << "the next day";
  EXPECT_EQ(cache.Get(2, KeyOf(1, 6), build)->Anonymous, "4") << "another page";
  EXPECT_EQ(cache.Get(1, KeyOf(1, 6), build)->Anonymous, "3");
  cache.Clear();
  EXPECT_EQ(cache.Get(1, KeyOf(1, 6), build)->Anonymous, "5") << "cleared";
}

} // namespace
