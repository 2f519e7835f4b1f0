// Field splitting, replacing, the search-text screen, integer test, file
// deletion, date formats, colour conversion and term weeks.
#include "Global.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct SplitCase {
  const char* name;
  QString text;
  QChar separator;
  QStringList fields;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, GivesFields)
{
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitString(c.text, c.separator), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(SplitCase{"ThreeFields", u"x,0,y"_s, u',', {u"x"_s, u"0"_s, u"y"_s}},
                      SplitCase{"TrailingSeparator", u"x,0,"_s, u',', {u"x"_s, u"0"_s, QString()}},
                      SplitCase{"QuoteRunsToEnd", u"'x,y"_s, u',', {u"'x,y"_s}},
                      SplitCase{"EmptyMiddle", u"a,,b"_s, u',', {u"a"_s, QString(), u"b"_s}},
                      SplitCase{"OnlyTrailing", u"a,"_s, u',', {u"a"_s, QString()}},
                      SplitCase{"LeadingSeparator", u",a"_s, u',', {QString(), u"a"_s}},
                      SplitCase{"Empty", QString(), u',', {}},
                      SplitCase{"Blank", u"   "_s, u',', {}},
                      SplitCase{"DoubleQuoted", u"\"a,b\",c"_s, u',', {u"\"a,b\""_s, u"c"_s}},
                      SplitCase{"OtherQuoteInside", u"'a\"b,c',d"_s, u',', {u"'a\"b,c'"_s, u"d"_s}},
                      SplitCase{"QuotedSeparatorAtEnd", u"'x,"_s, u',', {u"'x,"_s}},
                      SplitCase{"LineBreaks", u"a\r\nb"_s, u',', {u"a"_s, u"b"_s}},
                      SplitCase{"BlankKept", u"a, b"_s, u',', {u"a"_s, u" b"_s}},
                      SplitCase{"Chinese", u"中,文"_s, u',', {u"中"_s, u"文"_s}},
                      SplitCase{"NoticeLine", u"#学科#`0`物理"_s, u'`', {u"#学科#"_s, u"0"_s, u"物理"_s}},
                      SplitCase{"NoticeLineEmptyValue", u"#备注#`1`"_s, u'`', {u"#备注#"_s, u"1"_s, QString()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractFields, SkipsWhiteSpaceAndCountsWhatItAdds)
{
  QStringList list{u"kept"_s};
  EXPECT_EQ(ExtractFields(u",;", u" ", u" a ; b,c"_s, &list), 3);
  EXPECT_EQ(list, (QStringList{u"kept"_s, u"a "_s, u"b"_s, u"c"_s}));
  EXPECT_EQ(ExtractFields(u",", u"", u"a,b"_s, nullptr), 0);
}

struct ReplaceCase {
  const char* name;
  QString text, find, replace, result;
};

class StringReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceAllTest, Replaces)
{
  const ReplaceCase& c = GetParam();
  QString text = c.text;
  StringReplaceAll(text, c.find, c.replace);
  EXPECT_EQ(text, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringReplaceAllTest,
    ::testing::Values(ReplaceCase{"Placeholders", u"#标题# - #标题#"_s, u"#标题#"_s, u"X"_s, u"X - X"_s},
                      ReplaceCase{"NoOverlap", u"aaa"_s, u"aa"_s, u"b"_s, u"ba"_s},
                      ReplaceCase{"ReplacementNotSearched", u"aa"_s, u"a"_s, u"aa"_s, u"aaaa"_s},
                      ReplaceCase{"CaseSensitive", u"Aa"_s, u"a"_s, u"b"_s, u"Ab"_s},
                      ReplaceCase{"EmptyFind", u"abc"_s, QString(), u"x"_s, u"abc"_s},
                      ReplaceCase{"NotFound", u"abc"_s, u"d"_s, u"x"_s, u"abc"_s},
                      ReplaceCase{"ToEmpty", u"a#b#c"_s, u"#"_s, QString(), u"abc"_s}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitFirstCase {
  const char* name;
  QString text, delimiter;
  bool remove, caseSensitive;
  QString head, rest;
};

class SplitFirstTest : public ::testing::TestWithParam<SplitFirstCase> {};

TEST_P(SplitFirstTest, SplitsAtFirst)
{
  const SplitFirstCase& c = GetParam();
  QString text = c.text;
  QString head = u"old"_s;
  SplitFirst(text, c.delimiter, c.remove, c.caseSensitive, head);
  EXPECT_EQ(head, c.head);
  EXPECT_EQ(text, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFirstTest,
    ::testing::Values(SplitFirstCase{"ItemKey", u"875 0 毫升 热"_s, u" "_s, true, true, u"875"_s, u"0 毫升 热"_s},
                      SplitFirstCase{"NotFoundRemoves", u"abc"_s, u";"_s, true, true, u"abc"_s, QString()},
                      SplitFirstCase{"NotFoundKeeps", u"abc"_s, u";"_s, false, true, u"abc"_s, u"abc"_s},
                      SplitFirstCase{"FoundKeeps", u"a;b"_s, u";"_s, false, true, u"a"_s, u"a;b"_s},
                      SplitFirstCase{"CaseInsensitive", u"fooANDbar"_s, u"and"_s, true, false, u"foo"_s, u"bar"_s},
                      SplitFirstCase{"CaseSensitiveMisses", u"fooANDbar"_s, u"and"_s, true, true, u"fooANDbar"_s,
                                     QString()},
                      SplitFirstCase{"OnlyAsciiFolded", u"xÄy"_s, u"ä"_s, true, false, u"xÄy"_s, QString()},
                      SplitFirstCase{"SessionTime", u"08:00-08:45"_s, u"-"_s, true, true, u"08:00"_s, u"08:45"_s},
                      SplitFirstCase{"DelimiterAtEnd", u"ab-"_s, u"-"_s, true, true, u"ab"_s, QString()},
                      SplitFirstCase{"EmptyDelimiter", u"ab"_s, QString(), true, true, u"ab"_s, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoolCase {
  const char* name;
  QString text;
  bool expected;
};

class IsSafeSqlTextTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IsSafeSqlTextTest, Screens) { EXPECT_EQ(IsSafeSqlText(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IsSafeSqlTextTest,
    ::testing::Values(BoolCase{"Hyphen", u"abc-1"_s, false}, BoolCase{"Apostrophe", u"O'Brien"_s, false},
                      BoolCase{"OrInsideWord", u"Motor"_s, false}, BoolCase{"UpperCaseWord", u"SELECT"_s, false},
                      BoolCase{"Semicolon", u"a;b"_s, false}, BoolCase{"Dot", u"x.y"_s, false},
                      BoolCase{"Backquote", u"a`b"_s, false}, BoolCase{"Backslash", u"a\\b"_s, false},
                      BoolCase{"DoubleQuote", u"a\"b"_s, false}, BoolCase{"Char", u"varchar"_s, false},
                      // 丂 is 81 40 in GBK: its trail byte is "@".
                      BoolCase{"TrailByteCounts", u"丂"_s, false}, BoolCase{"Plain", u"abc"_s, true},
                      BoolCase{"Chinese", u"仪器"_s, true}, BoolCase{"Empty", QString(), true},
                      BoolCase{"BlankAllowed", u"烧杯 100"_s, true}),
    [](const auto& info) { return std::string(info.param.name); });

class IsIntegerTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IsIntegerTest, Reads) { EXPECT_EQ(IsInteger(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IsIntegerTest,
    ::testing::Values(BoolCase{"Plain", u"12"_s, true}, BoolCase{"LeadingBlank", u" 12"_s, true},
                      BoolCase{"Negative", u"-5"_s, true}, BoolCase{"Plus", u"+7"_s, true},
                      BoolCase{"Dollar", u"$1F"_s, true}, BoolCase{"ZeroX", u"0x1f"_s, true},
                      BoolCase{"X", u"X1F"_s, true}, BoolCase{"NegativeHex", u"-$10"_s, true},
                      BoolCase{"Max", u"9223372036854775807"_s, true}, BoolCase{"Min", u"-9223372036854775808"_s, true},
                      BoolCase{"FullHex", u"$FFFFFFFFFFFFFFFF"_s, true}, BoolCase{"Empty", QString(), false},
                      BoolCase{"TrailingBlank", u"12 "_s, false}, BoolCase{"Decimal", u"1.5"_s, false},
                      BoolCase{"Blank", u" "_s, false}, BoolCase{"SignOnly", u"-"_s, false},
                      BoolCase{"DollarOnly", u"$"_s, false}, BoolCase{"ZeroXOnly", u"0x"_s, false},
                      BoolCase{"TooLarge", u"9223372036854775808"_s, false},
                      BoolCase{"HexTooLarge", u"$10000000000000000"_s, false},
                      BoolCase{"Exponent", u"1e3"_s, false}, BoolCase{"LeadingTab", u"\t12"_s, false},
                      BoolCase{"FullWidthDigits", u"１２"_s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteDoubleQuotes, DoublesOnlyDoubleQuotes)
{
  EXPECT_EQ(QuoteDoubleQuotes(u"a\"b'c"_s), u"a\"\"b'c"_s);
  EXPECT_EQ(QuoteDoubleQuotes(u"\"\""_s), u"\"\"\"\""_s);
  EXPECT_EQ(QuoteDoubleQuotes(u"中文"_s), u"中文"_s);
}

TEST(TrimBlanks, RemovesZeroFillAndControls)
{
  EXPECT_EQ(TrimBlanks(QString::fromUtf8("\0 key\t\0\0", 8)), u"key"_s);
  EXPECT_EQ(TrimBlanks(u" 中 文 "_s), u"中 文"_s);
  EXPECT_EQ(TrimBlanks(u"\r\n"_s), QString());
}

TEST(DeleteFiles, TakesEveryFileOfTheRecord)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + u'/';
  for (const char* name : {"12.jpg", "12.PNG", "12", "12.x.txt", "123.jpg", "2.jpg", "x12.jpg"}) {
    QFile f(folder + QString::fromLatin1(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(folder).mkdir(u"12.d"_s));
  DeleteFiles(folder, u"12.*"_s);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{u"123.jpg"_s, u"2.jpg"_s, u"x12.jpg"_s}));
  EXPECT_TRUE(QDir(folder + u"12.d"_s).exists());
  DeleteFiles(folder + u"missing/"_s, u"1.*"_s); // nothing there, nothing to report
}

TEST(DateFormats, ProgramFormatsAndLocale)
{
  SetDateFormats();
  EXPECT_EQ(DateFormats().ShortDateFormat, u"yyyy-MM-dd"_s);
  EXPECT_EQ(DateFormats().DateSeparator, u'-');
  EXPECT_EQ(DateFormats().TimeSeparator, u':');
  EXPECT_EQ(DateToStr(QDate(2024, 9, 1)), u"2024-09-01"_s);
  EXPECT_EQ(DateToStr(DateTime::FromDate(QDate(2025, 12, 31)) + 0.75), u"2025-12-31"_s);
  EXPECT_EQ(TimeToStr(QTime(8, 5, 0)), u"08:05:00"_s);
  EXPECT_EQ(TimeToStr(QTime(23, 59, 59)), u"23:59:59"_s);
  EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 2, 29), QTime(14, 0, 9))), u"2024-02-29 14:00:09"_s);
  EXPECT_EQ(StrToDate(u"2024-09-01"_s), QDate(2024, 9, 1));
  EXPECT_EQ(StrToDate(u" 2024-9-1 "_s), QDate(2024, 9, 1));
  EXPECT_FALSE(StrToDate(u"2024/09/01"_s).isValid());
  EXPECT_FALSE(StrToDate(u"2023-02-29"_s).isValid());
  EXPECT_EQ(StrToDateTime(u"2024-09-01 08:05:00"_s), QDateTime(QDate(2024, 9, 1), QTime(8, 5)));
  EXPECT_EQ(StrToDateTime(u"2024-09-01"_s), QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
  EXPECT_FALSE(StrToDateTime(u"2024-09-01 25:00:00"_s).isValid());
  EXPECT_EQ(QLocale().name(), u"zh_CN"_s);
  EXPECT_EQ(QLocale().toString(1234567), u"1234567"_s);
  EXPECT_EQ(QLocale().toString(1.5), u"1.5"_s);
}

struct ColourCase {
  const char* name;
  int h, s, l;
  int red, green, blue;
};

class HLSToRGBTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HLSToRGBTest, Converts)
{
  const ColourCase& c = GetParam();
  const QColor colour = HLSToRGB(c.h, c.s, c.l);
  EXPECT_EQ(colour.red(), c.red);
  EXPECT_EQ(colour.green(), c.green);
  EXPECT_EQ(colour.blue(), c.blue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HLSToRGBTest,
    ::testing::Values(ColourCase{"ProgressBlue", 143, 134, 148, 103, 147, 212},
                      ColourCase{"White", 143, 134, 240, 255, 255, 255}, ColourCase{"Black", 143, 134, 0, 0, 0, 0},
                      // 127.5 goes to the even neighbour.
                      ColourCase{"GreyHalfToEven", 0, 0, 120, 128, 128, 128},
                      ColourCase{"GreyAnyHue", 200, 0, 60, 64, 64, 64}, ColourCase{"Red", 0, 240, 120, 255, 0, 0},
                      // The hue is divided by 239, so 80 lies a little past pure green.
                      ColourCase{"HueBy239", 80, 240, 120, 0, 255, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeekCase {
  const char* name;
  QDate termStart, date;
  int week;
};

class WeekOfTermTest : public ::testing::TestWithParam<WeekCase> {};

TEST_P(WeekOfTermTest, CountsSundayWeeks)
{
  const WeekCase& c = GetParam();
  EXPECT_EQ(WeekOfTerm(c.date, c.termStart), c.week);
  // The day-count form answers the same whatever the time of day.
  EXPECT_EQ(WeekOfTerm(DateTime::FromDate(c.date) + 0.99, DateTime::FromDate(c.termStart) + 0.3), c.week);
}

const QDate Monday(2024, 9, 2);
const QDate SundayStart(2024, 9, 1);
const QDate NewYearThursday(2026, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, WeekOfTermTest,
    ::testing::Values(WeekCase{"MondayStartSameDay", Monday, Monday, 1},
                      WeekCase{"SaturdayAfter", Monday, QDate(2024, 9, 7), 1},
                      WeekCase{"NextSunday", Monday, QDate(2024, 9, 8), 2},
                      WeekCase{"SundayBeforeMonday", Monday, QDate(2024, 9, 1), 1},
                      WeekCase{"SundayStartItself", SundayStart, SundayStart, 2},
                      WeekCase{"SundayStartWeekOneOpens", SundayStart, QDate(2024, 8, 25), 1},
                      WeekCase{"SundayStartDayBefore", SundayStart, QDate(2024, 8, 31), 1},
                      WeekCase{"OneDayBeforeWeekOne", SundayStart, QDate(2024, 8, 24), 1},
                      WeekCase{"SixDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 19), 1},
                      WeekCase{"SevenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 18), 0},
                      WeekCase{"ThirteenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 12), 0},
                      WeekCase{"FourteenDaysBeforeWeekOne", SundayStart, QDate(2024, 8, 11), -1},
                      WeekCase{"YearEndWeekOneOpens", NewYearThursday, QDate(2025, 12, 28), 1},
                      WeekCase{"YearEndNewYearsEve", NewYearThursday, QDate(2025, 12, 31), 1},
                      WeekCase{"YearEndSaturday", NewYearThursday, QDate(2026, 1, 3), 1},
                      WeekCase{"YearEndSecondWeek", NewYearThursday, QDate(2026, 1, 4), 2},
                      WeekCase{"MonthEndLeapDay", QDate(2024, 2, 26), QDate(2024, 2, 29), 1},
                      WeekCase{"MonthEndMarch", QDate(2024, 2, 26), QDate(2024, 3, 3), 2},
                      WeekCase{"TermOfTwentyWeeks", Monday, QDate(2025, 1, 18), 20},
                      WeekCase{"AcrossYearInTerm", Monday, QDate(2025, 1, 5), 19}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeekStartCase {
  const char* name;
  QDate termStart;
  int week;
  QDate sunday;
};

class WeekStartDateTest : public ::testing::TestWithParam<WeekStartCase> {};

TEST_P(WeekStartDateTest, OpensOnSunday)
{
  const WeekStartCase& c = GetParam();
  EXPECT_EQ(WeekStartDate(c.week, c.termStart), c.sunday);
  EXPECT_EQ(c.sunday.dayOfWeek(), Qt::Sunday);
  // The time of day of the term start carries over.
  EXPECT_DOUBLE_EQ(WeekStartDate(c.week, DateTime::FromDate(c.termStart) + 0.5), DateTime::FromDate(c.sunday) + 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeekStartDateTest,
    ::testing::Values(WeekStartCase{"WednesdayWeekOne", QDate(2024, 9, 4), 1, QDate(2024, 9, 1)},
                      WeekStartCase{"WednesdayWeekThree", QDate(2024, 9, 4), 3, QDate(2024, 9, 15)},
                      WeekStartCase{"SundayStartWeekOne", SundayStart, 1, QDate(2024, 8, 25)},
                      WeekStartCase{"SundayStartWeekTwo", SundayStart, 2, SundayStart},
                      WeekStartCase{"YearEndWeekOne", NewYearThursday, 1, QDate(2025, 12, 28)},
                      WeekStartCase{"YearEndWeekTwo", NewYearThursday, 2, QDate(2026, 1, 4)},
                      WeekStartCase{"MonthEnd", QDate(2024, 2, 26), 2, QDate(2024, 3, 3)},
                      WeekStartCase{"WeekZero", Monday, 0, QDate(2024, 8, 25)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Weeks, StartOfEveryWeekBelongsToIt)
{
  for (const QDate& start : {Monday, SundayStart, NewYearThursday, QDate(2024, 2, 29)})
    for (int week = 1; week <= 25; ++week) {
      const QDate sunday = WeekStartDate(week, start);
      EXPECT_EQ(WeekOfTerm(sunday, start), week);
      EXPECT_EQ(WeekOfTerm(sunday.addDays(6), start), week);
    }
}

} // namespace
