#include "THttpSeverBase.h"

#include "ConnectionPlaces.h"
#include "FoundFiles.h"
#include "SharedState.h"
#include "TLogFile.h"
#include "TimeLimits.h"
#include "WireMessages.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Wire::ComponentAnswer;
using Wire::IsHttpError;
using Wire::Outgoing;
using Wire::TooLargeAnswer;
using Wire::TOutgoing;
using Wire::TStringResponse;
using Wire::TWireRequest;

const QByteArray THttpSeverBase::ComponentServerName = QByteArrayLiteral("T.M.V Veltrano Server");

namespace {

constexpr std::chrono::seconds SweepInterval{60};
// After an answer that ends a connection with part of the request unread,
// what the client still sends is read and dropped for this long, so that the
// close does not reset the connection before the client has read the answer.
constexpr std::chrono::milliseconds LingerTime{2000};
// After a failed accept (no descriptor left), the next try waits this long.
constexpr std::chrono::milliseconds AcceptRetry{100};

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

} // namespace

class THttpSeverBase::Impl {
public:
  explicit Impl(THttpSeverBase& owner) : owner_(owner) {}

  struct TWorker;

  struct TConnection : std::enable_shared_from_this<TConnection>, TimeLimits::TEntry {
    TConnection(int accepted, const tcp& protocol, TWorker& w);
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    // Touched only on its worker's thread.
    tcp::socket socket;
    // The accepted descriptor until its worker gives it to the socket (see
    // Open).
    int accepted = -1;
    tcp protocol;
    TWorker& worker;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::unique_ptr<TOutgoing> out;
    std::optional<asio::steady_timer> delay; // a delayed answer
    bool noDelay = false;
    bool closed = false;
    bool begun = false; // it holds a place and its first request is read
    // Its read for a request is on, and nothing of the request is in yet.
    bool waiting = false;
    // It is ended in stages (see End).
    bool ending = false;
    qint64 bodyLimit = 0;
    // Set once before the connection is shared.
    std::string peer;
    Clock::time_point arrived;
  };
  using TConnectionPtr = std::shared_ptr<TConnection>;

  // A worker thread and its context. A connection stays on the worker it was
  // accepted onto, so it needs no strand.
  struct TWorker {
    explicit TWorker(Impl& impl)
        : limits(io, [&impl](TimeLimits::TEntry& e) { impl.TimeUp(static_cast<TConnection&>(e).shared_from_this()); })
    {
    }
    asio::io_context io{1};
    TimeLimits limits; // a phase that does not end in time closes its connection
    // Its connections not yet gone, whichever thread lets go of them last.
    std::atomic<int> connections{0};
  };
  // The worker a new connection goes to.
  TWorker& LeastBusyWorker();

  void Activate();
  void Deactivate();
  QStringList BoundNames() const
  {
    std::lock_guard guard(namesLock_);
    return boundNames_;
  }
  bool Active() const { return active_; }
  int Count() const { return places_.Count(); }

private:
  void Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional);
  void WaitForAccept(tcp::acceptor& acceptor);
  void AcceptReady(tcp::acceptor& acceptor, bool waiting);
  void Accepted(TWorker& worker, int accepted, const tcp::endpoint& remote);
  void Sweep();
  // Does what the places answered, each on its connection's own thread.
  void Carry(const ConnectionPlaces::TMoves& moves);
  // On the accept strand: the places are asked again at that time.
  void CheckAt(Clock::time_point at);
  void Serve(const TConnectionPtr& c);

  // On the connection's worker.
  bool Open(const TConnectionPtr& c);
  void WaitRequest(const TConnectionPtr& c, bool fresh);
  void ReadHeader(const TConnectionPtr& c);
  void ParseHeader(const TConnectionPtr& c);
  void HeaderRead(const TConnectionPtr& c);
  void Continue(const TConnectionPtr& c);
  void ReadBody(const TConnectionPtr& c);
  void ReadFailed(const TConnectionPtr& c, const beast::error_code& ec);
  void Answer(const TConnectionPtr& c);
  std::unique_ptr<TOutgoing> Respond(const TWireRequest& wire, const std::string& peer, qint64& delayMs);
  void Send(const TConnectionPtr& c, std::unique_ptr<TOutgoing> out);
  void WriteNext(const TConnectionPtr& c);
  void Written(const TConnectionPtr& c, const beast::error_code& ec);
  void Linger(const TConnectionPtr& c);
  void SendFin(const TConnectionPtr& c);
  void DropInput(const TConnectionPtr& c, const std::shared_ptr<std::array<char, 8192>>& scratch);
  void End(const TConnectionPtr& c);
  void TimeUp(const TConnectionPtr& c);
  void Close(const TConnectionPtr& c);

  std::chrono::milliseconds Ms(int ms) const { return std::chrono::milliseconds(ms); }

  THttpSeverBase& owner_;
  // One context per worker thread, so the threads never contend for one
  // reactor. The first runs the accepts, the session sweep and the checks of
  // slow heads, and serves connections only when it is the only one: an
  // answer that holds its thread (a password's hash, a wait for the
  // database) would hold them all up.
  std::vector<std::unique_ptr<TWorker>> workers_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
  // Touched only on the accept strand.
  std::optional<asio::strand<asio::io_context::executor_type>> acceptStrand_;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors_;
  std::vector<tcp::acceptor*> blocked_; // waiting for a free place
  size_t nextWorker_ = 0;
  std::optional<asio::steady_timer> sweepTimer_;
  std::optional<asio::steady_timer> checkTimer_;
  Clock::time_point checkArmed_ = Clock::time_point::max();

  ConnectionPlaces places_;
  std::atomic<bool> active_{false};
  std::mutex drainLock_;
  std::condition_variable allGone_;
  mutable std::mutex namesLock_;
  QStringList boundNames_;
  std::mutex activation_; // Activate and Deactivate one at a time
};

namespace {

// The server's sockets are closed on exec. A program the desktop starts while
// the site runs (the word processor that opens a notice) would otherwise keep
// the port listening after the server has stopped, with nobody to answer what
// it takes, and keep every connection of the moment open after the server
// has closed it.
void OpenClosedOnExec(tcp::acceptor& acceptor, const tcp& protocol, beast::error_code& ec)
{
  const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, protocol.protocol());
  if (fd < 0) {
    ec.assign(errno, asio::error::get_system_category());
    return;
  }
  acceptor.assign(protocol, fd, ec);
  if (ec)
    ::close(fd);
}

int AcceptClosedOnExec(tcp::acceptor& acceptor, tcp::endpoint& remote, beast::error_code& ec)
{
  socklen_t length = socklen_t(remote.capacity());
  const int fd = ::accept4(acceptor.native_handle(), remote.data(), &length, SOCK_CLOEXEC);
  if (fd < 0)
    ec.assign(errno, asio::error::get_system_category());
  else
    remote.resize(length);
  return fd;
}

} // namespace

void THttpSeverBase::Impl::Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional)
{
  auto acceptor = std::make_unique<tcp::acceptor>(*acceptStrand_);
  beast::error_code ec;
  OpenClosedOnExec(*acceptor, endpoint.protocol(), ec);
  if (ec && optional)
    return; // the machine has no IPv6
  if (!ec)
    acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec && v6Only)
    acceptor->set_option(asio::ip::v6_only(true), ec);
  if (!ec)
    acceptor->bind(endpoint, ec);
  if (ec && optional &&
      (ec == boost::system::errc::address_not_available || ec == asio::error::address_family_not_supported))
    return;
  if (!ec)
    acceptor->listen(owner_.ListenQueue, ec);
  if (!ec)
    acceptor->non_blocking(true, ec);
  if (ec) {
    std::ostringstream where;
    where << endpoint;
    throw std::runtime_error("Could not bind socket " + where.str() + ": " + ec.message());
  }
  std::ostringstream name;
  name << acceptor->local_endpoint().address().to_string() << ':' << acceptor->local_endpoint().port();
  {
    std::lock_guard guard(namesLock_);
    boundNames_ << QString::fromStdString(name.str());
  }
  acceptors_.push_back(std::move(acceptor));
}

namespace {
// The servers answering now, over the site's shared folder watch.
std::atomic<int> ActiveServers{0};
} // namespace

void THttpSeverBase::Impl::Activate()
{
  std::lock_guard activation(activation_);
  if (active_)
    return;
  const int threads = std::max(1, owner_.WorkerThreads);
  workers_.clear();
  for (int i = 0; i < threads; ++i)
    workers_.push_back(std::make_unique<TWorker>(*this));
  nextWorker_ = 0;
  acceptStrand_.emplace(asio::make_strand(workers_.front()->io));
  acceptors_.clear();
  const auto forget = [this] {
    acceptors_.clear();
    std::lock_guard guard(namesLock_);
    boundNames_.clear();
  };
  forget();
  try {
    if (owner_.Bindings.isEmpty()) {
      const auto port = std::uint16_t(owner_.DefaultPort);
      Listen(tcp::endpoint(asio::ip::address_v4::any(), port), false, false);
      Listen(tcp::endpoint(asio::ip::address_v6::any(), port), true, true);
    } else {
      for (const TBinding& b : owner_.Bindings) {
        const auto address = asio::ip::make_address(b.IP.toStdString());
        Listen(tcp::endpoint(address, std::uint16_t(b.Port)), address.is_v6(), false);
      }
    }
  } catch (const std::exception&) {
    forget();
    acceptStrand_.reset();
    workers_.clear();
    throw;
  }
  ConnectionPlaces::TCounted counted;
  if (owner_.ConnectionHandlers)
    counted = [this](int count, bool connected) {
      if (connected)
        owner_.ServerConnect(count);
      else
        owner_.ServerDisconnect(count);
    };
  const std::chrono::milliseconds slowHead(owner_.SlowHeadMs);
  places_.Open({owner_.MaxConnections, owner_.MaxConnectionsPerAddress, owner_.ListenQueue, slowHead, slowHead / 10},
               std::move(counted));
  active_ = true;
  ++ActiveServers;
  for (auto& w : workers_)
    work_.push_back(asio::make_work_guard(w->io));
  for (auto& acceptor : acceptors_)
    WaitForAccept(*acceptor);
  sweepTimer_.emplace(*acceptStrand_);
  checkTimer_.emplace(*acceptStrand_);
  checkArmed_ = Clock::time_point::max();
  Sweep();
  for (auto& w : workers_)
    threads_.emplace_back([this, io = &w->io] {
      for (;;) {
        try {
          io->run();
          return;
        } catch (const std::exception& e) {
          owner_.ServerException(e);
        }
      }
    });
}

void THttpSeverBase::Impl::Sweep()
{
  sweepTimer_->expires_after(SweepInterval);
  sweepTimer_->async_wait([this](const beast::error_code& ec) {
    if (ec || !Active())
      return;
    owner_.sessions_.Sweep();
    Sweep();
  });
}

// A connection is taken from the listen queue only when a place or the wait
// has room for it; until then it waits there, and the kernel holds it.
void THttpSeverBase::Impl::WaitForAccept(tcp::acceptor& acceptor)
{
  acceptor.async_wait(tcp::acceptor::wait_read, [this, &acceptor](const beast::error_code& ec) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open() || !Active())
      return;
    AcceptReady(acceptor, true);
  });
}

// `waiting`: a connection is known to wait in the queue.
void THttpSeverBase::Impl::AcceptReady(tcp::acceptor& acceptor, bool waiting)
{
  for (;;) {
    if (!active_)
      return;
    if (!places_.HasRoom()) {
      if (!waiting) {
        WaitForAccept(acceptor);
        return;
      }
      // It waits until a place frees; one may be made for it.
      blocked_.push_back(&acceptor);
      Carry(places_.AcceptWaits());
      return;
    }
    tcp::endpoint remote;
    beast::error_code ec;
    const int accepted = AcceptClosedOnExec(acceptor, remote, ec);
    if (ec == asio::error::connection_aborted || ec == asio::error::interrupted)
      continue; // the client gave up while it waited: the next one
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      WaitForAccept(acceptor);
      return;
    }
    if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted || !acceptor.is_open())
      return;
    if (ec) {
      // No descriptor or memory left.
      auto retry = std::make_shared<asio::steady_timer>(*acceptStrand_, AcceptRetry);
      retry->async_wait([this, &acceptor, retry](const beast::error_code& e) {
        if (!e && acceptor.is_open() && Active())
          AcceptReady(acceptor, false);
      });
      return;
    }
    Accepted(LeastBusyWorker(), accepted, remote);
    waiting = false;
  }
}

THttpSeverBase::Impl::TConnection::TConnection(int fd, const tcp& p, TWorker& w)
    : socket(w.io), accepted(fd), protocol(p), worker(w)
{
  ++worker.connections;
}

THttpSeverBase::Impl::TConnection::~TConnection()
{
  if (accepted >= 0)
    ::close(accepted);
  --worker.connections;
}

// The one with the fewest connections, so that a connection does not wait
// behind an answer that holds its worker's thread while others are free; of
// those as free, the next in turn, so the connections spread over them all.
THttpSeverBase::Impl::TWorker& THttpSeverBase::Impl::LeastBusyWorker()
{
  const size_t first = workers_.size() > 1 ? 1 : 0;
  const size_t serving = workers_.size() - first;
  const size_t start = nextWorker_++ % serving;
  TWorker* least = nullptr;
  int fewest = 0;
  for (size_t i = 0; i < serving; ++i) {
    TWorker& w = *workers_[first + (start + i) % serving];
    const int count = w.connections.load(std::memory_order_relaxed);
    if (!least || count < fewest) {
      least = &w;
      fewest = count;
      if (count == 0)
        break;
    }
  }
  return *least;
}

void THttpSeverBase::Impl::Accepted(TWorker& worker, int accepted, const tcp::endpoint& remote)
{
  auto c = std::make_shared<TConnection>(accepted, remote.protocol(), worker);
  c->peer = remote.address().to_string();
  c->arrived = Clock::now();
  ConnectionPlaces::TMoves moves;
  const ConnectionPlaces::TAdmission admission = places_.Admit(c, c->peer, c->arrived, moves);
  if (admission == ConnectionPlaces::TAdmission::Refused)
    return; // its descriptor is closed with it
  // The time for the request line and headers counts from the arrival, also
  // while the connection waits for a place: a parked one is closed once it
  // is over, so a crowd that sends nothing frees the wait in one round. One
  // served at once sets it as it starts to read.
  if (admission == ConnectionPlaces::TAdmission::Served)
    Serve(c);
  else
    asio::post(c->worker.io, [this, c] {
      if (!c->closed && !c->begun)
        c->worker.limits.SetAt(*c, c->arrived + Ms(owner_.RequestTimeoutMs));
    });
  Carry(moves);
}

void THttpSeverBase::Impl::Carry(const ConnectionPlaces::TMoves& moves)
{
  for (const ConnectionPlaces::TItem& item : moves.Serve)
    Serve(std::static_pointer_cast<TConnection>(item));
  if (moves.Evict) {
    const auto c = std::static_pointer_cast<TConnection>(moves.Evict);
    asio::post(c->worker.io, [this, c] { End(c); });
  }
  if (moves.CheckAt != Clock::time_point::max())
    asio::post(*acceptStrand_, [this, at = moves.CheckAt] { CheckAt(at); });
  if (moves.ResumeAccept)
    asio::post(*acceptStrand_, [this] {
      std::vector<tcp::acceptor*> resumed;
      resumed.swap(blocked_);
      for (tcp::acceptor* acceptor : resumed)
        if (acceptor->is_open())
          AcceptReady(*acceptor, true);
    });
}

void THttpSeverBase::Impl::CheckAt(Clock::time_point at)
{
  if (!checkTimer_ || !Active() || at >= checkArmed_)
    return;
  checkArmed_ = at;
  // A wait set earlier ends as cancelled.
  checkTimer_->expires_at(at);
  checkTimer_->async_wait([this](const beast::error_code& ec) {
    if (ec || !Active())
      return;
    checkArmed_ = Clock::time_point::max();
    Carry(places_.Check());
  });
}

void THttpSeverBase::Impl::Serve(const TConnectionPtr& c)
{
  asio::post(c->worker.io, [this, c] { WaitRequest(c, true); });
}

// The socket joins its worker's reactor on the worker's own thread, as the
// connection is served. Joined on the accepting thread, a request already in
// would wake the worker once for the joining and once more for the post that
// serves it, and the woken worker would wait for the lock the post holds.
bool THttpSeverBase::Impl::Open(const TConnectionPtr& c)
{
  if (c->accepted < 0)
    return true;
  const int fd = std::exchange(c->accepted, -1);
  beast::error_code ec;
  c->socket.assign(c->protocol, fd, ec);
  if (ec) {
    ::close(fd);
    Close(c);
    return false;
  }
  // Its own reads and writes are tried at once, and wait for the socket only
  // when it has nothing to give or take; the asynchronous operations set the
  // same mode, so this costs them no call of their own.
  c->socket.non_blocking(true, ec);
  return true;
}

void THttpSeverBase::Impl::WaitRequest(const TConnectionPtr& c, bool fresh)
{
  if (c->closed || (fresh && !Open(c)))
    return;
  c->parser.emplace();
  c->bodyLimit = owner_.MaxRequestBody;
  c->parser->body_limit(std::uint64_t(c->bodyLimit));
  if (fresh) {
    c->begun = true;
    c->worker.limits.SetAt(*c, c->arrived + Ms(owner_.RequestTimeoutMs));
  } else if (c->buffer.size() > 0) {
    c->worker.limits.Set(*c, Ms(owner_.RequestTimeoutMs));
  }
  if (fresh || c->buffer.size() > 0) {
    if (c->buffer.size() > 0) {
      // The next request is here already. It is parsed from the queue, not
      // here, so that requests sent in one piece do not nest on the stack.
      asio::post(c->worker.io, [this, c] {
        if (!c->closed)
          ParseHeader(c);
      });
      return;
    }
  } else {
    // Kept alive: from now on it may be closed to make room (a new one is
    // never, see ConnectionPlaces).
    ConnectionPlaces::TMoves moves;
    const bool still = places_.Idle(c.get(), moves);
    Carry(moves);
    // Else it was chosen to make room already: its end is on the way, and
    // meets the read below.
    if (still)
      c->worker.limits.Set(*c, Ms(owner_.KeepAliveTimeoutMs));
    if (still && !c->noDelay) {
      // The answers that follow go out at once, as a small last piece would
      // otherwise wait for the client's acknowledgement.
      beast::error_code ignored;
      c->socket.set_option(tcp::no_delay(true), ignored);
      c->noDelay = true;
    }
  }
  c->waiting = true;
  c->socket.async_read_some(c->buffer.prepare(8192), [this, c, fresh](beast::error_code ec, std::size_t n) {
    if (c->closed)
      return;
    // Chosen to make room while idle: what came meanwhile is dropped with it.
    if (!ec && !fresh && !c->ending && !places_.Busy(c.get()))
      End(c);
    c->waiting = false;
    if (c->ending && !ec) {
      DropInput(c, std::make_shared<std::array<char, 8192>>());
      return;
    }
    if (ec) {
      Close(c);
      return;
    }
    c->buffer.commit(n);
    if (!fresh)
      c->worker.limits.Set(*c, Ms(owner_.RequestTimeoutMs));
    ParseHeader(c);
  });
}

// The request line and headers are parsed from what has been read, here and
// not in an operation of the parser's: that would hand even a head read
// whole to the queue, a turn of the reactor more for every request.
void THttpSeverBase::Impl::ParseHeader(const TConnectionPtr& c)
{
  beast::error_code ec;
  c->buffer.consume(c->parser->put(c->buffer.data(), ec));
  if (ec == http::error::need_more)
    ReadHeader(c);
  else if (ec)
    ReadFailed(c, ec);
  else
    HeaderRead(c);
}

// The rest of a head that came in pieces.
void THttpSeverBase::Impl::ReadHeader(const TConnectionPtr& c)
{
  c->socket.async_read_some(c->buffer.prepare(8192), [this, c](const beast::error_code& ec, std::size_t n) {
    if (c->closed)
      return;
    if (ec) {
      // The client went away in the middle of its head (or before it).
      Close(c);
      return;
    }
    c->buffer.commit(n);
    ParseHeader(c);
  });
}

void THttpSeverBase::Impl::HeaderRead(const TConnectionPtr& c)
{
  Carry(places_.HeadDone(c.get()));
  const TWireRequest& head = c->parser->get();
  const auto refuse = [&](TStringResponse&& res) {
    auto out = Outgoing(std::move(res));
    out->Linger = true;
    Send(c, std::move(out));
  };
  const http::verb method = head.method();
  if (method != http::verb::get && method != http::verb::post && method != http::verb::head) {
    TStringResponse res = ComponentAnswer(http::status::method_not_allowed, head.version());
    res.set(http::field::allow, "GET, POST, HEAD");
    refuse(std::move(res));
    return;
  }
  // HTTP/1.1 names the site it asks in exactly one Host header.
  if (head.version() >= 11 && head.count(http::field::host) != 1) {
    refuse(ComponentAnswer(http::status::bad_request, head.version()));
    return;
  }
  if (c->parser->is_done()) {
    Answer(c);
    return;
  }
  // A form holds far less than an upload: the target decides what is read.
  c->bodyLimit = owner_.BodyLimit(Wire::DocumentOf(head.target()));
  if (c->parser->content_length() && *c->parser->content_length() > std::uint64_t(c->bodyLimit)) {
    refuse(TooLargeAnswer(head.version(), c->bodyLimit));
    return;
  }
  c->parser->body_limit(std::uint64_t(c->bodyLimit));
  const auto expect = head.find(http::field::expect);
  if (expect != head.end() && beast::iequals(expect->value(), "100-continue") && head.version() >= 11)
    Continue(c);
  else
    ReadBody(c);
}

// The client waits for this before it sends the body.
void THttpSeverBase::Impl::Continue(const TConnectionPtr& c)
{
  static constexpr std::string_view Interim = "HTTP/1.1 100 Continue\r\n\r\n";
  c->worker.limits.Set(*c, Ms(owner_.WriteTimeoutMs));
  asio::async_write(c->socket, asio::buffer(Interim.data(), Interim.size()),
                    [this, c](const beast::error_code& ec, std::size_t) {
                      if (c->closed)
                        return;
                      if (ec)
                        Close(c);
                      else
                        ReadBody(c);
                    });
}

void THttpSeverBase::Impl::ReadBody(const TConnectionPtr& c)
{
  // Each piece has its own time limit: a long upload over a slow line is not
  // cut as long as it keeps coming.
  c->worker.limits.Set(*c, Ms(owner_.RequestTimeoutMs));
  http::async_read_some(c->socket, c->buffer, *c->parser, [this, c](const beast::error_code& ec, std::size_t) {
    if (c->closed)
      return;
    if (ec) {
      ReadFailed(c, ec);
      return;
    }
    if (c->parser->is_done())
      Answer(c);
    else
      ReadBody(c);
  });
}

void THttpSeverBase::Impl::ReadFailed(const TConnectionPtr& c, const beast::error_code& ec)
{
  std::unique_ptr<TOutgoing> out;
  if (ec == http::error::body_limit)
    out = Outgoing(TooLargeAnswer(11, c->bodyLimit));
  else if (IsHttpError(ec))
    out = Outgoing(ComponentAnswer(http::status::bad_request, 11));
  if (!out) {
    // The peer went away.
    Close(c);
    return;
  }
  out->Linger = true;
  Send(c, std::move(out));
}

void THttpSeverBase::Impl::Answer(const TConnectionPtr& c)
{
  qint64 delayMs = 0;
  auto out = Respond(c->parser->get(), c->peer, delayMs);
  c->parser.reset();
  if (delayMs <= 0) {
    Send(c, std::move(out));
    return;
  }
  // The wait is a timer on the connection: no worker thread is held by it,
  // and no time limit runs until the answer starts to go.
  c->out = std::move(out);
  c->worker.limits.Pause(*c);
  c->delay.emplace(c->worker.io);
  c->delay->expires_after(std::chrono::milliseconds(delayMs));
  c->delay->async_wait([this, c](const beast::error_code& ec) {
    if (ec || c->closed)
      return;
    WriteNext(c);
  });
}

std::unique_ptr<TOutgoing> THttpSeverBase::Impl::Respond(const TWireRequest& wire, const std::string& peer,
                                                         qint64& delayMs)
{
  // The page, the search for a file and the file itself rest on one look at
  // the reports of changes to the database and the site's folders.
  const FolderWatch::TOneLook look;
  THttpRequest request = Wire::RequestOf(wire, peer);
  if (owner_.SessionState)
    request.Session = owner_.sessions_.Find(Wire::SessionCookie(request));
  THttpResponse response;
  try {
    owner_.CommandGet(request, response);
  } catch (const std::exception& e) {
    owner_.ServerException(e);
    return Outgoing(ComponentAnswer(http::status::internal_server_error, wire.version()));
  }
  delayMs = response.DelayMs;
  return Wire::AnswerOf(request, response, wire, owner_.files_);
}

void THttpSeverBase::Impl::Send(const TConnectionPtr& c, std::unique_ptr<TOutgoing> out)
{
  c->out = std::move(out);
  WriteNext(c);
}

void THttpSeverBase::Impl::WriteNext(const TConnectionPtr& c)
{
  if (c->closed)
    return;
  c->worker.limits.Set(*c, Ms(owner_.WriteTimeoutMs));
  // Mostly the socket takes a whole answer at once: it goes on here, with no
  // turn through the queue.
  beast::error_code ec;
  if (c->out->WriteNow(c->socket, ec)) {
    Written(c, ec);
    return;
  }
  c->out->WriteSome(c->socket, [this, c](const beast::error_code& ec) {
    if (!c->closed)
      Written(c, ec);
  });
}

void THttpSeverBase::Impl::Written(const TConnectionPtr& c, const beast::error_code& ec)
{
  if (ec) {
    Close(c);
    return;
  }
  if (!c->out->Done()) {
    WriteNext(c);
    return;
  }
  const bool keepAlive = c->out->KeepAlive;
  const bool linger = c->out->Linger;
  c->out.reset();
  if (linger)
    Linger(c);
  else if (!keepAlive)
    Close(c);
  else
    WaitRequest(c, false);
}

void THttpSeverBase::Impl::Linger(const TConnectionPtr& c)
{
  SendFin(c);
  DropInput(c, std::make_shared<std::array<char, 8192>>());
}

// Our side is done: the client reads to the end of what was sent, and has
// LingerTime to close its side.
void THttpSeverBase::Impl::SendFin(const TConnectionPtr& c)
{
  beast::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_send, ignored);
  c->worker.limits.Set(*c, LingerTime);
}

void THttpSeverBase::Impl::DropInput(const TConnectionPtr& c, const std::shared_ptr<std::array<char, 8192>>& scratch)
{
  c->socket.async_read_some(asio::buffer(*scratch), [this, c, scratch](const beast::error_code& ec, std::size_t) {
    if (c->closed)
      return;
    if (ec)
      Close(c);
    else
      DropInput(c, scratch);
  });
}

// A connection that waits for a request and is ended by the server (its idle
// or head time is over, or it makes room) may meet a request already on its
// way. Closed at once, it would answer that with a reset, which a browser can
// meet before it has read the end and then fails the page or the form it
// sent. It ends in stages instead, as after a refused request: the FIN goes
// first, which a browser takes as "send it again", its place is free at once,
// and what still comes is read and dropped until the client closes, for
// LingerTime at most. One in the middle of a request is closed at once.
void THttpSeverBase::Impl::End(const TConnectionPtr& c)
{
  if (c->closed || c->ending)
    return;
  if (!c->waiting) {
    Close(c);
    return;
  }
  c->ending = true;
  SendFin(c);
  Carry(places_.Release(c.get()));
}

void THttpSeverBase::Impl::TimeUp(const TConnectionPtr& c)
{
  if (c->ending)
    Close(c);
  else
    End(c);
}

void THttpSeverBase::Impl::Close(const TConnectionPtr& c)
{
  if (c->closed)
    return;
  c->closed = true;
  c->worker.limits.Remove(*c);
  if (c->delay)
    c->delay->cancel();
  // The answer and the parser stay with the connection: an operation that
  // the close ends may still use them until its handler has run.
  beast::error_code ignored;
  c->socket.close(ignored);
  if (c->accepted >= 0) // never served
    ::close(std::exchange(c->accepted, -1));
  Carry(places_.Leave(c.get()));
  if (!active_) {
    std::lock_guard guard(drainLock_);
    allGone_.notify_all();
  }
}

void THttpSeverBase::Impl::Deactivate()
{
  std::lock_guard activation(activation_);
  if (!active_.exchange(false))
    return;
  // Held until the worker threads have ended: the last reference to a
  // connection must not go after the context its socket and timer belong to.
  std::vector<ConnectionPlaces::TItem> open = places_.Shut();
  asio::post(*acceptStrand_, [this] {
    beast::error_code ignored;
    for (auto& acceptor : acceptors_)
      acceptor->close(ignored);
    blocked_.clear();
    if (sweepTimer_)
      sweepTimer_->cancel();
    if (checkTimer_)
      checkTimer_->cancel();
  });
  // A connection busy in its handler ends as soon as the handler returns.
  for (const ConnectionPlaces::TItem& item : open) {
    const auto c = std::static_pointer_cast<TConnection>(item);
    asio::post(c->worker.io, [this, c] { Close(c); });
  }
  for (auto& w : workers_)
    asio::post(w->io, [w = w.get()] { w->limits.Stop(); });
  work_.clear();
  {
    std::unique_lock guard(drainLock_);
    const auto until = Clock::now() + Ms(owner_.DrainTimeMs);
    while (places_.Live() > 0 && Clock::now() < until)
      allGone_.wait_for(guard, std::chrono::milliseconds(20));
    if (places_.Live() > 0)
      for (auto& w : workers_)
        w->io.stop();
  }
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
  open.clear();
  // Only after a stop that did not wait: the places still held end here.
  places_.Clear();
  // The clean-up posted to the accept strand never ran, either: the listeners
  // waiting for a place are forgotten here, so a later start resumes none of
  // the ones freed now.
  blocked_.clear();
  acceptors_.clear();
  {
    std::lock_guard guard(namesLock_);
    boundNames_.clear();
  }
  sweepTimer_.reset();
  checkTimer_.reset();
  acceptStrand_.reset();
  // What is still queued holds the last references to its connections; they
  // are freed with the contexts.
  workers_.clear();
  // The site's folders need no watching while no server answers from them,
  // and a stopped server leaves no descriptor behind.
  if (--ActiveServers == 0)
    FoundFiles::Watch().Reset();
}

THttpSeverBase::THttpSeverBase() : impl_(std::make_unique<Impl>(*this))
{
  try {
    Configure();
  } catch (const std::exception& e) {
    Log(QString::fromLocal8Bit(e.what()));
  }
}

THttpSeverBase::~THttpSeverBase() { impl_->Deactivate(); }

void THttpSeverBase::Configure()
{
  Name = QStringLiteral("MyHttpServer");
  ServerSoftware = QString::fromLatin1(ComponentServerName);
  MaxConnections = 20;
  MaxConnectionsPerAddress = 6;
  ListenQueue = 200;
  WorkerThreads = 20;
  SessionState = true;
  RequestTimeoutMs = 10000;
  SlowHeadMs = 2000;
  KeepAliveTimeoutMs = 5000;
  WriteTimeoutMs = 30000;
  DrainTimeMs = 10000;
  MaxRequestBody = 20 * 1024 * 1024;
  SetSessionTimeOut(3600000);
}

bool THttpSeverBase::IsActive() const { return impl_->Active(); }

void THttpSeverBase::Activate() { impl_->Activate(); }

void THttpSeverBase::Deactivate() { impl_->Deactivate(); }

QStringList THttpSeverBase::ActiveBindings() const { return impl_->BoundNames(); }

int THttpSeverBase::ConnectionCount() const { return impl_->Count(); }

bool THttpSeverBase::PortAvailable(const QString& IP, int Port)
{
  asio::io_context io;
  tcp::acceptor socket(io);
  beast::error_code ec;
  const auto address =
      IP.isEmpty() ? asio::ip::address(asio::ip::address_v4::any()) : asio::ip::make_address(IP.toStdString(), ec);
  if (!ec)
    socket.open(tcp::v4(), ec);
  if (!ec)
    socket.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec && (Port < 0 || Port > 65535))
    ec = asio::error::invalid_argument;
  if (!ec)
    socket.bind(tcp::endpoint(address, std::uint16_t(Port)), ec);
  if (ec)
    Log(QStringLiteral("端口 %1 不可用：%2").arg(Port).arg(QString::fromLocal8Bit(ec.message().c_str())));
  beast::error_code ignored;
  if (socket.is_open()) {
    socket.close(ignored);
  }
  return !ec;
}
