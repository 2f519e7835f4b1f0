#pragma once
// The one source of "now" and "today". Tests fix it so that nothing depends on
// the machine's clock; the program leaves it running.
#include <QDate>
#include <QDateTime>
#include <functional>

namespace Clock {

QDateTime Now();
QDate Today();
// Now as milliseconds since 1970 UTC; with the clock running, without the
// local time's conversions (the web server asks for it on every request).
qint64 NowMs();

// Fixes the clock at a local date-time (tests only); an invalid value releases it.
void SetFixed(const QDateTime& at);
// Answers every read from Source (tests only: a clock that moves on between
// two reads); an empty one releases it.
void SetSource(std::function<QDateTime()> source);
// Releases a fixed time and a source.
void Reset();

} // namespace Clock
