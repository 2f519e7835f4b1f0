#pragma once
// The web server's sessions: found by the cookie "IDHTTPSESSIONID", whose
// value is 128 random bits in hexadecimal; dropped after an idle time-out
// measured on the program's clock; at most MaxSessions at once. To make room
// the expired go first, then the longest idle of those without a login, and a
// logged-in session only when no other is left, so a flood of new browsers
// never pushes a teacher out. A session's values are read and changed only
// under its own lock; the store's list under the store's lock (taken first).
#include <QHash>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

class TSession {
public:
  explicit TSession(const QString& id) : id_(id) {}
  QString ID() const { return id_; }

  QString Value(const QString& name) const;
  void SetValue(const QString& name, const QString& value);
  // Status is "Online".
  bool LoggedIn() const;
  // Runs f(values) with the lock held, for a change of several values at once.
  template <typename F>
  auto Locked(F&& f)
  {
    std::lock_guard guard(lock_);
    return f(values_);
  }

private:
  friend class SessionStore;
  const QString id_;
  mutable std::mutex lock_;
  QMap<QString, QString> values_;
  std::atomic<qint64> lastUse_{0}; // milliseconds on the program's clock
};

class SessionStore {
public:
  static constexpr int MaxSessions = 10000;
  static inline const QString CookieName = QStringLiteral("IDHTTPSESSIONID");

  // The cap, MaxSessions unless a test sets a smaller one (0 restores it).
  void SetMaxSessions(int max) { max_ = max > 0 ? max : MaxSessions; }
  int MaxCount() const { return max_; }

  // 0 means sessions never expire by idling.
  void SetTimeoutMs(qint64 timeoutMs) { timeoutMs_ = timeoutMs; }
  qint64 TimeoutMs() const { return timeoutMs_; }

  // The live session of that id, its idle time restarted; null when there is
  // none or it has expired (then it is dropped).
  std::shared_ptr<TSession> Find(const QString& id);
  // A new session with a fresh id.
  std::shared_ptr<TSession> Create();
  void Remove(const QString& id);
  // Drops every expired session.
  void Sweep();
  void Clear();
  int Count() const;

  // The Set-Cookie value that hands the session to the browser.
  static QByteArray SetCookieValue(const QString& id);

private:
  bool Expired(const TSession& session, qint64 now) const;

  mutable std::mutex lock_;
  QHash<QString, std::shared_ptr<TSession>> sessions_;
  std::atomic<qint64> timeoutMs_{3600000};
  std::atomic<int> max_{MaxSessions};
};
