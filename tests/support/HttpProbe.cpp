#include "HttpProbe.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

QByteArray THttpAnswer::Header(QByteArrayView name) const
{
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

QList<QByteArray> THttpAnswer::HeaderValues(QByteArrayView name) const
{
  QList<QByteArray> values;
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0)
      values << value;
  return values;
}

THttpAnswer THttpProbe::Get(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
  return Send("GET", target, {}, headers);
}

THttpAnswer THttpProbe::Post(const QByteArray& target, const QByteArray& body,
                             const QList<std::pair<QByteArray, QByteArray>>& headers) const
{
  auto all = headers;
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
  bool done = false;
  stream.async_connect(tcp::endpoint(address, std::uint16_t(Port)), [&](const beast::error_code& e) {
    ec = e;
    done = true;
  });
  io.run();
  if (!done || ec)
    return answer;
  io.restart();

  http::request<http::string_body> req{http::string_to_verb(method.toStdString()), target.toStdString(), 11};
  if (req.method() == http::verb::unknown)
    req.method_string(method.toStdString());
  req.set(http::field::host, Host.toStdString());
  req.set(http::field::connection, "close");
  for (const auto& [name, value] : headers)
    req.set(beast::string_view(name.constData(), size_t(name.size())), value.toStdString());
  req.body() = body.toStdString();
  if (!body.isEmpty() || method == "POST")
    req.prepare_payload();

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  if (method == "HEAD")
    parser.skip(true);
  stream.expires_after(std::chrono::milliseconds(TimeoutMs));
  http::async_write(stream, req, [&](const beast::error_code& e, std::size_t) {
    if (e) {
      ec = e;
      return;
    }
    http::async_read(stream, buffer, parser, [&](const beast::error_code& r, std::size_t) { ec = r; });
  });
  io.run();
  if (ec && !parser.is_header_done())
    return answer;
  const auto& res = parser.get();
  answer.Status = int(res.result_int());
  for (const auto& field : res)
    answer.Headers.append(
        std::pair<QByteArray, QByteArray>(QByteArray(field.name_string().data(), qsizetype(field.name_string().size())),
                                          QByteArray(field.value().data(), qsizetype(field.value().size()))));
  answer.Body = QByteArray(res.body().data(), qsizetype(res.body().size()));
  return answer;
}

QByteArray THttpProbe::Raw(const QByteArray& bytes) const
{
  asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  const auto address = asio::ip::make_address(Host.toStdString(), ec);
  if (ec)
    return {};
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
      v6.set_option(asio::ip::v6_only(true), ec);
      v6.bind(tcp::endpoint(tcp::v6(), std::uint16_t(port)), ec);
      if (ec == boost::system::errc::address_in_use)
        continue;
    }
    return port;
  }
  return 0;
}
