// The forms in which a date is typed, read as that date, and the texts that
// name no date.
#include "CaseName.h"
#include "TypedDate.h"

#include <gtest/gtest.h>

namespace {

// One row gives a typed text and the date it must read as; the name labels the row in gtest's
// output.
struct TypedDateTextCase {
  const char* name;
  const char* text;
  // Two null QDates compare equal, so one EXPECT_EQ serves the accepted and the refused rows
  // alike.
  QDate date; // invalid: no date
};
using CasePrinter::PrintTo;

// Some refused rows differ from an accepted one in a single point: "2026-09/01" changes one
// separator of "2026/09/01", and "20270229" has the eight digits of "20260901" but names a day
// that 2027 lacks.
const TypedDateTextCase TypedDateTextCases[] = {
    {"Dashed", "2026-09-01", QDate(2026, 9, 1)},
    {"DashedWithoutZeros", "2026-9-1", QDate(2026, 9, 1)},
    {"Slashed", "2026/09/01", QDate(2026, 9, 1)},
    {"Dotted", "2026.9.1", QDate(2026, 9, 1)},
    {"EightDigits", "20260901", QDate(2026, 9, 1)},
    {"BlanksAround", " 2027-2-20 ", QDate(2027, 2, 20)},
    {"LeapDay", "2028-02-29", QDate(2028, 2, 29)},
    {"MonthThirteen", "2026-13-01", QDate()},
    {"MonthZero", "2026-00-10", QDate()},
    {"February30", "2026-02-30", QDate()},
    {"February29OfACommonYear", "20270229", QDate()},
    {"Letters", "abc", QDate()},
    {"Empty", "", QDate()},
    {"MixedSeparators", "2026-09/01", QDate()},
    {"TwoDigitYear", "26-9-1", QDate()},
    {"SevenDigits", "2026091", QDate()},
    {"DayMissing", "2026-09", QDate()},
    {"ThreeDigitMonth", "2026-009-01", QDate()},
};

class TypedDateText : public ::testing::TestWithParam<TypedDateTextCase> {};

TEST_P(TypedDateText, ReadsAsThatDateOrNone)
{
  const TypedDateTextCase& c = GetParam();
  EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.text)), c.date);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedDateText, ::testing::ValuesIn(TypedDateTextCases), CaseName());

TEST(TypedDateRefusal, NamesTheFieldAndTheText)
{
  // The refusal quotes the text as it was typed, month 13 included, beside an example of the
  // expected form.
  EXPECT_EQ(TypedDateRefusal("第1学期始", "2026-13-01"),
            "“第1学期始”只能填写日期，如2026-09-01，“2026-13-01”不是日期。");
}

} // namespace
