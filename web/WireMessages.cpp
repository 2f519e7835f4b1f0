#include "WireMessages.h"

#include "GbkCodec.h"
#include "THttpSeverBase.h"
#include "TWebService.h"

#include <utility>

namespace Wire {

using TFileResponse = http::response<http::file_body>;

namespace {

beast::string_view View(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// Every answer of the site, the component's own included: no browser guesses
// a type other than the one sent (an uploaded page never runs as a page), and
// no other site shows these pages in a frame of its own (a click over a
// hidden page of the site in a teacher's name).
template <class Body>
void Guard(http::response<Body>& res)
{
  res.set("X-Content-Type-Options", "nosniff");
  res.set(http::field::x_frame_options, "SAMEORIGIN");
  res.set("Content-Security-Policy", "frame-ancestors 'self'");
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

// A file: small ones from memory, larger ones read from disk piece by piece
// as the client takes them; 304 when the browser's copy is still the file.
std::unique_ptr<TOutgoing> FileAnswer(const THttpRequest& request, const THttpResponse& response, TBytesResponse&& res,
                                      bool head, StaticFileStore& files)
{
  const StaticFileStore::TFile file = files.Open(response.FileName);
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

QByteArray ToBytes(beast::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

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

} // namespace

TOutgoingBytes::TOutgoingBytes(TBytesResponse&& res)
{
  KeepAlive = res.keep_alive();
  const beast::string_view reason = res.reason();
  head_.reserve(512);
  head_ += "HTTP/";
  head_ += char('0' + res.version() / 10);
  head_ += '.';
  head_ += char('0' + res.version() % 10);
  head_ += ' ';
  head_ += std::to_string(res.result_int());
  head_ += ' ';
  head_.append(reason.data(), reason.size());
  head_ += "\r\n";
  for (const auto& field : res) {
    const beast::string_view name = field.name_string();
    const beast::string_view value = field.value();
    head_.append(name.data(), name.size());
    head_ += ": ";
    head_.append(value.data(), value.size());
    head_ += "\r\n";
  }
  head_ += "\r\n";
  body_ = std::move(res.body());
}

std::array<asio::const_buffer, 2> TOutgoingBytes::Rest() const
{
  std::array<asio::const_buffer, 2> pieces;
  if (sent_ < head_.size()) {
    pieces[0] = asio::buffer(head_.data() + sent_, head_.size() - sent_);
    pieces[1] = asio::buffer(body_.constData(), size_t(body_.size()));
  } else {
    const size_t from = sent_ - head_.size();
    pieces[0] = asio::buffer(body_.constData() + from, size_t(body_.size()) - from);
  }
  return pieces;
}

void TOutgoingBytes::WriteSome(tcp::socket& socket, std::function<void(const beast::error_code&)> done)
{
  socket.async_write_some(Rest(), [this, done = std::move(done)](const beast::error_code& ec, std::size_t n) {
    sent_ += n;
    done(ec);
  });
}

bool TOutgoingBytes::WriteNow(tcp::socket& socket, beast::error_code& ec)
{
  // A socket in blocking mode would hold the worker until the client reads.
  if (!socket.non_blocking())
    return false;
  sent_ += socket.write_some(Rest(), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    ec = {};
    return false;
  }
  return ec || Done();
}

std::unique_ptr<TOutgoing> Outgoing(TBytesResponse&& res) { return std::make_unique<TOutgoingBytes>(std::move(res)); }

TStringResponse ComponentAnswer(http::status status, unsigned version)
{
  TStringResponse res{status, version};
  res.set(http::field::server, View(THttpSeverBase::ComponentServerName));
  res.set(http::field::content_type, "text/html");
  Guard(res);
  const std::string reason(http::obsolete_reason(status));
  res.body() = "<html><head><title>" + reason + "</title></head><body><h1>" + std::to_string(int(status)) + " " +
               reason + "</h1></body></html>";
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

TStringResponse TooLargeAnswer(unsigned version, qint64 limit)
{
  const QString body =
      QStringLiteral("<table width=\"100%\" height=\"100%\"><tr><td align=\"center\" valign=\"middle\">"
                     "<table><tr><td><h1>HTTP 413 - 提交的内容过大</h1>"
                     "您提交的内容超过了 %1 的上限，未被接收。<br><br><br><br></td></tr></table></td></tr></table>");
  const QString limitText = limit >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(limit / (1024 * 1024))
                                                 : QStringLiteral("%1 KB").arg(limit / 1024);
  const QByteArray page = Gbk::Encode(WrapHtmlPage(TWebService::SiteName(), body.arg(limitText)));
  TStringResponse res{http::status::payload_too_large, version};
  res.set(http::field::server, View(THttpSeverBase::ComponentServerName));
  res.set(http::field::content_type, "text/html;charset=GB2312");
  Guard(res);
  res.body().assign(page.constData(), size_t(page.size()));
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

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

bool IsHttpError(const beast::error_code& ec)
{
  return &ec.category() == &http::make_error_code(http::error::end_of_stream).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

QString DocumentOf(beast::string_view target)
{
  THttpRequest request;
  request.Target = ToBytes(target);
  TakeAbsoluteForm(request);
  const qsizetype question = request.Target.indexOf('?');
  const QByteArray path = question < 0 ? request.Target : request.Target.left(question);
  return QString::fromUtf8(QByteArray::fromPercentEncoding(path));
}

THttpRequest RequestOf(const TWireRequest& wire, const std::string& peer)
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
  request.Document = DocumentOf(View(request.Target));
  if (question >= 0)
    request.Params.AddEncoded(QByteArrayView(request.Target).sliced(question + 1));
  // A form-encoded body is decoded by the dispatch, for the documents that
  // take a form only.
  return request;
}

std::unique_ptr<TOutgoing> AnswerOf(const THttpRequest& request, THttpResponse& response, const TWireRequest& wire,
                                    StaticFileStore& files)
{
  const bool head = wire.method() == http::verb::head;
  TBytesResponse res{http::status(response.Status), wire.version()};
  res.set(http::field::server, View(THttpSeverBase::ComponentServerName));
  if (response.NewSession)
    res.insert(http::field::set_cookie, View(SessionStore::SetCookieValue(response.NewSession->ID())));
  for (const auto& [name, value] : response.Headers)
    res.set(View(name), View(value));
  Guard(res);
  res.keep_alive(wire.keep_alive());
  if (!response.FileName.isEmpty())
    return FileAnswer(request, response, std::move(res), head, files);
  res.set(http::field::content_type,
          response.ContentType.isEmpty() ? beast::string_view("text/html;charset=GB2312") : View(response.ContentType));
  return BytesAnswer(std::move(res), std::move(response.Body), head);
}

} // namespace Wire

// Declared with the server, whose callers name files; the answers use it.
// Every static answer asks for it, twice: the extension is read off the name
// itself, with no file information made and no text allocated.
QByteArray ContentTypeOf(const QString& fileName)
{
  static const std::pair<QLatin1StringView, QByteArray> types[] = {
      {QLatin1StringView("htm"), QByteArrayLiteral("text/html;charset=GB2312")},
      {QLatin1StringView("html"), QByteArrayLiteral("text/html;charset=GB2312")},
      {QLatin1StringView("css"), QByteArrayLiteral("text/css")},
      {QLatin1StringView("js"), QByteArrayLiteral("application/javascript")},
      {QLatin1StringView("gif"), QByteArrayLiteral("image/gif")},
      {QLatin1StringView("png"), QByteArrayLiteral("image/png")},
      {QLatin1StringView("jpg"), QByteArrayLiteral("image/jpeg")},
      {QLatin1StringView("jpeg"), QByteArrayLiteral("image/jpeg")},
      {QLatin1StringView("bmp"), QByteArrayLiteral("image/bmp")},
      {QLatin1StringView("ico"), QByteArrayLiteral("image/x-icon")},
      {QLatin1StringView("svg"), QByteArrayLiteral("image/svg+xml")},
      {QLatin1StringView("txt"), QByteArrayLiteral("text/plain")},
      {QLatin1StringView("xml"), QByteArrayLiteral("text/xml")},
      {QLatin1StringView("pdf"), QByteArrayLiteral("application/pdf")},
      {QLatin1StringView("zip"), QByteArrayLiteral("application/zip")},
      {QLatin1StringView("doc"), QByteArrayLiteral("application/msword")},
      {QLatin1StringView("xls"), QByteArrayLiteral("application/vnd.ms-excel")},
      {QLatin1StringView("rar"), QByteArrayLiteral("application/x-rar-compressed")},
      {QLatin1StringView("docx"),
       QByteArrayLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
      {QLatin1StringView("xlsx"),
       QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
  };
  // The extension is what follows the last dot of the name after the last
  // slash; a name without a dot has none.
  const QStringView name = QStringView(fileName).sliced(fileName.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    const QStringView suffix = name.sliced(dot + 1);
    for (const auto& [extension, type] : types)
      if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return type;
  }
  return QByteArrayLiteral("application/octet-stream");
}
