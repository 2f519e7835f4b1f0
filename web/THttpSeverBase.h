#pragma once
// The HTTP server component and its fixed settings, over Boost.Beast. A fixed
// pool of worker threads, started with the server, serves every connection;
// each connection is served by one thread at a time. At most MaxConnections
// connections hold a place at once, and of one client address at most
// MaxConnectionsPerAddress new ones (see ConnectionPlaces); a connection
// beyond the places waits accepted but unread (once ListenQueue of them
// wait, in the listen queue) until a place frees, and the longest-idle
// connection, or one slow in its request's head, is closed to make room for
// a waiting one. Time limits per phase: the request line and headers (from the
// arrival), the idle time between requests, each piece of a body and of an
// answer. Sessions by cookie. What a request is answered with is the
// subclass's CommandGet.
#include "HttpMessages.h"
#include "SessionStore.h"
#include "StaticFileStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class THttpSeverBase {
public:
  struct TBinding {
    QString IP;
    int Port = 0;
  };

  THttpSeverBase();
  virtual ~THttpSeverBase();
  THttpSeverBase(const THttpSeverBase&) = delete;
  THttpSeverBase& operator=(const THttpSeverBase&) = delete;

  // Whether a listening socket can be bound to the address and port (an
  // empty address: every IPv4 address). A failed bind is logged.
  static bool PortAvailable(const QString& IP, int Port);
  bool IsActive() const;

  // The component's settings (see Configure).
  QString Name;
  QString ServerSoftware; // the Server header of the component's own answers
  int MaxConnections = 0;
  int MaxConnectionsPerAddress = 0;
  int ListenQueue = 0;
  // The pool that serves the connections, started by Activate.
  int WorkerThreads = 0;
  bool SessionState = false;
  // The request line and headers must arrive within this time of the
  // connection's arrival (of the first byte, for a kept-alive one's next
  // request); so must each piece of a body.
  int RequestTimeoutMs = 0;
  // While a connection waits for a place, one still in its request line and
  // headers after this time gives up its place.
  int SlowHeadMs = 0;
  // A kept-alive connection with no new request after this time is closed.
  int KeepAliveTimeoutMs = 0;
  // Each piece of an answer must leave within this time.
  int WriteTimeoutMs = 0;
  // Deactivate waits this long for the connections to end by themselves.
  int DrainTimeMs = 0;
  // The largest request body read; a longer one is answered 413.
  qint64 MaxRequestBody = 0;

  // With no bindings the component binds DefaultPort on every IPv4 address
  // and, where the machine has IPv6, on every IPv6 address.
  QList<TBinding> Bindings;
  int DefaultPort = 80;
  SessionStore& Sessions() { return sessions_; }
  void SetSessionTimeOut(qint64 ms) { sessions_.SetTimeoutMs(ms); }

  // Binds and listens; throws std::runtime_error (nothing left listening) when
  // a binding cannot be made.
  void Activate();
  // Closes the listeners and every live connection at once, then waits for
  // the worker threads. Nothing runs on them afterwards.
  void Deactivate();
  // "address:port" of every listening binding.
  QStringList ActiveBindings() const;
  // The connections holding a place at this moment.
  int ConnectionCount() const;
  // The static files as the server sends them.
  StaticFileStore& Files() { return files_; }

  // The answer of a component-made error ("Server" header, short HTML text).
  static const QByteArray ComponentServerName;

protected:
  // Gives the components their settings.
  void Configure();
  // Runs on a worker thread, once per request.
  virtual void CommandGet(THttpRequest& request, THttpResponse& response) = 0;
  // The largest body read for a request for this document (its decoded
  // path); a longer one is answered 413 before it is read. On a worker
  // thread.
  virtual qint64 BodyLimit(const QString& document) const { return MaxRequestBody; }
  // An exception that escaped CommandGet or the connection; on that thread.
  virtual void ServerException(const std::exception& e) = 0;
  // With connection handlers on: count includes a new connection, and still
  // includes the leaving one (hence minus 1 is the count after it).
  virtual void ServerConnect(int count) {}
  virtual void ServerDisconnect(int count) {}
  bool ConnectionHandlers = false;

private:
  class Impl;
  friend class Impl;
  SessionStore sessions_;
  StaticFileStore files_;
  std::unique_ptr<Impl> impl_;
};

// The content type of a file by its extension, compared without regard to
// case; static pages are the school's Chinese encoding, as generated ones.
QByteArray ContentTypeOf(const QString& fileName);
