#pragma once
// A plain HTTP client over real sockets for the web tests: one request per
// connection (Connection: close), the answer read whole.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

struct THttpAnswer {
  int Status = 0; // 0: no answer (refused, closed or timed out)
  QList<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  QByteArray Header(QByteArrayView name) const;
  QList<QByteArray> HeaderValues(QByteArrayView name) const;
};

struct THttpProbe {
  QString Host = QStringLiteral("127.0.0.1");
  int Port = 0;
  int TimeoutMs = 5000;

  THttpAnswer Get(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers = {}) const;
  // A form-encoded POST.
  THttpAnswer Post(const QByteArray& target, const QByteArray& body,
                   const QList<std::pair<QByteArray, QByteArray>>& headers = {}) const;
  THttpAnswer Send(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                   const QList<std::pair<QByteArray, QByteArray>>& headers) const;
  // Sends raw bytes and reads until the server closes (or the time-out).
  QByteArray Raw(const QByteArray& bytes) const;
};

// A port that nothing listens on at this moment (on every IPv4 and IPv6 address).
int FreePort();
