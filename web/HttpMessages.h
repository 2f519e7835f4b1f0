#pragma once
// One request and its answer as the server's handler sees them, free of the
// HTTP library: the server fills the request from the wire and writes the
// answer back.
#include "EscapeDecoder.h"
#include "SessionStore.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

struct THttpRequest {
  QByteArray Method;     // "GET", "POST" or "HEAD"
  QByteArray Target;     // as sent: path and query
  QString Document;      // the path, its "%XX" escapes decoded once (UTF-8), without the query
  TRequestParams Params; // from the query string; a form-encoded body's for the documents that take one
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  QString PeerAddress;
  std::shared_ptr<TSession> Session; // the live session the cookie names, or null

  // The first header of that name (compared without regard to case); empty when none.
  QByteArray Header(QByteArrayView name) const;
};

struct THttpResponse {
  int Status = 200;
  QByteArray ContentType; // empty: "text/html;charset=GB2312"
  QByteArray Body;
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  // A file whose bytes become the body; its content type follows its extension
  // unless ContentType is set.
  QString FileName;
  // A session made for this request: the answer hands its cookie to the browser.
  std::shared_ptr<TSession> NewSession;
  // The answer is written only after this wait (a throttled login); the wait
  // holds no thread that serves other connections.
  qint64 DelayMs = 0;

  void SetHeader(const QByteArray& name, const QByteArray& value);
  // 302 to the address, no body of substance.
  void Redirect(const QString& location);
};
