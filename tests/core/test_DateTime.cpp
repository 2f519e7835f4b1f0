// The Julian day conversions: the stored REAL date columns hold Julian day
// numbers (midnight at .5), the program counts days from 1899-12-30; whole days
// are cut toward zero, so a day count before the epoch keeps its own day.
#include "DateTime.h"

#include "CaseName.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct ConversionCase {
  const char* name;
  double (*convert)(double);
  double value;
  double expected;
};

using CasePrinter::PrintTo;

const std::vector<ConversionCase> conversionCases = {
    {"JulianDayToDateTime_Epoch", JulianDayToDateTime, 2415018.5, 0.0},
    {"JulianDayToDateTime_KeepsTime", JulianDayToDateTime, 2461389.75, 46371.25},
    {"JulianDayToDate_Epoch", JulianDayToDate, 2415018.5, 0.0},
    {"JulianDayToDate_DropsMorning", JulianDayToDate, 2415019.25, 0.0},
    {"JulianDayToDate_NextMidnight", JulianDayToDate, 2415019.5, 1.0},
    {"JulianDayToDate_BeforeEpoch", JulianDayToDate, 2415017.75, -1.0},
    {"JulianDayToTime_Midnight", JulianDayToTime, 2415018.5, 0.0},
    {"JulianDayToTime_Noon", JulianDayToTime, 2415019.0, 0.5},
    {"JulianDayToTime_Morning", JulianDayToTime, 2415018.75, 0.25},
    {"DateTimeToJulianDay_Epoch", DateTimeToJulianDay, 0.0, 2415018.5},
    {"DateTimeToJulianDay_KeepsTime", DateTimeToJulianDay, 1.25, 2415019.75},
    {"DateToJulianDay_DropsTime", DateToJulianDay, 0.75, 2415018.5},
    {"DateToJulianDay_LateEvening", DateToJulianDay, 1.999, 2415019.5},
    {"DateToJulianDay_TruncatesTowardZero", DateToJulianDay, -1.5, 2415017.5},
    {"TimeToJulianDay_Morning", TimeToJulianDay, 0.25, 0.75},
    {"TimeToJulianDay_DropsDays", TimeToJulianDay, 3.5, 1.0},
    {"TimeToJulianDay_BeforeEpoch", TimeToJulianDay, -1.25, 0.25},
};

class JulianConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(JulianConversionTest, AnswersTheStoredForm)
{
  const ConversionCase& c = GetParam();
  EXPECT_DOUBLE_EQ(c.convert(c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JulianConversionTest, ::testing::ValuesIn(conversionCases), CaseName());

// A calendar date is stored as the Julian number of its midnight, and read
// back as the same date.
TEST(JulianCalendarDates, RoundTrip)
{
  for (const QDate d : {QDate(1899, 12, 30), QDate(1899, 12, 29), QDate(2024, 2, 29), QDate(2026, 12, 15)}) {
    const double julian = QDateToJulianDay(d);
    EXPECT_DOUBLE_EQ(julian, double(d.toJulianDay()) - 0.5) << d.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(JulianDayToQDate(julian), d) << d.toString(Qt::ISODate).toStdString();
    // Any moment of the day reads as that day.
    EXPECT_EQ(JulianDayToQDate(julian + 0.99), d) << d.toString(Qt::ISODate).toStdString();
  }
}

struct MomentCase {
  const char* name;
  TDateTime value;
  QDateTime expected;
};

const std::vector<MomentCase> momentCases = {
    {"Noon", DateTime::FromDate(QDate(2024, 2, 29)) + 0.5, QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0))},
    // Less than half a millisecond before midnight is the next day's midnight.
    {"HairBeforeMidnight", DateTime::FromDate(QDate(2025, 12, 31)) + 1 - 1e-9,
     QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))},
};

class MomentTest : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentTest, ReadsAsDateAndTime)
{
  const MomentCase& c = GetParam();
  EXPECT_EQ(DateTime::ToQDateTime(c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MomentTest, ::testing::ValuesIn(momentCases), CaseName());

TEST(DateTimeDay, TimeOfDayIsDropped)
{
  EXPECT_EQ(DateTime::ToDate(DateTime::FromDate(QDate(2025, 12, 31)) + 0.75), QDate(2025, 12, 31));
}

} // namespace
