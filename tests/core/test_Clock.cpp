// Today from the running clock, which is found once a second: a change of the
// time zone within that second shows at once, and a fixed clock still decides
// what today is. The zones of a case are more than a day apart, so their dates
// differ at every moment.
#include "Clock.h"

#include "CaseName.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace {

struct TClockCase {
  const char* name;
  const char* first;
  const char* second;
  QDateTime fixed; // valid: the clock is fixed at it between the two reads
};
void PrintTo(const TClockCase& c, std::ostream* os) { CasePrinter::PrintTo(c, os); }

const TClockCase ClockCases[] = {
    {"EastThenWest", "Pacific/Kiritimati", "Etc/GMT+12", {}},
    {"WestThenEast", "Etc/GMT+12", "Pacific/Kiritimati", {}},
    {"FixedOffsets", "Etc/GMT-14", "Etc/GMT+12", {}},
    {"FixedBetween", "Pacific/Kiritimati", "Etc/GMT+12", QDateTime(QDate(2026, 9, 2), QTime(10, 0))},
};

// The machine's date in the process's zone now, as the running clock must
// give it; read before and after, so a midnight between the reads shows.
void ExpectToday(const QDate& today)
{
  const QDate before = QDateTime::currentDateTime().date();
  const QDate read = Clock::Today();
  const QDate after = QDateTime::currentDateTime().date();
  EXPECT_TRUE(read == before || read == after) << qPrintable(read.toString(Qt::ISODate)) << " for "
                                               << qPrintable(before.toString(Qt::ISODate));
  if (today.isValid()) {
    EXPECT_EQ(read, today);
  }
}

class ClockTodayTest : public ::testing::TestWithParam<TClockCase> {
protected:
  void TearDown() override { Clock::Reset(); }
};

TEST_P(ClockTodayTest, TodayIsTheZonesDateAtOnce)
{
  const TClockCase& c = GetParam();
  ScopedTimeZone zone(c.first);
  ExpectToday({});
  const QDate first = Clock::Today();
  if (c.fixed.isValid()) {
    Clock::SetFixed(c.fixed);
    EXPECT_EQ(Clock::Today(), c.fixed.date());
    Clock::Reset();
    ExpectToday(first);
  }
  // Within the same second, as a rule: the date of the other zone all the same.
  zone.Set(c.second);
  ExpectToday({});
  EXPECT_NE(Clock::Today(), first);
}

INSTANTIATE_TEST_SUITE_P(ClockZones, ClockTodayTest, ::testing::ValuesIn(ClockCases), CaseName());

} // namespace
