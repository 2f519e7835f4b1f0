#include "LoginThrottle.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {

// Keys kept before the ones without a failure in the window are forgotten.
constexpr qsizetype ManyKeys = 4096;
// The failures remembered per key: enough to reach the longest delay.
constexpr qsizetype MaxRemembered = 256;

qint64 SteadyMs() { return QDeadlineTimer::current().deadline(); }

} // namespace

LoginThrottle::LoginThrottle() : clock_(SteadyMs) {}

void LoginThrottle::SetClock(std::function<qint64()> clock)
{
  std::lock_guard guard(lock_);
  clock_ = clock ? std::move(clock) : std::function<qint64()>(SteadyMs);
}

void LoginThrottle::SetLimits(int nameLimit, int addressLimit)
{
  std::lock_guard guard(lock_);
  nameLimit_ = nameLimit > 0 ? nameLimit : NameLimit;
  addressLimit_ = addressLimit > 0 ? addressLimit : AddressLimit;
}

void LoginThrottle::Prune(TTimes& times, qint64 now) const
{
  while (!times.empty() && now - times.front() >= WindowMs)
    times.pop_front();
}

qint64 LoginThrottle::Delay(qsizetype failures, int limit)
{
  if (failures < limit)
    return 0;
  qint64 delay = FirstDelayMs;
  for (qsizetype beyond = failures - limit; beyond > 0 && delay < MaxDelayMs; --beyond)
    delay *= 2;
  return std::min(delay, MaxDelayMs);
}

void LoginThrottle::Forget(QHash<QString, TTimes>& keys, qint64 now)
{
  if (keys.size() < ManyKeys)
    return;
  for (auto it = keys.begin(); it != keys.end();) {
    Prune(*it, now);
    it = it->empty() ? keys.erase(it) : std::next(it);
  }
}

qint64 LoginThrottle::DelayMs(const QString& name, const QString& address)
{
  std::lock_guard guard(lock_);
  const qint64 now = clock_();
  qint64 delay = 0;
  if (const auto it = names_.find(name); it != names_.end()) {
    Prune(*it, now);
    delay = Delay(it->size(), nameLimit_);
  }
  if (const auto it = addresses_.find(address); it != addresses_.end()) {
    Prune(*it, now);
    delay = std::max(delay, Delay(it->size(), addressLimit_));
  }
  return delay;
}

void LoginThrottle::Failed(const QString& name, const QString& address)
{
  std::lock_guard guard(lock_);
  const qint64 now = clock_();
  Forget(names_, now);
  Forget(addresses_, now);
  for (TTimes* times : {&names_[name], &addresses_[address]}) {
    Prune(*times, now);
    times->push_back(now);
    if (times->size() > MaxRemembered)
      times->pop_front();
  }
}

void LoginThrottle::Succeeded(const QString& name)
{
  std::lock_guard guard(lock_);
  names_.remove(name);
}
