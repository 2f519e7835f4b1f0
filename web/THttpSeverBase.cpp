#include "THttpSeverBase.h"

#include "GbkCodec.h"
#include "SharedState.h"
#include "TLogFile.h"
#include "TWebService.h"

#include <QFileInfo>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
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

// An answer under way: the message and its serializer, written piece by piece
// so that each piece has its own time limit and a file goes out as it is read.
class TOutgoing {
public:
  virtual ~TOutgoing() = default;
  virtual void WriteSome(beast::tcp_stream& stream, std::function<void(const beast::error_code&)> done) = 0;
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
  void WriteSome(beast::tcp_stream& stream, std::function<void(const beast::error_code&)> done) override
  {
    http::async_write_some(stream, serializer_,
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

  enum class TState {
    Parked, // accepted, waiting for a place its address may take; nothing read
    Idle,   // holds a place, waits for the first byte of a request
    Busy,   // holds a place, reads a request, answers it or waits to answer
    Closed
  };

  struct TConnection {
    explicit TConnection(tcp::socket&& socket) : stream(std::move(socket)), timer(stream.get_executor()) {}
    // Touched only on the connection's strand.
    beast::tcp_stream stream;
    asio::steady_timer timer; // a delayed answer
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::unique_ptr<TOutgoing> out;
    bool closed = false;
    // Set once before the connection is shared.
    quint64 id = 0;
    std::string peer;
    // Under the server's lock.
    TState state = TState::Parked;
    bool hasPlace = false;
    bool evicted = false; // chosen to make room; closes on its strand
    // Has answered a request and waits for the next. Only such a connection
    // is closed to make room: a new one that has sent nothing may be a
    // browser's spare connection that it is just handing a request, and a
    // browser sends that request again only on a connection it has used.
    bool keptAlive = false;
    Clock::time_point idleSince;
  };
  using TConnectionPtr = std::shared_ptr<TConnection>;

  void Activate();
  void Deactivate();
  QStringList BoundNames() const
  {
    std::lock_guard guard(lock_);
    return boundNames_;
  }
  bool Active() const
  {
    std::lock_guard guard(lock_);
    return active_;
  }
  int Count() const
  {
    std::lock_guard guard(lock_);
    return places_;
  }

private:
  void Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional);
  void WaitForAccept(tcp::acceptor& acceptor);
  void AcceptReady(tcp::acceptor& acceptor, bool waiting);
  void Accepted(tcp::socket socket);
  void Sweep();

  // Under lock_.
  void GivePlaceLocked(const TConnectionPtr& c);
  void RebalanceLocked();
  TConnection* LongestIdleLocked(const std::string* peer) const;
  void Serve(const TConnectionPtr& c);

  // On the connection's strand.
  void WaitRequest(const TConnectionPtr& c, bool fresh);
  void ReadHeader(const TConnectionPtr& c);
  void ReadBody(const TConnectionPtr& c);
  void ReadFailed(const TConnectionPtr& c, const beast::error_code& ec);
  void Answer(const TConnectionPtr& c);
  std::unique_ptr<TOutgoing> Respond(const http::request<http::string_body>& wire, const std::string& peer,
                                     qint64& delayMs);
  std::unique_ptr<TOutgoing> FileAnswer(const THttpRequest& request, THttpResponse& response, TStringResponse&& res,
                                        bool head);
  void Send(const TConnectionPtr& c, std::unique_ptr<TOutgoing> out);
  void WriteNext(const TConnectionPtr& c);
  void Linger(const TConnectionPtr& c);
  void DropInput(const TConnectionPtr& c, const std::shared_ptr<std::array<char, 8192>>& scratch);
  void Close(const TConnectionPtr& c);

  THttpSeverBase& owner_;
  // One context per worker thread, so the threads never contend for one
  // reactor; a connection stays on the context it was accepted onto. The
  // first also runs the accepts and the session sweep.
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  asio::io_context* io_ = nullptr;
  size_t nextContext_ = 0; // touched only on the accept strand
  std::optional<asio::strand<asio::io_context::executor_type>> acceptStrand_;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors_;
  std::optional<asio::steady_timer> sweepTimer_;
  std::vector<std::thread> workers_;

  mutable std::mutex lock_;
  std::condition_variable allGone_;
  std::map<quint64, TConnectionPtr> live_; // every accepted connection not yet closed
  std::deque<TConnectionPtr> parked_;      // oldest first
  std::map<std::string, int> placesOf_;    // places held per client address
  std::vector<tcp::acceptor*> blocked_;    // acceptors waiting for a free place
  int places_ = 0;
  int evicting_ = 0; // connections closed to make room, not yet ended
  quint64 nextId_ = 0;
  bool active_ = false;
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
  boundNames_ << QString::fromStdString(name.str());
  acceptors_.push_back(std::move(acceptor));
}

void THttpSeverBase::Impl::Activate()
{
  std::lock_guard activation(activation_);
  if (Active())
    return;
  const int threads = std::max(1, owner_.WorkerThreads);
  contexts_.clear();
  for (int i = 0; i < threads; ++i)
    contexts_.push_back(std::make_unique<asio::io_context>(1));
  io_ = contexts_.front().get();
  nextContext_ = 0;
  acceptStrand_.emplace(asio::make_strand(*io_));
  acceptors_.clear();
  boundNames_.clear();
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
    acceptors_.clear();
    boundNames_.clear();
    acceptStrand_.reset();
    io_ = nullptr;
    contexts_.clear();
    throw;
  }
  {
    std::lock_guard guard(lock_);
    active_ = true;
  }
  for (auto& context : contexts_)
    work_.push_back(asio::make_work_guard(*context));
  for (auto& acceptor : acceptors_)
    WaitForAccept(*acceptor);
  sweepTimer_.emplace(*acceptStrand_);
  Sweep();
  for (auto& context : contexts_)
    workers_.emplace_back([this, io = context.get()] {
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
    {
      std::lock_guard guard(lock_);
      if (!active_)
        return;
      if (places_ >= owner_.MaxConnections) {
        if (!waiting) {
          WaitForAccept(acceptor);
          return;
        }
        // It waits until a place frees; one may be made for it.
        blocked_.push_back(&acceptor);
        RebalanceLocked();
        return;
      }
    }
    tcp::socket socket(asio::make_strand(*contexts_[nextContext_++ % contexts_.size()]));
    beast::error_code ec;
    acceptor.accept(socket, ec);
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
    Accepted(std::move(socket));
    waiting = false;
  }
}

void THttpSeverBase::Impl::Accepted(tcp::socket socket)
{
  beast::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec)
    return; // gone already
  auto c = std::make_shared<TConnection>(std::move(socket));
  c->peer = remote.address().to_string();
  std::lock_guard guard(lock_);
  c->id = ++nextId_;
  if (placesOf_[c->peer] < owner_.MaxConnectionsPerAddress) {
    live_.emplace(c->id, c);
    GivePlaceLocked(c);
    Serve(c);
    return;
  }
  if (int(parked_.size()) >= owner_.ListenQueue) {
    // Beyond its address's share and beyond the queue: refused.
    c->stream.socket().close(ec);
    return;
  }
  live_.emplace(c->id, c);
  parked_.push_back(c);
  RebalanceLocked();
}

void THttpSeverBase::Impl::GivePlaceLocked(const TConnectionPtr& c)
{
  c->hasPlace = true;
  c->state = TState::Busy;
  ++places_;
  ++placesOf_[c->peer];
  // Counted under the lock, so the counts arrive in order.
  if (owner_.ConnectionHandlers)
    owner_.ServerConnect(places_);
}

void THttpSeverBase::Impl::Serve(const TConnectionPtr& c)
{
  asio::post(c->stream.get_executor(), [this, c] { WaitRequest(c, true); });
}

THttpSeverBase::Impl::TConnection* THttpSeverBase::Impl::LongestIdleLocked(const std::string* peer) const
{
  TConnection* longest = nullptr;
  for (const auto& [id, c] : live_)
    if (c->state == TState::Idle && c->keptAlive && !c->evicted && (!peer || c->peer == *peer) &&
        (!longest || c->idleSince < longest->idleSince))
      longest = c.get();
  return longest;
}

// After every change of places: waiting connections take the free places, the
// parked ones first (they came earlier), and when a waiting one finds none,
// the longest-idle connection that stands in its way is closed.
void THttpSeverBase::Impl::RebalanceLocked()
{
  if (!active_)
    return;
  const auto roomFor = [this](const TConnection& c) {
    const auto it = placesOf_.find(c.peer);
    return it == placesOf_.end() || it->second < owner_.MaxConnectionsPerAddress;
  };
  for (auto it = parked_.begin(); it != parked_.end() && places_ < owner_.MaxConnections;) {
    if (roomFor(**it)) {
      const TConnectionPtr c = *it;
      it = parked_.erase(it);
      GivePlaceLocked(c);
      Serve(c);
    } else {
      ++it;
    }
  }
  if (places_ < owner_.MaxConnections && !blocked_.empty()) {
    std::vector<tcp::acceptor*> resumed;
    resumed.swap(blocked_);
    asio::post(*acceptStrand_, [this, resumed] {
      for (tcp::acceptor* acceptor : resumed)
        if (acceptor->is_open())
          AcceptReady(*acceptor, true);
    });
  }
  if (evicting_ > 0)
    return; // one at a time: each closed one frees a place for the next waiter
  TConnection* victim = nullptr;
  const bool full = places_ >= owner_.MaxConnections;
  if (full && !blocked_.empty())
    victim = LongestIdleLocked(nullptr);
  for (auto it = parked_.begin(); !victim && it != parked_.end(); ++it)
    victim = roomFor(**it) ? (full ? LongestIdleLocked(nullptr) : nullptr) : LongestIdleLocked(&(*it)->peer);
  if (!victim)
    return;
  victim->evicted = true;
  ++evicting_;
  const TConnectionPtr c = live_.at(victim->id);
  asio::post(c->stream.get_executor(), [this, c] { Close(c); });
}

void THttpSeverBase::Impl::WaitRequest(const TConnectionPtr& c, bool fresh)
{
  if (c->closed)
    return;
  c->parser.emplace();
  c->parser->body_limit(std::uint64_t(owner_.MaxRequestBody));
  if (fresh)
    c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
  if (c->buffer.size() > 0) {
    // The next request is here already.
    if (!fresh)
      c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
    ReadHeader(c);
    return;
  }
  {
    std::lock_guard guard(lock_);
    if (c->evicted)
      return; // its close is on the way
    c->state = TState::Idle;
    c->keptAlive = !fresh;
    c->idleSince = Clock::now();
    RebalanceLocked();
  }
  if (!fresh)
    c->stream.expires_after(std::chrono::milliseconds(owner_.KeepAliveTimeoutMs));
  c->stream.async_read_some(c->buffer.prepare(8192), [this, c, fresh](beast::error_code ec, std::size_t n) {
    if (c->closed)
      return;
    {
      std::lock_guard guard(lock_);
      if (c->evicted) {
        // Closed to make room while idle; what came meanwhile is lost with it.
        ec = asio::error::operation_aborted;
      } else {
        c->state = TState::Busy;
      }
    }
    if (ec) {
      Close(c);
      return;
    }
    c->buffer.commit(n);
    if (!fresh)
      c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
    ReadHeader(c);
  });
}

void THttpSeverBase::Impl::ReadHeader(const TConnectionPtr& c)
{
  http::async_read_header(c->stream, c->buffer, *c->parser, [this, c](const beast::error_code& ec, std::size_t) {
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
  c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
  http::async_read_some(c->stream, c->buffer, *c->parser, [this, c](const beast::error_code& ec, std::size_t) {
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
    // The peer went away or the request did not come in time.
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
  // The wait is a timer on the connection: no worker thread is held by it.
  c->out = std::move(out);
  c->timer.expires_after(std::chrono::milliseconds(delayMs));
  c->timer.async_wait([this, c](const beast::error_code& ec) {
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
  TStringResponse res{http::status(response.Status), wire.version()};
  res.set(http::field::server, ComponentServerName.toStdString());
  if (response.NewSession)
    res.insert(http::field::set_cookie, SessionStore::SetCookieValue(response.NewSession->ID()).toStdString());
  for (const auto& [name, value] : response.Headers)
    res.set(beast::string_view(name.constData(), size_t(name.size())), value.toStdString());
  res.keep_alive(wire.keep_alive());
  if (!response.FileName.isEmpty())
    return FileAnswer(request, response, std::move(res), head);

  res.set(http::field::content_type, response.ContentType.isEmpty() ? std::string("text/html;charset=GB2312")
                                                                    : response.ContentType.toStdString());
  res.body().assign(response.Body.constData(), size_t(response.Body.size()));
  res.prepare_payload();
  if (head)
    res.body().clear(); // the length stays, the bytes do not go
  return Outgoing(std::move(res));
}

// A file: small ones from memory, larger ones read from disk piece by piece
// as the client takes them; 304 when the browser's copy is still the file.
std::unique_ptr<TOutgoing> THttpSeverBase::Impl::FileAnswer(const THttpRequest& request, THttpResponse& response,
                                                            TStringResponse&& res, bool head)
{
  const StaticFileStore::TFile file = owner_.files_.Open(response.FileName);
  if (!file.Found)
    return Outgoing(ComponentAnswer(http::status::not_found, res.version()));
  res.set(http::field::last_modified, file.LastModified.toStdString());
  res.set(http::field::etag, file.ETag.toStdString());
  if (StaticFileStore::NotModified(file, request.Header("If-None-Match"), request.Header("If-Modified-Since"))) {
    res.result(http::status::not_modified);
    res.prepare_payload();
    return Outgoing(std::move(res));
  }
  res.set(http::field::content_type,
          (response.ContentType.isEmpty() ? ContentTypeOf(file.Path) : response.ContentType).toStdString());
  if (head) {
    res.content_length(std::uint64_t(file.Size));
    return Outgoing(std::move(res));
  }
  if (file.Kept || file.Size < StaticFileStore::SmallFileLimit) {
    res.body().assign(file.Bytes.constData(), size_t(file.Bytes.size()));
    res.prepare_payload();
    return Outgoing(std::move(res));
  }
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
  c->stream.expires_after(std::chrono::milliseconds(owner_.WriteTimeoutMs));
  c->out->WriteSome(c->stream, [this, c](const beast::error_code& ec) {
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
  c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  c->stream.expires_after(LingerTime);
  DropInput(c, std::make_shared<std::array<char, 8192>>());
}

void THttpSeverBase::Impl::DropInput(const TConnectionPtr& c, const std::shared_ptr<std::array<char, 8192>>& scratch)
{
  c->stream.async_read_some(asio::buffer(*scratch), [this, c, scratch](const beast::error_code& ec, std::size_t) {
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
  c->timer.cancel();
  beast::error_code ignored;
  c->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  // The answer and the parser stay with the connection: an operation that
  // the close ends may still use them until its handler has run.
  c->stream.close();
  std::lock_guard guard(lock_);
  c->state = TState::Closed;
  if (c->evicted)
    --evicting_;
  if (c->hasPlace) {
    c->hasPlace = false;
    --places_;
    if (--placesOf_[c->peer] <= 0)
      placesOf_.erase(c->peer);
    if (owner_.ConnectionHandlers)
      owner_.ServerDisconnect(places_);
  }
  for (auto it = parked_.begin(); it != parked_.end(); ++it)
    if (it->get() == c.get()) {
      parked_.erase(it);
      break;
    }
  live_.erase(c->id);
  RebalanceLocked();
  allGone_.notify_all();
}

void THttpSeverBase::Impl::Deactivate()
{
  std::lock_guard activation(activation_);
  std::vector<TConnectionPtr> open;
  {
    std::lock_guard guard(lock_);
    if (!active_)
      return;
    active_ = false;
    blocked_.clear();
    for (const auto& [id, c] : live_)
      open.push_back(c);
  }
  asio::post(*acceptStrand_, [this] {
    beast::error_code ignored;
    for (auto& acceptor : acceptors_)
      acceptor->close(ignored);
    if (sweepTimer_)
      sweepTimer_->cancel();
  });
  // A connection busy in its handler ends as soon as the handler returns.
  for (const TConnectionPtr& c : open)
    asio::post(c->stream.get_executor(), [this, c] { Close(c); });
  open.clear();
  work_.clear();
  {
    std::unique_lock guard(lock_);
    if (!allGone_.wait_for(guard, DrainTime, [this] { return live_.empty(); }))
      for (auto& context : contexts_)
        context->stop();
  }
  for (std::thread& t : workers_)
    t.join();
  workers_.clear();
  {
    // Only after a stop that did not wait: the places still held end here.
    std::lock_guard guard(lock_);
    for (const auto& [id, c] : live_)
      if (c->hasPlace) {
        c->hasPlace = false;
        --places_;
        if (owner_.ConnectionHandlers)
          owner_.ServerDisconnect(places_);
      }
    live_.clear();
    parked_.clear();
    placesOf_.clear();
    evicting_ = 0;
    boundNames_.clear();
  }
  acceptors_.clear();
  sweepTimer_.reset();
  acceptStrand_.reset();
  // What is still queued holds the last references to its connections; they
  // are freed with the contexts.
  io_ = nullptr;
  contexts_.clear();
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
