/*
 * Makes HTTP calls block with a time limit, for tests, by starting asynchronous Asio operations
 * and running an io_context until they finish or are cancelled. THttpProbe opens a new connection
 * for each call, while THttpClient keeps one socket and one read buffer between calls, so Connect
 * must come before its reads and writes. Handlers write into locals of the method that started
 * them, which is why a method lets cancelled handlers run before it returns. Parsed responses from
 * both classes pass through ToAnswer.
 */
#include "HttpProbe.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <functional>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Returns the first match, ignoring case as HTTP header names require. A missing header and one
// with an empty value compare equal.
QByteArray THttpAnswer::Header(QByteArrayView name) const
{
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

// Keeps repeated headers in response order: two Set-Cookie lines give two entries here, where
// Header gives only the first.
QList<QByteArray> THttpAnswer::HeaderValues(QByteArrayView name) const
{
  QList<QByteArray> values;
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0)
      values << value;
  return values;
}

namespace {

// Copies every name, value and the body, since the views point into a response that dies with the
// caller's parser.
THttpAnswer ToAnswer(const http::response<http::string_body>& res)
{
  THttpAnswer answer;
  answer.Status = int(res.result_int());
  for (const auto& field : res)
    answer.Headers.append(
        std::pair<QByteArray, QByteArray>(QByteArray(field.name_string().data(), qsizetype(field.name_string().size())),
                                          QByteArray(field.value().data(), qsizetype(field.value().size()))));
  answer.Body = QByteArray(res.body().data(), qsizetype(res.body().size()));
  return answer;
}

} // namespace

THttpAnswer THttpProbe::Get(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
  return Send("GET", target, {}, headers);
}

THttpAnswer THttpProbe::Post(const QByteArray& target, const QByteArray& body,
                             const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
  auto all = headers;
  // Appended last, and Send replaces headers by name, so this type wins over a Content-Type in
  // `headers`.
  all.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
  return Send("POST", target, body, all);
}

THttpAnswer THttpProbe::Send(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                             const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
  THttpAnswer answer;
  asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.expires_after(std::chrono::milliseconds(TimeoutMs));
  const auto address = asio::ip::make_address(Host.toStdString(), ec);
  if (ec)
    return answer;
  if (!SourceHost.isEmpty()) {
    // Binding needs an open socket of the target's address family; port 0 lets the system choose
    // the local port.
    stream.socket().open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
    if (!ec)
      stream.socket().bind(tcp::endpoint(asio::ip::make_address(SourceHost.toStdString(), ec), 0), ec);
    if (ec)
      return answer;
  }
  bool done = false;
  stream.async_connect(tcp::endpoint(address, std::uint16_t(Port)), [&](const beast::error_code& e) {
    ec = e;
    done = true;
  });
  io.run();
  if (!done || ec)
    return answer;
  // A context that ran out of work stays stopped; without the restart the next run would return at
  // once and send nothing.
  io.restart();

  http::request<http::string_body> req{http::string_to_verb(method.toStdString()), target.toStdString(), 11};
  if (req.method() == http::verb::unknown)
    req.method_string(method.toStdString());
  req.set(http::field::host, Host.toStdString());
  req.set(http::field::connection, "close");
  // Set after Host and Connection, so a caller can replace either; a name given twice keeps its
  // last value.
  for (const auto& [name, value] : headers)
    req.set(beast::string_view(name.constData(), size_t(name.size())), value.toStdString());
  req.body() = body.toStdString();
  // Comes after the headers so that the length computed from the body is the one sent; an empty
  // POST still states Content-Length: 0.
  if (!body.isEmpty() || method == "POST")
    req.prepare_payload();

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  // A HEAD answer may state a length yet carries no body; without the skip the read would wait for
  // bytes that never come.
  if (method == "HEAD")
    parser.skip(true);
  // Write and read share this fresh limit, so with the connect a call may take about twice
  // TimeoutMs.
  stream.expires_after(std::chrono::milliseconds(TimeoutMs));
  http::async_write(stream, req, [&](const beast::error_code& e, std::size_t) {
    if (e) {
      ec = e;
      return;
    }
    http::async_read(stream, buffer, parser, [&](const beast::error_code& r, std::size_t) { ec = r; });
  });
  io.run();
  // Once the header is complete a failed read still yields an answer: if 100 bytes are announced
  // and 40 arrive, the status and those 40 are returned.
  if (ec && !parser.is_header_done())
    return answer;
  return ToAnswer(parser.get());
}

// Sends the bytes unchanged and collects the reply until the peer closes or the one limit for all
// steps expires; what arrived by then is returned. A server that keeps the connection open makes
// this last the full TimeoutMs.
QByteArray THttpProbe::Raw(const QByteArray& bytes) const
{
  asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  const auto address = asio::ip::make_address(Host.toStdString(), ec);
  if (ec)
    return {};
  if (!SourceHost.isEmpty()) {
    stream.socket().open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
    if (!ec)
      stream.socket().bind(tcp::endpoint(asio::ip::make_address(SourceHost.toStdString(), ec), 0), ec);
    if (ec)
      return {};
  }
  stream.expires_after(std::chrono::milliseconds(TimeoutMs));
  QByteArray received;
  std::array<char, 4096> chunk{};
  std::function<void()> readMore = [&] {
    stream.async_read_some(asio::buffer(chunk), [&](const beast::error_code& e, std::size_t n) {
      received.append(chunk.data(), qsizetype(n));
      if (!e)
        readMore();
    });
  };
  stream.async_connect(tcp::endpoint(address, std::uint16_t(Port)), [&](const beast::error_code& e) {
    if (e)
      return;
    asio::async_write(stream, asio::buffer(bytes.constData(), size_t(bytes.size())),
                      [&](const beast::error_code& w, std::size_t) {
                        if (!w)
                          readMore();
                      });
  });
  io.run();
  return received;
}

struct THttpClient::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  // Holds bytes received beyond the last parsed answer; they come before anything still in the
  // socket.
  beast::flat_buffer buffer;
  std::string host;
  int port = 0;
  std::string source;
  // After a timeout the position in the stream is unknown, so later reads and writes refuse at
  // once; nothing resets this.
  bool broken = false;

  // Runs the started operation until `done` or the time; a late one is
  // cancelled and, unless waiting was all it did, the connection given up.
  bool Run(const bool& done, int timeoutMs, bool giveUp = true)
  {
    io.restart();
    io.run_for(std::chrono::milliseconds(timeoutMs));
    if (done)
      return true;
    beast::error_code ignored;
    socket.cancel(ignored);
    io.restart();
    // Lets the cancelled handler finish while the caller's locals it refers to still exist.
    io.run();
    broken = broken || giveUp;
    return false;
  }
};

THttpClient::THttpClient(const QString& host, int port, const QString& sourceHost) : impl_(std::make_unique<Impl>())
{
  impl_->host = host.toStdString();
  impl_->port = port;
  impl_->source = sourceHost.toStdString();
}

THttpClient::~THttpClient() { Close(); }

bool THttpClient::Connect(int timeoutMs)
{
  beast::error_code ec;
  const auto address = asio::ip::make_address(impl_->host, ec);
  if (ec)
    return false;
  impl_->socket.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
  if (!ec && !impl_->source.empty())
    impl_->socket.bind(tcp::endpoint(asio::ip::make_address(impl_->source, ec), 0), ec);
  if (ec)
    return false;
  bool done = false;
  impl_->socket.async_connect(tcp::endpoint(address, std::uint16_t(impl_->port)), [&](const beast::error_code& e) {
    ec = e;
    done = true;
  });
  return impl_->Run(done, timeoutMs) && !ec;
}

bool THttpClient::Write(const QByteArray& bytes, int timeoutMs)
{
  if (impl_->broken)
    return false;
  bool done = false;
  beast::error_code ec;
  asio::async_write(impl_->socket, asio::buffer(bytes.constData(), size_t(bytes.size())),
                    [&](const beast::error_code& e, std::size_t) {
                      ec = e;
                      done = true;
                    });
  return impl_->Run(done, timeoutMs) && !ec;
}

// Unlike Send, drops an incomplete answer altogether. A second answer that arrived with the first
// stays in the buffer for the next call.
THttpAnswer THttpClient::Read(int timeoutMs)
{
  if (impl_->broken)
    return {};
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  bool done = false;
  beast::error_code ec;
  http::async_read(impl_->socket, impl_->buffer, parser, [&](const beast::error_code& e, std::size_t) {
    ec = e;
    done = true;
  });
  if (!impl_->Run(done, timeoutMs) || ec)
    return {};
  return ToAnswer(parser.get());
}

// Asks for no close, so under HTTP/1.1 the connection can serve another request. The limit applies
// to writing and reading separately.
THttpAnswer THttpClient::Get(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers,
                             int timeoutMs)
{
  QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + QByteArray::fromStdString(impl_->host) + "\r\n";
  for (const auto& [name, value] : headers)
    request += name + ": " + value + "\r\n";
  request += "\r\n";
  if (!Write(request, timeoutMs))
    return {};
  return Read(timeoutMs);
}

qint64 THttpClient::Drain(qint64 bytes, int timeoutMs, QByteArray* head)
{
  constexpr qsizetype HeadSize = 64 * 1024;
  if (impl_->broken)
    return 0;
  qint64 got = qint64(impl_->buffer.size());
  if (head)
    head->append(static_cast<const char*>(impl_->buffer.data().data()), qsizetype(impl_->buffer.size()));
  impl_->buffer.consume(impl_->buffer.size());
  std::array<char, 65536> chunk{};
  bool done = false;
  bool ended = false;
  std::function<void()> more = [&] {
    // Never asks for more than is left: with 100000 wanted and 10000 buffered, a full read of
    // 65536 is followed by one of at most 24464.
    const size_t want = size_t(std::min<qint64>(qint64(chunk.size()), bytes - got));
    if (want == 0) {
      done = true;
      return;
    }
    impl_->socket.async_read_some(asio::buffer(chunk.data(), want), [&](const beast::error_code& e, std::size_t n) {
      got += qint64(n);
      if (head && head->size() < HeadSize)
        head->append(chunk.data(), std::min(qsizetype(n), HeadSize - head->size()));
      if (e) {
        ended = true;
        done = true;
        return;
      }
      more();
    });
  };
  more();
  impl_->io.restart();
  // Runs the context itself instead of through Run, so a timeout here does not mark the connection
  // broken.
  impl_->io.run_for(std::chrono::milliseconds(timeoutMs));
  if (!done) {
    beast::error_code ignored;
    impl_->socket.cancel(ignored);
    impl_->io.restart();
    impl_->io.run();
  }
  return ended && got == 0 ? -1 : got;
}

bool THttpClient::ClosedByServer(int timeoutMs)
{
  if (impl_->broken)
    return false;
  if (impl_->buffer.size() > 0)
    return false;
  char byte = 0;
  bool done = false;
  beast::error_code ec;
  std::size_t n = 0;
  impl_->socket.async_read_some(asio::buffer(&byte, 1), [&](const beast::error_code& e, std::size_t got) {
    ec = e;
    n = got;
    done = true;
  });
  // Silence until the limit means the connection is still open; passing false keeps it usable
  // afterwards.
  if (!impl_->Run(done, timeoutMs, false) || ec == asio::error::operation_aborted)
    return false;
  if (n > 0) {
    // The probed byte belongs to the next answer, so it goes back into the buffer, which was found
    // empty above and thus keeps its order.
    impl_->buffer.commit(asio::buffer_copy(impl_->buffer.prepare(1), asio::buffer(&byte, 1)));
    return false;
  }
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

void THttpClient::Close()
{
  beast::error_code ignored;
  if (impl_->socket.is_open()) {
    impl_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    impl_->socket.close(ignored);
  }
}

// Looks for a port free on both IPv4 and IPv6, or returns 0 after 50 clashes. The sockets close on
// return, so the port is not reserved.
int FreePort()
{
  asio::io_context io;
  for (int attempt = 0; attempt < 50; ++attempt) {
    tcp::acceptor v4(io, tcp::endpoint(tcp::v4(), 0));
    const int port = v4.local_endpoint().port();
    beast::error_code ec;
    tcp::acceptor v6(io);
    v6.open(tcp::v6(), ec);
    if (!ec) {
      // Without this the IPv6 socket could also claim IPv4 and clash with the acceptor still held
      // above.
      v6.set_option(asio::ip::v6_only(true), ec);
      v6.bind(tcp::endpoint(tcp::v6(), std::uint16_t(port)), ec);
      if (ec == boost::system::errc::address_in_use)
        continue;
    }
    return port;
  }
  return 0;
}
