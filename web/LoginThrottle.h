#pragma once
// Slows password guessing down: after NameLimit failed logins for one user
// name, or AddressLimit from one client address, within WindowMs, each further
// try for that name or from that address waits before it is answered: 1 s,
// doubling with each failure beyond the limit, at most MaxDelayMs. A success
// clears the name's count (the address keeps its own). The wait is the
// answer's delay, so it holds no thread; the answer itself stays the usual one.
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>

class LoginThrottle {
public:
  static constexpr int NameLimit = 5;
  static constexpr int AddressLimit = 20;
  static constexpr qint64 WindowMs = 10 * 60 * 1000;
  static constexpr qint64 FirstDelayMs = 1000;
  static constexpr qint64 MaxDelayMs = 30 * 1000;

  LoginThrottle();

  // Milliseconds on a clock that only moves forward; tests give their own.
  void SetClock(std::function<qint64()> clock);
  // Both limits at once (tests of other things that log in thousands of
  // times); 0 restores the usual ones.
  void SetLimits(int nameLimit, int addressLimit);

  // The wait before a try for that name from that address is answered.
  qint64 DelayMs(const QString& name, const QString& address);
  void Failed(const QString& name, const QString& address);
  void Succeeded(const QString& name);

private:
  using TTimes = std::deque<qint64>;
  void Prune(TTimes& times, qint64 now) const;
  static qint64 Delay(qsizetype failures, int limit);
  // Forgets keys whose last failure left the window, when there are many.
  void Forget(QHash<QString, TTimes>& keys, qint64 now);

  std::mutex lock_;
  std::function<qint64()> clock_;
  int nameLimit_ = NameLimit;
  int addressLimit_ = AddressLimit;
  QHash<QString, TTimes> names_;
  QHash<QString, TTimes> addresses_;
};
