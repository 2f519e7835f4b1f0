#include "Clock.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {
std::mutex clockMutex;
QDateTime fixedAt;
std::function<QDateTime()> timeSource;

// The local date of the running clock, found once a second: the local time's
// conversion asks the C library for the time zone, which looks at the
// system's zone file each time, and the web server asks for today on every
// page. A zone set in TZ is compared on each read, so a change of it counts
// at once; one of the system's file within the second.
struct TKeptDay {
  qint64 Second = -1;
  std::string Zone;
  bool Zoned = false;
  QDate Day;
};
TKeptDay keptDay;

bool SameZone(const char* zone)
{
  return zone ? keptDay.Zoned && keptDay.Zone == zone : !keptDay.Zoned;
}
} // namespace

namespace Clock {

QDateTime Now()
{
  std::lock_guard guard(clockMutex);
  if (timeSource)
    return timeSource();
  return fixedAt.isValid() ? fixedAt : QDateTime::currentDateTime();
}

QDate Today()
{
  {
    std::lock_guard guard(clockMutex);
    if (!timeSource && !fixedAt.isValid()) {
      const qint64 ms = QDateTime::currentMSecsSinceEpoch();
      // Whole seconds, as every zone's offset is: a day starts on a second's start.
      const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
      const char* zone = std::getenv("TZ");
      if (second != keptDay.Second || !SameZone(zone)) {
        keptDay.Day = QDateTime::fromMSecsSinceEpoch(ms).date();
        keptDay.Second = second;
        keptDay.Zoned = zone != nullptr;
        keptDay.Zone = zone ? zone : "";
      }
      return keptDay.Day;
    }
  }
  return Now().date();
}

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
