#include "WireMessages.h"

#include "GbkCodec.h"
#include "THttpSeverBase.h"
#include "TWebService.h"

#include <string_view>
#include <unordered_map>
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
std::unique_ptr<TOutgoing> FileAnswer(const StaticFileStore::TFile& file, bool notModified, const QByteArray& type,
                                      TBytesResponse&& res, bool head)
{
  res.set(http::field::last_modified, View(file.LastModified));
  res.set(http::field::etag, View(file.ETag));
  if (notModified) {
    res.result(http::status::not_modified);
    res.prepare_payload();
    return Outgoing(std::move(res));
  }
  res.set(http::field::content_type, View(type));
  if (head) {
    res.content_length(std::uint64_t(file.Size));
    return Outgoing(std::move(res));
  }
  if (file.InMemory())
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

// The heads of the answers written out lately, by everything a head is made
// of: an answer like one before (a page or a file asked again, a 304 for the
// same copy) takes the same bytes without the fields being set, looked up and
// written out again. Each worker thread keeps its own, so none waits for
// another; past MaxKeptHeads the memory starts over.
class TKeptHeads {
public:
  static constexpr size_t MaxKeptHeads = 256;

  struct THead {
    std::shared_ptr<const std::string> Bytes;
    bool KeepAlive = false;
  };

  // The key starts afresh; each piece goes in with its length, so that no two
  // lists of pieces make the same key.
  void Start() { key_.clear(); }
  void Add(std::string_view piece)
  {
    const auto size = std::uint32_t(piece.size());
    key_.append(reinterpret_cast<const char*>(&size), sizeof size);
    key_.append(piece.data(), piece.size());
  }
  void Add(const QByteArray& piece) { Add(std::string_view(piece.constData(), size_t(piece.size()))); }
  void Add(std::int64_t number) { Add(std::string_view(reinterpret_cast<const char*>(&number), sizeof number)); }

  const THead* Find() const
  {
    const auto it = heads_.find(key_);
    return it == heads_.end() ? nullptr : &it->second;
  }
  // The head as the answer's serializer would write it, under the key made last.
  void Keep(const TOutgoing& out)
  {
    const auto* bytes = dynamic_cast<const TOutgoingBytes*>(&out);
    if (!bytes)
      return;
    if (heads_.size() >= MaxKeptHeads)
      heads_.clear();
    heads_[key_] = THead{bytes->SharedHead(), out.KeepAlive};
  }

private:
  std::string key_;
  std::unordered_map<std::string, THead> heads_;
};

TKeptHeads& KeptHeads()
{
  thread_local TKeptHeads heads;
  return heads;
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
  std::string head;
  head.reserve(512);
  head += "HTTP/";
  head += char('0' + res.version() / 10);
  head += '.';
  head += char('0' + res.version() % 10);
  head += ' ';
  head += std::to_string(res.result_int());
  head += ' ';
  head.append(reason.data(), reason.size());
  head += "\r\n";
  for (const auto& field : res) {
    const beast::string_view name = field.name_string();
    const beast::string_view value = field.value();
    head.append(name.data(), name.size());
    head += ": ";
    head.append(value.data(), value.size());
    head += "\r\n";
  }
  head += "\r\n";
  head_ = std::make_shared<const std::string>(std::move(head));
  body_ = std::move(res.body());
}

TOutgoingBytes::TOutgoingBytes(std::shared_ptr<const std::string> head, QByteArray body, bool keepAlive)
    : head_(std::move(head)), body_(std::move(body))
{
  KeepAlive = keepAlive;
}

std::array<asio::const_buffer, 2> TOutgoingBytes::Rest() const
{
  std::array<asio::const_buffer, 2> pieces;
  if (sent_ < head_->size()) {
    pieces[0] = asio::buffer(head_->data() + sent_, head_->size() - sent_);
    pieces[1] = asio::buffer(body_.constData(), size_t(body_.size()));
  } else {
    const size_t from = sent_ - head_->size();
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
  const bool keepAlive = wire.keep_alive();
  // What the head is made of besides the fixed fields: a new session's cookie
  // is new each time, so such a head is never kept.
  TKeptHeads& kept = KeptHeads();
  const bool keepHead = !response.NewSession;
  if (keepHead) {
    kept.Start();
    kept.Add(std::int64_t(response.Status) << 32 | std::int64_t(wire.version()) << 2 | std::int64_t(keepAlive) << 1 |
             std::int64_t(head));
    kept.Add(std::int64_t(response.Headers.size()));
    for (const auto& [name, value] : response.Headers) {
      kept.Add(name);
      kept.Add(value);
    }
  }
  StaticFileStore::TFile file;
  bool notModified = false;
  QByteArray type;
  QByteArray body;
  if (!response.FileName.isEmpty()) {
    file = files.Open(response.FileName);
    if (!file.Found)
      return Outgoing(ComponentAnswer(http::status::not_found, wire.version()));
    notModified =
        StaticFileStore::NotModified(file, request.Header("If-None-Match"), request.Header("If-Modified-Since"));
    type = response.ContentType.isEmpty() ? ContentTypeOf(file.Path) : response.ContentType;
    const bool fromMemory = file.InMemory();
    if (!notModified && !head && fromMemory)
      body = file.Bytes;
    if (keepHead) {
      kept.Add(std::string_view("file"));
      kept.Add(file.LastModified);
      kept.Add(file.ETag);
      kept.Add(type);
      kept.Add(std::int64_t(file.Size) << 2 | std::int64_t(notModified) << 1 | std::int64_t(fromMemory));
      kept.Add(std::int64_t(body.size()));
    }
  } else {
    if (!head)
      body = response.Body;
    if (keepHead) {
      kept.Add(std::string_view("bytes"));
      kept.Add(response.ContentType);
      kept.Add(std::int64_t(response.Body.size()));
    }
  }
  if (keepHead)
    if (const TKeptHeads::THead* known = kept.Find())
      return std::make_unique<TOutgoingBytes>(known->Bytes, std::move(body), known->KeepAlive);

  TBytesResponse res{http::status(response.Status), wire.version()};
  res.set(http::field::server, View(THttpSeverBase::ComponentServerName));
  if (response.NewSession)
    res.insert(http::field::set_cookie, View(SessionStore::SetCookieValue(response.NewSession->ID())));
  for (const auto& [name, value] : response.Headers)
    res.set(View(name), View(value));
  Guard(res);
  res.keep_alive(keepAlive);
  std::unique_ptr<TOutgoing> out;
  if (!response.FileName.isEmpty()) {
    out = FileAnswer(file, notModified, type, std::move(res), head);
  } else {
    res.set(http::field::content_type, response.ContentType.isEmpty() ? beast::string_view("text/html;charset=GB2312")
                                                                      : View(response.ContentType));
    out = BytesAnswer(std::move(res), std::move(response.Body), head);
  }
  if (keepHead)
    kept.Keep(*out);
  return out;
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
