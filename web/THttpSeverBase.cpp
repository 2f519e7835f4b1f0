#include "THttpSeverBase.h"

#include "ConnectionPlaces.h"
#include "GbkCodec.h"
#include "SharedState.h"
#include "TLogFile.h"
#include "TWebService.h"

#include <QFileInfo>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const QByteArray THttpSeverBase::ComponentServerName = QByteArrayLiteral("T.M.V Veltrano Server");

namespace {

constexpr std::chrono::seconds SweepInterval{60};
// After an answer that ends a connection with part of the request unread,
// what the client still sends is read and dropped for this long, so that the
// close does not reset the connection before the client has read the answer.
constexpr std::chrono::milliseconds LingerTime{2000};
// Deactivate waits this long for the connections to end by themselves.
constexpr std::chrono::seconds DrainTime{10};
// After a failed accept (no descriptor left), the next try waits this long.
constexpr std::chrono::milliseconds AcceptRetry{100};

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

using TStringResponse = http::response<http::string_body>;
using TFileResponse = http::response<http::file_body>;

// An answer the component makes itself: a status and a short ASCII page.
TStringResponse ComponentAnswer(http::status status, unsigned version)
{
  TStringResponse res{status, version};
  res.set(http::field::server, THttpSeverBase::ComponentServerName.toStdString());
  res.set(http::field::content_type, "text/html");
  const std::string reason(http::obsolete_reason(status));
  res.body() = "<html><head><title>" + reason + "</title></head><body><h1>" + std::to_string(int(status)) + " " +
               reason + "</h1></body></html>";
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

// A body beyond the limit gets the site's own page, in the site's encoding.
TStringResponse TooLargeAnswer(unsigned version, qint64 limit)
{
  const QString body =
      QStringLiteral("<table width=\"100%\" height=\"100%\"><tr><td align=\"center\" valign=\"middle\">"
                     "<table><tr><td><h1>HTTP 413 - 提交的内容过大</h1>"
                     "您提交的内容超过了 %1 MB 的上限，未被接收。<br><br><br><br></td></tr></table></td></tr></table>")
          .arg(limit / (1024 * 1024));
  const QByteArray page = Gbk::Encode(WrapHtmlPage(TWebService::SiteName(), body));
  TStringResponse res{http::status::payload_too_large, version};
  res.set(http::field::server, THttpSeverBase::ComponentServerName.toStdString());
  res.set(http::field::content_type, "text/html;charset=GB2312");
  res.body().assign(page.constData(), size_t(page.size()));
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

QByteArray ToBytes(beast::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The session id that the request's cookies name, empty when none.
QString SessionCookie(const THttpRequest& request)
{
  for (const auto& [name, value] : request.Headers) {
    if (name.compare("Cookie", Qt::CaseInsensitive) != 0)
      continue;
    for (const QByteArray& piece : value.split(';')) {
      const QByteArray pair = piece.trimmed();
      const qsizetype eq = pair.indexOf('=');
      if (eq > 0 && QLatin1String(pair.left(eq)) == SessionStore::CookieName)
        return QString::fromLatin1(pair.mid(eq + 1).trimmed());
    }
  }
  return {};
}

// A request line may name the whole address ("GET http://host/Login.htm"): the
// path is what is asked for, and the address's host stands in for the Host
// header.
void TakeAbsoluteForm(THttpRequest& request)
{
  const QByteArray lower = request.Target.left(8).toLower();
  const qsizetype scheme = lower.startsWith("http://") ? 7 : lower.startsWith("https://") ? 8 : -1;
  if (scheme < 0)
    return;
  qsizetype end = scheme;
  while (end < request.Target.size() && request.Target[end] != '/' && request.Target[end] != '?')
    ++end;
  const QByteArray authority = request.Target.mid(scheme, end - scheme);
  QByteArray rest = request.Target.mid(end);
  if (!rest.startsWith('/'))
    rest.prepend('/');
  request.Target = rest;
  for (auto it = request.Headers.begin(); it != request.Headers.end();)
    it = it->first.compare("Host", Qt::CaseInsensitive) == 0 ? request.Headers.erase(it) : it + 1;
  request.Headers.emplace_back(QByteArrayLiteral("Host"), authority);
}

bool IsHttpError(const beast::error_code& ec)
{
  return &ec.category() == &http::make_error_code(http::error::end_of_stream).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// A body of bytes kept elsewhere (a kept page, a file kept in memory): the
// answer shares them, so they go out without a copy.
struct TSharedBytesBody {
  using value_type = QByteArray;
  static std::uint64_t size(const value_type& body) { return std::uint64_t(body.size()); }

  class writer {
  public:
    using const_buffers_type = asio::const_buffer;
    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& body) : body_(body)
    {
    }
    void init(beast::error_code& ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec)
    {
      ec = {};
      return {{const_buffers_type(body_.constData(), size_t(body_.size())), false}};
    }

  private:
    const value_type& body_;
  };
};
using TBytesResponse = http::response<TSharedBytesBody>;

beast::string_view View(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// An answer under way: the message and its serializer, written piece by piece
// so that each piece has its own time limit and a file goes out as it is read.
class TOutgoing {
public:
  virtual ~TOutgoing() = default;
  virtual void WriteSome(tcp::socket& socket, std::function<void(const beast::error_code&)> done) = 0;
  virtual bool Done() = 0;
  bool KeepAlive = false;
  // The connection ends after it and the rest of the request may be unread.
  bool Linger = false;
};

template <class Body>
class TOutgoingOf final : public TOutgoing {
public:
  explicit TOutgoingOf(http::response<Body>&& res) : res_(std::move(res)), serializer_(res_)
  {
    KeepAlive = res_.keep_alive();
  }
  void WriteSome(tcp::socket& socket, std::function<void(const beast::error_code&)> done) override
  {
    http::async_write_some(socket, serializer_,
                           [done = std::move(done)](const beast::error_code& ec, std::size_t) { done(ec); });
  }
  bool Done() override { return serializer_.is_done(); }

private:
  http::response<Body> res_;
  http::response_serializer<Body> serializer_;
};

template <class Body>
std::unique_ptr<TOutgoing> Outgoing(http::response<Body>&& res)
{
  return std::make_unique<TOutgoingOf<Body>>(std::move(res));
}

// The bytes as the body; a HEAD answer keeps their length and sends none.
std::unique_ptr<TOutgoing> BytesAnswer(TBytesResponse&& res, QByteArray bytes, bool head)
{
  const qsizetype size = bytes.size();
  if (!head)
    res.body() = std::move(bytes);
  res.prepare_payload();
  if (head)
    res.content_length(std::uint64_t(size));
  return Outgoing(std::move(res));
}

} // namespace

QByteArray ContentTypeOf(const QString& fileName)
{
  static const std::map<QString, QByteArray> types = {
      {"htm", "text/html;charset=GB2312"},
      {"html", "text/html;charset=GB2312"},
      {"css", "text/css"},
      {"js", "application/javascript"},
      {"gif", "image/gif"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"bmp", "image/bmp"},
      {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"xml", "text/xml"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"doc", "application/msword"},
      {"xls", "application/vnd.ms-excel"},
      {"rar", "application/x-rar-compressed"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
  };
  const auto it = types.find(QFileInfo(fileName).suffix().toLower());
  return it == types.end() ? QByteArrayLiteral("application/octet-stream") : it->second;
}

class THttpSeverBase::Impl {
public:
  explicit Impl(THttpSeverBase& owner) : owner_(owner) {}

  struct TWorker;

  struct TConnection : std::enable_shared_from_this<TConnection> {
    TConnection(tcp::socket&& s, TWorker& w) : socket(std::move(s)), worker(w) {}
    // Touched only on its worker's thread.
    tcp::socket socket;
    TWorker& worker;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::unique_ptr<TOutgoing> out;
    std::optional<asio::steady_timer> delay; // a delayed answer
    Clock::time_point deadline = Clock::time_point::max();
    size_t slot = 0;    // in the worker's timed list
    bool timed = false; // in that list
    bool noDelay = false;
    bool closed = false;
    // Set once before the connection is shared.
    std::string peer;
  };
  using TConnectionPtr = std::shared_ptr<TConnection>;

  // A worker thread and its context. A connection stays on the worker it was
  // accepted onto, so it needs no strand; the worker's one timer keeps the
  // time limits of all its connections, set for the earliest of them, so a
  // new limit (always the latest) costs no call into the kernel.
  struct TWorker {
    asio::io_context io{1};
    asio::steady_timer tick{io};
    Clock::time_point armedFor = Clock::time_point::max();
    std::vector<TConnection*> timed;
    bool stopping = false;
  };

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
  void Accepted(TWorker& worker, tcp::socket socket, const tcp::endpoint& remote);
  void Sweep();
  // Does what the places answered, each on its connection's own thread.
  void Carry(const ConnectionPlaces::TMoves& moves);
  void Serve(const TConnectionPtr& c);

  // On the connection's worker.
  void Expire(TConnection& c, std::chrono::milliseconds after);
  void Untime(TConnection& c);
  void Arm(TWorker& w, Clock::time_point at);
  void Tick(TWorker& w);
  void WaitRequest(const TConnectionPtr& c, bool fresh);
  void ReadHeader(const TConnectionPtr& c);
  void ReadBody(const TConnectionPtr& c);
  void ReadFailed(const TConnectionPtr& c, const beast::error_code& ec);
  void Answer(const TConnectionPtr& c);
  std::unique_ptr<TOutgoing> Respond(const http::request<http::string_body>& wire, const std::string& peer,
                                     qint64& delayMs);
  std::unique_ptr<TOutgoing> FileAnswer(const THttpRequest& request, THttpResponse& response, TBytesResponse&& res,
                                        bool head);
  void Send(const TConnectionPtr& c, std::unique_ptr<TOutgoing> out);
  void WriteNext(const TConnectionPtr& c);
  void Linger(const TConnectionPtr& c);
  void DropInput(const TConnectionPtr& c, const std::shared_ptr<std::array<char, 8192>>& scratch);
  void Close(const TConnectionPtr& c);

  std::chrono::milliseconds Ms(int ms) const { return std::chrono::milliseconds(ms); }

  THttpSeverBase& owner_;
  // One context per worker thread, so the threads never contend for one
  // reactor. The first also runs the accepts and the session sweep.
  std::vector<std::unique_ptr<TWorker>> workers_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
  // Touched only on the accept strand.
  std::optional<asio::strand<asio::io_context::executor_type>> acceptStrand_;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors_;
  std::vector<tcp::acceptor*> blocked_; // waiting for a free place
  size_t nextWorker_ = 0;
  std::optional<asio::steady_timer> sweepTimer_;

  ConnectionPlaces places_;
  std::atomic<bool> active_{false};
  std::mutex drainLock_;
  std::condition_variable allGone_;
  mutable std::mutex namesLock_;
  QStringList boundNames_;
  std::mutex activation_; // Activate and Deactivate one at a time
};

void THttpSeverBase::Impl::Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional)
{
  auto acceptor = std::make_unique<tcp::acceptor>(*acceptStrand_);
  beast::error_code ec;
  acceptor->open(endpoint.protocol(), ec);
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

void THttpSeverBase::Impl::Activate()
{
  std::lock_guard activation(activation_);
  if (active_)
    return;
  const int threads = std::max(1, owner_.WorkerThreads);
  workers_.clear();
  for (int i = 0; i < threads; ++i)
    workers_.push_back(std::make_unique<TWorker>());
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
  places_.Open({owner_.MaxConnections, owner_.MaxConnectionsPerAddress, owner_.ListenQueue}, std::move(counted));
  active_ = true;
  for (auto& w : workers_)
    work_.push_back(asio::make_work_guard(w->io));
  for (auto& acceptor : acceptors_)
    WaitForAccept(*acceptor);
  sweepTimer_.emplace(*acceptStrand_);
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

// A connection is taken from the listen queue only when a place is free for
// it; until then it waits there, and the kernel holds it.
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
    TWorker& worker = *workers_[nextWorker_++ % workers_.size()];
    tcp::socket socket(worker.io);
    tcp::endpoint remote;
    beast::error_code ec;
    acceptor.accept(socket, remote, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      WaitForAccept(acceptor);
      return;
    }
    if (ec == asio::error::bad_descriptor || ec == asio::error::operation_aborted || !acceptor.is_open())
      return;
    if (ec) {
      // No descriptor or memory left, or the client gave up in the queue.
      auto retry = std::make_shared<asio::steady_timer>(*acceptStrand_, AcceptRetry);
      retry->async_wait([this, &acceptor, retry](const beast::error_code& e) {
        if (!e && acceptor.is_open() && Active())
          AcceptReady(acceptor, false);
      });
      return;
    }
    Accepted(worker, std::move(socket), remote);
    waiting = false;
  }
}

void THttpSeverBase::Impl::Accepted(TWorker& worker, tcp::socket socket, const tcp::endpoint& remote)
{
  auto c = std::make_shared<TConnection>(std::move(socket), worker);
  c->peer = remote.address().to_string();
  ConnectionPlaces::TMoves moves;
  switch (places_.Admit(c, c->peer, moves)) {
  case ConnectionPlaces::TAdmission::Served:
    Serve(c);
    break;
  case ConnectionPlaces::TAdmission::Refused: {
    beast::error_code ignored;
    c->socket.close(ignored);
    break;
  }
  case ConnectionPlaces::TAdmission::Parked:
    break;
  }
  Carry(moves);
}

void THttpSeverBase::Impl::Carry(const ConnectionPlaces::TMoves& moves)
{
  for (const ConnectionPlaces::TItem& item : moves.Serve)
    Serve(std::static_pointer_cast<TConnection>(item));
  if (moves.Evict) {
    const auto c = std::static_pointer_cast<TConnection>(moves.Evict);
    asio::post(c->worker.io, [this, c] { Close(c); });
  }
  if (moves.ResumeAccept)
    asio::post(*acceptStrand_, [this] {
      std::vector<tcp::acceptor*> resumed;
      resumed.swap(blocked_);
      for (tcp::acceptor* acceptor : resumed)
        if (acceptor->is_open())
          AcceptReady(*acceptor, true);
    });
}

void THttpSeverBase::Impl::Serve(const TConnectionPtr& c)
{
  asio::post(c->worker.io, [this, c] { WaitRequest(c, true); });
}

void THttpSeverBase::Impl::Expire(TConnection& c, std::chrono::milliseconds after)
{
  c.deadline = Clock::now() + after;
  TWorker& w = c.worker;
  if (!c.timed) {
    c.slot = w.timed.size();
    w.timed.push_back(&c);
    c.timed = true;
  }
  if (c.deadline < w.armedFor)
    Arm(w, c.deadline);
}

void THttpSeverBase::Impl::Untime(TConnection& c)
{
  if (!c.timed)
    return;
  std::vector<TConnection*>& timed = c.worker.timed;
  timed[c.slot] = timed.back();
  timed[c.slot]->slot = c.slot;
  timed.pop_back();
  c.timed = false;
}

void THttpSeverBase::Impl::Arm(TWorker& w, Clock::time_point at)
{
  if (w.stopping)
    return;
  w.armedFor = at;
  // A wait set earlier ends as cancelled.
  w.tick.expires_at(at);
  w.tick.async_wait([this, &w](const beast::error_code& ec) {
    if (!ec)
      Tick(w);
  });
}

// The connections past their time limit close (a phase that did not end in
// time); the timer is set again for the earliest of the others.
void THttpSeverBase::Impl::Tick(TWorker& w)
{
  w.armedFor = Clock::time_point::max();
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (size_t i = 0; i < w.timed.size();) {
    TConnection* c = w.timed[i];
    if (c->deadline <= now) {
      Close(c->shared_from_this()); // takes it out of the list: the next one is at i now
      continue;
    }
    next = std::min(next, c->deadline);
    ++i;
  }
  if (next != Clock::time_point::max())
    Arm(w, next);
}

void THttpSeverBase::Impl::WaitRequest(const TConnectionPtr& c, bool fresh)
{
  if (c->closed)
    return;
  c->parser.emplace();
  c->parser->body_limit(std::uint64_t(owner_.MaxRequestBody));
  if (fresh || c->buffer.size() > 0) {
    Expire(*c, Ms(owner_.RequestTimeoutMs));
    if (c->buffer.size() > 0) {
      // The next request is here already.
      ReadHeader(c);
      return;
    }
  } else {
    // Kept alive: from now on it may be closed to make room (a new one is
    // never, see ConnectionPlaces).
    ConnectionPlaces::TMoves moves;
    const bool still = places_.Idle(c.get(), moves);
    Carry(moves);
    if (!still)
      return; // its close is on the way
    Expire(*c, Ms(owner_.KeepAliveTimeoutMs));
    if (!c->noDelay) {
      // The answers that follow go out at once, as a small last piece would
      // otherwise wait for the client's acknowledgement.
      beast::error_code ignored;
      c->socket.set_option(tcp::no_delay(true), ignored);
      c->noDelay = true;
    }
  }
  c->socket.async_read_some(c->buffer.prepare(8192), [this, c, fresh](beast::error_code ec, std::size_t n) {
    if (c->closed)
      return;
    // Closed to make room while idle: what came meanwhile is lost with it.
    if (!ec && !fresh && !places_.Busy(c.get()))
      ec = asio::error::operation_aborted;
    if (ec) {
      Close(c);
      return;
    }
    c->buffer.commit(n);
    if (!fresh)
      Expire(*c, Ms(owner_.RequestTimeoutMs));
    ReadHeader(c);
  });
}

void THttpSeverBase::Impl::ReadHeader(const TConnectionPtr& c)
{
  http::async_read_header(c->socket, c->buffer, *c->parser, [this, c](const beast::error_code& ec, std::size_t) {
    if (c->closed)
      return;
    if (ec) {
      ReadFailed(c, ec);
      return;
    }
    const http::verb method = c->parser->get().method();
    if (method != http::verb::get && method != http::verb::post && method != http::verb::head) {
      TStringResponse res = ComponentAnswer(http::status::method_not_allowed, c->parser->get().version());
      res.set(http::field::allow, "GET, POST, HEAD");
      auto out = Outgoing(std::move(res));
      out->Linger = true;
      Send(c, std::move(out));
      return;
    }
    if (c->parser->is_done())
      Answer(c);
    else
      ReadBody(c);
  });
}

void THttpSeverBase::Impl::ReadBody(const TConnectionPtr& c)
{
  // Each piece has its own time limit: a long upload over a slow line is not
  // cut as long as it keeps coming.
  Expire(*c, Ms(owner_.RequestTimeoutMs));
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
    out = Outgoing(TooLargeAnswer(11, owner_.MaxRequestBody));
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
  c->deadline = Clock::time_point::max();
  c->delay.emplace(c->worker.io);
  c->delay->expires_after(std::chrono::milliseconds(delayMs));
  c->delay->async_wait([this, c](const beast::error_code& ec) {
    if (ec || c->closed)
      return;
    WriteNext(c);
  });
}

std::unique_ptr<TOutgoing> THttpSeverBase::Impl::Respond(const http::request<http::string_body>& wire,
                                                         const std::string& peer, qint64& delayMs)
{
  THttpRequest request;
  request.Method = ToBytes(wire.method_string());
  request.Target = ToBytes(wire.target());
  request.PeerAddress = QString::fromStdString(peer);
  for (const auto& field : wire)
    request.Headers.emplace_back(ToBytes(field.name_string()), ToBytes(field.value()));
  TakeAbsoluteForm(request);
  request.Body = QByteArray(wire.body().data(), qsizetype(wire.body().size()));
  const qsizetype question = request.Target.indexOf('?');
  const QByteArray path = question < 0 ? request.Target : request.Target.left(question);
  request.Document = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
  if (question >= 0)
    request.Params.AddEncoded(QByteArrayView(request.Target).sliced(question + 1));
  if (request.Header("Content-Type").trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
    request.Params.AddEncoded(request.Body);
  if (owner_.SessionState)
    request.Session = owner_.sessions_.Find(SessionCookie(request));

  THttpResponse response;
  try {
    owner_.CommandGet(request, response);
  } catch (const std::exception& e) {
    owner_.ServerException(e);
    return Outgoing(ComponentAnswer(http::status::internal_server_error, wire.version()));
  }
  delayMs = response.DelayMs;

  const bool head = wire.method() == http::verb::head;
  TBytesResponse res{http::status(response.Status), wire.version()};
  res.set(http::field::server, View(ComponentServerName));
  if (response.NewSession)
    res.insert(http::field::set_cookie, View(SessionStore::SetCookieValue(response.NewSession->ID())));
  for (const auto& [name, value] : response.Headers)
    res.set(View(name), View(value));
  res.keep_alive(wire.keep_alive());
  if (!response.FileName.isEmpty())
    return FileAnswer(request, response, std::move(res), head);
  res.set(http::field::content_type,
          response.ContentType.isEmpty() ? beast::string_view("text/html;charset=GB2312") : View(response.ContentType));
  return BytesAnswer(std::move(res), std::move(response.Body), head);
}

// A file: small ones from memory, larger ones read from disk piece by piece
// as the client takes them; 304 when the browser's copy is still the file.
std::unique_ptr<TOutgoing> THttpSeverBase::Impl::FileAnswer(const THttpRequest& request, THttpResponse& response,
                                                            TBytesResponse&& res, bool head)
{
  const StaticFileStore::TFile file = owner_.files_.Open(response.FileName);
  if (!file.Found)
    return Outgoing(ComponentAnswer(http::status::not_found, res.version()));
  res.set(http::field::last_modified, View(file.LastModified));
  res.set(http::field::etag, View(file.ETag));
  if (StaticFileStore::NotModified(file, request.Header("If-None-Match"), request.Header("If-Modified-Since"))) {
    res.result(http::status::not_modified);
    res.prepare_payload();
    return Outgoing(std::move(res));
  }
  res.set(http::field::content_type,
          View(response.ContentType.isEmpty() ? ContentTypeOf(file.Path) : response.ContentType));
  if (head) {
    res.content_length(std::uint64_t(file.Size));
    return Outgoing(std::move(res));
  }
  if (file.Kept || file.Size < StaticFileStore::SmallFileLimit)
    return BytesAnswer(std::move(res), file.Bytes, false);
  http::file_body::value_type body;
  beast::error_code ec;
  body.open(file.Path.toLocal8Bit().constData(), beast::file_mode::scan, ec);
  if (ec)
    return Outgoing(ComponentAnswer(http::status::not_found, res.version()));
  TFileResponse big(std::move(res.base()), std::move(body));
  big.prepare_payload();
  return Outgoing(std::move(big));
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
  Expire(*c, Ms(owner_.WriteTimeoutMs));
  c->out->WriteSome(c->socket, [this, c](const beast::error_code& ec) {
    if (c->closed)
      return;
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
  });
}

void THttpSeverBase::Impl::Linger(const TConnectionPtr& c)
{
  beast::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_send, ignored);
  Expire(*c, LingerTime);
  DropInput(c, std::make_shared<std::array<char, 8192>>());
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

void THttpSeverBase::Impl::Close(const TConnectionPtr& c)
{
  if (c->closed)
    return;
  c->closed = true;
  Untime(*c);
  if (c->delay)
    c->delay->cancel();
  // The answer and the parser stay with the connection: an operation that
  // the close ends may still use them until its handler has run.
  beast::error_code ignored;
  c->socket.close(ignored);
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
  const std::vector<ConnectionPlaces::TItem> open = places_.Shut();
  asio::post(*acceptStrand_, [this] {
    beast::error_code ignored;
    for (auto& acceptor : acceptors_)
      acceptor->close(ignored);
    blocked_.clear();
    if (sweepTimer_)
      sweepTimer_->cancel();
  });
  // A connection busy in its handler ends as soon as the handler returns.
  for (const ConnectionPlaces::TItem& item : open) {
    const auto c = std::static_pointer_cast<TConnection>(item);
    asio::post(c->worker.io, [this, c] { Close(c); });
  }
  for (auto& w : workers_)
    asio::post(w->io, [w = w.get()] {
      w->stopping = true;
      w->tick.cancel();
    });
  work_.clear();
  {
    std::unique_lock guard(drainLock_);
    const auto until = Clock::now() + DrainTime;
    while (places_.Live() > 0 && Clock::now() < until)
      allGone_.wait_for(guard, std::chrono::milliseconds(20));
    if (places_.Live() > 0)
      for (auto& w : workers_)
        w->io.stop();
  }
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
  // Only after a stop that did not wait: the places still held end here.
  places_.Clear();
  acceptors_.clear();
  {
    std::lock_guard guard(namesLock_);
    boundNames_.clear();
  }
  sweepTimer_.reset();
  acceptStrand_.reset();
  // What is still queued holds the last references to its connections; they
  // are freed with the contexts.
  workers_.clear();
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
  KeepAliveTimeoutMs = 5000;
  WriteTimeoutMs = 30000;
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
