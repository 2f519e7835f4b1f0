// The server over real sockets: answers, bindings, start and stop with the
// script file, the connection limit and count, and the static files.
#include "CaseName.h"
#include "WaitFor.h"
#include "WebFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <boost/asio.hpp>

#include <atomic>
#include <mutex>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Idle client connections that send nothing, each from an address of its own
// (the loopback answers all of 127/8), so that one address's share of the
// places does not limit them.
struct IdleClients {
  // Declared before the sockets, so that it is destroyed after them: they refer to it. It is never
  // run, since each call on the sockets is a direct one.
  asio::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> sockets;

  // May be called again on the same object: the new sockets are added behind those already open.
  void Open(int port, int count)
  {
    for (int i = 0; i < count; ++i) {
      auto s = std::make_unique<tcp::socket>(io, tcp::v4());
      s->bind(tcp::endpoint(asio::ip::make_address_v4(0x7f000100u + std::uint32_t(sockets.size() + 1)), 0));
      s->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), std::uint16_t(port)));
      sockets.push_back(std::move(s));
    }
  }
  // True when the server closed the socket within the time (read gives EOF).
  static bool ClosedByServer(tcp::socket& s, int timeoutMs)
  {
    // The socket stays non-blocking after this call; a caller that wants to wait in a read must
    // set it back.
    s.non_blocking(true);
    char byte;
    bool closed = false;
    // The result of the wait is not needed: closed stays false when the time runs out, and also
    // when a byte arrives. That byte is then taken from the stream.
    WaitFor(
        [&] {
          boost::system::error_code ec;
          const size_t n = s.read_some(asio::buffer(&byte, 1), ec);
          if (ec == asio::error::would_block)
            return false;
          closed = n == 0; // EOF or reset, and no answer
          return true;
        },
        timeoutMs);
    return closed;
  }
};

class ServerTest : public WebTest {
protected:
  // The handler has to be in place before Start, or the first connections would go unrecorded. It
  // locks because a report need not come on the test's own thread.
  void StartCounted()
  {
    StartServerWith([this](THttpServerLabs& s) {
      s.OnConnectionCount = [this](int count) {
        std::lock_guard guard(countsLock);
        counts.push_back(count);
      };
    });
  }
  void StartServerWith(const std::function<void(THttpServerLabs&)>& prepare)
  {
    server = std::make_unique<THttpServerLabs>(true);
    prepare(*server);
    server->SetBinding("127.0.0.1", 0, 60000);
    ASSERT_TRUE(server->Start());
    probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();
  }
  // Gives -1 while nothing has been reported, so that waiting for 0 cannot succeed before the
  // first report.
  int LastCount()
  {
    std::lock_guard guard(countsLock);
    return counts.empty() ? -1 : counts.back();
  }
  QString Script() const { return Text(ReadFile("Web/Template/Default/inc")); }

  std::mutex countsLock;
  std::vector<int> counts;
};

TEST_F(ServerTest, HomePageIsGbkHtmlWithTheServerNameUnderEveryPath)
{
  StartServer();
  // The empty path and four file names, in mixed case, must all lead to the one home page.
  for (const QByteArray path : {"/", "/Default.htm", "/HOME.HTML", "/default.html", "/home.htm"}) {
    SCOPED_TRACE(path.toStdString());
    const THttpAnswer a = probe.Get(path);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Server"), "T.M.V Veltrano Server");
    EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
    EXPECT_TRUE(Text(a.Body).contains(QStringLiteral("<title>澜栖物理实验室管理系统 - 首页</title>")));
    EXPECT_TRUE(Text(a.Body).contains(QStringLiteral("id=\"TabWeekList\"")));
  }
}

TEST_F(ServerTest, PagesCarryTheirTitlesAndTheOfflineUserBlock)
{
  StartServer();
  const std::pair<QByteArray, QString> pagesAndTitles[] = {
      {"/Login.htm", QStringLiteral("用户登录")},
      {"/instrumentinout.htm", QStringLiteral("教学仪器配备管理")},
      {"/About.htm", QStringLiteral("澜栖软件")},
  };
  for (const auto& [path, title] : pagesAndTitles) {
    SCOPED_TRACE(path.toStdString());
    const QString body = Text(probe.Get(path).Body);
    EXPECT_TRUE(body.contains(QStringLiteral("<title>澜栖物理实验室管理系统 - ") + title + "</title>"));
    // A placeholder still in the text would mean that the page went out unfilled.
    EXPECT_FALSE(body.contains(QStringLiteral("#顶部导航#")));
    EXPECT_TRUE(body.contains(QStringLiteral("Login.gif"))) << "the full navigation bar";
  }
  // A constant date can stand here because the page takes the day from the program's clock, which
  // the tests fix.
  EXPECT_TRUE(Text(probe.Get("/Login.htm").Body)
                  .contains(QStringLiteral("offline.gif\" align=\"absmiddle\" border=\"0\"> 2026年9月2日")));
  EXPECT_TRUE(Text(probe.Get("/About.htm").Body).contains(QStringLiteral("【澜栖实验室管理系统】 v1.0")));
}

TEST_F(ServerTest, MethodsBeyondGetPostAndHeadGet405AndHeadSendsNoBody)
{
  StartServer();
  for (const QByteArray method : {"PUT", "DELETE", "OPTIONS", "PATCH"}) {
    const THttpAnswer a = probe.Send(method, "/", {}, {});
    EXPECT_EQ(a.Status, 405) << method.toStdString();
    EXPECT_EQ(a.Header("Server"), "T.M.V Veltrano Server");
  }
  const THttpAnswer get = probe.Get("/About.htm");
  const THttpAnswer head = probe.Send("HEAD", "/About.htm", {}, {});
  EXPECT_EQ(head.Status, 200);
  EXPECT_TRUE(head.Body.isEmpty());
  // HEAD tells the length of the body it leaves out, so it must equal what GET really sends.
  EXPECT_EQ(head.Header("Content-Length").toInt(), get.Body.size());
  // A form posted to a plain page changes nothing in its answer.
  EXPECT_EQ(probe.Post("/About.htm", "a=1").Body, get.Body);
}

TEST_F(ServerTest, ScriptFileHoldsTheScriptExactlyWhileTheServerRuns)
{
  // Checked before the start, so that the file read below is known to be the one the server wrote.
  EXPECT_FALSE(QFile::exists(folder.File("Web/Template/Default/inc")));
  StartServer();
  const QByteArray written = ReadFile("Web/Template/Default/inc");
  // The comparison is for the whole file: the script in GBK and one line end more, nothing else.
  EXPECT_EQ(written, Gbk::Encode(ScriptText() + "\r\n"));
  EXPECT_TRUE(written.contains("function SearchInstrumentInOut()\r\n"));
  const THttpAnswer served = probe.Get("/Template/Default/inc");
  EXPECT_EQ(served.Body, written);
  EXPECT_EQ(served.Header("Content-Type"), "application/javascript; charset=GB2312");
  EXPECT_EQ(served.Header("Content-Disposition"), "inline");

  ASSERT_TRUE(server->Stop());
  EXPECT_FALSE(server->IsActive());
  // Stop leaves no script text behind; a page opened later from the folder finds none.
  EXPECT_EQ(ReadFile("Web/Template/Default/inc"), QByteArray());
  // Status 0 is what the probe reports when it got no answer at all.
  EXPECT_EQ(probe.Get("/").Status, 0) << "nothing listens after Stop";
}

TEST_F(ServerTest, FailedStartIsLoggedAndLeavesTheScriptEmpty)
{
  asio::io_context io;
  // Holds a port the system chose for as long as the test runs, so that the server's own bind to
  // it must fail.
  tcp::acceptor holder(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const int held = holder.local_endpoint().port();
  server = std::make_unique<THttpServerLabs>(true);
  server->SetBinding("127.0.0.1", held, 60000);
  EXPECT_FALSE(server->Start());
  EXPECT_FALSE(server->IsActive());
  EXPECT_EQ(ReadFile("Web/Template/Default/inc"), QByteArray());
  // The log has to name the port, as that is what tells an administrator which binding failed.
  EXPECT_TRUE(folder.LogLines().join('\n').contains(QString::number(held)))
      << folder.LogLines().join('\n').toStdString();

  // Without the template folder the script cannot be written: no start.
  QDir(folder.File("Web/Template/Default")).removeRecursively();
  // Port 0 can be bound, so the failure that follows comes from the script and not from the port
  // of the first part.
  server->SetBinding("127.0.0.1", 0, 60000);
  EXPECT_FALSE(server->Start());
  EXPECT_FALSE(server->IsActive());
}

TEST_F(ServerTest, SetBindingIsIgnoredWhileActive)
{
  StartServer();
  const QStringList bound = server->ActiveBindings();
  // Had this call been taken, the session time-out would read 300000 and the binding would show
  // another port. Both must still be those of the running server.
  server->SetBinding("127.0.0.1", FreePort(), 5 * 60000);
  EXPECT_EQ(server->Sessions().TimeoutMs(), 60000);
  EXPECT_EQ(server->ActiveBindings(), bound);
  EXPECT_EQ(probe.Get("/").Status, 200);
}

TEST_F(ServerTest, DefaultBindingListensOnIPv4AndIPv6AndComesBackAfterStop)
{
  const int port = FreePort();
  server = std::make_unique<THttpServerLabs>(true);
  // An empty address means every address of the machine, in IPv4 and, where there is one, IPv6.
  // The port is a fixed one here, so that the same number can be looked for in both families and
  // again after the restart.
  server->SetBinding("", port, 60000);
  ASSERT_TRUE(server->Start());
  probe.Port = port;
  EXPECT_TRUE(server->ActiveBindings().contains(QStringLiteral("0.0.0.0:%1").arg(port)));
  EXPECT_EQ(probe.Get("/").Status, 200);
  THttpProbe v6 = probe;
  v6.Host = "::1";
  // The IPv6 address for all is "::", and the port follows after one more colon: port 8080 would
  // read ":::8080".
  const bool hasV6 = server->ActiveBindings().contains(QStringLiteral(":::%1").arg(port));
  if (hasV6) {
    EXPECT_EQ(v6.Get("/").Status, 200);
  }

  ASSERT_TRUE(server->Stop());
  // No SetBinding comes between Stop and Start: the server must remember its binding by itself.
  ASSERT_TRUE(server->Start()) << "the last default port again";
  EXPECT_EQ(probe.Get("/").Status, 200);
  if (hasV6) {
    EXPECT_EQ(v6.Get("/").Status, 200);
  }
  // Skipping comes last because it leaves the test at once; the IPv4 half has been checked by
  // then.
  if (!hasV6)
    GTEST_SKIP() << "this machine has no IPv6 loopback";
}

TEST_F(ServerTest, PortAvailableIsFalseForAHeldPortAndLogsWhy)
{
  asio::io_context io;
  tcp::acceptor holder(io, tcp::endpoint(tcp::v4(), 0));
  const int held = holder.local_endpoint().port();
  EXPECT_FALSE(THttpSeverBase::PortAvailable("", held));
  EXPECT_FALSE(THttpSeverBase::PortAvailable("127.0.0.1", held));
  EXPECT_TRUE(folder.LogLines().join('\n').contains(QString::number(held)));
  holder.close();
  EXPECT_TRUE(THttpSeverBase::PortAvailable("", held));
  // The highest port is 65535. Cut down to 16 bits, 70000 would become 4464 and might look free,
  // so the range has to be checked before the number is narrowed.
  EXPECT_FALSE(THttpSeverBase::PortAvailable("", 70000));
}

TEST_F(ServerTest, TheTwentiethConnectionIsServedTheTwentyFirstWaitsAndServiceGoesOn)
{
  StartCounted();
  IdleClients busy;
  busy.Open(probe.Port, 19);
  // A request begun and not ended: the connections are busy, not idle.
  for (auto& s : busy.sockets)
    asio::write(*s, asio::buffer("GET /About.htm HTTP/1.1\r\n", 26));
  // A connect returns before the server has counted the connection, so each step waits for the
  // count before it builds on it.
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 19; }, 3000));
  EXPECT_EQ(probe.Get("/About.htm").Status, 200) << "the twentieth";
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 19; }, 3000)) << "the answered one has ended";

  busy.Open(probe.Port, 1);
  // This unfinished request takes the twentieth place for good, unlike the probe's, which ended
  // with its answer.
  asio::write(*busy.sockets.back(), asio::buffer("GET /About.htm HTTP/1.1\r\n", 26));
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }, 3000));
  IdleClients extra;
  extra.Open(probe.Port, 1);
  asio::write(*extra.sockets[0], asio::buffer("GET /About.htm HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 58));
  // False would also come back for an answer that arrived early, but its first byte would then be
  // missing below and the text would not start with "HTTP/1.1 200".
  EXPECT_FALSE(IdleClients::ClosedByServer(*extra.sockets[0], 1000)) << "the twenty-first waits, neither closed";
  EXPECT_EQ(server->ConnectionCount(), 20) << "nor served beside the twenty";

  // Destroying the socket closes it, and that frees the place the waiting client needs.
  busy.sockets.pop_back();
  std::string answer;
  boost::system::error_code ec;
  // ClosedByServer left the socket non-blocking; without this the read could return at once with
  // nothing. The read then goes on to the end of the connection, which arrives in ec and is no
  // failure.
  extra.sockets[0]->non_blocking(false);
  asio::read(*extra.sockets[0], asio::dynamic_buffer(answer), ec);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << "served once a place is free: " << answer.substr(0, 40);
  // The nineteen unfinished requests are left: the waiting client has had its answer and its
  // connection has ended.
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 19; }, 3000));
  EXPECT_EQ(probe.Get("/About.htm").Status, 200) << "service goes on";
}

// A client that connects again as soon as it has read an answer to its end
// is served: it waits for the last place while the last one ends.
TEST_F(ServerTest, TheLastPlaceIsFreeAgainAsSoonAsItsAnswerHasEnded)
{
  StartCounted();
  IdleClients idle;
  idle.Open(probe.Port, 19);
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 19; }, 3000));
  int refused = 0;
  // Whether a place is free again in time depends on the moment, so one request would prove
  // little. 200 in a row, all needing the same last place, make a gap show.
  for (int i = 0; i < 200; ++i)
    if (probe.Get("/About.htm").Status != 200)
      ++refused;
  EXPECT_EQ(refused, 0);
}

TEST_F(ServerTest, IdleConnectionsAreDroppedWhenNoRequestArrivesInTime)
{
  // The limit is far below the three seconds allowed for each wait, so a connection that is not
  // dropped shows as a failure and not as a slow success.
  StartServerWith([](THttpServerLabs& s) { s.RequestTimeoutMs = 300; });
  IdleClients idle;
  idle.Open(probe.Port, 20);
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }, 3000));
  for (auto& s : idle.sockets)
    EXPECT_TRUE(IdleClients::ClosedByServer(*s, 3000));
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 0; }, 3000));
  // With all twenty places given back, a new client must be served.
  EXPECT_EQ(probe.Get("/").Status, 200);
}

TEST_F(ServerTest, StopEndsTwentyOpenConnectionsPromptly)
{
  StartCounted();
  IdleClients idle;
  idle.Open(probe.Port, 20);
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }, 3000));
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(server->Stop());
  // The twenty clients never send or close anything, so a Stop that waited for them would not come
  // back in this time.
  EXPECT_LT(timer.elapsed(), 2000);
  // Read without a wait: when Stop returns, the connections must be gone and, as checked below,
  // the last report must have been made.
  EXPECT_EQ(server->ConnectionCount(), 0);
  for (auto& s : idle.sockets)
    EXPECT_TRUE(IdleClients::ClosedByServer(*s, 1000));
  EXPECT_EQ(LastCount(), 0);
}

TEST_F(ServerTest, ConnectionCountFollowsOpenConnections)
{
  StartCounted();
  IdleClients idle;
  idle.Open(probe.Port, 3);
  ASSERT_TRUE(WaitFor([&] { return LastCount() == 3; }, 3000));
  // The same number is kept in DataModule as well and must follow the reports both up and down.
  EXPECT_EQ(DataModule::ConnectionCount, 3);
  idle.sockets.clear();
  ASSERT_TRUE(WaitFor([&] { return LastCount() == 0; }, 3000));
  EXPECT_EQ(DataModule::ConnectionCount, 0);
  // Taken only now, after the last call of LastCount: that one locks the same mutex, and a
  // std::mutex must not be locked twice by one thread.
  std::lock_guard guard(countsLock);
  // Each opening and each end is reported by itself and in order. Three ends reported together, as
  // a step from 3 to 0, would fail here although the last count is right.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2, 1, 0}));
}

TEST_F(ServerTest, WithoutCountingNoCountIsReported)
{
  server = std::make_unique<THttpServerLabs>(false);
  std::atomic<int> calls{0};
  // The handler is set all the same, so the silence is due to the false given to the constructor
  // and not to a missing handler.
  server->OnConnectionCount = [&](int) { ++calls; };
  server->SetBinding("127.0.0.1", 0, 60000);
  ASSERT_TRUE(server->Start());
  probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();
  EXPECT_EQ(probe.Get("/").Status, 200);
  EXPECT_EQ(calls, 0);
}

TEST_F(ServerTest, NotFoundPageEscapesTheDocumentWithStatus200)
{
  StartServer();
  // Decodes to /nothing<b>".htm. The page repeats the name, so the marks must come back as &lt;,
  // &gt; and &quot;, or the address could put markup of its own into the page.
  const THttpAnswer a = probe.Get("/nothing%3Cb%3E%22.htm");
  EXPECT_EQ(a.Status, 200);
  const QString body = Text(a.Body);
  EXPECT_TRUE(body.contains(QStringLiteral("<h1>HTTP 404 - 未找到文件</h1>")));
  EXPECT_TRUE(body.contains(QStringLiteral("您要查看的网页文件“/nothing&lt;b&gt;&quot;.htm”可能已被删除")));
  EXPECT_TRUE(body.contains(QStringLiteral("<title>澜栖物理实验室管理系统</title>")));
  EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
}

TEST_F(ServerTest, StaticFilesMatchIgnoringCaseTemplateFolderFirst)
{
  // style.css lies in both folders with different contents, so the body tells which one was taken;
  // the picture lies under the web root alone and shows that the search goes on there.
  WriteFile("Web/Template/Default/style.css", "body{}");
  WriteFile("Web/style.css", "web root copy");
  WriteFile("Web/Images/Logo.GIF", "GIF89a");
  StartServer();
  const THttpAnswer css = probe.Get("/STYLE.css");
  EXPECT_EQ(css.Body, "body{}");
  EXPECT_EQ(css.Header("Content-Type"), "text/css");
  EXPECT_EQ(css.Header("Content-Disposition"), "inline");
  const THttpAnswer gif = probe.Get("/images/logo.gif");
  EXPECT_EQ(gif.Body, "GIF89a");
  EXPECT_EQ(gif.Header("Content-Type"), "image/gif");
  EXPECT_EQ(probe.Get("/images%5CLOGO.gif").Body, "GIF89a") << "a backslash counts as a slash";
}

struct ProbeCase {
  std::string name;
  QByteArray target; // "%DB%" is the folder's absolute path without its leading slash
};
// Lets a failing case be printed by its name instead of by the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ProbeCase& c) { return os << c.name; }

class TraversalTest : public ServerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(TraversalTest, AnswersTheNotFoundPageAndNeverADatabaseByte)
{
  WriteFile("Config.ini", "[Global]\r\nPort=80\r\n");
  // Two links that lie inside the served folders and point out of them. A check of the path's text
  // alone would let them pass; the place they lead to has to be looked at.
  QFile::link(folder.File("Database"), folder.File("Web/db"));
  QFile::link(folder.File("Config.ini"), folder.File("Web/Template/Default/config.txt"));
  StartServer();
  QByteArray target = GetParam().target;
  // The path's own leading slash is dropped because the target already begins with two.
  target.replace("%DB%", folder.Path().mid(1).toUtf8());
  const THttpAnswer a = probe.Get(target);
  EXPECT_EQ(a.Status, 200);
  EXPECT_TRUE(Text(a.Body).contains(QStringLiteral("HTTP 404 - 未找到文件"))) << Text(a.Body).left(200).toStdString();
  EXPECT_FALSE(a.Body.contains("SQLite format")) << "no database byte";
  EXPECT_FALSE(a.Body.contains("Port=80"));
  // The database may be encrypted, and then its head holds no readable text for the check above;
  // the file's own first 64 bytes cover that. An empty text counts as contained, so the test
  // fails, and does not pass unnoticed, if the file reads as empty.
  EXPECT_FALSE(a.Body.contains(ReadFile("Database/Misc.db").left(64)));
}

// %2e is a dot, %2f a slash and %5c a backslash, so some of these climb only once they are
// decoded: the check has to come after the decoding. "Folder" names a directory that does exist
// and must still give no listing.
INSTANTIATE_TEST_SUITE_P(Probes, TraversalTest,
                         ::testing::Values(ProbeCase{"ParentOfRoot", "/../Database/Misc.db"},
                                           ProbeCase{"EncodedSlashes", "/..%2fDatabase%2fMisc.db"},
                                           ProbeCase{"EncodedBackslashes", "/..%5cDatabase%5cMisc.db"},
                                           ProbeCase{"EncodedDots", "/%2e%2e/Database/Misc.db"},
                                           ProbeCase{"DoubleSlashAbsolute", "//%DB%Database/Misc.db"},
                                           ProbeCase{"TemplateClimb", "/Template/../../Config.ini"},
                                           ProbeCase{"DriveLetter", "/C:/Windows/win.ini"},
                                           ProbeCase{"NulByte", "/style.css%00.htm"},
                                           ProbeCase{"SymlinkedFolder", "/db/Misc.db"},
                                           ProbeCase{"SymlinkedFile", "/config.txt"}, ProbeCase{"Folder", "/Template"}),
                         CaseName());

TEST_F(ServerTest, AttachmentsGoOnlyToALoggedInSessionAsDownloads)
{
  WriteFile("Web/Attachment/Seat/1.htm", "<script>seat</script>");
  StartServer();
  EXPECT_TRUE(Text(probe.Get("/Attachment/Seat/1.htm").Body).contains(QStringLiteral("HTTP 404")));

  auto session = server->Sessions().Create();
  // A session alone is not enough: with Offline the answer is the same as without a cookie, and
  // does not tell that the file exists.
  session->SetValue("Status", "Offline");
  const QByteArray cookie = "IDHTTPSESSIONID=" + session->ID().toLatin1();
  EXPECT_TRUE(
      Text(probe.Get("/Attachment/Seat/1.htm", {{"Cookie", cookie}}).Body).contains(QStringLiteral("HTTP 404")));

  session->SetValue("Status", "Online");
  // The session's cookie is found behind another one, and the path is written in other case: the
  // rule for attachments must hold for every spelling that reaches the file.
  const THttpAnswer a = probe.Get("/attachment/seat/1.HTM", {{"Cookie", "a=b; " + cookie}});
  EXPECT_EQ(a.Body, "<script>seat</script>");
  // The file is HTML with a script in it. Sent as an attachment and with nosniff, it is saved by
  // the browser instead of being run as a page of this site.
  EXPECT_EQ(a.Header("Content-Disposition"), "attachment");
  EXPECT_EQ(a.Header("X-Content-Type-Options"), "nosniff");
}

TEST_F(ServerTest, ApplicationPageSendsANewSessionToTheLoginAndLogoutGoesHome)
{
  StartServer();
  const THttpAnswer a = probe.Get("/ApplyExperiment.htm");
  EXPECT_EQ(a.Status, 302);
  EXPECT_EQ(a.Header("Location"), "Login.htm");
  const QByteArray cookie = a.Header("Set-Cookie");
  ASSERT_TRUE(cookie.startsWith("IDHTTPSESSIONID=")) << cookie.toStdString();
  EXPECT_TRUE(cookie.endsWith("; Path=/; HttpOnly; SameSite=Lax"));
  // "IDHTTPSESSIONID=" is 16 characters long, and the id after it has 32.
  const QString id = QString::fromLatin1(cookie.mid(16, 32));
  auto session = server->Sessions().Find(id);
  ASSERT_NE(session, nullptr);
  // The page asked for is noted in the session before the browser is sent to the login.
  EXPECT_EQ(session->Value("URL"), "ApplyExperiment.htm");
  EXPECT_EQ(session->Value("Status"), "Offline");

  const THttpAnswer out = probe.Get("/Logout", {{"Cookie", "IDHTTPSESSIONID=" + id.toLatin1()}});
  EXPECT_EQ(out.Status, 302);
  EXPECT_EQ(out.Header("Location"), "Default.htm");
  // The pointer from Find is the stored session itself, so what Logout changed can be read through
  // it.
  EXPECT_EQ(session->Value("URL"), QString());
  EXPECT_EQ(session->Value("Status"), "Offline");
  // The session is emptied but kept, so the browser goes on with the cookie it has.
  EXPECT_TRUE(out.HeaderValues("Set-Cookie").isEmpty());
}

TEST_F(ServerTest, CatalogueEndpointRefusesUnsafeKeywordsWith204)
{
  // The catalogue has rows, so a "204" below is a refusal and not just an empty result.
  web_seed::Catalogue(*standard, *main);
  StartServer();
  // %27 is a single quote and %u0E01 a Thai letter, which GBK cannot hold. The refusal is the text
  // 204 in the body, for the page's script to read; the HTTP status stays 200.
  for (const QByteArray body : {"seed=0.1&Grade=0&Keyword=motor", "seed=0.1&Grade=0&Keyword=a-b",
                                "seed=0.1&Grade=0&Keyword=%u0E01", "seed=0.1&Keyword=%27"}) {
    SCOPED_TRACE(body.toStdString());
    const THttpAnswer a = probe.Post("/Get_InstrumentInOut", body);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "204");
    EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
  }
  // A grade that is no number still gives a list, and an empty keyword is no refused one: it means
  // no filter.
  const QString list = Text(probe.Post("/get_instrumentinout", "seed=0.1&Grade=x&Keyword=").Body);
  EXPECT_TRUE(list.contains(QStringLiteral("【初中物理教学仪器配备】")));
  EXPECT_FALSE(list.contains(QStringLiteral("#顶部导航#")));
  // The two codes are 卡 and 尺, which are found inside 游标卡尺. A keyword in the query string works
  // like one in a form.
  EXPECT_TRUE(Text(probe.Get("/Get_InstrumentInOut?Keyword=%u5361%u5C3A").Body).contains(QStringLiteral("游标卡尺")));
}

TEST_F(ServerTest, BadRequestsGetTheComponentsAnswer)
{
  StartServer();
  const QByteArray answer = probe.Raw("NOT HTTP AT ALL\r\n\r\n");
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.left(40).toStdString();
  EXPECT_TRUE(answer.contains("Server: T.M.V Veltrano Server"));
  EXPECT_EQ(probe.Get("/").Status, 200);
}

// ---- What an anonymous client can cost ------------------------------------

// A server that tells how many parameters its handler had for the last request.
class ParamsSeenServer : public THttpServerLabs {
public:
  using THttpServerLabs::THttpServerLabs;
  // -1 stands for no request yet, which differs from a request with 0 parameters. Atomic, because
  // the handler sets it while the test's thread reads it.
  std::atomic<int> seen{-1};

protected:
  void CommandGet(THttpRequest& request, THttpResponse& response) override
  {
    // The base class answers first, so that parameters it decodes on the way are in the number.
    THttpServerLabs::CommandGet(request, response);
    seen = int(request.Params.Items().size());
  }
};

struct FormCase {
  std::string name;
  QByteArray target;
  int params; // what the handler has of the body "Grade=2&Keyword="
};
std::ostream& operator<<(std::ostream& os, const FormCase& c) { return os << c.name; }

class FormBodyTest : public ServerTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormBodyTest, IsDecodedOnlyForTheDocumentsThatTakeAForm)
{
  ParamsSeenServer* seen = StartServerOf<ParamsSeenServer>();
  const THttpAnswer a = probe.Post(GetParam().target, "Grade=2&Keyword=");
  // Any answer will do here, since the documents answer a form in different ways; the number of
  // parameters is what counts.
  EXPECT_NE(a.Status, 0);
  // Keyword= has no value but is still a parameter, so a decoded form gives 2 and one left alone
  // gives 0.
  EXPECT_EQ(seen->seen, GetParam().params);
  probe.Get(GetParam().target + "?a=1");
  EXPECT_EQ(seen->seen, 1) << "the query string counts everywhere";
}

INSTANTIATE_TEST_SUITE_P(Documents, FormBodyTest,
                         ::testing::Values(FormCase{"About", "/About.htm", 0}, FormCase{"Home", "/", 0},
                                           FormCase{"Login", "/Login.htm", 0}, FormCase{"Logout", "/Logout", 0},
                                           FormCase{"StaticFile", "/style.css", 0},
                                           FormCase{"NotFound", "/nothing.htm", 0},
                                           FormCase{"Catalogue", "/Get_InstrumentInOut", 2},
                                           FormCase{"LoginEndpoint", "/AuthorizeUser", 2}),
                         CaseName());

// Characters GBK cannot hold (each raw byte above 0x7F reads as U+0080 to
// U+00FF; U+0080 has no GBK form), as much as a form can hold: answered on a
// page that takes no form and on one that does. Twice that is refused by its
// length before a byte of it is decoded, and the site goes on answering.
TEST_F(ServerTest, APostOfTextOutsideGbkIsAnsweredWhereverItGoes)
{
  StartServer();
  // With the 16 characters before it the form has 61456 bytes and is accepted; the doubled one
  // further down has 131088 and gets 413, whether or not its document takes a form.
  const QByteArray form = "Grade=0&Keyword=" + QByteArray(60 * 1024, '\x80');
  const THttpAnswer about = probe.Post("/About.htm", form);
  EXPECT_EQ(about.Status, 200);
  EXPECT_TRUE(Text(about.Body).contains(QStringLiteral("澜栖软件")));
  const THttpAnswer search = probe.Post("/Get_InstrumentInOut", form);
  EXPECT_EQ(search.Status, 200);
  EXPECT_EQ(search.Body, "204");
  const QByteArray twice = "Grade=0&Keyword=" + QByteArray(128 * 1024, '\x80');
  EXPECT_EQ(probe.Post("/About.htm", twice).Status, 413);
  EXPECT_EQ(probe.Post("/Get_InstrumentInOut", twice).Status, 413);
  EXPECT_EQ(probe.Get("/").Status, 200);
}

// A keyword longer than any field it could match is answered as unsafe,
// with no query (no database failure logged) and without being echoed.
TEST_F(ServerTest, AKeywordLongerThanItsFieldIsAnswered204WithoutAQuery)
{
  web_seed::Catalogue(*standard, *main);
  StartServer();
  // A failed query would add a line to the log, so an unchanged number at the end shows that there
  // was none.
  const qsizetype logged = folder.LogLines().size();
  // The longest keyword a form can carry, and one beyond the field.
  for (const qsizetype length : {qsizetype(60 * 1024), qsizetype(51)}) {
    SCOPED_TRACE(length);
    const THttpAnswer a = probe.Post("/Get_InstrumentInOut", "seed=0.1&Grade=0&Keyword=" + QByteArray(length, 'a'));
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "204");
  }
  // The limit lies between 50, which is searched, and 51, which is refused above.
  const QString fifty = Text(probe.Post("/Get_InstrumentInOut", "seed=0.1&Keyword=" + QByteArray(50, 'a')).Body);
  EXPECT_TRUE(fifty.contains(QStringLiteral("教学仪器配备"))) << "a keyword of its field's length is searched";
  EXPECT_EQ(folder.LogLines().size(), logged) << folder.LogLines().join('\n').left(300).toStdString();
}

struct ControlCase {
  std::string name;
  QByteArray target;
  // The path as the page repeats it, with a question mark in place of the control character.
  QString shown;
};
std::ostream& operator<<(std::ostream& os, const ControlCase& c) { return os << c.name; }

class ControlPathTest : public ServerTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlPathTest, IsNotFoundAndTheByteIsNeverEchoed)
{
  // The file has to exist for "/style.css%00": a name cut off at the zero byte would find it and
  // send body{}.
  WriteFile("Web/style.css", "body{}");
  StartServer();
  const THttpAnswer a = probe.Get(GetParam().target);
  EXPECT_EQ(a.Status, 200);
  EXPECT_NE(a.Body, "body{}");
  const QString body = Text(a.Body);
  EXPECT_TRUE(body.contains(QStringLiteral("HTTP 404 - 未找到文件")));
  EXPECT_TRUE(body.contains(QStringLiteral("“") + GetParam().shown + QStringLiteral("”"))) << body.toStdString();
  // The test for byte >= 0 leaves out the bytes of Chinese characters, which are negative where
  // char is signed. Tab and line ends belong to the page's own text.
  for (const char byte : a.Body)
    EXPECT_FALSE((byte >= 0 && byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7F)
        << "byte " << int(byte);
}

// %C2%85 is the UTF-8 form of U+0085, a control character outside ASCII. It is two bytes but one
// character, so one question mark stands for it.
INSTANTIATE_TEST_SUITE_P(Paths, ControlPathTest,
                         ::testing::Values(ControlCase{"Nul", "/a%00b.htm", "/a?b.htm"},
                                           ControlCase{"NulAfterAFile", "/style.css%00", "/style.css?"},
                                           ControlCase{"Escape", "/a%1Bb.htm", "/a?b.htm"},
                                           ControlCase{"Delete", "/a%7Fb.htm", "/a?b.htm"},
                                           ControlCase{"NextLine", "/a%C2%85b.htm", "/a?b.htm"}),
                         CaseName());

struct LogoutCase {
  std::string name;
  QList<std::pair<QByteArray, QByteArray>> headers; // "PORT" stands for the server's port
  // True when the request must leave the login as it is.
  bool ignored;
};
std::ostream& operator<<(std::ostream& os, const LogoutCase& c) { return os << c.name; }

class LogoutTest : public ServerTest, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(LogoutTest, FromAnotherSiteIsIgnored)
{
  StartServer();
  auto session = server->Sessions().Create();
  session->SetValue("StaffName", "王老师");
  session->SetValue("Status", "Online");
  QList<std::pair<QByteArray, QByteArray>> headers{{"Cookie", "IDHTTPSESSIONID=" + session->ID().toLatin1()}};
  // The pair is copied because replace changes the value in place, and the port is known only now
  // that the server runs.
  for (auto [name, value] : GetParam().headers)
    headers.append({name, value.replace("PORT", QByteArray::number(probe.Port))});
  const THttpAnswer a = probe.Get("/Logout", headers);
  // The answer is the same whether the logout was carried out or ignored; the session alone shows
  // the difference.
  EXPECT_EQ(a.Status, 302);
  EXPECT_EQ(a.Header("Location"), "Default.htm");
  EXPECT_EQ(session->Value("Status"), GetParam().ignored ? "Online" : "Offline");
  EXPECT_EQ(session->Value("StaffName"), GetParam().ignored ? QStringLiteral("王老师") : QString());
}

// A request with none of these headers is carried out, as is one with "none", which a browser
// sends for a typed address. Another port on the same host counts as another site, and the value
// of Sec-Fetch-Site is compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Requests, LogoutTest,
    ::testing::Values(LogoutCase{"Plain", {}, false}, LogoutCase{"TypedAddress", {{"Sec-Fetch-Site", "none"}}, false},
                      LogoutCase{"OwnPage",
                                 {{"Host", "127.0.0.1:PORT"},
                                  {"Sec-Fetch-Site", "same-origin"},
                                  {"Referer", "http://127.0.0.1:PORT/Default.htm"}},
                                 false},
                      LogoutCase{"CrossSiteFetch", {{"Sec-Fetch-Site", "cross-site"}}, true},
                      LogoutCase{"CrossSiteInCapitals", {{"Sec-Fetch-Site", "Cross-Site"}}, true},
                      LogoutCase{"OriginOfAnotherHost", {{"Origin", "http://evil.example"}}, true},
                      LogoutCase{"RefererOfAnotherHost", {{"Referer", "http://evil.example/page.htm"}}, true},
                      LogoutCase{"RefererOfAnotherPort", {{"Referer", "http://127.0.0.1:1/Default.htm"}}, true}),
    CaseName());

} // namespace
