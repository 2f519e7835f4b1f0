// Float and text conversions with a fixed decimal point, quoting, and the
// Julian day conversions under two time zones.
#include "CaseName.h"
#include "SQLite3Utils.h"
#include "ScopedTimeZone.h"
#include "TSQLite3DB.h"
#include "TempProgramFolder.h"

#include <cmath>
#include <gtest/gtest.h>

// Checks the conversions between floats, SQL text, SQLite values and Julian days, mostly by
// running a list of input and expected output through one short test. Floats are written in an SQL
// form and a general form, and text is parsed back with a default for what is not a number. The
// date checks compare the C++ results with SQLite's own julianday and date on a real database,
// under two time zones set by the fixture. Later lists give their cases names and add the edges:
// infinities, rounding, 32-bit overflow and values of the wrong kind.
struct FloatCase {
  double value;
  const char* text;
};
// A case prints as the text it expects (or reads).
inline void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }

class FloatToSQLTextTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToSQLTextTest, Formats) { EXPECT_EQ(FloatToSQLText(GetParam().value), GetParam().text); }

// A whole number gets ".0" so that SQL reads it as REAL; with an exponent, as in "1E20", it is
// already one and gets none. Cases are named by index because gtest allows no points or signs in
// test names.
INSTANTIATE_TEST_SUITE_P(Values, FloatToSQLTextTest,
                         ::testing::Values(FloatCase{2415018.5, "2415018.5"}, FloatCase{100, "100.0"},
                                           FloatCase{-0.25, "-0.25"}, FloatCase{0, "0.0"}, FloatCase{123, "123.0"},
                                           FloatCase{1.5, "1.5"}, FloatCase{0.5, "0.5"}, FloatCase{0.0001, "0.0001"},
                                           FloatCase{1e20, "1E20"}, FloatCase{0.00001, "1E-5"},
                                           FloatCase{1.5e-7, "1.5E-7"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The general form drops the ".0" that keeps a whole number a REAL in SQL text.
class FloatToGeneralTextTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatToGeneralTextTest, Formats) { EXPECT_EQ(FloatToGeneralText(GetParam().value), GetParam().text); }

// Differs from the SQL form for whole numbers in fixed notation: 100 gives "100" here and "100.0"
// there. Fractions and exponents come out alike.
INSTANTIATE_TEST_SUITE_P(Values, FloatToGeneralTextTest,
                         ::testing::Values(FloatCase{100, "100"}, FloatCase{0, "0"}, FloatCase{-3, "-3"},
                                           FloatCase{2.5, "2.5"}, FloatCase{0.001, "0.001"}, FloatCase{1e20, "1E20"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct ParseCase {
  const char* text;
  double value;
};
// The quotes make the empty text and surrounding blanks visible in gtest's output.
inline void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SQLTextToFloatTest : public ::testing::TestWithParam<ParseCase> {};

// Passes -1 as the default, so an expected -1 means that the text was refused.
TEST_P(SQLTextToFloatTest, Parses) { EXPECT_DOUBLE_EQ(SQLTextToFloat(GetParam().text, -1), GetParam().value); }

// Blanks around the number are skipped, but the rest must be a number to its end: "12x" gives the
// default, not 12. A digit is required before the point and not after it, so ".5" is refused and
// "7." is 7.
INSTANTIATE_TEST_SUITE_P(Values, SQLTextToFloatTest,
                         ::testing::Values(ParseCase{" 12.5 ", 12.5}, ParseCase{"-3", -3}, ParseCase{"+2e3", 2000},
                                           ParseCase{"1.5E-2", 0.015}, ParseCase{".5", -1}, ParseCase{"12x", -1},
                                           ParseCase{"", -1}, ParseCase{"7.", 7}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Identifiers, QuotingAndSchemaKinds)
{
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  // 0 is main, also for an empty name and in any case; 1 is temp, recognized through its quotes;
  // another schema such as aux gives 2.
  EXPECT_EQ(SchemaKind(""), 0);
  EXPECT_EQ(SchemaKind("MAIN"), 0);
  EXPECT_EQ(SchemaKind("\"temp\""), 1);
  EXPECT_EQ(SchemaKind("aux"), 2);
  EXPECT_EQ(PragmaPrefix("aux"), "PRAGMA \"aux\".");
  // SQLite's affinity rule searches for a part of the name, so INT inside BIGINT is enough, unlike
  // the whole-name match that types result columns. IN falls one letter short and lands with DATE
  // in the remaining class.
  EXPECT_EQ(DeclaredTypeAffinity("VARCHAR(20)"), 1);
  EXPECT_EQ(DeclaredTypeAffinity("BIGINT"), 0);
  EXPECT_EQ(DeclaredTypeAffinity("DOUBLE"), 3);
  EXPECT_EQ(DeclaredTypeAffinity("DATE"), 4);
  EXPECT_EQ(DeclaredTypeAffinity("IN"), 4);
}

TEST(Julian, EpochAndFractions)
{
  // Julian day 2415018.5 is midnight at the start of 1899-12-30, day 0 of the date numbers.
  EXPECT_EQ(JulianDayToDate(2415018.5), 0);
  // The time part is dropped: 0.75 is still day 0 and gives that day's midnight.
  EXPECT_EQ(DateToJulianDay(0.75), 2415018.5);
  // Julian days begin at noon, so a whole number is midday, 0.5 of a calendar day. The other way
  // round, 0.25 is 06:00 and lies 0.75 into a Julian day.
  EXPECT_DOUBLE_EQ(JulianDayToTime(2415019.0), 0.5);
  EXPECT_DOUBLE_EQ(TimeToJulianDay(0.25), 0.75);
  EXPECT_DOUBLE_EQ(DateTimeToJulianDay(JulianDayToDateTime(2461389.75)), 2461389.75);
}

class JulianZoneTest : public ::testing::TestWithParam<const char*> {
protected:
  // Built from the parameter when the fixture is constructed, so the zone is in place before the
  // test body converts anything.
  ScopedTimeZone zone{GetParam()};
};

// The stored number of a date is SQLite's julianday of its text, in every zone.
TEST_P(JulianZoneTest, DatesRoundTripThroughSQLite)
{
  TempProgramFolder folder;
  auto db = TSQLite3DB::CreateForFile(folder.File("j.db"), folder.Key(), 1000);
  db->Open();
  // Includes a leap day and both sides of a year's end, where a slip of one day would also change
  // the month or year.
  for (QDate d : {QDate(2026, 12, 15), QDate(2027, 1, 1), QDate(2024, 2, 29), QDate(1999, 12, 31)}) {
    const double stored = db->GetTableDouble("select julianday(?)", {d.toString("yyyy-MM-dd")});
    EXPECT_DOUBLE_EQ(QDateToJulianDay(d), stored) << d.toString().toStdString();
    EXPECT_EQ(JulianDayToQDate(stored), d);
    // Closes the circle: SQLite must read our number back as the same calendar day.
    EXPECT_EQ(db->GetTableString("select date(?)", {QDateToJulianDay(d)}), d.toString("yyyy-MM-dd"));
  }
}

// One zone lies east of UTC and one west. Midnight in Shanghai is 16:00 UTC on the day before, so
// a conversion passing through UTC would shift the date there.
INSTANTIATE_TEST_SUITE_P(Zones, JulianZoneTest, ::testing::Values("Asia/Shanghai", "America/New_York"), ZoneName());

// ---- value conversions case by case: a value of each kind as text, number and
// date; texts that are or are not numbers; floats at the edges of their text.

using CasePrinter::PrintTo; // gtest prints a case as its name

// ---- value routines -------------------------------------------------------------

struct ValueCase {
  const char* name;
  TSQLite3Value value;
  QString text;
  double real;
  // The 32-bit read, listed apart from int64 because the two differ for large integers.
  qint32 integer;
  qint64 int64;
};

// Fills every field, but the kind decides which one the routines use: a blob holding "12" still
// converts to empty text and 0.
TSQLite3Value Make(TSQLite3Value::Kind kind, qint64 i = 0, double r = 0, QByteArray b = {})
{
  TSQLite3Value v;
  v.kind = kind;
  v.integer = i;
  v.real = r;
  v.bytes = b;
  return v;
}

class ValueRoutineTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueRoutineTest, Converts)
{
  const ValueCase& c = GetParam();
  EXPECT_EQ(ValueAsText(c.value), c.text);
  EXPECT_EQ(ValueAsWideText(c.value), c.text);
  EXPECT_DOUBLE_EQ(ValueAsFloat(c.value), c.real);
  EXPECT_EQ(ValueAsInteger(c.value), c.integer);
  EXPECT_EQ(ValueAsInt64(c.value), c.int64);
  // The expected date is derived from the float column, which states the rule: a value's number is
  // taken as a Julian day, and a value without a number as Julian day 0.
  EXPECT_DOUBLE_EQ(ValueAsDateTime(c.value), JulianDayToDateTime(c.real));
}

// 0x100000005 is 2^32 + 5, and the 32-bit read keeps the low half, 5. Floats are cut toward zero,
// so -2.5 gives -2. The text "2.5" is 2.5 as a float but 0 as an integer, because a text must be a
// whole number there. A float's text is the SQL form, "3.0".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueRoutineTest,
    ::testing::Values(ValueCase{"Integer", Make(TSQLite3Value::vkInteger, 42), "42", 42, 42, 42},
                      ValueCase{"IntegerBeyond32Bits", Make(TSQLite3Value::vkInteger, 0x100000005LL), "4294967301",
                                4294967301.0, 5, 0x100000005LL},
                      ValueCase{"Float", Make(TSQLite3Value::vkFloat, 0, -2.5), "-2.5", -2.5, -2, -2},
                      ValueCase{"WholeFloat", Make(TSQLite3Value::vkFloat, 0, 3), "3.0", 3, 3, 3},
                      ValueCase{"NumberText", Make(TSQLite3Value::vkText, 0, 0, "12"), "12", 12, 12, 12},
                      ValueCase{"DecimalText", Make(TSQLite3Value::vkText, 0, 0, "2.5"), "2.5", 2.5, 0, 0},
                      ValueCase{"ChineseText", Make(TSQLite3Value::vkText, 0, 0, "物理"), QStringLiteral("物理"), 0, 0,
                                0},
                      ValueCase{"Blob", Make(TSQLite3Value::vkBlob, 0, 0, "12"), "", 0, 0, 0},
                      ValueCase{"Null", Make(TSQLite3Value::vkNull), "", 0, 0, 0},
                      ValueCase{"None", Make(TSQLite3Value::vkNone), "", 0, 0, 0}),
    CaseName());

struct NamedParseCase {
  const char* name;
  const char* text;
  double value; // -1 stands for the default
};

class TextToFloatTest : public ::testing::TestWithParam<NamedParseCase> {};

TEST_P(TextToFloatTest, Parses) { EXPECT_DOUBLE_EQ(SQLTextToFloat(GetParam().text, -1), GetParam().value); }

// An exponent mark without digits is ignored, so "1e" is 1 and "2E+" is 2, but a stray letter
// after a complete number, as in "1.5e3x", refuses the whole text.
INSTANTIATE_TEST_SUITE_P(Texts, TextToFloatTest,
                         ::testing::Values(NamedParseCase{"ControlCharactersAround", "\t3\r\n", 3},
                                           NamedParseCase{"ExponentWithoutDigits", "1e", 1},
                                           NamedParseCase{"SignedExponentWithoutDigits", "2E+", 2},
                                           NamedParseCase{"NegativeExponent", "-25e-1", -2.5},
                                           NamedParseCase{"PointWithoutLeadingDigit", "-.5", -1},
                                           NamedParseCase{"BlankInside", "1 2", -1},
                                           NamedParseCase{"TrailingLetter", "1.5e3x", -1},
                                           NamedParseCase{"SignOnly", "+", -1},
                                           NamedParseCase{"Hexadecimal", "0x10", -1}),
                         CaseName());

struct FloatTextCase {
  const char* name;
  double value;
  const char* sql;
  const char* general;
};

class FloatTextTest : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatTextTest, Formats)
{
  EXPECT_EQ(FloatToSQLText(GetParam().value), GetParam().sql);
  EXPECT_EQ(FloatToGeneralText(GetParam().value), GetParam().general);
}

// Fifteen nines still fit in fixed notation. The literal with sixteen nines is already 1e16 as a
// double, since neighbours are 2 apart at that size. 123456789012345678 is rounded at the
// fifteenth digit, from ...345678 to ...346. Infinities and NaN are written as words and get no
// ".0" in the SQL form.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatTextTest,
    ::testing::Values(FloatTextCase{"NotANumber", std::nan(""), "NAN", "NAN"},
                      FloatTextCase{"Infinity", INFINITY, "INF", "INF"},
                      FloatTextCase{"NegativeInfinity", -INFINITY, "-INF", "-INF"},
                      FloatTextCase{"FifteenWholeDigits", 999999999999999.0, "999999999999999.0", "999999999999999"},
                      FloatTextCase{"RoundsUpToSixteen", 9999999999999999.0, "1E16", "1E16"},
                      FloatTextCase{"ManyDigitsExponent", 123456789012345678.0, "1.23456789012346E17",
                                    "1.23456789012346E17"},
                      FloatTextCase{"NegativeSmall", -0.00012, "-0.00012", "-0.00012"},
                      FloatTextCase{"RoundedFraction", 2.0 / 3.0, "0.666666666666667", "0.666666666666667"}),
    CaseName());
