#include "Clock.h"

#include <mutex>

namespace {
std::mutex clockMutex;
QDateTime fixedAt;
std::function<QDateTime()> timeSource;
} // namespace

namespace Clock {

QDateTime Now()
{
  std::lock_guard guard(clockMutex);
  if (timeSource)
    return timeSource();
  return fixedAt.isValid() ? fixedAt : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

qint64 NowMs()
{
  {
    std::lock_guard guard(clockMutex);
    if (!timeSource && !fixedAt.isValid())
      return QDateTime::currentMSecsSinceEpoch();
  }
  return Now().toMSecsSinceEpoch();
}

void SetFixed(const QDateTime& at)
{
  std::lock_guard guard(clockMutex);
  fixedAt = at;
}

void SetSource(std::function<QDateTime()> source)
{
  std::lock_guard guard(clockMutex);
  timeSource = std::move(source);
}

void Reset()
{
  SetFixed(QDateTime());
  SetSource({});
}

} // namespace Clock
