#pragma once
// The server's messages as Boost.Beast carries them: the request its handler
// sees, made from the parsed one, and the answers as they go out, written
// piece by piece so that each piece has its own time limit and a file goes
// out as it is read.
#include "HttpMessages.h"
#include "StaticFileStore.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Wire {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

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

using TWireRequest = http::request<http::string_body>;
using TStringResponse = http::response<http::string_body>;
using TBytesResponse = http::response<TSharedBytesBody>;

// An answer under way: the message and its serializer.
class TOutgoing {
public:
  virtual ~TOutgoing() = default;
  virtual void WriteSome(tcp::socket& socket, std::function<void(const beast::error_code&)> done) = 0;
  // Writes what a socket in non-blocking mode takes at once. True when the
  // answer is out or the write failed (ec); false when the rest goes by
  // WriteSome.
  virtual bool WriteNow(tcp::socket& socket, beast::error_code& ec) { return false; }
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

// An answer whose body is bytes in memory (a page, a kept file): its head is
// written out once, the bytes a serializer would write, and each piece goes
// to the socket as the rest of the head and the body, two buffers, with no
// serializer's work between the pieces.
class TOutgoingBytes final : public TOutgoing {
public:
  explicit TOutgoingBytes(TBytesResponse&& res);
  // A head written out before, for the same status, fields and body length.
  TOutgoingBytes(std::shared_ptr<const std::string> head, QByteArray body, bool keepAlive);
  void WriteSome(tcp::socket& socket, std::function<void(const beast::error_code&)> done) override;
  bool WriteNow(tcp::socket& socket, beast::error_code& ec) override;
  bool Done() override { return sent_ >= head_->size() + size_t(body_.size()); }
  // The head's bytes, shared with the answers that follow with the same head.
  const std::shared_ptr<const std::string>& SharedHead() const { return head_; }

private:
  // What is still to go: the rest of the head and the body, or the rest of the body.
  std::array<asio::const_buffer, 2> Rest() const;

  std::shared_ptr<const std::string> head_;
  QByteArray body_;
  size_t sent_ = 0;
};

std::unique_ptr<TOutgoing> Outgoing(TBytesResponse&& res);

// An answer the component makes itself: a status and a short ASCII page.
TStringResponse ComponentAnswer(http::status status, unsigned version);
// A body beyond the limit gets the site's own page, in the site's encoding.
TStringResponse TooLargeAnswer(unsigned version, qint64 limit);
// A request the parser refused as HTTP (answered 400), not a connection that
// ended or timed out.
bool IsHttpError(const beast::error_code& ec);

// The decoded path of a request target, of an absolute one ("http://host/a")
// too, without its query.
QString DocumentOf(beast::string_view target);
// The request as the handler sees it; its session is the server's to find.
THttpRequest RequestOf(const TWireRequest& wire, const std::string& peer);
// The session id that the request's cookies name, empty when none.
QString SessionCookie(const THttpRequest& request);
// The handler's answer on the wire: its bytes, or the file it names (small
// ones from memory, larger ones read from disk piece by piece as the client
// takes them; 304 when the browser's copy is still the file).
std::unique_ptr<TOutgoing> AnswerOf(const THttpRequest& request, THttpResponse& response, const TWireRequest& wire,
                                    StaticFileStore& files);

} // namespace Wire
