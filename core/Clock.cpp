#include "Clock.h"

#include <mutex>

namespace {
std::mutex clockMutex;
QDateTime fixedAt;
} // namespace

namespace Clock {

QDateTime Now()
{
  std::lock_guard guard(clockMutex);
  return fixedAt.isValid() ? fixedAt : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

void SetFixed(const QDateTime& at)
{
  std::lock_guard guard(clockMutex);
  fixedAt = at;
}

void Reset() { SetFixed(QDateTime()); }

} // namespace Clock
