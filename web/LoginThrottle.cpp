/*
 * Counts failed logins per name and per address in two tables and turns the failures still inside
 * the time window into a wait that doubles with each further one. DelayMs reads the counts, Failed
 * and FailedFrom add to them, and Succeeded drops the name's. In each table the order list runs
 * from the key that failed longest ago to the latest, and each entry keeps its place in that list,
 * so both must change together. The private helpers take no lock: their callers hold lock_.
 */
#include "LoginThrottle.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace {

// Failures remembered per key beyond its limit: enough to reach the longest
// delay (1 s doubled five times passes 30 s).
constexpr qsizetype BeyondLimit = 8;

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

void LoginThrottle::Prune(std::deque<TFailure>& failures, qint64 now) const
{
  while (!failures.empty() && now - failures.front().at >= WindowMs)
    failures.pop_front();
}

// The failure that reaches the limit costs the first delay. With a limit of 5, 5 failures give 1
// s, 6 give 2 s, and 10 reach 32 s, cut to 30 s.
qint64 LoginThrottle::Delay(qsizetype failures, int limit)
{
  if (failures < limit)
    return 0;
  qint64 delay = FirstDelayMs;
  for (qsizetype beyond = failures - limit; beyond > 0 && delay < MaxDelayMs; --beyond)
    delay *= 2;
  return std::min(delay, MaxDelayMs);
}

void LoginThrottle::Remove(TKeys& keys, const QString& key)
{
  const auto it = keys.entries.find(key);
  if (it == keys.entries.end())
    return;
  keys.order.erase(it->order);
  keys.entries.erase(it);
}

void LoginThrottle::Add(TKeys& keys, const QString& key, TFailure failure, int limit, qint64 now)
{
  // Keys whose last failure left the window are forgotten; so are the oldest
  // when there are too many, whatever their age.
  while (!keys.order.empty()) {
    // An entry can be empty here, since DelayMs prunes failures but leaves the key.
    const auto oldest = keys.entries.find(keys.order.front());
    const bool over = oldest->failures.empty() || now - oldest->failures.back().at >= WindowMs;
    if (!over && keys.entries.size() < MaxKeys)
      break;
    // A key already in the table does not make it grow, so nothing is pushed out for it.
    if (!over && keys.entries.contains(key))
      break;
    keys.order.pop_front();
    keys.entries.erase(oldest);
  }
  auto it = keys.entries.find(key);
  if (it == keys.entries.end()) {
    keys.order.push_back(key);
    it = keys.entries.insert(key, TEntry{{}, std::prev(keys.order.end())});
  } else {
    // Moves the key to the end without invalidating the iterator its entry holds.
    keys.order.splice(keys.order.end(), keys.order, it->order);
  }
  Prune(it->failures, now);
  it->failures.push_back(std::move(failure));
  if (qsizetype(it->failures.size()) > qsizetype(limit) + BeyondLimit)
    it->failures.pop_front();
}

qint64 LoginThrottle::DelayMs(const QString& name, const QString& address)
{
  std::lock_guard guard(lock_);
  const qint64 now = clock_();
  qint64 delay = 0;
  if (const auto it = names_.entries.find(name); it != names_.entries.end()) {
    Prune(it->failures, now);
    // The name's count includes failures from every address, but only an address that failed on
    // this name itself is slowed by it.
    const bool failedHere =
        std::any_of(it->failures.begin(), it->failures.end(), [&](const TFailure& f) { return f.address == address; });
    if (failedHere)
      delay = Delay(it->failures.size(), nameLimit_);
  }
  if (const auto it = addresses_.entries.find(address); it != addresses_.entries.end()) {
    Prune(it->failures, now);
    // The longer wait counts, not the sum.
    delay = std::max(delay, Delay(it->failures.size(), addressLimit_));
  }
  return delay;
}

void LoginThrottle::Failed(const QString& name, const QString& address)
{
  std::lock_guard guard(lock_);
  const qint64 now = clock_();
  Add(names_, name, {now, address}, nameLimit_, now);
  Add(addresses_, address, {now, QString()}, addressLimit_, now);
}

void LoginThrottle::FailedFrom(const QString& address)
{
  std::lock_guard guard(lock_);
  const qint64 now = clock_();
  Add(addresses_, address, {now, QString()}, addressLimit_, now);
}

void LoginThrottle::Succeeded(const QString& name)
{
  // The address keeps its failures, so a successful login does not reset its count.
  std::lock_guard guard(lock_);
  Remove(names_, name);
}

int LoginThrottle::KeptKeys()
{
  std::lock_guard guard(lock_);
  return int(names_.entries.size() + addresses_.entries.size());
}
