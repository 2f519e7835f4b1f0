#include "THttpSeverBase.h"

#include "SharedState.h"
#include "TLogFile.h"

#include <QFile>
#include <QFileInfo>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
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

const QByteArray THttpSeverBase::ComponentServerName = QByteArrayLiteral("T.M.V Veltrano Server");

namespace {

constexpr std::chrono::seconds SweepInterval{60};

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

using TWireResponse = http::response<http::string_body>;

// An answer the component makes itself: a status and a short ASCII page.
TWireResponse ComponentAnswer(http::status status, unsigned version)
{
  TWireResponse res{status, version};
  res.set(http::field::server, THttpSeverBase::ComponentServerName.toStdString());
  res.set(http::field::content_type, "text/html");
  const std::string reason(http::obsolete_reason(status));
  res.body() = "<html><head><title>" + reason + "</title></head><body><h1>" + std::to_string(int(status)) + " " +
               reason + "</h1></body></html>";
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

} // namespace

QByteArray ContentTypeOf(const QString& fileName)
{
  static const std::map<QString, QByteArray> types = {
      {"htm", "text/html"},
      {"html", "text/html"},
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

  struct TConnection {
    asio::io_context io;
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    TWireResponse answer;
    std::thread thread;
    quint64 id = 0;
    QString peer;
    bool released = false; // its place under the limit given back (under lock_)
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
    return busy_;
  }

private:
  void Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional);
  void Accept(tcp::acceptor& acceptor);
  void Accepted(tcp::socket socket);
  void Sweep();
  void Read(const TConnectionPtr& c);
  void Answer(const TConnectionPtr& c);
  void Write(const TConnectionPtr& c, bool keepAlive);
  void Finish(const TConnectionPtr& c);
  void ReleaseLocked(const TConnectionPtr& c);
  TWireResponse Respond(const http::request<http::string_body>& wire, const QString& peer, qint64& delayMs);
  void Reap();

  THttpSeverBase& owner_;
  asio::io_context acceptIo_;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors_;
  std::vector<std::thread> listenThreads_;
  std::optional<asio::steady_timer> sweepTimer_;

  mutable std::mutex lock_;
  std::condition_variable allGone_;
  std::map<quint64, TConnectionPtr> live_;
  // Connections holding a place under the limit. A connection gives its place
  // back once its last answer is under way; live_ keeps it until its thread
  // is handed on.
  int busy_ = 0;
  std::vector<std::thread> finished_;
  quint64 nextId_ = 0;
  bool active_ = false;
  QStringList boundNames_;
  std::mutex activation_; // Activate and Deactivate one at a time
};

void THttpSeverBase::Impl::Listen(const tcp::endpoint& endpoint, bool v6Only, bool optional)
{
  auto acceptor = std::make_unique<tcp::acceptor>(acceptIo_);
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
  acceptors_.clear();
  boundNames_.clear();
  acceptIo_.restart();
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
    throw;
  }
  {
    std::lock_guard guard(lock_);
    active_ = true;
  }
  for (auto& acceptor : acceptors_)
    Accept(*acceptor);
  sweepTimer_.emplace(acceptIo_);
  Sweep();
  // One listening thread per binding; each runs the accepts of every binding.
  for (size_t i = 0; i < acceptors_.size(); ++i)
    listenThreads_.emplace_back([this] { acceptIo_.run(); });
}

void THttpSeverBase::Impl::Sweep()
{
  sweepTimer_->expires_after(SweepInterval);
  sweepTimer_->async_wait([this](const beast::error_code& ec) {
    if (ec)
      return;
    owner_.sessions_.Sweep();
    Sweep();
  });
}

void THttpSeverBase::Impl::Accept(tcp::acceptor& acceptor)
{
  acceptor.async_accept([this, &acceptor](const beast::error_code& ec, tcp::socket socket) {
    if (!acceptor.is_open() || ec == asio::error::operation_aborted)
      return;
    if (!ec)
      Accepted(std::move(socket));
    Accept(acceptor);
  });
}

void THttpSeverBase::Impl::Reap()
{
  std::vector<std::thread> done;
  {
    std::lock_guard guard(lock_);
    done.swap(finished_);
  }
  for (std::thread& t : done)
    t.join();
}

void THttpSeverBase::Impl::Accepted(tcp::socket socket)
{
  Reap();
  std::lock_guard guard(lock_);
  beast::error_code ec;
  if (!active_ || busy_ >= owner_.MaxConnections) {
    // Beyond the limit: closed at once, without an answer.
    socket.close(ec);
    return;
  }
  auto c = std::make_shared<TConnection>();
  c->id = ++nextId_;
  const auto remote = socket.remote_endpoint(ec);
  if (!ec)
    c->peer = QString::fromStdString(remote.address().to_string());
  const tcp protocol = socket.local_endpoint(ec).protocol();
  const auto handle = socket.release(ec);
  if (ec)
    return;
  c->stream.socket().assign(protocol, handle, ec);
  if (ec)
    return;
  live_.emplace(c->id, c);
  ++busy_;
  if (owner_.ConnectionHandlers)
    owner_.ServerConnect(busy_);
  try {
    c->thread = std::thread([this, c] {
      Read(c);
      c->io.run();
      beast::error_code ignored;
      c->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
      c->stream.socket().close(ignored);
      Finish(c);
    });
  } catch (const std::exception& e) {
    live_.erase(c->id);
    ReleaseLocked(c);
    owner_.ServerException(e);
  }
}

void THttpSeverBase::Impl::Finish(const TConnectionPtr& c)
{
  std::lock_guard guard(lock_);
  ReleaseLocked(c);
  live_.erase(c->id);
  finished_.push_back(std::move(c->thread));
  allGone_.notify_all();
}

void THttpSeverBase::Impl::ReleaseLocked(const TConnectionPtr& c)
{
  if (c->released)
    return;
  c->released = true;
  --busy_;
  // Counted under the lock, so the counts arrive in order.
  if (owner_.ConnectionHandlers)
    owner_.ServerDisconnect(busy_);
}

void THttpSeverBase::Impl::Read(const TConnectionPtr& c)
{
  c->parser.emplace();
  c->parser->body_limit(std::uint64_t(owner_.MaxRequestBody));
  c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
  http::async_read(c->stream, c->buffer, *c->parser, [this, c](const beast::error_code& ec, std::size_t) {
    if (!ec) {
      Answer(c);
      return;
    }
    if (ec == http::error::body_limit) {
      c->answer = ComponentAnswer(http::status::payload_too_large, 11);
      Write(c, false);
    } else if (&ec.category() == &http::make_error_code(http::error::end_of_stream).category() &&
               ec != http::error::end_of_stream && ec != http::error::partial_message) {
      c->answer = ComponentAnswer(http::status::bad_request, 11);
      Write(c, false);
    }
    // Otherwise the peer went away or the request did not come in time: the
    // connection just ends.
  });
}

TWireResponse THttpSeverBase::Impl::Respond(const http::request<http::string_body>& wire, const QString& peer,
                                            qint64& delayMs)
{
  THttpRequest request;
  request.Method = ToBytes(wire.method_string());
  request.Target = ToBytes(wire.target());
  request.PeerAddress = peer;
  for (const auto& field : wire)
    request.Headers.emplace_back(ToBytes(field.name_string()), ToBytes(field.value()));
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
    return ComponentAnswer(http::status::internal_server_error, wire.version());
  }
  delayMs = response.DelayMs;

  TWireResponse res{http::status(response.Status), wire.version()};
  res.set(http::field::server, ComponentServerName.toStdString());
  QByteArray contentType = response.ContentType;
  if (!response.FileName.isEmpty()) {
    QFile file(response.FileName);
    if (!file.open(QIODevice::ReadOnly))
      return ComponentAnswer(http::status::not_found, wire.version());
    const QByteArray bytes = file.readAll();
    res.body().assign(bytes.constData(), size_t(bytes.size()));
    if (contentType.isEmpty())
      contentType = ContentTypeOf(response.FileName);
  } else {
    res.body().assign(response.Body.constData(), size_t(response.Body.size()));
    if (contentType.isEmpty())
      contentType = QByteArrayLiteral("text/html;charset=GB2312");
  }
  res.set(http::field::content_type, contentType.toStdString());
  if (response.NewSession)
    res.insert(http::field::set_cookie, SessionStore::SetCookieValue(response.NewSession->ID()).toStdString());
  for (const auto& [name, value] : response.Headers)
    res.set(beast::string_view(name.constData(), size_t(name.size())), value.toStdString());
  res.keep_alive(wire.keep_alive());
  res.prepare_payload();
  if (wire.method() == http::verb::head)
    res.body().clear(); // the length stays, the bytes do not go
  return res;
}

void THttpSeverBase::Impl::Answer(const TConnectionPtr& c)
{
  const auto& wire = c->parser->get();
  const http::verb method = wire.method();
  if (method != http::verb::get && method != http::verb::post && method != http::verb::head) {
    c->answer = ComponentAnswer(http::status::method_not_allowed, wire.version());
    c->answer.set(http::field::allow, "GET, POST, HEAD");
    Write(c, false);
    return;
  }
  qint64 delayMs = 0;
  c->answer = Respond(wire, c->peer, delayMs);
  if (delayMs <= 0) {
    Write(c, c->answer.keep_alive());
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(c->io, std::chrono::milliseconds(delayMs));
  timer->async_wait([this, c, timer](const beast::error_code& ec) {
    if (!ec)
      Write(c, c->answer.keep_alive());
  });
}

void THttpSeverBase::Impl::Write(const TConnectionPtr& c, bool keepAlive)
{
  if (!keepAlive) {
    // The last answer of the connection: its place is given back before the
    // client can read the answer's end, so a client that connects again at
    // once is not refused as the twenty-first.
    std::lock_guard guard(lock_);
    ReleaseLocked(c);
  }
  c->stream.expires_after(std::chrono::milliseconds(owner_.RequestTimeoutMs));
  http::async_write(c->stream, c->answer, [this, c, keepAlive](const beast::error_code& ec, std::size_t) {
    if (ec || !keepAlive) {
      beast::error_code ignored;
      c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
      c->stream.close();
      return;
    }
    c->answer = {};
    Read(c);
  });
}

void THttpSeverBase::Impl::Deactivate()
{
  std::lock_guard activation(activation_);
  {
    std::lock_guard guard(lock_);
    if (!active_)
      return;
    active_ = false;
  }
  asio::post(acceptIo_, [this] {
    beast::error_code ignored;
    for (auto& acceptor : acceptors_)
      acceptor->close(ignored);
    if (sweepTimer_)
      sweepTimer_->cancel();
  });
  for (std::thread& t : listenThreads_)
    t.join();
  listenThreads_.clear();
  acceptors_.clear();
  sweepTimer_.reset();
  {
    std::unique_lock guard(lock_);
    boundNames_.clear();
    // A connection busy in its handler ends as soon as the handler returns.
    for (auto& [id, c] : live_)
      c->io.stop();
    allGone_.wait(guard, [this] { return live_.empty(); });
  }
  Reap();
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
  ListenQueue = 200;
  SessionState = true;
  RequestTimeoutMs = 30000;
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
