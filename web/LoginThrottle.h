#pragma once
// Slows password guessing down: after NameLimit failed logins for one user
// name, or AddressLimit from one client address, within WindowMs, each further
// try waits before it is answered: 1 s, doubling with each failure beyond the
// limit, at most MaxDelayMs. A name's wait holds only for the addresses that
// failed for it within the window, so a guesser elsewhere never delays the
// teacher at her own desk; an address's wait holds for every name tried from
// it. A success clears the name's count (the address keeps its own). The wait
// is the answer's delay, so it holds no thread; the answer itself stays the
// usual one. At most MaxKeys names and MaxKeys addresses are kept, each with
// the few failures that reach the longest wait: beyond that the ones failed
// longest ago are forgotten first.
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <list>
#include <mutex>

class LoginThrottle {
public:
  static constexpr int NameLimit = 5;
  static constexpr int AddressLimit = 20;
  static constexpr qint64 WindowMs = 10 * 60 * 1000;
  static constexpr qint64 FirstDelayMs = 1000;
  static constexpr qint64 MaxDelayMs = 30 * 1000;
  static constexpr int MaxKeys = 4096;

  LoginThrottle();

  // Milliseconds on a clock that only moves forward; tests give their own.
  void SetClock(std::function<qint64()> clock);
  // Both limits at once (tests of other things that log in thousands of
  // times); 0 restores the usual ones.
  void SetLimits(int nameLimit, int addressLimit);

  // The wait before a try for that name from that address is answered.
  qint64 DelayMs(const QString& name, const QString& address);
  void Failed(const QString& name, const QString& address);
  // A failure that names no user the throttle keeps (a name no staff member
  // can have): it counts for the address only.
  void FailedFrom(const QString& address);
  void Succeeded(const QString& name);
  // The names and addresses kept (for tests of what is remembered).
  int KeptKeys();

private:
  struct TFailure {
    qint64 at;
    QString address; // for a name: where the try came from
  };
  struct TEntry {
    std::deque<TFailure> failures;      // oldest first
    std::list<QString>::iterator order; // its place in TKeys::order
  };
  // Keys in the order of their last failure, oldest first, so the ones
  // whose window is over and the ones to forget first are at the front.
  struct TKeys {
    QHash<QString, TEntry> entries;
    std::list<QString> order;
  };

  void Prune(std::deque<TFailure>& failures, qint64 now) const;
  static qint64 Delay(qsizetype failures, int limit);
  void Add(TKeys& keys, const QString& key, TFailure failure, int limit, qint64 now);
  void Remove(TKeys& keys, const QString& key);

  std::mutex lock_;
  std::function<qint64()> clock_;
  int nameLimit_ = NameLimit;
  int addressLimit_ = AddressLimit;
  TKeys names_;
  TKeys addresses_;
};
