#pragma once
// The one source of "now" and "today". Tests fix it so that nothing depends on
// the machine's clock; the program leaves it running.
#include <QDate>
#include <QDateTime>

namespace Clock {

QDateTime Now();
QDate Today();

// Fixes the clock at a local date-time (tests only); an invalid value releases it.
void SetFixed(const QDateTime& at);
void Reset();

} // namespace Clock
