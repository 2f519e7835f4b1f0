// A connection the server ends while it waits for a request (its idle time is
// over, room is made for a waiter, or a browser's spare connection reaches its
// head time) may meet a request the client sent before the server's FIN
// reached it. That request must end in the FIN alone, never in a reset: a
// browser sends a request again after an empty answer on such a connection,
// but a reset can reach it as "not connected" before it has read anything,
// and then the page or the login fails. Over real sockets, as the browser
// sees them.
#include "CaseName.h"
#include "WaitFor.h"
#include "WebFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A client socket as a browser holds it, read and written by hand, so that
// the test sees whether the server's end came as a FIN or as a reset.
class TRawClient {
public:
  explicit TRawClient(int port)
  {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~TRawClient()
  {
    if (fd_ >= 0)
      ::close(fd_);
  }
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;

  bool Connected() const { return connected_; }
  bool Send(const QByteArray& bytes) const
  {
    return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
  }
  // Reads one whole answer (its head and Content-Length bytes of body).
  bool ReadAnswer(int timeoutMs)
  {
    QByteArray got;
    for (;;) {
      const qsizetype end = got.indexOf("\r\n\r\n");
      if (end >= 0) {
        const qsizetype at = got.toLower().indexOf("content-length:");
        const qint64 length = at < 0 ? 0 : got.mid(at + 15, got.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        if (got.size() >= end + 4 + length)
          return got.startsWith("HTTP/1.1 200");
      }
      if (!Readable(timeoutMs))
        return false;
      char buffer[8192];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0)
        return false;
      got.append(buffer, n);
    }
  }
  // The server's FIN has come: nothing more to read, the connection ended.
  bool EndSeen(int timeoutMs) const
  {
    char byte = 0;
    return Readable(timeoutMs) && ::recv(fd_, &byte, 1, MSG_PEEK) == 0;
  }
  // A reset came within the time (the socket reports an error).
  bool ResetWithin(int timeoutMs) const
  {
    pollfd p{fd_, 0, 0}; // only an error or the end of both ways wakes it
    ::poll(&p, 1, timeoutMs);
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // What a browser asks of a connection it is about to use.
    const bool known = ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0;
    return error != 0 || !known || (p.revents & POLLERR);
  }

private:
  bool Readable(int timeoutMs) const
  {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
  }
  int fd_ = -1;
  bool connected_ = false;
};

const QByteArray AboutRequest = "GET /About.htm HTTP/1.1\r\nHost: a\r\n\r\n";
// A login as a page's script posts it.
const QByteArray LoginRequest = "POST /AuthorizeUser HTTP/1.1\r\nHost: a\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nContent-Length: 35\r\n\r\n"
                                "seed=0.5&Username=nobody&Password=x";

struct EndCase {
  std::string name;
  std::function<void(THttpServerLabs&)> prepare;
  bool answeredBefore = false; // kept alive after an answer, or a spare that never asked
  bool waiter = false;         // another client comes and needs its place
};
void PrintTo(const EndCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

class ServerEndsIdleTest : public WebTest, public ::testing::WithParamInterface<EndCase> {
protected:
  void SetUp() override
  {
    WebTest::SetUp();
    LoadPages();
  }
};

TEST_P(ServerEndsIdleTest, ARequestMeetingTheEndGetsTheFinNotAReset)
{
  const EndCase& c = GetParam();
  server = std::make_unique<THttpServerLabs>(true);
  c.prepare(*server);
  server->SetBinding("127.0.0.1", 0, 60000);
  ASSERT_TRUE(server->Start());
  probe.Port = server->ActiveBindings().value(0).section(':', -1).toInt();

  TRawClient browser(probe.Port);
  ASSERT_TRUE(browser.Connected());
  if (c.answeredBefore) {
    ASSERT_TRUE(browser.Send(AboutRequest));
    ASSERT_TRUE(browser.ReadAnswer(5000));
  }
  std::unique_ptr<THttpClient> other;
  if (c.waiter) {
    other = std::make_unique<THttpClient>("127.0.0.1", probe.Port, "127.0.0.2");
    ASSERT_TRUE(other->Connect());
  }
  ASSERT_TRUE(browser.EndSeen(10000)) << "the server ends the connection";
  // The browser has not looked yet and sends its request on the connection.
  ASSERT_TRUE(browser.Send(LoginRequest));
  EXPECT_FALSE(browser.ResetWithin(500)) << "the request was met by a reset";
  if (other) {
    ASSERT_TRUE(other->Write(AboutRequest));
    EXPECT_EQ(other->Read(5000).Status, 200) << "the waiter has the place";
  }
  EXPECT_TRUE(WaitFor([&] { return server->ConnectionCount() == (other ? 1 : 0); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerEndsIdleTest,
                         ::testing::ValuesIn(std::vector<EndCase>{
                             {"IdleTimeOver", [](THttpServerLabs& s) { s.KeepAliveTimeoutMs = 300; }, true, false},
                             {"RoomForAWaiter",
                              [](THttpServerLabs& s) {
                                s.MaxConnections = 1;
                                s.KeepAliveTimeoutMs = 60000;
                              },
                              true, true},
                             {"SpareAtItsHeadTime", [](THttpServerLabs& s) { s.RequestTimeoutMs = 300; }, false, false},
                         }),
                         CaseName());

} // namespace
