#pragma once
// The program's date-time: days since 1899-12-30 00:00 with the time of day as
// the fraction. The Julian day conversions and the stored REAL columns are
// defined on this count, so it is kept as a plain double.
#include <QDate>
#include <QDateTime>
#include <cmath>

using TDateTime = double;

namespace DateTime {

inline const QDate Epoch{1899, 12, 30};

// Whole days of a calendar date since the epoch.
inline TDateTime FromDate(const QDate& d) { return static_cast<double>(Epoch.daysTo(d)); }

// A local date-time as the day count with the time of day as fraction.
inline TDateTime FromQDateTime(const QDateTime& dt)
{
  const QTime t = dt.time();
  const double frac = (t.msecsSinceStartOfDay()) / 86400000.0;
  return FromDate(dt.date()) + frac;
}

inline QDate ToDate(TDateTime d)
{
  long long days = static_cast<long long>(d);
  // A negative count with a time of day still belongs to the truncated day.
  return Epoch.addDays(days);
}

inline QDateTime ToQDateTime(TDateTime d)
{
  long long days = static_cast<long long>(d);
  double frac = d - static_cast<double>(days);
  if (frac < 0)
    frac = -frac;
  int ms = static_cast<int>(frac * 86400000.0 + 0.5);
  // A time a hair below midnight rounds to the next day's midnight, not to
  // midnight of the same day.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += d < 0 ? -1 : 1;
  }
  return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace DateTime

// The stored dates are Julian day numbers, which hold midnight as .5.
inline TDateTime JulianDayToDateTime(double julian) { return julian - 2415018.5; }
inline TDateTime JulianDayToDate(double julian) { return std::trunc(julian - 0.5) - 2415018.0; }
inline TDateTime JulianDayToTime(double julian)
{
  const double x = julian - 0.5;
  return x - std::trunc(x);
}
inline double DateTimeToJulianDay(TDateTime value) { return value + 2415018.5; }
inline double DateToJulianDay(TDateTime value) { return std::trunc(value) + 2415018.5; }
inline double TimeToJulianDay(TDateTime value) { return (value - std::trunc(value)) + 0.5; }

// Calendar dates straight to and from the stored Julian numbers.
inline double QDateToJulianDay(const QDate& d) { return DateToJulianDay(DateTime::FromDate(d)); }
inline QDate JulianDayToQDate(double julian) { return DateTime::ToDate(JulianDayToDate(julian)); }
