#pragma once
// Plain HTTP clients over real sockets for the web tests: THttpProbe makes one
// request per connection (Connection: close) and reads the answer whole;
// THttpClient keeps one connection for as many requests as a test sends, or
// for bytes sent and read as a test chooses.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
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
  // The client's own address (empty: the system's choice); the loopback
  // answers every address of 127/8, so tests can be many clients.
  QString SourceHost;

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

// One client connection. Every call waits at most its time-out; a call that
// fails leaves the connection unusable.
class THttpClient {
public:
  THttpClient(const QString& host, int port, const QString& sourceHost = {});
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  bool Connect(int timeoutMs = 5000);
  bool Write(const QByteArray& bytes, int timeoutMs = 5000);
  // One answer; Status 0 when none came in time or the connection ended.
  THttpAnswer Read(int timeoutMs = 5000);
  // A GET kept alive (HTTP/1.1, no Connection header) and its answer.
  THttpAnswer Get(const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers = {},
                  int timeoutMs = 5000);
  // Reads and drops up to `bytes` bytes, at most for the time; answers how
  // many came (-1 once the server has closed and nothing more came). The
  // first bytes read (up to 64 KiB) go to `head` when one is given.
  qint64 Drain(qint64 bytes, int timeoutMs, QByteArray* head = nullptr);
  // True when the server ends the connection within the time.
  bool ClosedByServer(int timeoutMs);
  void Close();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
