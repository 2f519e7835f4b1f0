// The server component over real sockets: the worker pool, the places and the
// listen queue, the time limits of a connection, one address's share, the
// stop, a delayed answer, and the static files (sent from disk or memory, with
// their validators), the absolute request line and the too-large body.
#include "CaseName.h"
#include "WaitFor.h"
#include "WebFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// The threads of this process.
int ThreadCount() { return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// The descriptors this process holds open.
int OpenDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }

// Resident memory of this process in bytes.
qint64 ResidentBytes()
{
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The n-th client address of a block of the loopback (127.0.<block>.<n>).
QString Address(int block, int n) { return QStringLiteral("127.0.%1.%2").arg(block).arg(n); }

const QByteArray AboutRequest = "GET /About.htm HTTP/1.1\r\nHost: a\r\n\r\n";

class ServerBaseTest : public WebTest {
protected:
  void SetUp() override
  {
    WebTest::SetUp();
    LoadPages();
  }

  void StartLabs(const std::function<void(THttpServerLabs&)>& prepare = {})
  {
    server = std::make_unique<THttpServerLabs>(true);
    server->OnConnectionCount = [this](int count) {
      std::lock_guard guard(countsLock);
      counts.push_back(count);
      peak = std::max(peak, count);
    };
    if (prepare)
      prepare(*server);
    server->SetBinding("127.0.0.1", 0, 60000);
    ASSERT_TRUE(server->Start());
    probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();
  }
  std::unique_ptr<THttpClient> Client(const QString& source)
  {
    auto c = std::make_unique<THttpClient>("127.0.0.1", probe.Port, source);
    EXPECT_TRUE(c->Connect()) << source.toStdString();
    return c;
  }
  int LastCount()
  {
    std::lock_guard guard(countsLock);
    return counts.empty() ? -1 : counts.back();
  }
  int Peak()
  {
    std::lock_guard guard(countsLock);
    return peak;
  }

  std::mutex countsLock;
  std::vector<int> counts;
  int peak = 0;
};

// ---- the worker pool

TEST_F(ServerBaseTest, AFixedPoolStartedWithTheServerServesEveryConnection)
{
  const int before = ThreadCount();
  StartLabs();
  const int started = ThreadCount();
  EXPECT_EQ(started - before, server->WorkerThreads) << "the pool, started with the server";

  // Twenty connections in the middle of their requests at once.
  std::vector<std::unique_ptr<THttpClient>> clients;
  for (int i = 1; i <= 20; ++i) {
    clients.push_back(Client(Address(3, i)));
    ASSERT_TRUE(clients.back()->Write("GET /About.htm HTTP/1.1\r\n"));
  }
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }));
  EXPECT_EQ(ThreadCount(), started) << "no thread made for a connection";
  for (auto& c : clients) {
    ASSERT_TRUE(c->Write("Host: a\r\n\r\n"));
    EXPECT_EQ(c->Read().Status, 200);
  }
  clients.clear();
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(probe.Get("/About.htm").Status, 200) << i;
  EXPECT_EQ(ThreadCount(), started);

  ASSERT_TRUE(server->Stop());
  EXPECT_EQ(ThreadCount(), before) << "the pool ends with the server";
}

// A server whose answers to "/slow" wait, and which notes every call of its
// handlers after its stop.
class HandlerServer : public THttpSeverBase {
public:
  HandlerServer()
  {
    ConnectionHandlers = true;
    Bindings.append({"127.0.0.1", 0});
  }
  ~HandlerServer() override { Deactivate(); }
  int Port() const { return ActiveBindings().value(0).section(':', -1).toInt(); }

  std::atomic<int> DelayMs{0};
  std::atomic<int> HandlerMs{0};
  std::atomic<int> Calls{0};
  std::atomic<bool> Stopped{false};
  std::atomic<int> CallsAfterStop{0};
  std::atomic<int> Count{-1};
  std::atomic<bool> Hold{true};
  std::atomic<int> Holding{0};

protected:
  void CommandGet(THttpRequest& request, THttpResponse& response) override
  {
    Note();
    ++Calls;
    if (HandlerMs > 0)
      QThread::msleep(HandlerMs); // a slow handler is what these tests are about
    if (request.Document == QLatin1String("/hold")) {
      // Holds its thread, as a long answer does, until let go.
      ++Holding;
      QElapsedTimer held;
      held.start();
      while (Hold && held.elapsed() < 10000)
        QThread::msleep(5);
    }
    if (request.Document == QLatin1String("/slow"))
      response.DelayMs = DelayMs;
    response.Body = "ok";
  }
  void ServerException(const std::exception&) override {}
  void ServerConnect(int count) override
  {
    Note();
    Count = count;
  }
  void ServerDisconnect(int count) override
  {
    Note();
    Count = count;
  }

private:
  void Note()
  {
    if (Stopped)
      ++CallsAfterStop;
  }
};

TEST_F(ServerBaseTest, AfterTheStopNothingRunsOnTheServersThreads)
{
  HandlerServer s;
  s.HandlerMs = 50;
  s.Activate();
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  for (int i = 1; i <= 10; ++i)
    clients.emplace_back([&, i] {
      THttpClient c("127.0.0.1", s.Port(), Address(7, i));
      if (!c.Connect())
        return;
      while (!done && c.Get("/").Status == 200) {
      }
    });
  ASSERT_TRUE(WaitFor([&] { return s.Calls >= 40; }));
  s.Deactivate();
  s.Stopped = true;
  // Nothing tells that nothing more will run: a stray thread is given time to show.
  QThread::msleep(300);
  done = true;
  for (std::thread& t : clients)
    t.join();
  EXPECT_EQ(s.CallsAfterStop, 0);
  EXPECT_EQ(s.Count, 0);
  EXPECT_EQ(s.ConnectionCount(), 0);
}

// A delayed answer (a throttled login) waits on a timer, not on a worker:
// twenty of them at once leave the pool free for everyone else.
TEST_F(ServerBaseTest, TwentyDelayedAnswersKeepNoOtherClientWaiting)
{
  HandlerServer s;
  s.DelayMs = 2500;      // longer than the other client waits for one answer
  s.MaxConnections = 40; // the places are not what is tried here
  ASSERT_EQ(s.WorkerThreads, 20);
  s.Activate();
  std::vector<std::thread> slow;
  std::atomic<int> delayed{0};
  std::atomic<int> early{0};
  for (int i = 0; i < 20; ++i)
    slow.emplace_back([&, i] {
      THttpProbe p{"127.0.0.1", s.Port(), 20000, Address(8, 1 + i / 5)};
      QElapsedTimer timer;
      timer.start();
      if (p.Get("/slow").Status == 200)
        ++delayed;
      if (timer.elapsed() < s.DelayMs - 500)
        ++early;
    });
  ASSERT_TRUE(WaitFor([&] { return s.Calls == 20; }));
  THttpProbe other{"127.0.0.1", s.Port(), 2000, "127.0.0.2"};
  for (int i = 0; i < 5; ++i) {
    const THttpAnswer a = other.Get("/fast");
    EXPECT_EQ(a.Status, 200) << "served within two seconds while the twenty wait";
    EXPECT_EQ(a.Body, "ok");
  }
  for (std::thread& t : slow)
    t.join();
  EXPECT_EQ(delayed, 20);
  EXPECT_EQ(early, 0) << "every delayed answer waited its time";
}

// The stop frees what its connections hold before it frees their threads'
// contexts: a kept-alive connection whose answer waited, and one that waits
// still, are open when it comes.
TEST_F(ServerBaseTest, AStopWithDelayedAnswersOpenFreesThemBeforeTheirContexts)
{
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HandlerServer s;
    s.DelayMs = 50;
    s.WorkerThreads = 2;
    s.Activate();
    std::vector<std::unique_ptr<THttpClient>> answered;
    for (int i = 1; i <= 4; ++i) {
      answered.push_back(std::make_unique<THttpClient>("127.0.0.1", s.Port(), Address(10, i)));
      ASSERT_TRUE(answered.back()->Connect());
      ASSERT_EQ(answered.back()->Get("/slow").Status, 200);
    }
    s.DelayMs = 60000;
    THttpClient waiting("127.0.0.1", s.Port(), Address(10, 9));
    ASSERT_TRUE(waiting.Connect());
    ASSERT_TRUE(waiting.Write("GET /slow HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.Calls == 5; }));
    s.Deactivate();
    EXPECT_EQ(s.ConnectionCount(), 0);
    EXPECT_TRUE(waiting.ClosedByServer(2000));
    for (auto& c : answered)
      EXPECT_TRUE(c->ClosedByServer(2000));
  }
}

// A stop that does not wait (a handler still busy when the connections' time
// to end is over) leaves nothing of its listeners behind: a connection that
// waited in the listen queue of the first run does not send the next run's
// resumed accepts to a listener that is gone. One worker: the accepts and the
// busy handler share its thread, so the stop's own clean-up there never runs.
TEST_F(ServerBaseTest, AStopThatDidNotWaitLeavesNoListenerForTheNextStart)
{
  HandlerServer s;
  s.WorkerThreads = 1;
  s.MaxConnections = 1;
  // No wait accepted: a connection beyond the place waits in the listen
  // queue, and its listener waits for the place.
  s.ListenQueue = 0;
  s.Activate();
  THttpClient holder("127.0.0.1", s.Port(), Address(11, 1));
  ASSERT_TRUE(holder.Connect());
  ASSERT_TRUE(WaitFor([&] { return s.ConnectionCount() == 1; }));
  THttpClient queued("127.0.0.1", s.Port(), Address(11, 2));
  ASSERT_TRUE(queued.Connect()); // waits in the listen queue for the place
  // Longer than the stop waits for the connections to end.
  s.DrainTimeMs = 500;
  s.HandlerMs = 1500;
  ASSERT_TRUE(holder.Write(AboutRequest));
  ASSERT_TRUE(WaitFor([&] { return s.Calls == 1; }));
  s.Deactivate();
  ASSERT_FALSE(s.IsActive());

  s.HandlerMs = 0;
  s.Activate();
  THttpClient first("127.0.0.1", s.Port(), Address(11, 3));
  ASSERT_TRUE(first.Connect());
  THttpClient next("127.0.0.1", s.Port(), Address(11, 4));
  ASSERT_TRUE(next.Connect());
  // Answered after the server has seen the next one wait for the place.
  ASSERT_EQ(first.Get("/").Status, 200);
  first.Close(); // the place frees and the waiting accept resumes
  EXPECT_EQ(next.Get("/").Status, 200);
  s.Deactivate();
}

// A connection accepted while its worker's thread is held, and still waiting
// for that thread when a stop that does not wait comes, is closed all the
// same: the client sees its end and the server keeps no descriptor of it.
TEST_F(ServerBaseTest, AStopThatDidNotWaitClosesAConnectionItsWorkerNeverReached)
{
  const int descriptors = OpenDescriptors();
  {
    HandlerServer s;
    s.WorkerThreads = 2; // one takes the accepts, one serves
    s.DrainTimeMs = 300;
    s.Activate();
    THttpClient holder("127.0.0.1", s.Port(), Address(18, 1));
    ASSERT_TRUE(holder.Connect());
    ASSERT_TRUE(holder.Write("GET /hold HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.Holding == 1; }));
    THttpClient unserved("127.0.0.1", s.Port(), Address(18, 2));
    ASSERT_TRUE(unserved.Connect());
    ASSERT_TRUE(unserved.Write(AboutRequest));
    ASSERT_TRUE(WaitFor([&] { return s.ConnectionCount() == 2; }));
    // Let go only once the stop has given up waiting for the held one.
    std::thread letGo([&] {
      QThread::msleep(800);
      s.Hold = false;
    });
    s.Deactivate();
    letGo.join();
    EXPECT_EQ(s.Calls, 1) << "the connection behind the held answer was never served";
    EXPECT_TRUE(unserved.ClosedByServer(2000)) << "its descriptor was left open";
  }
  EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == descriptors; }))
      << OpenDescriptors() << " descriptors open, " << descriptors << " before";
}

// ---- the listening sockets

// A program started while the server runs (the desktop's word processor,
// opening a notice) holds none of the server's sockets: once the server has
// stopped, its port takes no connection that nobody answers, and a kept-alive
// client sees its connection end.
TEST_F(ServerBaseTest, AProgramStartedWhileTheServerRunsHoldsNoneOfItsSockets)
{
  HandlerServer s;
  s.Activate();
  const int port = s.Port();
  THttpClient kept("127.0.0.1", port, Address(17, 1));
  ASSERT_TRUE(kept.Connect());
  ASSERT_TRUE(kept.Write("GET / HTTP/1.1\r\nHost: a\r\n\r\n"));
  ASSERT_EQ(kept.Read().Status, 200);
  QProcess program;
  program.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(program.waitForStarted());
  s.Deactivate();
  EXPECT_TRUE(kept.ClosedByServer(3000)) << "the program holds the connection open";
  THttpClient late("127.0.0.1", port, Address(17, 2));
  EXPECT_FALSE(late.Connect(1000)) << "the program holds the port listening";
  program.kill();
  program.waitForFinished();
}

// The listen queue is not taken by a thread that answers: a connection whose
// answer holds its thread does not hold up the next connection's accept.
TEST_F(ServerBaseTest, AnAnswerThatHoldsItsThreadHoldsUpNoAccept)
{
  HandlerServer s;
  s.Activate();
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    THttpClient held("127.0.0.1", s.Port(), Address(15, round));
    ASSERT_TRUE(held.Connect());
    ASSERT_TRUE(held.Write("GET /hold HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return s.Holding == round; }));
    for (int i = 1; i <= 5; ++i) {
      const THttpProbe other{"127.0.0.1", s.Port(), 3000, Address(16, i)};
      EXPECT_EQ(other.Get("/").Status, 200) << "a new connection while one answer holds its thread, " << i;
    }
    if (round == 3)
      s.Hold = false;
  }
  s.Deactivate();
}

// Connections waiting in the listen queues of the IPv4 and the IPv6 address
// while no place is free each reach a place once places free.
struct WaitingListenerCase {
  std::string name;
  std::vector<std::string> hosts; // where the waiting ones connect, in order
};
void PrintTo(const WaitingListenerCase& c, std::ostream* os) { *os << c.name; }

class WaitingListenerTest : public ServerBaseTest, public ::testing::WithParamInterface<WaitingListenerCase> {};

TEST_P(WaitingListenerTest, EveryWaitingOneIsServedOnceAPlaceFrees)
{
  HandlerServer s;
  s.Bindings.clear();
  s.DefaultPort = FreePort();
  s.MaxConnections = 1;
  s.ListenQueue = 0; // no wait accepted: they wait in the listen queues
  s.Activate();
  if (!s.ActiveBindings().contains(QStringLiteral(":::%1").arg(s.DefaultPort)))
    GTEST_SKIP() << "this machine has no IPv6";
  THttpClient holder("127.0.0.1", s.DefaultPort);
  ASSERT_TRUE(holder.Connect());
  ASSERT_TRUE(WaitFor([&] { return s.ConnectionCount() == 1; }));
  std::vector<std::unique_ptr<THttpClient>> waiting;
  for (const std::string& host : GetParam().hosts) {
    waiting.push_back(std::make_unique<THttpClient>(QString::fromStdString(host), s.DefaultPort));
    ASSERT_TRUE(waiting.back()->Connect()) << host;
    ASSERT_TRUE(waiting.back()->Write(AboutRequest)) << host;
  }
  // The place is taken: none is answered yet.
  QThread::msleep(300);
  EXPECT_EQ(s.Calls, 0);
  holder.Close();
  // Each takes the place in turn: the one answered before is idle, and is
  // closed to make room for the next.
  for (size_t i = 0; i < waiting.size(); ++i)
    EXPECT_EQ(waiting[i]->Read(5000).Status, 200) << GetParam().hosts[i];
  s.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(Listeners, WaitingListenerTest,
                         ::testing::ValuesIn(std::vector<WaitingListenerCase>{
                             {"IPv4", {"127.0.0.1"}},
                             {"IPv6", {"::1"}},
                             {"IPv4AndIPv6", {"127.0.0.1", "::1"}},
                             {"IPv6AndIPv4", {"::1", "127.0.0.1"}},
                         }),
                         CaseName());

// The stop ends every listening socket's wait, whichever worker waits on it
// by then, and none takes a connection afterwards.
TEST_F(ServerBaseTest, TheStopClosesEveryListeningSocketWhereverItIsWaitedOn)
{
  HandlerServer s;
  s.Bindings.clear();
  s.DefaultPort = FreePort();
  s.Activate();
  const bool hasV6 = s.ActiveBindings().contains(QStringLiteral(":::%1").arg(s.DefaultPort));
  std::vector<std::string> hosts = {"127.0.0.1"};
  if (hasV6)
    hosts.push_back("::1");
  // Connections that stay, so that the sockets are waited on by other
  // workers than at the start.
  std::vector<std::unique_ptr<THttpClient>> open;
  for (int i = 0; i < 7; ++i)
    for (const std::string& host : hosts) {
      open.push_back(std::make_unique<THttpClient>(QString::fromStdString(host), s.DefaultPort));
      ASSERT_TRUE(open.back()->Connect());
      ASSERT_EQ(open.back()->Get("/").Status, 200) << host;
    }
  s.Deactivate();
  EXPECT_FALSE(s.IsActive());
  for (auto& c : open)
    EXPECT_TRUE(c->ClosedByServer(2000));
  for (const std::string& host : hosts) {
    THttpClient late(QString::fromStdString(host), s.DefaultPort);
    EXPECT_FALSE(late.Connect(1000)) << host << ": nothing listens after the stop";
  }
  // And it starts again on the same port.
  s.Activate();
  for (const std::string& host : hosts) {
    const THttpProbe again{QString::fromStdString(host), s.DefaultPort, 3000, {}};
    EXPECT_EQ(again.Get("/").Status, 200) << host;
  }
  s.Deactivate();
}

// With no descriptor left the accept fails; it is tried again, and the
// connection is served once a descriptor is free.
TEST_F(ServerBaseTest, AnAcceptThatFindsNoDescriptorIsTriedAgain)
{
#if defined(__SANITIZE_ADDRESS__)
  // Their checks open descriptors of their own, and take none left for a
  // fault of the program.
  GTEST_SKIP() << "the sanitizers need descriptors while none is left";
#endif
  HandlerServer s;
  s.Activate();
  THttpClient c("127.0.0.1", s.Port());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor is the client's socket; none is left for the
  // server's accept.
  const int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(lowest + 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const bool connected = c.Connect();
  const bool written = connected && c.Write(AboutRequest);
  QThread::msleep(400); // some tries, all failing
  const int countWhileTight = s.ConnectionCount();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(connected);
  ASSERT_TRUE(written);
  EXPECT_EQ(countWhileTight, 0) << "no descriptor for the accept";
  EXPECT_EQ(c.Read(3000).Status, 200) << "accepted on a later try";
  s.Deactivate();
}

// ---- places, the listen queue and the time limits

TEST_F(ServerBaseTest, SixtyConnectionsAtOnceWaitForPlacesAndAreAllServed)
{
  // Only a room-making close can free the places of idle kept-alive ones.
  StartLabs([](THttpServerLabs& s) { s.KeepAliveTimeoutMs = 120000; });
  std::vector<std::unique_ptr<THttpClient>> kept;
  for (int i = 1; i <= 20; ++i) {
    kept.push_back(Client(Address(4, i)));
    ASSERT_EQ(kept.back()->Get("/About.htm").Status, 200);
  }
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }));

  std::atomic<int> served{0};
  std::vector<std::thread> waiting;
  for (int i = 1; i <= 40; ++i)
    waiting.emplace_back([&, i] {
      THttpProbe p{"127.0.0.1", probe.Port, 30000, Address(5, i)};
      if (p.Get("/About.htm").Status == 200)
        ++served;
    });
  for (std::thread& t : waiting)
    t.join();
  EXPECT_EQ(served, 40);
  EXPECT_LE(Peak(), 20) << "never more than twenty served at once";
  int closed = 0;
  for (auto& c : kept)
    closed += c->ClosedByServer(200) ? 1 : 0;
  EXPECT_GT(closed, 0) << "idle kept-alive ones made room";
}

TEST_F(ServerBaseTest, AKeptAliveConnectionIdleForItsIdleTimeIsClosed)
{
  StartLabs([](THttpServerLabs& s) { s.KeepAliveTimeoutMs = 1000; });
  auto c = Client("127.0.0.1");
  ASSERT_EQ(c->Get("/About.htm").Status, 200);
  ASSERT_EQ(c->Get("/Login.htm").Status, 200) << "kept alive for the next request";
  QElapsedTimer idle;
  idle.start();
  EXPECT_TRUE(c->ClosedByServer(5000));
  EXPECT_GT(idle.elapsed(), 800) << "not before its idle time";
  EXPECT_TRUE(WaitFor([&] { return server->ConnectionCount() == 0; }));
}

TEST_F(ServerBaseTest, TheRequestLineAndHeadersMustArriveWithinTheirTime)
{
  StartLabs([](THttpServerLabs& s) { s.RequestTimeoutMs = 2000; });
  // One client sends its head a byte every tenth of its time and never ends
  // it; another sends a whole head in six pieces over half its time.
  auto slow = Client("127.0.0.1");
  auto steady = Client("127.0.0.3");
  const QByteArray endless = "GET /About.htm HTTP/1.1\r\nHost: a\r\nX-Slow: " + QByteArray(200, 'a');
  QElapsedTimer timer;
  timer.start();
  qint64 closedAt = -1;
  for (int i = 0; i < 20 && closedAt < 0; ++i) {
    if (i < 6) {
      ASSERT_TRUE(steady->Write(AboutRequest.mid(i * 7, i == 5 ? -1 : 7)));
    }
    if (!slow->Write(endless.mid(i, 1)) || slow->ClosedByServer(200))
      closedAt = timer.elapsed();
  }
  EXPECT_GT(closedAt, 1800);
  EXPECT_LT(closedAt, 2600) << "closed at " << closedAt << " ms";
  EXPECT_EQ(steady->Read().Status, 200) << "a slow head within the time is served";
}

TEST_F(ServerBaseTest, TwentySlowClientsFromOneAddressLeaveAnotherAddressServed)
{
  StartLabs([](THttpServerLabs& s) { s.RequestTimeoutMs = 2000; });
  const QByteArray endless = "GET /About.htm HTTP/1.1\r\nHost: a\r\nX-Slow: " + QByteArray(200, 'a');
  std::atomic<bool> stop{false};
  std::atomic<int> connects{0};
  // The attacker: twenty connections from 127.0.0.1, a header byte every
  // fifth of the header time each, and a new connection for every one that
  // is closed.
  std::thread attacker([&] {
    std::vector<std::unique_ptr<THttpClient>> conns(20);
    std::vector<int> sent(20, 0);
    while (!stop) {
      for (int i = 0; i < 20; ++i) {
        if (!conns[i]) {
          conns[i] = std::make_unique<THttpClient>("127.0.0.1", probe.Port, "127.0.0.1");
          sent[i] = 0;
          if (!conns[i]->Connect(2000)) {
            conns[i].reset();
            continue;
          }
          ++connects;
        }
        if (!conns[i]->Write(endless.mid(sent[i]++, 1), 500) || conns[i]->ClosedByServer(10))
          conns[i].reset();
      }
      for (int t = 0; t < 4 && !stop; ++t)
        QThread::msleep(100); // the attacker's pace
    }
  });
  ASSERT_TRUE(WaitFor([&] { return connects >= 20; }));
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() >= 6; })) << "the attacker holds its places";

  // For more than the header time and until the attacker has come back,
  // across the header time limit, another address is answered within two
  // seconds.
  THttpProbe other{"127.0.0.1", probe.Port, 2000, "127.0.0.2"};
  QElapsedTimer timer;
  timer.start();
  int tries = 0;
  int refused = 0;
  int most = 0;
  while (timer.elapsed() < 2400 || (connects <= 20 && timer.elapsed() < 6000)) {
    ++tries;
    if (other.Get("/About.htm").Status != 200)
      ++refused;
    most = std::max(most, server->ConnectionCount());
    QThread::msleep(150); // the other address's pace
  }
  stop = true;
  attacker.join();
  EXPECT_EQ(refused, 0) << "of " << tries;
  EXPECT_LE(most, 7) << "the attacker's address holds at most six places";
  EXPECT_GT(connects, 20) << "the slow ones were closed and came back";
}

// Twenty connections from one address that send nothing: six hold its new
// ones' share, fourteen wait. The head's time counts from each one's arrival,
// waiting or not, so all twenty end within one head time and a real request
// from that address is served then, not after one head time per batch of six.
TEST_F(ServerBaseTest, ARequestFromTheAddressOfTwentyIdleConnectionsIsServedWithinTheHeadTime)
{
  // The slow heads are not closed for a waiter here: only the head's time
  // frees the places.
  StartLabs([](THttpServerLabs& s) {
    s.RequestTimeoutMs = 1000;
    s.SlowHeadMs = 60000;
  });
  const QString office = Address(12, 1);
  QElapsedTimer timer;
  timer.start();
  std::vector<std::unique_ptr<THttpClient>> idle;
  for (int i = 0; i < 20; ++i)
    idle.push_back(Client(office));
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 6; }));
  QThread::msleep(300); // the request comes clearly after the idle ones
  auto request = Client(office);
  ASSERT_TRUE(request->Write(AboutRequest));
  const THttpAnswer answer = request->Read(5000);
  const qint64 servedAt = timer.elapsed();
  EXPECT_EQ(answer.Status, 200);
  // A batch of six per head time would take more than three.
  EXPECT_LT(servedAt, 2000) << "served after " << servedAt << " ms";
  for (auto& c : idle)
    EXPECT_TRUE(c->ClosedByServer(1000));
}

// Forty addresses each dribble a head that never ends: twenty hold every
// place and twenty wait. Another client is served within a head's slow time
// and a half: the slow heads give up their places to the waiters, the
// longest first, and a waiter that got its place is read before it is judged.
TEST_F(ServerBaseTest, FortyAddressesDribblingTheirHeadsLeaveAnotherClientServed)
{
  StartLabs([](THttpServerLabs& s) {
    s.SlowHeadMs = 1000;
    s.RequestTimeoutMs = 30000; // not what frees the places here
  });
  const QByteArray endless = "GET /About.htm HTTP/1.1\r\nHost: a\r\nX-Slow: " + QByteArray(200, 'a');
  std::vector<std::unique_ptr<THttpClient>> dribblers;
  for (int i = 1; i <= 40; ++i) {
    dribblers.push_back(Client(Address(13, i)));
    ASSERT_TRUE(dribblers.back()->Write(endless.left(20)));
  }
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }));
  std::atomic<bool> stop{false};
  std::thread dribble([&] {
    for (int sent = 20; !stop && sent < endless.size(); ++sent) {
      for (auto& c : dribblers)
        c->Write(endless.mid(sent, 1), 100);
      QThread::msleep(100); // the dribblers' pace
    }
  });
  THttpProbe other{"127.0.0.1", probe.Port, 5000, "127.0.0.2"};
  QElapsedTimer timer;
  timer.start();
  const THttpAnswer answer = other.Get("/About.htm");
  const qint64 servedAfter = timer.elapsed();
  stop = true;
  dribble.join();
  EXPECT_EQ(answer.Status, 200);
  EXPECT_LT(servedAfter, 1500) << "served after " << servedAfter << " ms";
  EXPECT_LE(Peak(), 20);
}

// Twenty kept-alive connections from one address, as an office behind one
// router: every one keeps its place and is answered on it, round after round.
TEST_F(ServerBaseTest, TwentyKeptAliveConnectionsFromOneAddressAllStayServed)
{
  StartLabs();
  std::vector<std::unique_ptr<THttpClient>> office;
  for (int i = 0; i < 20; ++i)
    office.push_back(Client(Address(14, 1)));
  for (int round = 0; round < 5; ++round)
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(office[size_t(i)]->Write(AboutRequest)) << "round " << round << ", connection " << i;
      EXPECT_EQ(office[size_t(i)]->Read(2000).Status, 200) << "round " << round << ", connection " << i;
    }
  EXPECT_EQ(server->ConnectionCount(), 20);
  for (auto& c : office)
    EXPECT_FALSE(c->ClosedByServer(0));
}

// ---- the request's head

struct HeadCase {
  std::string name;
  QByteArray request;
  QByteArray status; // the status line's start
};
std::ostream& operator<<(std::ostream& os, const HeadCase& c) { return os << c.name; }

class HeadTest : public ServerBaseTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(HeadTest, IsAnswered)
{
  StartLabs();
  const QByteArray answer = probe.Raw(GetParam().request);
  EXPECT_TRUE(answer.startsWith(GetParam().status)) << answer.left(40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HeadTest,
    ::testing::Values(
        HeadCase{"Http11WithoutHost", "GET /About.htm HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        HeadCase{"Http11WithTwoHosts", "GET /About.htm HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n",
                 "HTTP/1.1 400"},
        HeadCase{"AbsoluteWithoutHost", "GET http://a/About.htm HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        HeadCase{"Http11WithHost", "GET /About.htm HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
        HeadCase{"Http10WithoutHost", "GET /About.htm HTTP/1.0\r\n\r\n", "HTTP/1.0 200"}),
    CaseName());

// A client that asks before it sends its body waits for the interim answer;
// one whose body is refused at its length gets the final answer at once.
TEST_F(ServerBaseTest, ExpectContinueIsAnsweredBeforeTheBodyIsRead)
{
  StartLabs();
  THttpClient c("127.0.0.1", probe.Port);
  ASSERT_TRUE(c.Connect());
  const QByteArray body = "Keyword=&Grade=1";
  ASSERT_TRUE(c.Write("POST /Get_InstrumentInOut HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n"));
  QByteArray interim;
  c.Drain(25, 2000, &interim);
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(c.Write(body));
  EXPECT_EQ(c.Read().Status, 200);

  THttpClient big("127.0.0.1", probe.Port);
  ASSERT_TRUE(big.Connect());
  ASSERT_TRUE(big.Write("POST /Upload HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: " +
                        QByteArray::number(30 * 1024 * 1024) + "\r\n\r\n"));
  QByteArray answer;
  big.Drain(64 * 1024, 2000, &answer);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(40).toStdString();
}

struct FormBodyCase {
  std::string name;
  QByteArray target;
  qint64 size;
  bool chunked;
  int status;
};
std::ostream& operator<<(std::ostream& os, const FormBodyCase& c) { return os << c.name; }

class FormBodyLimitTest : public ServerBaseTest, public ::testing::WithParamInterface<FormBodyCase> {};

// A form holds 64 KiB at most: the site's own pages and endpoints refuse a
// bigger body, by its length before reading it, or while it comes in chunks;
// an upload may still bring its 20 MiB.
TEST_P(FormBodyLimitTest, IsRefusedOverWhatAFormHolds)
{
  const FormBodyCase& param = GetParam();
  StartLabs();
  THttpClient c("127.0.0.1", probe.Port);
  ASSERT_TRUE(c.Connect());
  const QByteArray body = "UserName=" + QByteArray(param.size - 9, 'a');
  QByteArray head = "POST " + param.target +
                    " HTTP/1.1\r\nHost: a\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\n";
  head += param.chunked ? QByteArray("Transfer-Encoding: chunked\r\n\r\n")
                        : "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  ASSERT_TRUE(c.Write(head));
  if (param.chunked) {
    for (qsizetype at = 0; at < body.size(); at += 4096) {
      const QByteArray piece = body.mid(at, 4096);
      if (!c.Write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"))
        break;
    }
    c.Write("0\r\n\r\n");
  } else if (param.status != 413) {
    ASSERT_TRUE(c.Write(body));
  }
  EXPECT_EQ(c.Read(5000).Status, param.status);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, FormBodyLimitTest,
    ::testing::Values(FormBodyCase{"LoginOverAFormByLength", "/AuthorizeUser", 64 * 1024 + 1, false, 413},
                      FormBodyCase{"LoginOverAFormInChunks", "/AuthorizeUser", 64 * 1024 + 1, true, 413},
                      FormBodyCase{"PageOverAFormByLength", "/About.htm?x=1", 128 * 1024, false, 413},
                      FormBodyCase{"SearchWithinAForm", "/get_instrumentinout", 64 * 1024, false, 200},
                      FormBodyCase{"UploadOverAForm", "/Upload", 1024 * 1024, false, 200},
                      FormBodyCase{"UploadOverAFormInChunks", "/Upload", 1024 * 1024, true, 200}),
    CaseName());

// Connections in every state at the stop: fresh, mid-request, kept alive,
// parked beyond their address's share, and in the middle of a big download.
TEST_F(ServerBaseTest, StopWithTwentyConnectionsOpenLeavesNothingBehind)
{
  QFile big(folder.File("Web/big.zip"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(64 * 1024 * 1024));
  big.close();
  const int descriptors = OpenDescriptors();
  StartLabs();
  std::vector<std::unique_ptr<THttpClient>> clients;
  // Eight from one address first: six places and two parked.
  for (int i = 0; i < 8; ++i)
    clients.push_back(Client("127.0.0.1"));
  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 6; }));
  for (int i = 1; i <= 4; ++i)
    clients.push_back(Client(Address(9, i))); // fresh
  for (int i = 5; i <= 8; ++i) {
    clients.push_back(Client(Address(9, i)));
    ASSERT_TRUE(clients.back()->Write("GET /About.htm HTTP/1.1\r\nHost"));
  }
  for (int i = 9; i <= 12; ++i) {
    clients.push_back(Client(Address(9, i)));
    ASSERT_EQ(clients.back()->Get("/Login.htm").Status, 200);
  }
  for (int i = 13; i <= 14; ++i) {
    clients.push_back(Client(Address(9, i)));
    ASSERT_TRUE(clients.back()->Write("GET /big.zip HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_GT(clients.back()->Drain(1024 * 1024, 2000), 0);
  }

  ASSERT_TRUE(WaitFor([&] { return server->ConnectionCount() == 20; }));
  ASSERT_EQ(clients.size(), 22u);

  ASSERT_TRUE(server->Stop());
  EXPECT_EQ(server->ConnectionCount(), 0);
  EXPECT_EQ(LastCount(), 0);
  for (auto& c : clients)
    EXPECT_TRUE(c->ClosedByServer(2000) || c->Drain(128 * 1024 * 1024, 3000) >= 0);
  clients.clear();
  EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == descriptors; }))
      << OpenDescriptors() << " descriptors open, " << descriptors << " before";
  // Started again, it serves as before.
  ASSERT_TRUE(server->Start());
  probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();
  EXPECT_EQ(probe.Get("/About.htm").Status, 200);
}

// ---- static files

TEST_F(ServerBaseTest, ABigFileGoesOutFromDiskWhileMemoryStaysFlat)
{
  const qint64 size = 300LL * 1024 * 1024;
  {
    QFile big(folder.File("Web/big.zip"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(size - 4)); // sparse
    ASSERT_TRUE(big.seek(size - 4));
    ASSERT_EQ(big.write("end!"), 4);
  }
  StartLabs();
  std::atomic<qint64> highest{ResidentBytes()};
  const qint64 before = highest;
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      highest = std::max<qint64>(highest, ResidentBytes());
      QThread::msleep(10); // the sampling pace
    }
  });

  // Three slow readers: a mebibyte each, ten times a second.
  std::vector<std::unique_ptr<THttpClient>> readers;
  std::vector<QByteArray> heads(3);
  std::vector<qint64> got(3, 0);
  for (int r = 0; r < 3; ++r) {
    readers.push_back(Client(Address(10, r + 1)));
    ASSERT_TRUE(readers.back()->Write("GET /big.zip HTTP/1.1\r\nHost: a\r\n\r\n"));
  }
  for (int round = 0; round < 30; ++round)
    for (int r = 0; r < 3; ++r) {
      const qint64 n = readers[r]->Drain(1024 * 1024, 100, got[r] == 0 ? &heads[r] : nullptr);
      got[r] += std::max<qint64>(n, 0);
    }
  // One reads on to the end: every byte comes.
  QByteArray tail;
  const qint64 rest = readers[0]->Drain(size, 60000);
  got[0] += rest;
  sampling = false;
  sampler.join();

  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(heads[r].startsWith("HTTP/1.1 200")) << heads[r].left(40).toStdString();
    EXPECT_TRUE(heads[r].contains("Content-Length: " + QByteArray::number(size)));
    EXPECT_TRUE(heads[r].contains("Content-Type: application/zip"));
  }
  const qint64 headLength = heads[0].indexOf("\r\n\r\n") + 4;
  EXPECT_EQ(got[0], headLength + size) << "the whole file";
  // Generous for the sanitizer build's own bookkeeping; one copy of the file
  // in memory is already more.
  EXPECT_LT(highest - before, 256LL * 1024 * 1024)
      << "resident memory rose by " << (highest - before) / (1024 * 1024) << " MiB";
  EXPECT_EQ(server->Files().KeptBytes(), 0) << "a big file is not kept";
}

TEST_F(ServerBaseTest, SmallFilesAreKeptInMemoryAndReadAgainWhenChanged)
{
  WriteFile("Web/Template/Default/kept.css", "body{color:red}");
  const QString path = folder.File("Web/Template/Default/kept.css");
  const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-3600);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();
  StartLabs();
  EXPECT_EQ(probe.Get("/kept.css").Body, "body{color:red}");
  EXPECT_EQ(server->Files().KeptBytes(), 15);

  // The same size and time: the kept bytes go out, the disk is not read.
  WriteFile("Web/Template/Default/kept.css", "body{color:tan}");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(probe.Get("/kept.css").Body, "body{color:red}");

  // A new modification time: read again.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(stamp.addSecs(10), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(probe.Get("/kept.css").Body, "body{color:tan}");
  EXPECT_EQ(server->Files().KeptBytes(), 15);
}

// A kept file asked for until it goes out without a look at the disk, then
// changed: the next answer is the file as it is now, however it was changed.
struct KeptFileChangeCase {
  const char* name;
  std::function<void(const TempProgramFolder&, const QString& path)> change;
  QByteArray after; // the body; empty when it is gone (the not-found page)
};
void PrintTo(const KeptFileChangeCase& c, std::ostream* os) { *os << c.name; }

void SetTime(const QString& path, const QDateTime& time)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

const QDateTime KeptFileTime = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

class KeptFileChangeTest : public ServerBaseTest, public ::testing::WithParamInterface<KeptFileChangeCase> {};

// Over one connection kept alive, as a browser asks, so every request meets
// the same worker thread; the second answer is the first one's again.
TEST_P(KeptFileChangeTest, TheNextAnswerIsTheFileAsItIsNow)
{
  WriteFile("Web/Template/Default/kept.css", "body{color:red}");
  const QString path = folder.File("Web/Template/Default/kept.css");
  ASSERT_NO_FATAL_FAILURE(SetTime(path, KeptFileTime));
  StartLabs();
  const auto browser = Client("127.0.0.1");
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(browser->Get("/kept.css").Body, "body{color:red}") << i;
  GetParam().change(folder, path);
  for (int i = 0; i < 2; ++i) {
    const auto answer = browser->Get("/kept.css");
    if (GetParam().after.isEmpty()) {
      EXPECT_FALSE(answer.Body.contains("body{")) << i << answer.Body.left(80).toStdString();
    } else {
      EXPECT_EQ(answer.Body, GetParam().after) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptFileChangeTest,
    ::testing::Values(
        KeptFileChangeCase{"RewrittenInPlace",
                           [](const TempProgramFolder&, const QString& path) {
                             QFile file(path);
                             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                             file.write("body{color:blue}");
                           },
                           "body{color:blue}"},
        KeptFileChangeCase{"NewTimeOnly",
                           [](const TempProgramFolder&, const QString& path) {
                             QFile file(path);
                             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                             file.write("body{color:tan}");
                             file.close();
                             SetTime(path, KeptFileTime.addSecs(10));
                           },
                           "body{color:tan}"},
        // Written through a name in another folder, whose reports the
        // file's folder does not get.
        KeptFileChangeCase{"ChangedThroughAnotherLink",
                           [](const TempProgramFolder& f, const QString& path) {
                             ASSERT_TRUE(QDir().mkpath(f.File("Outside")));
                             const QString other = f.File("Outside/hard.css");
                             ASSERT_EQ(
                                 ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
                             QFile file(other);
                             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                             file.write("body{color:lime}");
                           },
                           "body{color:lime}"},
        KeptFileChangeCase{
            "ReplacedByRename",
            [](const TempProgramFolder& f, const QString& path) {
              const QString fresh = f.File("Web/Template/Default/fresh.tmp");
              QFile file(fresh);
              ASSERT_TRUE(file.open(QIODevice::WriteOnly));
              file.write("body{color:gray}");
              file.close();
              ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
            },
            "body{color:gray}"},
        KeptFileChangeCase{"Removed",
                           [](const TempProgramFolder&, const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, ""},
        KeptFileChangeCase{"FolderRenamedAway",
                           [](const TempProgramFolder& f, const QString&) {
                             ASSERT_TRUE(QDir().rename(f.File("Web/Template/Default"), f.File("Web/Template/Old")));
                           },
                           ""}),
    CaseName());

TEST_F(ServerBaseTest, EveryStaticFileOfTheSiteAnswers304ToASecondFetch)
{
  const QString from = QStringLiteral(VELTRANO_PROGRAM_DIR "/Web");
  QStringList files;
  for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    const QString relative = QDir(from).relativeFilePath(file);
    if (relative == QLatin1String("Template/Default/inc"))
      continue; // the running server writes its own
    const QString target = folder.File("Web/" + relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(QFile::copy(file, target));
    files << relative;
  }
  ASSERT_GT(files.size(), 20) << "the site's stylesheet and pictures";
  StartLabs();
  files << QStringLiteral("Template/Default/inc");
  for (const QString& relative : files) {
    SCOPED_TRACE(relative.toStdString());
    const QByteArray target = "/" + relative.toUtf8();
    const THttpAnswer first = probe.Get(target);
    ASSERT_EQ(first.Status, 200);
    const QByteArray tag = first.Header("ETag");
    const QByteArray modified = first.Header("Last-Modified");
    EXPECT_TRUE(tag.startsWith('"') && tag.endsWith('"')) << tag.toStdString();
    EXPECT_TRUE(StaticFileStore::ParseHttpDate(modified).isValid()) << modified.toStdString();
    const QByteArray type = first.Header("Content-Type");
    const bool lasting = type.startsWith("image/") || type == "text/css";
    EXPECT_EQ(first.Header("Cache-Control"), lasting ? "max-age=300" : "no-cache");

    const THttpAnswer byTag = probe.Get(target, {{"If-None-Match", tag}});
    EXPECT_EQ(byTag.Status, 304);
    EXPECT_TRUE(byTag.Body.isEmpty());
    EXPECT_EQ(byTag.Header("ETag"), tag);
    EXPECT_EQ(probe.Get(target, {{"If-Modified-Since", modified}}).Status, 304);
    EXPECT_EQ(probe.Get(target, {{"If-None-Match", "\"other\", W/" + tag}}).Status, 304) << "weak comparison";

    const THttpAnswer changed = probe.Get(target, {{"If-None-Match", "\"other\""}});
    EXPECT_EQ(changed.Status, 200);
    EXPECT_EQ(changed.Body, first.Body);
    EXPECT_EQ(probe.Get(target, {{"If-Modified-Since", "Thu, 01 Jan 2004 00:00:00 GMT"}}).Status, 200);
  }
}

TEST_F(ServerBaseTest, StaticPagesGoOutInTheSchoolsEncoding)
{
  const QByteArray notice = Gbk::Encode(QStringLiteral("<html><body>实验室开放通知</body></html>"));
  WriteFile("Web/Notice.htm", notice);
  WriteFile("Web/Template/Default/Plan.HTML", notice);
  StartLabs();
  for (const QByteArray target : {"/Notice.htm", "/plan.html"}) {
    SCOPED_TRACE(target.toStdString());
    const THttpAnswer a = probe.Get(target);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Content-Type"), "text/html;charset=GB2312");
    EXPECT_EQ(a.Body, notice);
  }
}

struct AbsoluteCase {
  std::string name;
  QByteArray requestLine; // %PORT% is the server's port
  QString expected;       // in the decoded body
};
std::ostream& operator<<(std::ostream& os, const AbsoluteCase& c) { return os << c.name; }

class AbsoluteFormTest : public ServerBaseTest, public ::testing::WithParamInterface<AbsoluteCase> {};

TEST_P(AbsoluteFormTest, IsServedByItsPath)
{
  WriteFile("Web/Template/Default/style.css", "body{}");
  StartLabs();
  QByteArray line = GetParam().requestLine;
  line.replace("%PORT%", QByteArray::number(probe.Port));
  const QByteArray answer = probe.Raw(line + "\r\nHost: elsewhere\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(40).toStdString();
  const QString text = Text(answer);
  EXPECT_TRUE(text.contains(GetParam().expected)) << text.left(300).toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("HTTP 404")));
}

INSTANTIATE_TEST_SUITE_P(
    RequestLines, AbsoluteFormTest,
    ::testing::Values(
        AbsoluteCase{"LoginPage", "GET http://127.0.0.1:%PORT%/Login.htm HTTP/1.1",
                     QStringLiteral("- 用户登录</title>")},
        AbsoluteCase{"SchemeInCapitals", "GET HTTP://lab.school/About.htm?x=1 HTTP/1.1",
                     QStringLiteral("- 澜栖软件</title>")},
        AbsoluteCase{"NoPath", "GET http://lab.school HTTP/1.1", QStringLiteral("- 首页</title>")},
        AbsoluteCase{"QueryWithoutPath", "GET http://lab.school?x=1 HTTP/1.1", QStringLiteral("- 首页</title>")},
        AbsoluteCase{"StaticFile", "GET https://lab.school:8080/style.css HTTP/1.1", QStringLiteral("body{}")}),
    CaseName());

TEST_F(ServerBaseTest, ABodyOverTwentyMebibytesGetsTheSitesOwnPage)
{
  StartLabs();
  const auto check = [&](const QByteArray& answer) {
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(40).toStdString();
    EXPECT_TRUE(answer.contains("Content-Type: text/html;charset=GB2312"));
    EXPECT_TRUE(answer.contains("Server: T.M.V Veltrano Server"));
    const QString text = Text(answer);
    EXPECT_TRUE(text.contains(QStringLiteral("<title>澜栖物理实验室管理系统</title>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HTTP 413 - 提交的内容过大")));
    EXPECT_TRUE(text.contains(QStringLiteral("超过了 20 MB 的上限")));
  };
  // Announced by its length: refused before a byte of the body.
  check(probe.Raw("POST /Upload HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(20 * 1024 * 1024 + 1) + "\r\n\r\nabc"));
  // Sent in chunks with no length: refused once it passes the limit.
  THttpClient c("127.0.0.1", probe.Port);
  ASSERT_TRUE(c.Connect());
  ASSERT_TRUE(c.Write("POST /Upload HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'x') + "\r\n";
  for (int i = 0; i < 21; ++i)
    if (!c.Write(chunk))
      break;
  QByteArray answer;
  c.Drain(1024 * 1024, 5000, &answer);
  check(answer);
}

} // namespace
